// Runs a case headless through the computation driver of the desktop
// program: the driver prepares the case and works through the task letters
// of its run string (B apply the bed change, I sediment set-up, M write
// result, R read result, S sediment computation, V new water surface, W water
// flow, X read XCYC), with the same flags, stops and fatal ends; the runner
// only reports, on standard output, what each letter did (the residuals of
// each outer iteration of a water flow among it). A development entry point
// for running cases without the desktop program; it opens no window.
//   kvora-run [case-folder]
// The solver team it computes with, and any thread setting that it does not
// take as it stands, are said on standard error: the report on standard
// output is the same for any team.
// It ends with 0 when it has worked through the run string (also when a water
// flow stopped at its iteration limit, not converged), with -5 when the
// water flow stopped without a result or the last sediment set-up stopped,
// with 1 when a sediment computation left no concentrations, and with the
// code of a fatal error of the case, whose reason it prints on stderr.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "model/fatal.h"
#include "model/files.h"
#include "model/flags.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/kread.h"
#include "model/kyalloc.h"
#include "model/parallel.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/solverthreads.h"
#include "model/status.h"
#include "shell/driver.h"

namespace {

void printProgress(const MonitorSnapshot& s) {
  // The iteration report of the outer iteration: "<iter> ResMax: ...".
  if (std::strstr(s.message, "ResMax") == nullptr) return;
  std::printf("%-34s u %s v %s w %s p %s k %s e %s\n", s.message, s.residual[1], s.residual[2], s.residual[3],
              s.residual[4], s.residual[5], s.residual[6]);
  std::fflush(stdout);
}

// A fatal end of the case: the code, the last status message (a file that
// could not be opened, the log itself among them, is said there) and the
// last lines of the log (where input errors are explained).
void printFatalEnd(int code) {
  std::fflush(stdout);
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

// The case as the start sequence prepared it (the driver holds the model).
void printCase() {
  std::printf("case %s: %d x %d x %d grid lines, run string \"%.10s\"\n", caseFolder().c_str(), xnumber, ynumber,
              znumber, run);
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", solverTeamReport(innerCells()).c_str());
}

void printBegin(char letter, int pass) {
  const char* task = nullptr;
  switch (letter) {
    case 'B': task = "bed change"; break;
    case 'I': task = "sediment set-up"; break;
    case 'S': task = "sediment computation"; break;
    case 'V': task = "new water surface"; break;
    case 'W': task = "water flow"; break;
    case 'X': task = "plan coordinates from XCYC"; break;
    default: return;  // M and R say only what they did
  }
  std::printf("%s, pass %d\n", task, pass);
  std::fflush(stdout);
}

// The outer iterations a water flow computation has done: at its limit Iter
// is one beyond the last.
int iterationsDone(FlowEnd end) {
  if (end == FlowEnd::NoIteration) return 0;
  return end == FlowEnd::IterationLimit ? Iter - 1 : Iter;
}

void printWaterFlow(const TaskReport& r) {
  std::printf("%s after %d iterations\n", mc_message, iterationsDone(r.flow));
  if (r.end == TaskEnd::FlowWithoutResult) std::printf("water flow stopped without a result: see boogie\n");
  if (r.flow == FlowEnd::IterationLimit)
    std::printf("water flow not converged: iteration limit %d reached, largest residual %8.2e\n", iterGlobalMax,
                lastFlowResidual());
}

void printSediment(const TaskReport& r) {
  switch (r.end) {
    case TaskEnd::SetUpStopped:
      std::printf("sediment computation skipped: the sediment set-up stopped\n");
      return;
    case TaskEnd::NotDone:
      std::printf("sediment computation skipped: no flow result\n");
      return;
    case TaskEnd::NoConcentrations:
      std::printf("no concentrations: the run ends\n");
      return;
    default:
      break;
  }
  std::printf("%s\n", mc_message);
  if (SedimentLimitReached)
    std::printf("sediment iteration not converged: %d iterations, residual %g above the limit %g\n", iter_morph,
                SedimentResidual, conv_morph);
  for (int l = 1; l <= lnumber; ++l)
    std::printf("  size %d: inflow %g kg/s, outflow %g kg/s, trapped %.2f %%\n", l, inflow[l], outflow[l], trapped[l]);
  std::printf("  time step %g s\n", stime);
}

// Whether the last sediment set-up of the run stopped: the sediment was then
// not computed, and the run does not end as a success.
bool sedimentStopped = false;

void printEnd(const TaskReport& r) {
  std::lock_guard model(modelLock);
  switch (r.letter) {
    case 'B':
      if (r.end == TaskEnd::Done)
        std::printf("bed change applied to the grid and logged in loggfil\n");
      else
        std::printf("bed change not applied: %s\n", mc_message);
      break;
    case 'I':
      sedimentStopped = r.end == TaskEnd::SetUpStopped;
      std::printf("%s\n", sedimentStopped ? "sediment set-up stopped: see boogie" : "sediment set up");
      break;
    case 'M':
    case 'R':
      std::printf("%s\n", mc_message);
      break;
    case 'S':
      printSediment(r);
      break;
    case 'V':
      std::printf("%s\n", r.end == TaskEnd::Done ? "water surface and grid levels set anew"
                                                  : "closed conduit: no free surface to set anew");
      break;
    case 'W':
      printWaterFlow(r);
      break;
    case 'X':
      std::printf("plan coordinates and node levels read from XCYC\n");
      break;
    default:
      break;
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) setCaseFolder(argv[1]);
  environmentThreadSettings();
  setMonitorSink(printProgress);
  setFatalNotice(printFatalEnd, FatalNoticeWaits::No);
  SetArraysZero();
  scanG1();
  caseReady = printCase;
  taskBegins = printBegin;
  taskEnded = printEnd;
  switch (runCase()) {
    case RunEnd::FlowWithoutResult:
      return -5;
    case RunEnd::NoConcentrations:
      return 1;
    case RunEnd::Completed:
      break;
  }
  std::printf("case, results and log in %s\n", caseFolder().c_str());
  // The rest of the run string was worked through, but the sediment was not
  // computed.
  return sedimentStopped ? -5 : 0;
}
