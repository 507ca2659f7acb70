// Power-law coefficients of the convection-diffusion equation.
#pragma once

#include <algorithm>

// Writes ae, aw, as, an, wab, wat of the inner cells (and of the side-block
// cells joined to the banks) from the face fluxes and gama by the power-law
// scheme. wap, source and the second neighbours are left alone.
void coeffe_flow();

// Zeroes the first-neighbour coefficient of every inner cell toward each of
// its faces that carries a wall flag; of the cells of section i only.
void zeroWallFaces();
void zeroWallFaces(int i);

// Diffusion conductance of a face between a low cell (half length d1,
// viscosity g1) and a high cell (d2, g2) of area a: the viscosity interpolated
// linearly to the face, times the area, over the distance of the centres.
inline double faceConductance(double d1, double d2, double g1, double g2, double a) {
  return ((d2 * g1 + d1 * g2) / (d1 + d2)) * a / (d1 + d2);
}

// Patankar's power-law factor max(0, (1 - 0.1 P)^5) of a Peclet number P >= 0.
inline double powerLawFactor(double peclet) {
  const double t = std::max(1.0 - 0.1 * peclet, 0.0);
  const double t2 = t * t;
  return t2 * t2 * t;
}
