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

// The coefficient with which the RNG sink C2* rho eps^2 / k V enters the
// centre coefficient of the epsilon equation, in units of rho V eps / k; the
// rest of the sink goes into the source with the current epsilon, so that
// the sink at the current field is the same.
//
// Since eta = S k / eps, C2* grows as epsilon falls wherever C2* falls with
// eta (above eta = 3): the sink is steeper in epsilon than C2* says, and with
// C2* as the coefficient the iteration overshoots further each time; where C2*
// turns negative (eta above 5.9) the centre coefficient itself would be
// negative. The coefficient is the larger of C2* and d(C2* eps)/d eps =
// C2* - eta dC2*/deta, which is positive for every eta, so that the
// iteration closes on the sink as it does with the plain C2* of the
// standard model. Below eta = 3 it is C2* itself.
double rngSinkSlope(double eta);
