// Source terms of the k and epsilon equations.
#pragma once

// For Equation 5 (k) or 6 (epsilon), assigns `source` and `wap` of every
// inner cell: the production of k by the mean strain (formed with the `gama`
// of the equation, as GammaCalc left it) and the dissipation as an implicit
// sink, with the standard (TurbulenceModel 0) or RNG (1) constants. The wall
// laws and the other source terms are added afterwards. Any other equation
// number is an internal error: logged, exit -5.
void turbulence();

// The RNG coefficient C2* = 1.68 + 0.085 eta^3 (1 - eta/4.38) / (0.012 eta^3 + 1)
// of the epsilon sink.
double rngC2Star(double eta);
