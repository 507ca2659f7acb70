// Set-up of the water flow solver.
#pragma once

// Prepares the solver for the current grid and case: blocked cells (OBlok),
// wall flags, bed roughness (Xks, with `bedrough` on every call), the inflow
// and outflow faces of G 7 with the side-block joint values (MBFlow), the
// residual norms and the relaxation factors. On a fresh start
// (FlagInitialized 0) it also sets the start values: the inlet k and epsilon
// profile copied to every section, the boundary layers of cells, the side
// block's start velocities, the `innflow` velocities, the G 8 boxes and the
// start pressure, and takes the inflow's k and epsilon reference of the G 7
// faces (InflowKRef, InflowEpsRef) that every later call keeps. Unbalanced
// or zero G 7 discharges end the program with 1, a G 7 face outside the grid
// with -1, residual norms that cannot be set with -2.
void startup();

// Without G 7 records the residuals are scaled by the mass and momentum flux
// through the inlet section. A dead inlet (no flux to scale by) ends the
// program with -2. Checked where the flow is about to be computed, not in the
// case preparation: a run string that reads `result` first leaves the start
// field at rest on purpose until then.
void requireInletFlow();
