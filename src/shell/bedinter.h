// Bed interpolation: the bed level of every node of the plan grid from the
// measured bed points of `geodata`, with working notes in `boogie.bed`.
#pragma once

// Thread body started by the grid editor's Make z interpolations: holds the
// model lock for the run of bedinter, which hands it over between sections.
void BedInterThread();

// Sets zval[i][j][1] of every node i = 1..xnumber, j = 1..ynumber from the
// points of `geodata` (no other level changes). For each node: the nearest
// point of each plan quadrant; a point nearer than 0.05 gives its level at
// once; otherwise the distance-weighted levels of opposite quadrants are
// averaged, and for a node off the lines j = 1 and j = ynumber the points
// within its search radius refine the level with the means and lowest levels
// of three sectors. Sets mc_message; the caller holds the model lock, which
// goes to a waiting thread between two sections (cross-sections i).
void bedinter();
