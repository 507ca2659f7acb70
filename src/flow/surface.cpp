// The free-surface update as the outer iteration calls it.
//
// The move itself lives in surfaceMove.cpp; this file holds only the step
// that needs the boundary values and the face fluxes of the solver, so that
// the move can be used (and tested) on its own.
#include "flow/surface.h"

// Boundary values of the cells behind the outflow faces and the surface, and
// the face mass fluxes, both from the current velocities and geometry.
void boundary();
void waterflow();

void surface() {
  double E = 0;
  if (!surfaceMove(E)) return;
  boundary();
  waterflow();
  surfaceReport(E);
}
