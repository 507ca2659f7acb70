// The vector areas of a cell's faces, as the Gauss-form gradients use them.
#pragma once

#include "model/grid.h"

// S[d] = the mean of the vector areas (area times unit normal, pointing
// towards increasing index) of the cell's two faces in grid direction d
// (0: i, 1: j, 2: k). With the differences of the face values across the
// cell, D_d, the sum over d of D_d S[d] is the cell volume times the
// gradient; it is exact for a linear field, and a cell and its mirror image
// get mirrored values, which the high-side face alone gives neither.
//
// The first section of a side block is closed upstream not by grid line
// i-1 (which belongs to the block stored before it) but by the bank face of
// the main cell it is joined to; that face, turned to the block's i
// direction, stands for the low i-face there.
inline void meanFaceVectors(int i, int j, int k, double S[3][3]) {
  const double* nxHi = m_vec_x[i][j];
  const double* nyHi = m_vec_y[i][j];
  const double* nyLo = m_vec_y[i][j - 1];
  const double* nzHi = m_vec_z[i][j][k];
  const double* nzLo = m_vec_z[i][j][k - 1];
  const double axHi = m_ar_x[i][j][k], ayHi = m_ar_y[i][j][k], ayLo = m_ar_y[i][j - 1][k];
  const double azHi = m_ar_z[i][j][k], azLo = m_ar_z[i][j][k - 1];

  double axLo = m_ar_x[i - 1][j][k];
  double nxLo[2] = {m_vec_x[i - 1][j][0], m_vec_x[i - 1][j][1]};
  if (MBNo > 0 && Pi1MultiBlock[i][j][0] != 0) {
    const int m = Pi1MultiBlock[i][j][0], bank = Pi1MultiBlock[i][j][1] == 2 ? 1 : ynumber;
    const double* n = m_vec_y[m][bank];
    const double turn = n[0] * nxHi[0] + n[1] * nxHi[1] < 0 ? -1.0 : 1.0;
    axLo = m_ar_y[m][bank][k];
    nxLo[0] = turn * n[0];
    nxLo[1] = turn * n[1];
  }

  S[0][0] = 0.5 * (axLo * nxLo[0] + axHi * nxHi[0]);
  S[0][1] = 0.5 * (axLo * nxLo[1] + axHi * nxHi[1]);
  S[0][2] = 0.0;
  S[1][0] = 0.5 * (ayLo * nyLo[0] + ayHi * nyHi[0]);
  S[1][1] = 0.5 * (ayLo * nyLo[1] + ayHi * nyHi[1]);
  S[1][2] = 0.0;
  for (int c = 0; c < 3; ++c) S[2][c] = 0.5 * (azLo * nzLo[c] + azHi * nzHi[c]);
}
