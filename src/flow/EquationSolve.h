// Set-up and solution of one transport equation of the outer iteration.
#pragma once

// Assembles the equation of `e` (1 u, 2 v, 3 w, 5 k, 6 epsilon) from the
// neighbour coefficients just computed, relaxes it, measures its residual and
// sweeps it. False when the u equation has a vanishing centre coefficient:
// the water flow computation then stops without a result (the reason is in
// the log and in mc_message, and gFlagFlow is cleared).
bool solveEquation(int e);

// Writes the equation of the cells that G 14 data sets name for equation e
// (also 4, the pressure correction) to the log.
void coefficientDump(int e);
