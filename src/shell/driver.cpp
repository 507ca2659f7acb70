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
#include <thread>

#include "flow/WaterSolve.h"
#include "flow/initial.h"
#include "flow/prepareCase.h"
#include "flow/smetric.h"
#include "flow/sprintflow.h"
#include "graphics/HomeView.h"
#include "model/conres.h"
#include "model/flags.h"
#include "model/readres.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/status.h"
#include "model/writevindel.h"
#include "platform/pmwin.h"
#include "sediment/bedchange.h"
#include "sediment/bedslope_corr.h"
#include "sediment/coeffe_setup.h"
#include "sediment/morphology.h"
#include "sediment/suspinit.h"

namespace {

void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

// False after a sediment set-up that stopped (a centre coefficient without a
// usable value, no sizes to compute): the coefficients are then incomplete
// and a sediment computation on them would divide by zero, so it is skipped
// until a set-up succeeds. The set-up has logged why it stopped. The
// sediment worker and the driver both set it up, so it is an atomic.
std::atomic<bool> sedimentReady{true};

// True when the flow field in hand is the one the last water flow
// computation left; false on the prepared case and after a result was read.
// Set while the flag of the flow or of the read is held, before it is
// cleared, so the sediment worker, which needs both clear, reads it as set.
std::atomic<bool> fieldFromFlow{false};

// The field in hand is one the sediment may be computed on: not the field
// of a water flow computation that ended without a result.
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

// bedslope_corr, coeffe_setup, coeffe_setup2, suspinit, each under the model
// lock; with `report`, show after the last three. Stops after a step that
// leaves nothing to compute from; true when the set-up is complete.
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
  sedimentReady = ok;
  return ok;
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

}  // namespace

void (*openMapWindow)() = nullptr;
void (*flagWait)() = pause;

void openMapOnBedChanges() {
  {
    std::lock_guard model(modelLock);
    graph = 'h';
  }
  std::lock_guard<std::mutex> hold(flagLock);
  if (gFlagMap != 0 || openMapWindow == nullptr) return;
  gFlagMap = 1;
  pm::startThread(openMapWindow);
}

bool runTaskLetter(char letter, int pass) {
  switch (letter) {
    case 'B':
      locked(bedchange);
      break;
    case 'I':
      takeFlag({&gFlagSedim, &gFlagFlow, &gFlagRead}, gFlagSedim);
      sedimentSetUp(false);
      clearFlag(gFlagSedim);
      break;
    case 'M':
      takeFlag({&gFlagWriteR, &gFlagRead}, gFlagWriteR);
      locked(sprintflow);
      clearFlag(gFlagWriteR);
      break;
    case 'R':
      if (pass != 1) break;
      takeFlag({&gFlagRead, &gFlagFlow}, gFlagRead);
      readResult();
      clearFlag(gFlagRead);
      break;
    case 'S': {
      takeFlag({&gFlagSedim, &gFlagFlow, &gFlagRead}, gFlagSedim);
      if (!sedimentReady) {
        clearFlag(gFlagSedim);
        break;
      }
      morphology();
      const bool concentrations = locked([] { return conc != nullptr; });
      clearFlag(gFlagSedim);
      if (!concentrations) return false;
      if (pass == passCount()) openMapOnBedChanges();
      break;
    }
    case 'V':
      locked([] {
        if (FlagRoof == 0) return;
        initial_surface();
        smetric();
      });
      break;
    case 'W': {
      takeFlag({&gFlagFlow, &gFlagSedim, &gFlagRead}, gFlagFlow);
      fieldFromFlow = true;
      const FlowEnd end = WaterSolve();
      clearFlag(gFlagFlow);
      if (!flowEndedWithResult(end)) {
        stopAfterFlowWithoutResult();
        return false;
      }
      break;
    }
    case 'X':
      locked([] {
        ReadXCYC();
        FlagXCYC = 1;
      });
      break;
    default:
      break;
  }
  return true;
}

void InitialThread() {
  sedimentReady = true;
  fieldFromFlow = false;
  locked([] {
    startSequence();
    chooseHomeView();
  });
  {
    std::lock_guard<std::mutex> hold(flagLock);
    gFlagInit = 1;
  }
  for (int pass = 1; pass <= passCount(); ++pass)
    for (int position = 0; position < 10; ++position)
      if (!runTaskLetter(letterAt(position), pass)) return;
}

void VindelThread() {
  // WaterSolve writes its own status texts and clears gFlagFlow on every exit;
  // the reason why a run stopped without a result is shown here.
  fieldFromFlow = true;
  if (!flowEndedWithResult(WaterSolve())) show();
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
  readResult();
  clearFlag(gFlagRead);
}

void WriteResThread() {
  locked(sprintflow);
  clearFlag(gFlagWriteR);
}

void WriteThread() {
  locked(writevindel);
  clearFlag(gFlagWriteX);
}
