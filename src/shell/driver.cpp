// The computation driver and the worker threads of the main menu.
//
// Locks: the start sequence and every task but W and S hold the model lock
// for their whole run; WaterSolve and morphology take it themselves, per
// iteration. A flagged task tests the flags of the menu command of its kind
// and sets its own in one step under the flag lock; while one is held the
// driver waits holding no lock.
#include "shell/driver.h"

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <thread>

#include "flow/initial.h"
#include "flow/prepareCase.h"
#include "flow/smetric.h"
#include "flow/sprintflow.h"
#include "model/conres.h"
#include "model/files.h"
#include "model/flags.h"
#include "model/readres.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/status.h"
#include "model/writevindel.h"
#include "sediment/bedchange.h"
#include "sediment/bedslope_corr.h"
#include "sediment/coeffe_setup.h"
#include "sediment/morphology.h"
#include "sediment/suspinit.h"

namespace {

void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

// True when the flow field in hand is the one the last water flow
// computation left; false on the prepared case and after a result was read.
// Set while the flag of the flow or of the read is held, before it is
// cleared, so the sediment worker, which needs both clear, reads it as set.
std::atomic<bool> fieldFromFlow{false};

// The field in hand is one the sediment may be computed on and the water
// flow may go on from: not the field of a water flow computation that ended
// without a result.
bool flowFieldHasResult() { return !fieldFromFlow || flowEndedWithResult(lastFlowEnd()); }

// A water flow of the run string that ended without a result ends the run:
// the program line says so (the message line keeps the flow's reason), and
// nothing is computed or written from the broken field.
void stopAfterFlowWithoutResult() {
  statusText(mc_program, " Run stopped: no flow result ");
  show();
}

// Waits until every flag of `needs` is clear, then sets `own`, in one step
// under the flag lock.
void takeFlag(std::initializer_list<int*> needs, int& own) {
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(flagLock);
      bool clear = true;
      for (int* f : needs) clear = clear && *f == 0;
      if (clear) {
        own = 1;
        return;
      }
    }
    flagWait();
  }
}

void clearFlag(int& flag) {
  std::lock_guard<std::mutex> hold(flagLock);
  flag = 0;
}

// A routine that holds the model lock for its whole run.
template <typename R>
auto locked(R routine) {
  std::lock_guard model(modelLock);
  return routine();
}

void begins(char letter, int pass) {
  if (taskBegins) taskBegins(letter, pass);
}

TaskEnd ended(char letter, int pass, TaskEnd end, FlowEnd flow = FlowEnd::NoIteration) {
  if (taskEnded) taskEnded(TaskReport{letter, pass, end, flow});
  return end;
}

// bedslope_corr, coeffe_setup, coeffe_setup2, suspinit, each under the model
// lock; with `report`, show after the last three. Stops after a step that
// leaves nothing to compute from; true when the set-up is complete. The
// set-up then belongs to the field and bed in hand, until they change.
bool sedimentSetUp(bool report) {
  locked(bedslope_corr);
  locked(coeffe_setup);
  if (report) show();
  bool ok = locked(coeffe_setup2) == 0;
  if (report) show();
  if (ok) {
    ok = locked(suspinit) == 0;
    if (report) show();
  }
  locked([ok] { SedimentSetUpState = ok ? SedimentSetUp::Made : SedimentSetUp::Stopped; });
  return ok;
}

// The water flow computation, by a thread that holds gFlagFlow. The field of
// a computation that ended without a result is no start for another: the
// flow then starts from the case's initial field, computed anew from the
// settings in memory (those a dialog changed since included).
FlowEnd waterFlow() {
  if (!flowFieldHasResult()) {
    locked([] {
      initialFlowField();
      statusText(mc_program, " Flow starts from the initial field ");
      Log log;
      if (log.ok()) log.printf("Flow starts from the initial field: the last water flow ended without a result\n");
    });
    show();
  }
  fieldFromFlow = true;
  return WaterSolve();
}

void readResult() {
  locked(readres);
  fieldFromFlow = false;
}

char letterAt(int position) {
  std::lock_guard model(modelLock);
  return run[position];
}

int passCount() {
  std::lock_guard model(modelLock);
  return IterF2;
}

// S: the sediment computation, after a set-up of its own when the field or
// the bed in hand has none (reported as an I).
TaskEnd sedimentComputation(int pass) {
  takeFlag({&gFlagSedim, &gFlagFlow, &gFlagRead}, gFlagSedim);
  if (!flowFieldHasResult()) {
    // A water flow started from the menu ended without a result meanwhile.
    statusText(mc_message, "Sediment not run: no flow result");
    show();
    clearFlag(gFlagSedim);
    return ended('S', pass, TaskEnd::NotDone);
  }
  SedimentSetUp setUp = locked([] { return SedimentSetUpState; });
  if (setUp == SedimentSetUp::None) {
    begins('I', pass);
    const bool ok = sedimentSetUp(false);
    ended('I', pass, ok ? TaskEnd::Done : TaskEnd::SetUpStopped);
    setUp = ok ? SedimentSetUp::Made : SedimentSetUp::Stopped;
  }
  if (setUp == SedimentSetUp::Stopped) {
    // Its coefficients are incomplete: a computation on them would divide
    // by zero. The set-up has logged why it stopped.
    clearFlag(gFlagSedim);
    return ended('S', pass, TaskEnd::SetUpStopped);
  }
  begins('S', pass);
  morphology();
  const bool concentrations = locked([] { return conc != nullptr; });
  clearFlag(gFlagSedim);
  if (!concentrations) return ended('S', pass, TaskEnd::NoConcentrations);
  if (pass == passCount()) openMapOnBedChanges();
  return ended('S', pass, TaskEnd::Done);
}

// One task letter; nothing for a character that is no task (and for R after
// the first pass).
std::optional<TaskEnd> task(char letter, int pass) {
  switch (letter) {
    case 'B': {
      begins('B', pass);
      const bool applied = locked([] {
        const bool pending = FlagBedChangePending != 0;
        bedchange();
        return pending && FlagBedChangePending == 0;
      });
      return ended('B', pass, applied ? TaskEnd::Done : TaskEnd::NotDone);
    }
    case 'I': {
      takeFlag({&gFlagSedim, &gFlagFlow, &gFlagRead}, gFlagSedim);
      begins('I', pass);
      const bool ok = sedimentSetUp(false);
      clearFlag(gFlagSedim);
      return ended('I', pass, ok ? TaskEnd::Done : TaskEnd::SetUpStopped);
    }
    case 'M':
      takeFlag({&gFlagWriteR, &gFlagRead}, gFlagWriteR);
      begins('M', pass);
      locked(sprintflow);
      clearFlag(gFlagWriteR);
      return ended('M', pass, TaskEnd::Done);
    case 'R':
      if (pass != 1) return std::nullopt;
      takeFlag({&gFlagRead, &gFlagFlow}, gFlagRead);
      begins('R', pass);
      readResult();
      clearFlag(gFlagRead);
      return ended('R', pass, TaskEnd::Done);
    case 'S':
      return sedimentComputation(pass);
    case 'V': {
      begins('V', pass);
      const bool surface = locked([] {
        if (FlagRoof == 0) return false;
        initial_surface();
        smetric();
        // The grid the sediment set-up was made on has moved.
        SedimentSetUpState = SedimentSetUp::None;
        return true;
      });
      return ended('V', pass, surface ? TaskEnd::Done : TaskEnd::NotDone);
    }
    case 'W': {
      takeFlag({&gFlagFlow, &gFlagSedim, &gFlagRead}, gFlagFlow);
      begins('W', pass);
      const FlowEnd end = waterFlow();
      clearFlag(gFlagFlow);
      if (flowEndedWithResult(end)) return ended('W', pass, TaskEnd::Done, end);
      stopAfterFlowWithoutResult();
      return ended('W', pass, TaskEnd::FlowWithoutResult, end);
    }
    case 'X':
      begins('X', pass);
      locked([] {
        ReadXCYC();
        FlagXCYC = 1;
      });
      return ended('X', pass, TaskEnd::Done);
    default:
      return std::nullopt;
  }
}

bool endsTheRun(std::optional<TaskEnd> end) {
  return end == TaskEnd::FlowWithoutResult || end == TaskEnd::NoConcentrations;
}

}  // namespace

void (*openMapWindow)() = nullptr;
void (*flagWait)() = pause;
void (*caseReady)() = nullptr;
void (*taskBegins)(char, int) = nullptr;
void (*taskEnded)(const TaskReport&) = nullptr;
void (*tellUser)(const char*) = nullptr;

void openMapOnBedChanges() {
  {
    std::lock_guard model(modelLock);
    graph = 'h';
  }
  std::lock_guard<std::mutex> hold(flagLock);
  if (gFlagMap != 0 || openMapWindow == nullptr) return;
  gFlagMap = 1;
  std::thread(openMapWindow).detach();
}

bool runTaskLetter(char letter, int pass) { return !endsTheRun(task(letter, pass)); }

RunEnd runCase() {
  fieldFromFlow = false;
  locked([] {
    startSequence();
    if (caseReady) caseReady();
  });
  {
    std::lock_guard<std::mutex> hold(flagLock);
    gFlagInit = 1;
  }
  for (int pass = 1; pass <= passCount(); ++pass)
    for (int position = 0; position < 10; ++position) {
      const std::optional<TaskEnd> end = task(letterAt(position), pass);
      if (end == TaskEnd::FlowWithoutResult) return RunEnd::FlowWithoutResult;
      if (end == TaskEnd::NoConcentrations) return RunEnd::NoConcentrations;
    }
  return RunEnd::Completed;
}

void InitialThread() { runCase(); }

void VindelThread() {
  // WaterSolve writes its own status texts and clears gFlagFlow on every exit;
  // the reason why a run stopped without a result is shown here.
  if (!flowEndedWithResult(waterFlow())) show();
}

void SedimentThread() {
  // On the field of a water flow that ended without a result the sediment
  // would be meaningless and would replace conres: nothing is computed until
  // a flow ends with a result or a result is read.
  if (!flowFieldHasResult()) {
    statusText(mc_message, "Sediment not run: no flow result");
    show();
    clearFlag(gFlagSedim);
    return;
  }
  const bool computed = sedimentSetUp(true);
  if (computed) {
    morphology();
    show();
  }
  clearFlag(gFlagSedim);
  if (computed) openMapOnBedChanges();
}

void ReadThread() {
  // A `result` that cannot be opened is no reason to end the program from
  // the menu: the field in hand stays, and the user is told.
  const bool read = locked(readresIfReadable);
  if (read) fieldFromFlow = false;
  clearFlag(gFlagRead);
  if (!read && tellUser) tellUser("cannot open file 'result' \nThe flow field in hand is kept.");
}

void WriteResThread() {
  // The field of a water flow that ended without a result (diverged, lost
  // continuity) would replace the last good `result`, the file the user
  // goes on from with Read result: it is not written.
  if (!flowFieldHasResult()) {
    statusText(mc_message, "Result not written: no flow result");
    show();
    clearFlag(gFlagWriteR);
    if (tellUser) tellUser("Result not written: the last water flow ended without a result.\nThe result file is kept.");
    return;
  }
  locked(sprintflow);
  clearFlag(gFlagWriteR);
}

void WriteThread() {
  locked(writevindel);
  clearFlag(gFlagWriteX);
}
