// Second-order upwind coefficients.
//
// The convected face value is extrapolated linearly from the upwind cell U and
// the cell behind it: phi_f = Z phi_U - (Z - 1) phi_UU, Z = (dUU + 2 dU) / (dUU + dU),
// written fully implicitly into both cells' equations. Where the cell behind
// does not exist (next to the grid boundary, across a storage seam between
// blocks) the face falls back to first-order upwinding. Across side-block
// joints the extrapolation reaches into the other block through the links.
// Second neighbours that would lie beyond a wall or the boundary are folded
// into the first neighbours, and wall faces carry nothing, as in the
// power-law scheme.
#include "flow/coeffe_SOU.h"

#include <algorithm>

#include "flow/EquationSystem.h"
#include "flow/coeffe_flow.h"
#include "model/parallel.h"
#include "model/settings.h"

namespace {

void zeroCoefficients() {
  double*** const arrays[] = {ae, aw, as, an, wab, wat, aee, aww, ass, ann, abb, att};
  forEachPlane(1, xnumber, [&arrays](int i) {
    for (double*** a : arrays)
      for (int j = 1; j <= ynumber; ++j) std::fill(a[i][j] + 1, a[i][j] + znumber + 1, 0.0);
  });
}

void verticalFaces() {
  const int z = znumber;
  forEachPlane(2, xnumber, [z](int i) {
    for (int j = 2; j <= ynumber; ++j) {
      const double *F = flow3[i][j], *d = m_dist_z[i][j], *g = gama[i][j], *a = m_ar_z[i][j];
      const double* normal = m_vec_z[i][j][0];
      double *up = wat[i][j], *down = wab[i][j], *up2 = att[i][j], *down2 = abb[i][j];
      for (int k = 2; k <= z - 1; ++k) {
        const double D = faceConductance(d[k], d[k + 1], g[k], g[k + 1], normal[3 * k + 2] * a[k]);
        souFace(F[k], D, {d[k], d[k + 1], d[k - 1], d[k + 2]}, k == 2, k + 1 == z,
                {up[k], down[k + 1], down[k], up[k + 1], up2[k], down2[k + 1]});
      }
    }
    for (int j = 2; j <= ynumber; ++j) {
      wab[i][j][2] = std::max(flow3[i][j][1], 0.0);
      wat[i][j][z] = std::max(-flow3[i][j][z], 0.0);
      abb[i][j][2] = 0.0;
      att[i][j][z] = 0.0;
    }
  });
}

// Section s holds cells of the same block as the section before it.
bool continuesBlock(int s) { return s <= xnumber && !isSideBlockStart(s); }

// The faces across i between sections i and i + 1 inside the blocks. With
// side blocks the faces touching a side block's first section are left to
// the joints (or cut, at the storage seam), and a cell behind that lies in
// another block is not used.
void streamwiseFace(int i) {
  const int x = xnumber;
  const bool multi = MBNo != 0;
  const bool seam = multi && isSideBlockStart(i + 1);
  const bool noBehindP = i == 2 || (multi && isSideBlockStart(i));
  const bool noBehindT = i + 1 == x || (multi && !continuesBlock(i + 2));
  for (int j = 2; j <= ynumber; ++j) {
    if (seam || (multi && (Pi1MultiBlock[i][j][0] != 0 || Pi1MultiBlock[i + 1][j][0] != 0))) continue;
    const double *F = flow1[i][j], *a = m_ar_x[i][j];
    const double *dP = m_dist_x[i][j], *dT = m_dist_x[i + 1][j], *dB = m_dist_x[i - 1][j], *dTT = m_dist_x[i + 2][j];
    const double *gP = gama[i][j], *gT = gama[i + 1][j];
    double *PT = aw[i][j], *TP = ae[i + 1][j], *PB = ae[i][j], *TTT = aw[i + 1][j];
    double *PTT = aww[i][j], *TB = aee[i + 1][j];
    for (int k = 2; k <= znumber; ++k) {
      const double D = faceConductance(dP[k], dT[k], gP[k], gT[k], a[k]);
      souFace(F[k], D, {dP[k], dT[k], dB[k], dTT[k]}, noBehindP, noBehindT,
              {PT[k], TP[k], PB[k], TTT[k], PTT[k], TB[k]});
    }
  }
}

// A face across i writes into the sections on both of its sides, so the
// faces are taken in two rounds, first those from even sections, then those
// from odd ones: the faces of one round touch no section in common. Every
// coefficient of a section gets at most two terms here, one from each face
// of the section, added to its zero: in either order they give the same sum.
void streamwiseFaces() {
  const int x = xnumber;
  for (int start = 2; start <= 3; ++start) {
    if (start > x - 1) break;
    forEachPlane(0, (x - 1 - start) / 2, [start](int n) { streamwiseFace(start + 2 * n); });
  }
  for (int j = 2; j <= ynumber; ++j)
    for (int k = 2; k <= znumber; ++k) {
      ae[2][j][k] = std::max(flow1[1][j][k], 0.0);
      aw[x][j][k] = std::max(-flow1[x][j][k], 0.0);
      aee[2][j][k] = 0.0;
      aww[x][j][k] = 0.0;
    }
}

// The plain face across j at line j of section i.
void crossFace(int i, int j) {
  const int y = ynumber;
  const double *F = flow2[i][j], *a = m_ar_y[i][j];
  const double *dP = m_dist_y[i][j], *dT = m_dist_y[i][j + 1], *dB = m_dist_y[i][j - 1], *dTT = m_dist_y[i][j + 2];
  const double *gP = gama[i][j], *gT = gama[i][j + 1];
  double *PT = an[i][j], *TP = as[i][j + 1], *PB = as[i][j], *TTT = an[i][j + 1];
  double *PTT = ann[i][j], *TB = ass[i][j + 1];
  for (int k = 2; k <= znumber; ++k) {
    const double D = faceConductance(dP[k], dT[k], gP[k], gT[k], a[k]);
    souFace(F[k], D, {dP[k], dT[k], dB[k], dTT[k]}, j == 2, j + 1 == y, {PT[k], TP[k], PB[k], TTT[k], PTT[k], TB[k]});
  }
}

// The three faces of a right-bank joint at section i: the bank face between
// the side-block cell R = (J, m) and (i, 2), the face 2-3, and the side
// block's face between R and R+ = (J+1, m).
void rightBankJoint(int i) {
  const int J = Pj1MultiBlock[i][0], m = Pj1MultiBlock[i][1];
  const bool hasR1 = continuesBlock(J + 1), hasR2 = hasR1 && continuesBlock(J + 2);
  const int R1 = hasR1 ? J + 1 : J, R2 = hasR2 ? J + 2 : J;  // stand-ins are never read
  const int y = ynumber;
  for (int k = 2; k <= znumber; ++k) {
    const double dR = m_dist_x[J][m][k], dR1 = m_dist_x[R1][m][k], dR2 = m_dist_x[R2][m][k];
    const double d2 = m_dist_y[i][2][k], d3 = m_dist_y[i][3][k], d4 = m_dist_y[i][4][k];
    double D = faceConductance(dR, d2, gama[J][m][k], gama[i][2][k], m_ar_y[i][1][k]);
    souFace(flow2[i][1][k], D, {dR, d2, dR1, d3}, !hasR1, false,
            {ae[J][m][k], as[i][2][k], aw[J][m][k], an[i][2][k], aee[J][m][k], ass[i][2][k]});
    D = faceConductance(d2, d3, gama[i][2][k], gama[i][3][k], m_ar_y[i][2][k]);
    souFace(flow2[i][2][k], D, {d2, d3, dR, d4}, false, 3 == y,
            {an[i][2][k], as[i][3][k], as[i][2][k], an[i][3][k], ann[i][2][k], ass[i][3][k]});
    if (!hasR1) continue;
    D = faceConductance(dR, dR1, gama[J][m][k], gama[R1][m][k], m_ar_x[J][m][k]);
    souFace(flow1[J][m][k], D, {dR, dR1, d2, dR2}, false, !hasR2,
            {aw[J][m][k], ae[R1][m][k], ae[J][m][k], aw[R1][m][k], aww[J][m][k], aee[R1][m][k]});
  }
}

// The three faces of a left-bank joint at section i: the bank face between
// (i, Y) and the side-block cell L = (K, n), the face Y-1 to Y, and the side
// block's face between L and L+ = (K+1, n).
void leftBankJoint(int i) {
  const int K = Pj2MultiBlock[i][0], n = Pj2MultiBlock[i][1];
  const bool hasL1 = continuesBlock(K + 1), hasL2 = hasL1 && continuesBlock(K + 2);
  const int L1 = hasL1 ? K + 1 : K, L2 = hasL2 ? K + 2 : K;
  const int Y = ynumber;
  for (int k = 2; k <= znumber; ++k) {
    const double dL = m_dist_x[K][n][k], dL1 = m_dist_x[L1][n][k], dL2 = m_dist_x[L2][n][k];
    const double dY = m_dist_y[i][Y][k], dY1 = m_dist_y[i][Y - 1][k], dY2 = m_dist_y[i][Y - 2][k];
    double D = faceConductance(dY, dL, gama[i][Y][k], gama[K][n][k], m_ar_y[i][Y][k]);
    souFace(flow2[i][Y][k], D, {dY, dL, dY1, dL1}, false, !hasL1,
            {an[i][Y][k], ae[K][n][k], as[i][Y][k], aw[K][n][k], ann[i][Y][k], aee[K][n][k]});
    D = faceConductance(dY1, dY, gama[i][Y - 1][k], gama[i][Y][k], m_ar_y[i][Y - 1][k]);
    souFace(flow2[i][Y - 1][k], D, {dY1, dY, dY2, dL}, Y - 1 == 2, false,
            {an[i][Y - 1][k], as[i][Y][k], as[i][Y - 1][k], an[i][Y][k], ann[i][Y - 1][k], ass[i][Y][k]});
    if (!hasL1) continue;
    D = faceConductance(dL, dL1, gama[K][n][k], gama[L1][n][k], m_ar_x[K][n][k]);
    souFace(flow1[K][n][k], D, {dL, dL1, dY, dL2}, false, !hasL2,
            {aw[K][n][k], ae[L1][n][k], ae[K][n][k], aw[L1][n][k], aww[K][n][k], aee[L1][n][k]});
  }
}

// The faces across j of section i, with the joints on its banks.
void crossStreamPlane(int i) {
  const int y = ynumber;
  const bool multi = MBNo != 0;
  const bool right = multi && Pj1MultiBlock[i][0] != 0;
  const bool left = multi && Pj2MultiBlock[i][0] != 0;
  for (int j = 2; j <= y - 1; ++j) {
    if (j == 2 && right)
      rightBankJoint(i);
    else if (j == y - 1 && left)
      leftBankJoint(i);
    else
      crossFace(i, j);
  }
  if (!right)
    for (int k = 2; k <= znumber; ++k) {
      as[i][2][k] = std::max(flow2[i][1][k], 0.0);
      ass[i][2][k] = 0.0;
    }
  if (!left)
    for (int k = 2; k <= znumber; ++k) {
      an[i][y][k] = std::max(-flow2[i][y][k], 0.0);
      ann[i][y][k] = 0.0;
    }
}

// The faces across j of a section write its own cells; a joint writes the
// side-block cells joined to the bank as well, which is why a grid with side
// blocks takes the sections one after another.
void crossStreamFaces() {
  if (MBNo != 0) {
    for (int i = 2; i <= xnumber; ++i) crossStreamPlane(i);
    return;
  }
  forEachPlane(2, xnumber, [](int i) { crossStreamPlane(i); });
}

// Moves the second-neighbour coefficient of cell (i, j, k) and of the next
// cell (by step) on one side into their first neighbours.
inline void fold(double*** first, double*** second, int i, int j, int k, int di, int dj, int dk) {
  first[i][j][k] += second[i][j][k];
  second[i][j][k] = 0.0;
  first[i + di][j + dj][k + dk] += second[i + di][j + dj][k + dk];
  second[i + di][j + dj][k + dk] = 0.0;
}

void wallsAndBoundaries() {
  const int x = xnumber, y = ynumber, z = znumber;
  for (int i = 2; i <= x; ++i)
    for (int j = 2; j <= y; ++j) {
      const bool rightBank = j == 2 && Pj1MultiBlock[i][0] == 0;
      const bool leftBank = j == y && Pj2MultiBlock[i][0] == 0;
      for (int k = 2; k <= z; ++k) {
        const int wi = WallI[i][j][k], wj = WallJ[i][j][k], wk = WallK[i][j][k];
        if (wi == 1 || i == 2) fold(ae, aee, i, j, k, 1, 0, 0);
        if (wi == -1 || i == x) fold(aw, aww, i, j, k, -1, 0, 0);
        if (wj == 1 || rightBank) fold(as, ass, i, j, k, 0, 1, 0);
        if (wj == -1 || leftBank) fold(an, ann, i, j, k, 0, -1, 0);
        if (wk == 1 || k == 2) fold(wab, abb, i, j, k, 0, 0, 1);
        if (wk == -1 || k == z) fold(wat, att, i, j, k, 0, 0, -1);
      }
    }
  // A wall face carries neither convection nor diffusion.
  zeroWallFaces();
}

}  // namespace

void coeffe_SOU() {
  if (!secondNeighboursExist()) {
    coeffe_flow();
    return;
  }
  touchLog();
  zeroCoefficients();
  verticalFaces();
  streamwiseFaces();
  crossStreamFaces();
  wallsAndBoundaries();
}
