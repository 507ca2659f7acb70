// Vertical profiles at the plan points of `interpol`.
#pragma once

#include "model/scanner.h"

// Reads the points (each an M and two reals) into xint, yint; returns how many.
int readInterpol(CharSource& in);
// Writes `interres` for the first `points` points of xint, yint.
void writeInterres(int points);

