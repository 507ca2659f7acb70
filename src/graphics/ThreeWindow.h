// The three-dimensional bed window: the bed of the whole grid in an oblique
// parallel view, each bed cell hatched in the colour of its computed bed
// change relative to the water depth. Its view is the presentation space's
// default view matrix (move, enlarge, shrink, stretch) and the two rotation
// factors horAdjust and vertAdjust; it applies and undoes the bed change.
#pragma once

#include "graphics/GraphicsFrame.h"
#include "platform/pmtypes.h"

// Projection scales of the oblique view (units per metre of plan y, bed
// level and plan x) and its origin (the smallest plan x and y of the grid
// and the level drawn at the foot of the levels' height), set when the
// window is created.
extern float BcgiXscale, BcgiYscale, BcgiZscale;
extern double BcgiXorigin, BcgiYorigin, BcgiZorigin;

// The window kind (class "Graphics window", menu 18, busy flag gFlag3D).
extern GraphicsWindow threeWindow;

// Where bed node (a, b) lies in the picture: the plan y axis across, the bed
// level up, the plan x axis obliquely down to the right, turned and tilted
// by horAdjust and vertAdjust. Unturned, the bed of the grid lies in x 0 to
// 464 (left of the legend) and y 0 to 400.
pm::Point threeProjection(int a, int b);

pm::Mr ClientWinProcThree(pm::Hwnd hwnd, pm::Msg msg, pm::Mp mp1, pm::Mp mp2);
// The thread body; the opener sets gFlag3D first.
void ThreeThread();
