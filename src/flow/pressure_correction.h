// The pressure-correction equation (equation 4).
#pragma once

#include "model/grid.h"

// Sets the neighbour coefficients ae, aw, as, an, wab, wat of the inner cells
// (each face's area squared times the interpolated inverse centre
// coefficient, cut at the boundaries, walls, the faces of blocked-out cells
// and the joint lines of side blocks, coupled across the side-block joints)
// and, as source, each cell's net mass inflow from flow1, flow2 and flow3.
// wap is left to the caller.
void pressure_correction();

// The inverse centre coefficient of the u equation that couples and corrects
// the pressure correction: invAPC for SIMPLEC (simple not 'Y') when that
// array exists, else invAP.
double*** correctionInverse();

// The coefficient of the face between P and Q, with area A, half widths dP
// and dQ across the face and inverse coefficients cP and cQ.
inline double correctionCoefficient(double area, double dP, double dQ, double cP, double cQ) {
  return 1000.0 * area * area * (dQ * cP + dP * cQ) / (dP + dQ);
}

// A side-block joint: main section i, its bank cell (i, jM) and bank face
// line `face` (2 and 1 on the right bank, ynumber on the left), and the
// joined side-block cell (i0, j0).
struct Joint {
  int i, jM, face, i0, j0;
  bool right;
};
// Calls fn(joint) for every joint of the grid, section by section, the right
// bank before the left.
template <class Fn>
void forEachJoint(Fn fn) {
  if (MBNo <= 0) return;
  for (int i = 2; i <= xnumber; ++i) {
    if (Pj1MultiBlock[i][0] != 0) fn(Joint{i, 2, 1, Pj1MultiBlock[i][0], Pj1MultiBlock[i][1], true});
    if (Pj2MultiBlock[i][0] != 0) fn(Joint{i, ynumber, ynumber, Pj2MultiBlock[i][0], Pj2MultiBlock[i][1], false});
  }
}
