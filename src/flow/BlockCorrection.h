// Additive block correction of the shared equation system.
#pragma once

// Adds to the field f points at one constant per i-plane, then per j-plane,
// then per k-plane, each set chosen so that the residuals of every plane sum
// to zero (a tridiagonal solve across the planes).
void BlockCorrection();

// One stage of it: direction 1 (i-planes), 2 (j-planes) or 3 (k-planes).
void BlockCorrectionPlanes(int direction);
