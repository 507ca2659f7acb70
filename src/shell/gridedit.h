// The grid editor window: the plan grid drawn node by node, single nodes
// picked and dragged with the mouse, no-move points and attractions marked for
// the grid generators, the generators run from the menu, the measured bed
// points of `geodata` shown by level class, and the running water flow
// computation asked to take up the edited grid.
//
// Everything here runs on the editor's own window thread.
#pragma once

#include "platform/pmgpi.h"
#include "platform/pmtypes.h"

// The editor's copy of the home view (P 2); the view commands change only it.
extern double e_xscale, e_yscale, e_movex, e_movey;
// Mouse mode: 0 pick and drag, 1 point mode (clicks add no-move points), 2 and
// 3 the first and second click of a two-point zoom.
extern int FlagNoMovePoint;
// 1 after a press picked node (iHit, jHit); iHit, jHit keep the last pick.
extern int FlagHit, iHit, jHit;
// The bed points of the map (single precision), their number, and 1 once read.
extern float *xg, *yg, *zg;
extern int NoGeo;
extern int FlagMapRead;

// The editor's frame and client; null while no editor is open.
extern pm::Hwnd hwndEdit, hwndEditFrame;

// Thread body of the editor; the caller sets gFlagEdit first.
void EditThread();
pm::Mr ClientWinProcEdit(pm::Hwnd hwnd, pm::Msg msg, pm::Mp mp1, pm::Mp mp2);

// The editor's picture (the caller holds the model lock); computes the
// drawing scale that the mouse handling uses until the next picture.
void editPicture(pm::Hps ps);
// Screen position of a plan point with the drawing scale of the last picture.
pm::Point editScreenPoint(double x, double y);

// Mouse button 1 pressed and released at window position (x, y); `hwnd` is the
// client (texts and redraws go to it; none when null).
void editButtonDown(pm::Hwnd hwnd, int x, int y);
void editButtonUp(pm::Hwnd hwnd, int x, int y);
// A command of menu 1001.
void editCommand(pm::Hwnd hwnd, int id);
// Remembers the bed of every column as the editor finds it (the editor does
// so when it opens). Apply changes lays out again the levels of the columns
// whose bed differs since (all of them when nothing was remembered).
void keepEditorBeds();
// Releases the bed points of the map.
void releaseEditMap();
