// The free-surface update: the water surface of the grid is moved to the
// level that the computed pressure gives it.
#pragma once

// The whole update, as the outer iteration calls it: moves the surface
// (surfaceMove) and, when it moved, recomputes the boundary values and face
// fluxes on the moved grid and logs the new water levels (surfaceReport).
void surface();

// Moves the surface. The top pressure of every column is extrapolated to the
// surface, averaged to the corner nodes and turned into a level relative to
// the reference node (iSurf, jSurf) of data set G 6; every column is
// stretched so that its top moves towards that level by RelaxSurface, the
// bed staying and the levels between keeping their share of the depth. A
// falling surface never leaves a column shallower than the dry depth of the
// initial water surface (FillCriteria when at least 0.01 m, else 0.1 m), or
// than the column already is. After a move the cell geometry is recomputed
// and the inlet velocities are rescaled so that the inflow keeps its mass
// flux through the changed inlet faces.
//
// Returns true when the grid was moved; false when nothing changed: a closed
// conduit (FlagRoof 0, the roof stays), levels already within the
// convergence measure `E` < 0.001, or a node without any cell to take its
// pressure from. `E` is set to the convergence measure when it was computed.
// A reference node outside the grid nodes (0 = not given) is an input error
// (exit 1); a node column without water depth is a geometry error (exit -2).
bool surfaceMove(double& E);

// Logs the water levels along the middle cross-section and the middle line
// of the grid, then "Surface updated" with the convergence measure E.
void surfaceReport(double E);
