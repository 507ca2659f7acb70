// The grid's small modal dialogs: Geometry input (length and width of a
// rectangular start grid), Input of koordinates (one node's position and bed
// level) and Definitions (one attraction of the elliptic generator).
//
// Each loads its template as a child of the desktop owned by `owner`, runs it
// modally, reads it back only when it ended with OK and destroys it however it
// ended. A field that is no number, or is out of range, keeps the old value.
// They run on the caller's thread and hold no lock while the user types.
#pragma once

#include "platform/pmtypes.h"

// The node of the coordinates dialog, with its x, y and bed level; `xdial`
// and `ydial` are also the length and width of the Geometry input dialog.
extern int idial, jdial;
extern double xdial, ydial, zdial;

// Dialog 2001: on OK stores the length and width in `xdial`, `ydial`.
// Returns the button that ended it (DID_CANCEL for Escape). With `form` the
// dialog shows the texts it kept and its refused line (the caller tests the
// values), and OK keeps the texts typed.
struct TypedForm;
int channel_set(pm::Hwnd owner, TypedForm* form = nullptr);

// Dialog 5200 on node (`idial`, `jdial`) with `xdial`, `ydial`, `zdial` filled
// in by the caller. 1 when the user pressed OK and the node lies in the grid
// (the values are then in `idial` .. `zdial`), else 0. `pressedOk`, when
// given, tells whether the dialog ended with OK (a 0 then means a node
// outside the grid) or was closed otherwise.
int coor_set(pm::Hwnd owner, bool* pressedOk = nullptr);

// A node number brought into 1 .. n as the dialogs do it: below 2 gives 1,
// above n gives n.
int clampNodeLine(int v, int n);

// Dialog 9001 for an attraction of the given type (0 point attraction in i,
// 1 point attraction in j, 2 line attraction in i, 3 line attraction in j) at
// node (i, j): edits the last attraction of that node and type, or appends a
// new one while the list holds fewer than 199. Takes the model lock to read
// and change `Attract`, so the caller must not hold it.
void attractset(pm::Hwnd owner, int i, int j, int type);
