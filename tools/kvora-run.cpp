// Runs a case headless, the way the computation driver prepares it and works
// through the task letters of its run string: W water flow (printing the
// residuals of each outer iteration), I sediment set-up, S sediment
// computation, M write result, R read result. A development entry point for
// running cases without the desktop program.
//   kvora-run [case-folder]
// The solver team it computes with, and any thread setting that it does not
// take as it stands, are said on standard error: the report on standard
// output is the same for any team.
// It ends with 0 when it has worked through the run string (also when a water
// flow stopped at its iteration limit, not converged), with -5 when the
// water flow stopped without a result or a sediment set-up stopped, with 1
// when a sediment computation left no concentrations, and with the code of a
// fatal error of the case, whose reason it prints on stderr.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "flow/WaterSolve.h"
#include "flow/prepareCase.h"
#include "flow/sprintflow.h"
#include "model/fatal.h"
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

// A fatal end of the case: the code, the last status message (a file that
// could not be opened, the log itself among them, is said there) and the
// last lines of the log (where input errors are explained).
void printFatalEnd(int code) {
  std::string status;
  {
    std::unique_lock hold(statusLock, std::try_to_lock);
    if (hold.owns_lock()) status = mc_message;
  }
  status.erase(status.find_last_not_of(" \n") + 1);
  std::fprintf(stderr, "kvora-run: stopped with exit code %d, last status: %s\n", code, status.c_str());
  const std::string tail = logTail(8);
  if (!tail.empty()) std::fprintf(stderr, "the last lines of boogie:\n%s\n", tail.c_str());
}

// The outer iterations a water flow computation has done: at its limit Iter
// is one beyond the last.
int iterationsDone(FlowEnd end) {
  if (end == FlowEnd::NoIteration) return 0;
  return end == FlowEnd::IterationLimit ? Iter - 1 : Iter;
}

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
  setFatalNotice(printFatalEnd, FatalNoticeWaits::No);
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
        case 'W': {
          std::printf("water flow, pass %d\n", pass);
          // A run that diverged, lost continuity or met a centre coefficient
          // that is not positive stops without a result; the tasks after it
          // would work on a broken field.
          const FlowEnd end = WaterSolve();
          std::printf("%s after %d iterations\n", mc_message, iterationsDone(end));
          if (!flowEndedWithResult(end)) {
            std::printf("water flow stopped without a result: see boogie\n");
            return -5;
          }
          if (end == FlowEnd::IterationLimit)
            std::printf("water flow not converged: iteration limit %d reached, largest residual %8.2e\n",
                        iterGlobalMax, lastFlowResidual());
          break;
        }
        case 'M':
          sprintflow();
          std::printf("%s\n", mc_message);
          break;
        case 'R':
          if (pass == 1) {
            readres();
            std::printf("%s\n", mc_message);
          }
          break;
        default:
          break;
      }
  std::printf("case, results and log in %s\n", caseFolder().c_str());
  // The rest of the run string was worked through, but the sediment was not
  // computed.
  return sedimentStopped ? -5 : 0;
}
