// The writer of `koordina.new`.
#include "shell/writekoor.h"

#include <mutex>

#include "model/files.h"
#include "model/flags.h"
#include "model/grid.h"

void writekoor() {
  // Held until return, so that no other holder of the lock can change the arrays or sizes while
  // the nodes are written.
  std::lock_guard lock(modelLock);
  TextFile out("koordina.new", TextFile::Replace);
  if (!out.ok()) return;
  if (xval && yval && zval)
    for (int i = 1; i <= xnumber; ++i)
      for (int j = 1; j <= ynumber; ++j)
        out.printf("%d %d %lf %lf %lf\n", i, j, xval[i][j], yval[i][j], zval[i][j][1]);
  out.close();
}
