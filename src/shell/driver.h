// The computation driver and the worker threads of the main menu.
//
// The driver reads and prepares the case once, marks it initialised and then
// works through the task letters of the run string `IterF2` times. Each
// worker runs one long command of the main menu and clears its busy flag.
// Every body takes no argument and ends when it returns; nothing joins them.
#pragma once

// Start sequence under the model lock, gFlagInit := 1, then the task letters.
void InitialThread();
// MBFlow: the water flow computation (WaterSolve clears gFlagFlow).
void VindelThread();
// Sediment: set-up and sediment computation, then the map on bed changes;
// nothing on the field of a water flow that ended without a result.
void SedimentThread();
// Read result, Write result, Write XCYC.
void ReadThread();
void WriteResThread();
void WriteThread();

// The body of the map window's thread (MapThread), set by the shell. The
// driver and the sediment worker start it after a sediment computation when
// no map window is open. Null: no map window is opened (gFlagMap untouched).
extern void (*openMapWindow)();

// Called by the driver, holding no lock, each time a flag its next task
// needs is held by another task; it then tests again. By default it sleeps
// for a short while.
extern void (*flagWait)();

// One task letter of pass `pass`. False when the driver must end at once:
// the water flow ended without a result (diverged, lost continuity, a centre
// coefficient not positive), or the sediment computation left no
// concentrations.
bool runTaskLetter(char letter, int pass);

// graph := 'h'; opens the map window on the bed changes unless one is open.
void openMapOnBedChanges();
