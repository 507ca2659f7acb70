// The cross-section window: the vertical section of the grid across the flow
// at section i = xnode, from bank to bank and bed to surface, with its bed,
// surface and wall lines, the blocked plan box hatched where it covers the
// section, and either the cell outlines (graph 'g') or arrows of the velocity
// in the plane of the section (every other letter).
#pragma once

#include "graphics/GraphicsFrame.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"

// The frame rectangle of the last cross-section window, kept when it closed.
extern pm::Rect rclCross;

// The window's thread (opened by the main window's Cross-section command,
// which sets gFlagCross first) and its window procedure.
void CrossThread();
pm::Mr ClientWinProcCross(pm::Hwnd hwnd, pm::Msg msg, pm::Mp mp1, pm::Mp mp2);

// The window kind: its frame settings and, while it is open, its handles.
extern GraphicsWindow crossWindow;

// Draws the picture at section xnode into the open segment; the caller holds
// the model lock and keeps the nodes inside the grid.
void crossPicture(pm::Hps ps);

// The extents of the section xn drawn from the XCYC node coordinates: the
// lowest bed level, the largest depth above it, the smallest plan y and the
// plan width. The caller holds the model lock and has the XCYC coordinates.
struct XcycSectionFrame {
  double zmin, dmax, ymin, yrange;
};
XcycSectionFrame xcycSectionFrame(int xn);
