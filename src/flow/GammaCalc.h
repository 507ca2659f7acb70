// Effective viscosity of the equation about to be assembled.
#pragma once

// gama (kg/(m s)): the molecular 0.001 plus the k-epsilon eddy viscosity
// 1000 Cmu k^2/epsilon in the inner cells and the top boundary layer, times
// the Prandtl factor of the equation (Equation) and turbulence model, over
// i 1..xnumber+1, j 1..ynumber+1, k 1..znumber+1. The sediment's diffusivity
// is not taken from it (setSedimentDiffusivity).
void GammaCalc();
