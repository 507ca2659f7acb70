// The eddy diffusivity of suspended sediment, from the flow's k and epsilon.
#pragma once

#include "model/settings.h"

// diff (m2/s) = 0.09 k^2 / (epsilon Schmidt): the eddy viscosity of the
// standard k-epsilon model over the turbulent Schmidt number (F 12), whatever
// model or Prandtl factor the flow's last equation used.
inline double sedimentDiffusivity(double k, double eps) { return 0.09 * k * k / (eps * Schmidt + 1e-20); }

// diff of every cell i 1..xnumber+1, j 1..ynumber+1, k 1..znumber+1 (the
// cells the result file holds) from kinen and epsilon: a computed flow and
// the same flow read back from `result` give the sediment the same diffusivity.
void setSedimentDiffusivity();
