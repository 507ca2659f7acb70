// Busy flags, change requests and the locks shared by the threads.
#pragma once

#include <mutex>

#include "model/ModelLock.h"

// Guards the model state: every array, the grid, the settings and the tables.
// Handed over fairly: a long computation lets it go between its steps with
// modelLock.handOver(), and a thread that waits gets it then.
extern ModelLock modelLock;
// Guards the busy flags and the change requests; held only to test and set them.
extern std::mutex flagLock;

extern int gFlagInit, gFlagFlow, gFlagSedim, gFlagRead, gFlagWriteR, gFlagWriteX;
extern int gFlagMap, gFlagLong, gFlagCross, gFlag3D, gFlagAnim, gFlagEdit;

extern int FlagGridChange;       // grid edited: geometry and fluxes to be recomputed
extern int FlagFlowParamChange;  // solver settings changed: arrays to be completed
