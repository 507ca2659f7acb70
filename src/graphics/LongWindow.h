// The longitudinal-profile window: the vertical section of the grid along
// line j = ynode from the inflow to the outflow, with the bed, surface and
// wall lines and, by the graph letter, cell outlines, velocity arrows in the
// section or vertical profiles of a quantity at the cross-sections.
#pragma once

#include "graphics/GraphicsFrame.h"

extern GraphicsWindow longWindow;

// The window thread (opened by the main window's Longitudinal profile
// command, which sets gFlagLong first) and its window procedure.
void LongThread();
pm::Mr ClientWinProcLong(pm::Hwnd hwnd, pm::Msg msg, pm::Mp mp1, pm::Mp mp2);

// Draws the picture into the open segment; the caller holds the model lock.
// Writes xdistance in the normal geometry.
void longPicture(pm::Hps ps);
