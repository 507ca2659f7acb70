// The result file: the flow field, one record per cell.
#include "flow/sprintflow.h"

#include "flow/interres.h"
#include "model/files.h"
#include "model/flags.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/settings.h"
#include "model/status.h"

namespace {

void writeResult() {
  TextFile out("result", TextFile::Replace);
  if (!out.ok()) outputFileError("cannot open file 'result' ");
  out.printf("Results from KVORA - flow, iter = %ld\n", static_cast<long>(Iter));
  out.printf("Residuals: %lf %lf %lf %lf %lf %lf\n", MaxResidual[1], MaxResidual[2], MaxResidual[3],
             MaxResidual[4], MaxResidual[5], MaxResidual[6]);
  out.printf("Roughness : %lf\n", XksWall);
  // The size record, which the reader checks against the case.
  out.printf("C %d %d %d\n", xnumber, ynumber, znumber);
  // Lower case only: the reader takes capitals as record letters.
  out.printf(" i  j  k    u    v    w    k   e   f1   f2   f3   p\n");
  for (int i = 1; i <= xnumber + 1; ++i)
    for (int j = 1; j <= ynumber + 1; ++j)
      for (int k = 1; k <= znumber + 1; ++k)
        out.printf("D %2d %2d %2d %14.8e %14.8e %14.8e %14.8e %14.8e %14.8e %14.8e %14.8e %14.8e\n", i, j, k,
                   xvel[i][j][k], yvel[i][j][k], zvel[i][j][k], kinen[i][j][k], epsilon[i][j][k], flow1[i][j][k],
                   flow2[i][j][k], flow3[i][j][k], Pres[i][j][k]);
  if (!out.close()) outputFileError("cannot open file 'result' ");
}

}  // namespace

void sprintflow() {
  // The points are read, and the file closed, before anything is written.
  int points = -1;
  {
    CharSource in("interpol");
    if (in.ok()) points = readInterpol(in);
  }
  if (points >= 0)
    writeInterres(points);
  else
    writeResult();
  // The same words for either file.
  statusText(mc_message, "have written result file  ");
  show();
  std::lock_guard<std::mutex> hold(flagLock);
  gFlagWriteR = 0;
}
