// Bed-cell rules and bed composition of the suspended-sediment iteration.
//
// The bed cell (k = 2) of a column is not solved: it is the lower boundary of
// the column, set after each solver pass from the equilibrium concentration
// at the bed (the bed concentration of the size times its share of the bed)
// weighed against what the flow brings to the cell. The exchange of the cell,
// all in m3/s of sediment:
//   In  = what the neighbours send into the cell (its own coefficients times
//         the neighbours' concentrations),
//   Out = the neighbours' coefficients toward the cell, so Out c is what
//         the cell sends on,
//   E   = In - Out c, the net deposition (positive: the cell gives sediment
//         to the bed).
// With side blocks the neighbours across a joint come from the link tables.
#pragma once

#include "model/files.h"

// True when the bed of column (i, j) takes part in the exchange with the
// flow: its bed cell lies in no blocked-out box (G 13) and the column is no
// blocked column (G 2).
bool activeBed(int i, int j);

struct BedExchange {
  double in;   // In
  double own;  // the cell's own coefficient sum S (its centre coefficient with side blocks)
  double out;  // Out
  double c;    // the cell's concentration
  double deposition() const { return in - out * c; }
};

// The exchange of bed cell (i, j) for size l. With sideSources the inflow of
// sediment through side-block joints (G 12) is added to In, as the bed
// composition and the bed-level rates count it.
BedExchange bedExchange(int l, int i, int j, bool sideSources);

// The last G 12 record of side block b, or null.
struct SedSourceRecord;
const SedSourceRecord* sedSourceOf(int b);

// Values computed once per suspended-sediment run from the start field: the
// extrapolation factors from column (2, 2) and the largest boundary value of
// every size at the bed level.
void bedcell_prepare();

// The rules of BedFlags for the bed cells of size l, i ascending, j ascending
// within i, in place (later columns see the new values of earlier ones).
void bedcell_rules(int l);

// The bed composition update of one iteration (two sizes or more), by
// deposition (BedFlags[1] = 1) or by erosion and deposition (BedFlags[1] = 2
// or BedFlags[5] = 2). Non-convergence is logged in the given log.
void bedcell_composition(TextFile& log);
// True when the settings ask for the bed composition update.
bool bedcell_compositionActive();

// The largest boundary value of size l found by bedcell_prepare.
double bedcell_inflowMaximum(int l);
