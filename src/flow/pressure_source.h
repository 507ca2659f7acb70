// The pressure force in the momentum equations.
#pragma once

// Subtracts the pressure force on every inner cell from `source` of the
// momentum equation `Equation` (1 u, 2 v, 3 w). Single-block grids project
// the pressure differences across two cell widths on both faces of each
// direction; grids with side blocks use one cell width, the joined cells at
// the joints and the mean of both faces likewise. Another equation number is
// an internal error: logged, and the program ends with -5.
void pressure_source();
