// Runs a case headless, the way the computation driver prepares it and works
// through the task letters of its run string: W water flow (printing the
// residuals of each outer iteration), I sediment set-up, S sediment
// computation, M write result, R read result. A development entry point for
// running cases without the desktop program.
//   kvora-run [case-folder]
// The solver team it computes with, and any thread setting that it does not
// take as it stands, are said on standard error: the report on standard
// output is the same for any team.
// It ends with 0 when it has worked through the run string, with -5 when the
// water flow stopped without a result or a sediment set-up stopped, with 1
// when a sediment computation left no concentrations, and with the code of a
// fatal error of the case.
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
#include "model/parallel.h"
#include "model/readres.h"
#include "model/settings.h"
#include "model/sediment.h"
#include "model/solverthreads.h"
#include "model/status.h"
#include "sediment/bedslope_corr.h"
#include "sediment/coeffe_setup.h"
#include "sediment/morphology.h"
#include "sediment/suspinit.h"

namespace {

void printProgress(const MonitorSnapshot& s) {
  // The iteration report of the outer iteration: "<iter> ResMax: ...".
  if (std::strstr(s.message, "ResMax") == nullptr) return;
  std::printf("%-34s u %s v %s w %s p %s k %s e %s\n", s.message, s.residual[1], s.residual[2], s.residual[3],
              s.residual[4], s.residual[5], s.residual[6]);
  std::fflush(stdout);
}

// Task letter I, in the driver's order. False when the set-up stopped and the
// sediment computation must not run.
bool sedimentSetUp() {
  bedslope_corr();
  coeffe_setup();
  if (coeffe_setup2() != 0) return false;
  return suspinit() == 0;
}

// The water flow ends with a written result, converged or at its iteration
// limit. A run that diverged, lost continuity or met a centre coefficient
// that is not positive stops without one; the tasks after it would work on
// a broken field.
bool flowEndedWithResult() { return std::strncmp(mc_message, "have written ", 13) == 0; }

void printSedimentResult() {
  for (int l = 1; l <= lnumber; ++l)
    std::printf("  size %d: inflow %g kg/s, outflow %g kg/s, trapped %.2f %%\n", l, inflow[l], outflow[l], trapped[l]);
  std::printf("  time step %g s\n", stime);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) setCaseFolder(argv[1]);
  environmentThreadSettings();
  setMonitorSink(printProgress);
  SetArraysZero();
  prepareCase();
  std::printf("case %s: %d x %d x %d grid lines, run string \"%.10s\"\n", caseFolder().c_str(), xnumber, ynumber,
              znumber, run);
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", solverTeamReport(innerCells()).c_str());

  // A sediment set-up that stopped leaves nothing the computation may use.
  bool sedimentStopped = false;
  for (int pass = 1; pass <= IterF2; ++pass)
    for (int n = 0; n < 10; ++n) switch (run[n]) {
        case 'I':
          std::printf("sediment set-up, pass %d\n", pass);
          sedimentStopped = !sedimentSetUp();
          std::printf("%s\n", sedimentStopped ? "sediment set-up stopped: see boogie" : "sediment set up");
          break;
        case 'S':
          if (sedimentStopped) {
            std::printf("sediment computation skipped: the sediment set-up stopped\n");
            break;
          }
          std::printf("sediment computation, pass %d\n", pass);
          morphology();
          if (!conc) {
            std::printf("no concentrations: the run ends\n");
            return 1;
          }
          std::printf("%s\n", mc_message);
          if (SedimentLimitReached)
            std::printf("sediment iteration not converged: %d iterations, residual %g above the limit %g\n",
                        iter_morph, SedimentResidual, conv_morph);
          printSedimentResult();
          break;
        case 'W':
          std::printf("water flow, pass %d\n", pass);
          WaterSolve();
          std::printf("%s after %d iterations\n", mc_message, Iter);
          if (!flowEndedWithResult()) {
            std::printf("water flow stopped without a result: see boogie\n");
            return -5;
          }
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
  // The rest of the run string was worked through, but the sediment was not
  // computed.
  return sedimentStopped ? -5 : 0;
}
