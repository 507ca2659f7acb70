// The parameter dialogs of the main window: each loads its template, shows
// the settings in memory, runs modally and, on OK (or Apply), stores the
// values that pass their tests under the model lock.
#pragma once

#include <initializer_list>
#include <map>
#include <string>

#include "platform/pmtypes.h"

// What the user typed into a dialog of a new case whose values were refused,
// and the line that names the refused fields with their ranges. Shown again
// with it, the dialog holds the typed texts instead of the settings and says
// what was refused; nothing is stored until the whole set is taken.
struct TypedForm {
  std::map<int, std::string> texts;  // item -> its text as the user left it
  std::string refused;               // empty: nothing refused
  // Keeps the texts the items hold now.
  void keep(pm::Hwnd d, std::initializer_list<int> items);
  // Puts the kept texts back and the refused line into `lineItem`.
  void restore(pm::Hwnd d, int lineItem) const;
  void clear() { texts.clear(), refused.clear(); }
};

// Main parameters (dialog 4001): grid sizes, title and hydraulics of a new
// case. 1 when OK was pressed and every value passed, else 0 (the title is
// taken on OK in any case). `button`, when given, gets the button that ended
// the dialog (DID_CANCEL also for Escape). With `form` the dialog shows what
// the form kept from a refused OK, and a refused OK keeps what was typed and
// which fields were refused in it; Cancel and Help empty it.
int editMain(pm::Hwnd owner, int* button = nullptr, TypedForm* form = nullptr);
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
