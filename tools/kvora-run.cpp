// Runs a case headless, the way the computation driver prepares it, and
// prints the residuals of each outer iteration. A development entry point for
// running cases without the desktop program.
//   kvora-run [case-folder]
#include <cstdio>
#include <cstring>
#include <string>

#include "flow/WaterSolve.h"
#include "flow/prepareCase.h"
#include "flow/sprintflow.h"
#include "model/files.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/kread.h"
#include "model/kyalloc.h"
#include "model/readres.h"
#include "model/settings.h"
#include "model/status.h"

namespace {

void printProgress(const MonitorSnapshot& s) {
  // The iteration report of the outer iteration: "<iter> ResMax: ...".
  if (std::strstr(s.message, "ResMax") == nullptr) return;
  std::printf("%-34s u %s v %s w %s p %s k %s e %s\n", s.message, s.residual[1], s.residual[2], s.residual[3],
              s.residual[4], s.residual[5], s.residual[6]);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) setCaseFolder(argv[1]);
  setMonitorSink(printProgress);
  SetArraysZero();
  prepareCase();
  std::printf("case %s: %d x %d x %d grid lines, run string \"%.10s\"\n", caseFolder().c_str(), xnumber, ynumber,
              znumber, run);

  for (int pass = 1; pass <= IterF2; ++pass)
    for (int n = 0; n < 10; ++n) switch (run[n]) {
        case 'W':
          std::printf("water flow, pass %d\n", pass);
          WaterSolve();
          std::printf("%s after %d iterations\n", mc_message, Iter);
          break;
        case 'M':
          sprintflow();
          break;
        case 'R':
          if (pass == 1) readres();
          break;
        default:
          break;
      }
  std::printf("%s\nresult and log in %s\n", mc_message, caseFolder().c_str());
  return 0;
}
