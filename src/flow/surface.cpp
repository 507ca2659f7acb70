// The free-surface update as the outer iteration calls it: the move
// (surfaceMove.cpp), then the boundary values and face fluxes of the moved
// grid, then the report.
#include "flow/surface.h"

#include "flow/boundary.h"
#include "flow/waterflow.h"

void surface() {
  double E = 0;
  if (!surfaceMove(E)) return;
  boundary();
  waterflow();
  surfaceReport(E);
}
