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
// yellow.
long habitatColor(const BioCurve& curve, double v);
