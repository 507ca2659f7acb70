// SIMPLE and SIMPLEC corrections of fluxes, velocities and pressure.
#pragma once

#include "model/grid.h"
#include "model/tables.h"

// Applies the solved pressure correction p' (in f): corrects the interior
// and joint face fluxes with the coefficients of the pressure-correction
// equation, restores the fixed fluxes (walls, joint inflow, blocked-out
// boxes), corrects the cell velocities with the p' differences projected on
// the cell's edge vectors, and adds relaxPressure (p' - p'(2,2,2)) to Pres;
// a blocked-out cell then takes the mean pressure of the open cells beside it.
// With option E in a single-block grid, the upstream i-face of a cell whose
// fluxes all leave it is reversed, with a warning in `boogie`.
void SimpleCorrections();

// The difference across a cell from the values behind it (low), of its own
// and ahead of it (high), where a blocked neighbour or a missing one leaves
// a side closed.
inline double openSideDifference(double low, double centre, double high, bool lowOpen, bool highOpen) {
  if (lowOpen && highOpen) return 0.5 * (high - low);
  if (highOpen) return high - centre;
  if (lowOpen) return centre - low;
  return 0.0;
}

// The differences of field p across inner cell (i, j, k) in the three grid
// directions, each over one cell width: forward or backward where the cell
// has no neighbour on one side (first or last cell, a wall), else half the
// central difference. With side blocks (MultiBlock, i.e. MBNo > 0) the end
// of a block counts as a missing neighbour and the joined cell of the other
// block stands in for it at the joints. With blocked-out boxes (Boxes, i.e.
// OutBlockNo > 0) a neighbour inside a box counts as a missing one too,
// whatever the box's type: its values belong to no equation of the cells
// around it, so a direction with a blocked neighbour takes the difference
// on its open side, and none where neither side is open. The
// pressure-gradient source uses the same differences.
template <bool MultiBlock, bool Boxes>
inline void cellDifferences(double*** p, int i, int j, int k, double& di, double& dj, double& dk) {
  const double pc = p[i][j][k];
  const int wi = WallI[i][j][k], wj = WallJ[i][j][k], wk = WallK[i][j][k];

  if (wi == 1 || i == 2) {
    di = p[i + 1][j][k] - pc;
  } else if (wi == -1 || i == xnumber || (MultiBlock && ISkjotMB[i] == 1)) {
    di = pc - p[i - 1][j][k];
  } else {
    const int* partner = MultiBlock ? Pi1MultiBlock[i][j] : nullptr;
    if (MultiBlock && partner[0] != 0 && (partner[1] == 2 || partner[1] == ynumber))
      di = 0.5 * (p[i + 1][j][k] - p[partner[0]][partner[1]][k]);
    else
      di = 0.5 * (p[i + 1][j][k] - p[i - 1][j][k]);
  }

  if (MultiBlock) {
    if (wj == 1)
      dj = p[i][j + 1][k] - pc;
    else if (wj == -1)
      dj = pc - p[i][j - 1][k];
    else if (j == 2 && Pj1MultiBlock[i][0] != 0)
      dj = 0.5 * (p[i][3][k] - p[Pj1MultiBlock[i][0]][Pj1MultiBlock[i][1]][k]);
    else if (j == ynumber && Pj2MultiBlock[i][0] != 0)
      dj = 0.5 * (p[Pj2MultiBlock[i][0]][Pj2MultiBlock[i][1]][k] - p[i][ynumber - 1][k]);
    else if (j == 2)
      dj = p[i][j + 1][k] - pc;
    else if (j == ynumber)
      dj = pc - p[i][j - 1][k];
    else
      dj = 0.5 * (p[i][j + 1][k] - p[i][j - 1][k]);
  } else {
    if (wj == 1 || j == 2)
      dj = p[i][j + 1][k] - pc;
    else if (wj == -1 || j == ynumber)
      dj = pc - p[i][j - 1][k];
    else
      dj = 0.5 * (p[i][j + 1][k] - p[i][j - 1][k]);
  }

  if (wk == 1 || k == 2)
    dk = p[i][j][k + 1] - pc;
  else if (wk == -1 || k == znumber)
    dk = pc - p[i][j][k - 1];
  else
    dk = 0.5 * (p[i][j][k + 1] - p[i][j][k - 1]);

  if constexpr (Boxes) {
    // The neighbours each direction takes: at a side block's joints the
    // joined cell of the other block.
    const int* partner = MultiBlock ? Pi1MultiBlock[i][j] : nullptr;
    const bool iJoined = MultiBlock && partner[0] != 0 && (partner[1] == 2 || partner[1] == ynumber);
    const int iLow = iJoined ? partner[0] : i - 1, jOfILow = iJoined ? partner[1] : j;
    const bool jJoinedLow = MultiBlock && j == 2 && Pj1MultiBlock[i][0] != 0;
    const bool jJoinedHigh = MultiBlock && j == ynumber && Pj2MultiBlock[i][0] != 0;
    const int iOfJLow = jJoinedLow ? Pj1MultiBlock[i][0] : i, jLow = jJoinedLow ? Pj1MultiBlock[i][1] : j - 1;
    const int iOfJHigh = jJoinedHigh ? Pj2MultiBlock[i][0] : i, jHigh = jJoinedHigh ? Pj2MultiBlock[i][1] : j + 1;

    const bool iLowBlocked = OBlok[iLow][jOfILow][k] == 0, iHighBlocked = OBlok[i + 1][j][k] == 0;
    if (iLowBlocked || iHighBlocked) {
      const bool lowOpen = !iLowBlocked && wi != 1 && i != 2;
      const bool highOpen = !iHighBlocked && wi != -1 && i != xnumber && !(MultiBlock && ISkjotMB[i] == 1);
      di = openSideDifference(p[iLow][jOfILow][k], pc, p[i + 1][j][k], lowOpen, highOpen);
    }
    const bool jLowBlocked = OBlok[iOfJLow][jLow][k] == 0, jHighBlocked = OBlok[iOfJHigh][jHigh][k] == 0;
    if (jLowBlocked || jHighBlocked) {
      const bool lowOpen = !jLowBlocked && wj != 1 && (j != 2 || jJoinedLow);
      const bool highOpen = !jHighBlocked && wj != -1 && (j != ynumber || jJoinedHigh);
      dj = openSideDifference(p[iOfJLow][jLow][k], pc, p[iOfJHigh][jHigh][k], lowOpen, highOpen);
    }
    const bool kLowBlocked = OBlok[i][j][k - 1] == 0, kHighBlocked = OBlok[i][j][k + 1] == 0;
    if (kLowBlocked || kHighBlocked) {
      const bool lowOpen = !kLowBlocked && wk != 1 && k != 2;
      const bool highOpen = !kHighBlocked && wk != -1 && k != znumber;
      dk = openSideDifference(p[i][j][k - 1], pc, p[i][j][k + 1], lowOpen, highOpen);
    }
  }
}

// body.template operator()<MultiBlock, Boxes>() with the kind of cell
// differences the grid needs: with side blocks (MBNo > 0), with blocked-out
// boxes (OutBlockNo > 0), both or neither.
template <class Body>
void withCellDifferences(const Body& body) {
  const bool multi = MBNo > 0, boxes = OutBlockNo > 0;
  if (multi && boxes)
    body.template operator()<true, true>();
  else if (multi)
    body.template operator()<true, false>();
  else if (boxes)
    body.template operator()<false, true>();
  else
    body.template operator()<false, false>();
}
