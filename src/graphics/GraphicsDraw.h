// Drawing routines shared by the graphics windows: the arrow with its
// arrowhead, the seven-class colour scale with its legend, the info line and
// the border of the text area.
#pragma once

#include "platform/pmgpi.h"

// A whole-unit picture coordinate from a fraction of the frame's width or height.
int fracW(double f);
int fracH(double f);

// The line from S to E with two barbs at E, 3/8 of the vector back from the
// tip and 1/8 of its length to each side (integer halving toward zero).
void drawArrow(pm::Hps ps, pm::Point s, pm::Point e);

// The colour of a value on the scale with thresholds a > b > c > 0: black,
// green, blue, cyan (within +-c), yellow, pink, red from low to high; a NaN
// stays black.
long sevenClassColor(double v, double a, double b, double c);

// The legend of the scale: seven solid boxes from 0.82 W to 0.86 W, each 0.09 H
// high, stacked upward from `bottom` (a fraction of H), each class's lower
// threshold written at the top right corner of the box below it in the colour
// of its class, and the last label (labels[6], "Increase") over the red box.
void drawColorLegend(pm::Hps ps, double bottom, const char* const labels[7]);

// Draws `count` characters of the info line mc_v3 at the point, copied under
// the status lock, followed on the same line by the window's own note (null
// or empty: none) and the note of a node choice that the rebuild limited to
// the grid.
void drawInfoLine(pm::Hps ps, pm::Point at, long count, const char* note = nullptr);

// The border around the picture and its text area, in black: the texts below
// the picture (`turned` false) or turned at its left side.
void drawBorder(pm::Hps ps, bool turned);
