// The home view of a case whose control sets none: scales and offsets chosen
// from the case's grid so that every window that starts from the home view
// (map, longitudinal profile, cross-section, animation, grid editor) opens
// with the case inside its picture, above the text band and, in the map,
// clear of the bed-change legend.
#pragma once

// Sets xscale, yscale, zscale, movex and movey from the grid, the levels and
// the sections shown (xnode, ynode); the caller holds the model lock, and the
// case is prepared (levels of the initial water surface, block links). A grid
// that gives no picture (no width or no depth) keeps the view it has.
void homeViewFromGrid();

// The home view the windows start from: control's own P 2 when it sets one,
// else the view chosen from the grid. Called once the case is prepared.
void chooseHomeView();
