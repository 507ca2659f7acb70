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
// else the view chosen from the grid. Called once the case is prepared; it
// also finds whether the grid lies so far from the coordinates' origin that
// the plan and the sections cannot share one view.
void chooseHomeView();

// The case's plan and its sections cannot be shown by one set of offsets (a
// grid far from the coordinates' origin, such as a reach surveyed in map
// coordinates); set by chooseHomeView and read under the model lock.
extern bool sectionsApart;

// The home view of the longitudinal profile and the cross-section of such a
// grid: the one the same grid would get with its lowest plan corner at the
// origin (the sections are drawn from their own lowest level and first
// node, so they do not depend on where the plan lies). False when the grid
// needs none and the sections take the case's home view. The caller holds
// the model lock.
struct SectionHome {
  double xscale, yscale, zscale, movex, movey;
};
bool sectionHomeView(SectionHome& home);
