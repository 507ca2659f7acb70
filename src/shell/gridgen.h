// Grid generators of the grid editor: they recompute the plan grid (xval,
// yval and the bed level zval[i][j][1]) of nodes i = 1..xnumber,
// j = 1..ynumber from its boundary, the no-move points (iFast, jFast) and the
// attractions (Attract). No cell geometry is recomputed.
//
// Each routine takes the model lock itself for its whole run: the caller must
// not hold it.
#pragma once

// Boundary: spaces the nodes of the four boundary lines evenly along straight
// lines between the anchors (the line's ends and its no-move points).
void sides();
// TransfiniteI: every interior node on the straight line between the nodes of
// its section on the lines j = 1 and j = ynumber, at the fraction (j-1)/(ny-1).
void Itransfinite();
// TransfiniteJ: likewise between the lines i = 1 and i = xnumber.
void Jtransfinite();
// Transfinite M: the mean of the two interpolations above.
void Mtransfinite();
// Average: 501 in-place sweeps replacing every interior node that is not a
// no-move point by the mean of its four diagonal neighbours.
void transfinite();
// Elliptic: fills the control functions P, Q from the attractions and moves
// the interior nodes that are not no-move points by 21 in-place sweeps of the
// elliptic grid equation (plan coordinates only).
void elliptic();
