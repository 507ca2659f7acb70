// Initial water surface and flow field of an open channel.
#pragma once

// Computes a one-dimensional water surface upstream from the outlet level
// (W 1) over the sections of W 2 by the standard-step method, fits every
// column's vertical grid to it and recomputes the cell geometry (metric),
// replaying `loggfil.pre` onto the bed once per case. It then sets the start
// velocities (log-law profiles scaled to the section mean velocity), the eddy
// diffusivity and the bed shear stress.
// A W 2 list that does not begin with section 1, a repeated section, two
// sections without plan distance, a dry column or a first cell without height
// ends the program after its log lines.
void initial();

// Task letter V: the water surface and the cell geometry of `initial` alone;
// the flow field, the diffusivity and the bed shear stress are left as they
// are, so that the field computed or read before goes on from the new surface.
void initial_surface();

// Shared with the closed conduit's set-up.
//
// kblok: 1 for every column, 0 inside the blocked plan box of G 2.
void setActiveColumns();
// zval of the end sections 0 and xnumber+1 from sections 1 and xnumber.
void copyEndSections();
// True when one of the first ten characters of the run string is `letter`.
bool runHas(char letter);
// Replays `loggfil.pre` when it exists and has not been replayed for the
// case yet, and recomputes the cell geometry. True when it replayed.
bool replayLoggedBed();
// Unless option I: turns the inflow section's velocity along the grid line
// from node (1, j) to node (2, j).
void turnInflowSection();
// zvel = 0, yvel = 0 downstream of the inflow section, xvel = 0 in the G 2 box.
void clearStartVelocities();
