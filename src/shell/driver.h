// The computation driver and the worker threads of the main menu.
//
// The driver reads and prepares the case once, marks it initialised and then
// works through the task letters of the run string `IterF2` times. Each
// worker runs one long command of the main menu and clears its busy flag.
// Every body takes no argument and ends when it returns; nothing joins them.
//
// The desktop program and the headless runner run the same driver; what
// each adds (the desktop its windows and boxes, the runner its report) comes
// in through the hooks below.
#pragma once

#include "flow/WaterSolve.h"

// runCase, on the thread the main window starts.
void InitialThread();
// MBFlow: the water flow computation (WaterSolve clears gFlagFlow); on the
// field of a computation that ended without a result it starts from the
// case's initial field.
void VindelThread();
// Sediment: set-up and sediment computation, then the map on bed changes;
// nothing on the field of a water flow that ended without a result.
void SedimentThread();
// Read result (a `result` that cannot be opened leaves the field in hand and
// is said to the user), Write result, Write XCYC.
void ReadThread();
void WriteResThread();
void WriteThread();

// How the driver's run of the task letters ended.
enum class RunEnd {
  Completed,          // every letter of every pass worked through
  FlowWithoutResult,  // a water flow ended without a result: nothing after it ran
  NoConcentrations,   // a sediment computation left no concentrations
};

// The start sequence under the model lock, gFlagInit := 1, then the task
// letters, pass after pass.
RunEnd runCase();

// How one task letter ended.
enum class TaskEnd {
  Done,
  // Nothing was changed: B without a computed change or refused (the message
  // line says why), V on a closed conduit, S on the field of a water flow
  // that ended without a result.
  NotDone,
  SetUpStopped,       // I, or the set-up S makes first, stopped: S computed nothing
  FlowWithoutResult,  // W: the driver ends
  NoConcentrations,   // S: the driver ends
};

struct TaskReport {
  char letter;
  int pass;
  TaskEnd end;
  FlowEnd flow;  // W: how the water flow ended
};

// One task letter of pass `pass`. False when the driver must end at once:
// the water flow ended without a result (diverged, lost continuity, a centre
// coefficient not positive), or the sediment computation left no
// concentrations.
bool runTaskLetter(char letter, int pass);

// graph := 'h'; opens the map window on the bed changes unless one is open.
void openMapOnBedChanges();

// ---- hooks; each may be null ----

// The body of the map window's thread (MapThread), set by the shell. The
// driver and the sediment worker start it after a sediment computation when
// no map window is open. Null: no map window is opened (gFlagMap untouched).
extern void (*openMapWindow)();

// Called by the driver, holding no lock, each time a flag its next task
// needs is held by another task; it then tests again. By default it sleeps
// for a short while.
extern void (*flagWait)();

// Called once the start sequence has prepared the case, holding the model
// lock, before gFlagInit is set.
extern void (*caseReady)();

// Called, holding no lock, when a task letter begins its work (after its
// flag is taken) and when it has ended. A sediment computation on a field
// without a set-up of its own reports that set-up as an I within its S.
extern void (*taskBegins)(char letter, int pass);
extern void (*taskEnded)(const TaskReport& report);

// A text the user must see besides the message line (the desktop program:
// a box of the main window). Called by a worker, holding no lock.
extern void (*tellUser)(const char* text);
