// The map window: the grid in plan at level znode with its boundary and wall
// lines, and over it the quantity of the graph letter (velocity arrows, bars,
// colour maps of bed change, depth and habitat preference, digits of the bed
// sample and of the dominant grain size); a two-point zoom with the mouse and
// the BedchangeT+ / BedchangeT- commands.
#pragma once

#include "graphics/GraphicsFrame.h"
#include "model/tables.h"
#include "platform/pmgpi.h"

// The two corners of a two-point zoom and their midpoint, in picture units;
// shared with the grid editor's two-point zoom.
extern int P2i1, P2j1, P2i2, P2j2, P2im, P2jm;

extern GraphicsWindow mapWindow;

// The font of the map's texts (and of the animation's): Courier, code page
// 850, outline (so that it can be turned) and kerned, of no particular size.
extern const pm::FontAttrs mapFontAttrs;
// Makes that font (logical font 333) current for the texts, in black, turned
// to run downward when option V asks for turned texts; true when turned.
bool mapTextFont(pm::Hps ps);
// A text's position as fractions of the frame, horizontal or turned.
pm::Point textPoint(bool turned, double hx, double hy, double tx, double ty);

// Picture points of the plan nodes at level kz: (sx Xc + 700 movex,
// sy Yc + 400 movey), cut to whole units.
struct PlanPoints {
  int kz = 2;
  double sx = 1, sy = 1, movex = 0, movey = 0;
  pm::Point node(int a, int b) const;
};
// The corner nodes (a, b) of cell (i, j): P0 = node (i-1, j-1), P1 = (i-1, j),
// P2 = (i, j), P3 = (i, j-1); the first cells of a side block close on the
// main block's bank, so P0 and P1 are bank nodes there. True for such a
// joint cell.
bool cellCornerNodes(int i, int j, int node[4][2]);
// The picture points of those corners.
bool planCellCorners(const PlanPoints& plan, int i, int j, pm::Point p[4]);

pm::Mr ClientWinProcMap(pm::Hwnd hwnd, pm::Msg msg, pm::Mp mp1, pm::Mp mp2);
// The map window's thread; the caller sets gFlagMap first.
void MapThread();

// The picture of the map into the open segment (the caller holds the model
// lock); drawn with the current view copy, colour-map kind and settings.
void mapPicture(pm::Hps ps);

// Which habitat curve and quantity the 'f' map shows (1 velocity, 2 depth,
// 3 substrate, 4 shear stress, 5 turbulence at the surface).
extern int mapColorMapKind;
// Two-point zoom: 0 idle, 2 waiting for the first corner, 3 for the second.
extern int mapZoomState;

// The colour of value v on a habitat curve: blue for a preference above 0.2,
// yellow above -0.2, else red. The class is the last one whose limit lies
// below v; below every limit the first class; a curve without points gives
// yellow (the map draws no colours for such a curve).
long habitatColor(const BioCurve& curve, double v);
