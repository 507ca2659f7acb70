// The parameter dialogs of the main window: each loads its template, shows
// the settings in memory, runs modally and, on OK (or Apply), stores the
// values that pass their tests under the model lock.
#pragma once

#include "platform/pmtypes.h"

// Main parameters (dialog 4001): grid sizes, title and hydraulics of a new
// case. 1 when OK was pressed and every value passed, else 0 (the title is
// taken on OK in any case). `button`, when given, gets the button that ended
// the dialog (DID_CANCEL also for Escape).
int editMain(pm::Hwnd owner, int* button = nullptr);
// Parameters for water flow calculaton (dialog 5000); Apply raises
// FlagFlowParamChange once the values are stored.
void editWaterflow(pm::Hwnd owner);
// Sediment parameters (dialog 6100): formula, coefficients and switches.
void editSedimParam(pm::Hwnd owner);
// Sediment data (dialog 6000): inflow, diameter and fall velocity of the
// grain sizes 1 to 7 that the case has.
void editSedimData(pm::Hwnd owner);

// The message shown when the SIMPLEC choice meets a velocity relaxation
// factor that would make its inverse coefficient zero or negative.
extern const char* const SimplecRelaxRefused;
