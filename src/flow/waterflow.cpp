// Face mass fluxes from the cell velocities.
//
// On the collocated grid the plain interpolated velocity lets a checkerboard
// pressure live; the Rhie-Chow term adds to each interior face the difference
// between the interpolated cell pressure gradients and the face's own
// pressure difference, scaled with the inverse centre coefficient of the u
// equation. For the face between cell P (index m) and cell Q (m + 1):
//
//   flux = 1000 (A n.V_f + A^2 D c_f / relaxVelocity)
//   D    = F (w G_P + (1 - w) G_Q - (p_Q - p_P)),   w = d_Q / (d_P + d_Q)
//
// with G the pressure difference across a cell (one-sided where the cell has
// no neighbour behind it: the first cell, a wall, the end of a block).
#include "flow/waterflow.h"

#include <cmath>

#include "flow/pressure_correction.h"
#include "model/coefficients.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/parallel.h"
#include "model/settings.h"
#include "model/tables.h"

namespace {

constexpr double Density = 1000.0;

// One interior face, P on the low side and Q on the high side: half widths
// d, normal velocities un, inverse coefficients c, pressures p and the cell
// pressure differences g across P and Q; damping is F / relaxVelocity.
inline double faceFlux(double damping, double area, double dP, double dQ, double unP, double unQ, double cP, double cQ,
                       double pP, double pQ, double gP, double gQ) {
  const double w = dQ / (dP + dQ), v = 1.0 - w;
  const double rhieChow = w * gP + v * gQ - (pQ - pP);
  return Density * (area * (w * unP + v * unQ) + area * area * rhieChow * (w * cP + v * cQ) * damping);
}

// A row of faces along the fastest index t: the rows of the cells on both
// sides, of the cells behind P (pB) and beyond Q (pF), the face areas and
// the wall flags of P and Q. Plan faces have one normal per row (nx, ny);
// level faces one per face (normal3, three components each) and carry w too.
struct FaceRow {
  const double *uP, *uQ, *vP, *vQ, *wP, *wQ;
  const double *cP, *cQ;
  const double *pB, *pP, *pQ, *pF;
  const double *dP, *dQ;
  const double* area;
  const double* normal3;
  double nx, ny;
  const int *wallP, *wallQ;
  // Whether the cells behind P and beyond Q are open (OBlok), read only
  // where the grid has blocked-out boxes.
  const int *openB, *openF;
  double* flux;
  // P has no neighbour behind it (forward difference) or Q none beyond it
  // (backward difference): for the whole row, or at one index t.
  bool forwardAll, backwardAll;
  int forwardAt, backwardAt;
};

// The row's pointers and settings are copied into locals, so that the
// stores of the fluxes cannot be taken to change them; the flux row is no
// input of its own computation.
//
// A cell behind P or beyond Q inside a blocked-out box counts as missing,
// whatever the box's type: the cell pressure differences are then taken on
// the open side, and where neither side is open, as the face's own
// difference (no smoothing), so that no pressure of a box enters the flux.
template <bool Level, bool Boxes>
void faceRow(const FaceRow& r, int lo, int hi, double damping) {
  const double* __restrict uP = r.uP, * __restrict uQ = r.uQ, * __restrict vP = r.vP, * __restrict vQ = r.vQ;
  const double* __restrict wP = r.wP, * __restrict wQ = r.wQ, * __restrict cP = r.cP, * __restrict cQ = r.cQ;
  const double* __restrict pBr = r.pB, * __restrict pPr = r.pP, * __restrict pQr = r.pQ, * __restrict pFr = r.pF;
  const double* __restrict dP = r.dP, * __restrict dQ = r.dQ, * __restrict area = r.area;
  const double* __restrict normal3 = r.normal3;
  const double nx = r.nx, ny = r.ny;
  const int* __restrict wallP = r.wallP, * __restrict wallQ = r.wallQ;
  const int* __restrict openB = r.openB, * __restrict openF = r.openF;
  const bool forwardAll = r.forwardAll, backwardAll = r.backwardAll;
  const int forwardAt = r.forwardAt, backwardAt = r.backwardAt;
  double* __restrict flux = r.flux;
  for (int t = lo; t <= hi; ++t) {
    const double pB = pBr[t], pP = pPr[t], pQ = pQr[t], pF = pFr[t];
    double gP, gQ;
    if (Boxes && (openB[t] == 0 || openF[t] == 0) &&
        (openB[t] == 0 || forwardAll || t == forwardAt || wallP[t] == 1) &&
        (openF[t] == 0 || backwardAll || t == backwardAt || wallQ[t] == -1)) {
      gP = gQ = pQ - pP;
    } else if (forwardAll || t == forwardAt || wallP[t] == 1 || (Boxes && openB[t] == 0)) {
      gP = 0.5 * (4.0 * pQ - 3.0 * pP - pF);
      gQ = 0.5 * (pF - pP);
    } else if (backwardAll || t == backwardAt || wallQ[t] == -1 || (Boxes && openF[t] == 0)) {
      gP = 0.5 * (pQ - pB);
      gQ = 0.5 * (3.0 * pQ - 4.0 * pP + pB);
    } else {
      gP = 0.5 * (pQ - pB);
      gQ = 0.5 * (pF - pP);
    }
    double unP, unQ;
    if constexpr (Level) {
      const double* n = normal3 + 3 * t;
      unP = n[0] * uP[t] + n[1] * vP[t] + n[2] * wP[t];
      unQ = n[0] * uQ[t] + n[1] * vQ[t] + n[2] * wQ[t];
    } else {
      unP = nx * uP[t] + ny * vP[t];
      unQ = nx * uQ[t] + ny * vQ[t];
    }
    flux[t] = faceFlux(damping, area[t], dP[t], dQ[t], unP, unQ, cP[t], cQ[t], pP, pQ, gP, gQ);
  }
}

// Faces across i from plane m to m + 1, for m = 2..xnumber-1. The last
// section before a side block has no neighbour beyond it in the grid.
void interiorI(double*** c, double damping, bool boxes, int m) {
  const int nx = xnumber, ny = ynumber, nz = znumber;
  FaceRow r{};
  r.forwardAt = r.backwardAt = -1;
  r.forwardAll = m == 2;
  r.backwardAll = m + 1 == nx || ISkjotMB[m + 1] == 1;
  for (int j = 2; j <= ny; ++j) {
    r.uP = xvel[m][j], r.uQ = xvel[m + 1][j], r.vP = yvel[m][j], r.vQ = yvel[m + 1][j];
    r.cP = c[m][j], r.cQ = c[m + 1][j];
    r.pB = Pres[m - 1][j], r.pP = Pres[m][j], r.pQ = Pres[m + 1][j], r.pF = Pres[m + 2][j];
    r.dP = m_dist_x[m][j], r.dQ = m_dist_x[m + 1][j];
    r.area = m_ar_x[m][j];
    r.nx = m_vec_x[m][j][0], r.ny = m_vec_x[m][j][1];
    r.wallP = WallI[m][j], r.wallQ = WallI[m + 1][j];
    r.flux = flow1[m][j];
    if (boxes) {
      r.openB = OBlok[m - 1][j], r.openF = OBlok[m + 2][j];
      faceRow<false, true>(r, 2, nz, damping);
    } else {
      faceRow<false, false>(r, 2, nz, damping);
    }
  }
}

// Faces across j inside section i.
void interiorJ(double*** c, double damping, bool boxes, int i) {
  const int ny = ynumber, nz = znumber;
  FaceRow r{};
  r.forwardAt = r.backwardAt = -1;
  for (int m = 2; m <= ny - 1; ++m) {
    r.forwardAll = m == 2;
    r.backwardAll = m + 1 == ny;
    r.uP = xvel[i][m], r.uQ = xvel[i][m + 1], r.vP = yvel[i][m], r.vQ = yvel[i][m + 1];
    r.cP = c[i][m], r.cQ = c[i][m + 1];
    r.pB = Pres[i][m - 1], r.pP = Pres[i][m], r.pQ = Pres[i][m + 1], r.pF = Pres[i][m + 2];
    r.dP = m_dist_y[i][m], r.dQ = m_dist_y[i][m + 1];
    r.area = m_ar_y[i][m];
    r.nx = m_vec_y[i][m][0], r.ny = m_vec_y[i][m][1];
    r.wallP = WallJ[i][m], r.wallQ = WallJ[i][m + 1];
    r.flux = flow2[i][m];
    if (boxes) {
      r.openB = OBlok[i][m - 1], r.openF = OBlok[i][m + 2];
      faceRow<false, true>(r, 2, nz, damping);
    } else {
      faceRow<false, false>(r, 2, nz, damping);
    }
  }
}

// Faces across k at levels 2..znumber-1 of section i: the row is the column
// itself, P at level t and Q at t + 1.
void interiorK(double*** c, double damping, bool boxes, int i) {
  const int ny = ynumber, nz = znumber;
  FaceRow r{};
  r.forwardAll = r.backwardAll = false;
  r.forwardAt = 2;
  r.backwardAt = nz - 1;
  for (int j = 2; j <= ny; ++j) {
    r.uP = xvel[i][j], r.uQ = r.uP + 1, r.vP = yvel[i][j], r.vQ = r.vP + 1, r.wP = zvel[i][j], r.wQ = r.wP + 1;
    r.cP = c[i][j], r.cQ = r.cP + 1;
    r.pP = Pres[i][j], r.pB = r.pP - 1, r.pQ = r.pP + 1, r.pF = r.pP + 2;
    r.dP = m_dist_z[i][j], r.dQ = r.dP + 1;
    r.area = m_ar_z[i][j];
    r.normal3 = m_vec_z[i][j][0];
    r.wallP = WallK[i][j], r.wallQ = r.wallP + 1;
    r.flux = flow3[i][j];
    if (boxes) {
      r.openB = OBlok[i][j] - 1, r.openF = OBlok[i][j] + 2;
      faceRow<true, true>(r, 2, nz - 1, damping);
    } else {
      faceRow<true, false>(r, 2, nz - 1, damping);
    }
  }
}

// Boundary faces carry the velocity of the boundary cell behind them.
inline double planFlux(double area, const double* n, double u, double v) {
  return Density * area * (n[0] * u + n[1] * v);
}

void boundaryI() {
  const int nx = xnumber, ny = ynumber, nz = znumber;
  for (int j = 2; j <= ny; ++j)
    for (int k = 2; k <= nz; ++k) {
      flow1[1][j][k] = planFlux(m_ar_x[1][j][k], m_vec_x[1][j], xvel[1][j][k], yvel[1][j][k]);
      flow1[nx][j][k] = planFlux(m_ar_x[nx][j][k], m_vec_x[nx][j], xvel[nx + 1][j][k], yvel[nx + 1][j][k]);
    }
}

void boundaryJ(int i) {
  const int ny = ynumber, nz = znumber;
  for (int k = 2; k <= nz; ++k) {
    flow2[i][1][k] = planFlux(m_ar_y[i][1][k], m_vec_y[i][1], xvel[i][1][k], yvel[i][1][k]);
    flow2[i][ny][k] = planFlux(m_ar_y[i][ny][k], m_vec_y[i][ny], xvel[i][ny + 1][k], yvel[i][ny + 1][k]);
  }
}

void boundaryK(int i) {
  const int ny = ynumber, nz = znumber;
  for (int j = 2; j <= ny; ++j) {
    const double* n = m_vec_z[i][j][1];
    flow3[i][j][1] = Density * m_ar_z[i][j][1] * (n[0] * xvel[i][j][1] + n[1] * yvel[i][j][1] + n[2] * zvel[i][j][1]);
    n = m_vec_z[i][j][nz];
    flow3[i][j][nz] = Density * m_ar_z[i][j][nz] *
                      (n[0] * xvel[i][j][nz + 1] + n[1] * yvel[i][j][nz + 1] + n[2] * zvel[i][j][nz + 1]);
  }
}

// A cell of the joint faces: its half width across the face, its normal
// velocity through the face, c and p.
struct Cell {
  int i, j;
};

inline double normalVelocity(const double* n, Cell a, int k) {
  return n[0] * xvel[a.i][a.j][k] + n[1] * yvel[a.i][a.j][k];
}

// The face from cell a (low side) to b, across which a and b have the half
// widths dA and dB, with the cell pressure differences gA and gB.
inline double jointFace(double*** c, double damping, double area, const double* n, Cell a, Cell b, int k, double dA,
                        double dB, double gA, double gB) {
  return faceFlux(damping, area, dA, dB, normalVelocity(n, a, k), normalVelocity(n, b, k), c[a.i][a.j][k],
                  c[b.i][b.j][k], Pres[a.i][a.j][k], Pres[b.i][b.j][k], gA, gB);
}

// The three faces at the joint of main section i with side-block cell S on
// one bank: the main block's first j-face inside the bank, the joint face,
// and the side block's i-face behind S. In the side block S stands where a
// plain cell would have its neighbour behind it.
void jointFaces(double*** c, double damping, const Joint& t) {
  const int nx = xnumber, ny = ynumber, nz = znumber, i = t.i;
  const bool right = t.right;
  const Cell S{t.i0, t.j0}, S1{S.i + 1, S.j}, S2{S.i + 2, S.j};
  double*** p = Pres;
  for (int k = 2; k <= nz; ++k) {
    const double pS = p[S.i][S.j][k], pS1 = p[S1.i][S1.j][k];
    if (right) {
      const Cell M{i, 2}, M2{i, 3}, M3{i, 4};
      const double pM = p[i][2][k], pM2 = p[i][3][k];
      flow2[i][2][k] = jointFace(c, damping, m_ar_y[i][2][k], m_vec_y[i][2], M, M2, k, m_dist_y[i][2][k],
                                 m_dist_y[i][3][k], 0.5 * (pM2 - pS), 0.5 * (p[M3.i][M3.j][k] - pM));
      flow2[i][1][k] = jointFace(c, damping, m_ar_y[i][1][k], m_vec_y[i][1], S, M, k, m_dist_x[S.i][S.j][k],
                                 m_dist_y[i][2][k], 0.5 * (pM - pS1), 0.5 * (pM2 - pS));
    } else {
      const Cell M{i, ny}, Mm{i, ny - 1};
      const double pM = p[i][ny][k], pMm = p[i][ny - 1][k];
      flow2[i][ny - 1][k] =
          jointFace(c, damping, m_ar_y[i][ny - 1][k], m_vec_y[i][ny - 1], Mm, M, k, m_dist_y[i][ny - 1][k],
                    m_dist_y[i][ny][k], 0.5 * (pM - p[i][ny - 2][k]), 0.5 * (pS - pMm));
      flow2[i][ny][k] = jointFace(c, damping, m_ar_y[i][ny][k], m_vec_y[i][ny], M, S, k, m_dist_y[i][ny][k],
                                  m_dist_x[S.i][S.j][k], 0.5 * (pS - pMm), 0.5 * (pS1 - pM));
    }
    // A side block of one section ends at line xnumber: that face is a
    // boundary face and keeps the boundary cell's flux.
    if (S.i < nx) {
      const double pM = right ? p[i][2][k] : p[i][ny][k];
      flow1[S.i][S.j][k] =
          jointFace(c, damping, m_ar_x[S.i][S.j][k], m_vec_x[S.i][S.j], S, S1, k, m_dist_x[S.i][S.j][k],
                    m_dist_x[S1.i][S1.j][k], 0.5 * (pS1 - pM), 0.5 * (p[S2.i][S2.j][k] - pS));
    }
  }
}

}  // namespace

void setJointInflow() {
  for (int n = 1; n <= MBNo; ++n) {
    double** face = flow1[MBSkjot[n]];
    double** inflow = MBFlow[n][0];
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) face[j][k] = inflow[j][k];
  }
}

// Each plane zeroes its own faces: the face between cells m and m + 1 when
// either cell has a wall on it.
void zeroWallFluxes() {
  const int nx = xnumber, ny = ynumber, nz = znumber;
  forEachPlane(1, nx, [=](int i) {
    for (int j = 2; j <= ny; ++j) {
      const int* here = i >= 2 ? WallI[i][j] : nullptr;
      const int* next = i + 1 <= nx ? WallI[i + 1][j] : nullptr;
      double* flux = flow1[i][j];
      for (int k = 2; k <= nz; ++k)
        if ((here && here[k] == -1) || (next && next[k] == 1)) flux[k] = 0;
    }
    if (i < 2) return;
    for (int j = 1; j <= ny; ++j) {
      const int* here = j >= 2 ? WallJ[i][j] : nullptr;
      const int* next = j + 1 <= ny ? WallJ[i][j + 1] : nullptr;
      double* flux = flow2[i][j];
      for (int k = 2; k <= nz; ++k)
        if ((here && here[k] == -1) || (next && next[k] == 1)) flux[k] = 0;
    }
    for (int j = 2; j <= ny; ++j) {
      const int* wk = WallK[i][j];
      double* flux = flow3[i][j];
      for (int k = 1; k <= nz; ++k)
        if ((k >= 2 && wk[k] == -1) || (k + 1 <= nz && wk[k + 1] == 1)) flux[k] = 0;
    }
  });
}

void zeroBlockedFluxes() {
  for (int n = 1; n <= OutBlockNo; ++n) {
    const OutBlockRecord& b = OutBlock[n];
    for (int i = b.i1; i <= b.i2; ++i)
      for (int j = b.j1; j <= b.j2; ++j)
        for (int k = b.k1; k <= b.k2; ++k) {
          flow1[i - 1][j][k] = flow1[i][j][k] = 0;
          flow2[i][j - 1][k] = flow2[i][j][k] = 0;
          flow3[i][j][k - 1] = flow3[i][j][k] = 0;
        }
  }
}

void waterflow() {
  // With a negative factor the pressure term uses invFlow, which exists only
  // once the arrays were completed for that setting; until then invAP.
  double*** c = RelaxRhieChow < 0 && invFlow ? invFlow : invAP;
  const double damping = std::fabs(RelaxRhieChow) / relaxVelocity;

  // Plane i writes flow1[i], flow2[i] and flow3[i] only, from the velocities
  // and pressures, which no plane writes.
  const int nx = xnumber;
  const bool boxes = OutBlockNo > 0;
  forEachPlane(2, nx, [=](int i) {
    if (i <= nx - 1) interiorI(c, damping, boxes, i);
    interiorJ(c, damping, boxes, i);
    boundaryJ(i);
    interiorK(c, damping, boxes, i);
    boundaryK(i);
  });
  boundaryI();

  forEachJoint([c, damping](const Joint& t) { jointFaces(c, damping, t); });
  setJointInflow();
  zeroWallFluxes();
  zeroBlockedFluxes();
}
