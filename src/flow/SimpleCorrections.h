// SIMPLE and SIMPLEC corrections of fluxes, velocities and pressure.
#pragma once

#include "model/grid.h"

// Applies the solved pressure correction p' (in f): corrects the interior
// and joint face fluxes with the coefficients of the pressure-correction
// equation, restores the fixed fluxes (walls, joint inflow, blocked-out
// boxes), corrects the cell velocities with the p' differences projected on
// the cell's edge vectors, and adds relaxPressure (p' - p'(2,2,2)) to Pres;
// a blocked-out cell then takes the mean pressure of the open cells beside it.
// With option E in a single-block grid, the upstream i-face of a cell whose
// fluxes all leave it is reversed, with a warning in `boogie`.
void SimpleCorrections();

// The differences of field p across inner cell (i, j, k) in the three grid
// directions, each over one cell width: forward or backward where the cell
// has no neighbour on one side (first or last cell, a wall), else half the
// central difference. With side blocks (MultiBlock, i.e. MBNo > 0) the end
// of a block counts as a missing neighbour and the joined cell of the other
// block stands in for it at the joints. The pressure-gradient source uses
// the same differences.
template <bool MultiBlock>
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
}
