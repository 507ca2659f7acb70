// Power-law coefficients.
//
// Per face with mass flux F (positive toward the higher index) and
// conductance D (plus the artificial diffusion):
//   P = min(|F| / (D + 1e-20), 20),  W' = max(0, (1 - 0.1 P)^5) + StressDiff (momentum only),
//   low cell toward high: D W' + max(-F, 0),  high cell toward low: D W' + max(F, 0).
// Faces on the boundary of the grid box carry convection only; wall faces
// carry nothing (the wall laws supply the friction). The face between the
// last section before a side block and the block's first section joins
// cells that are not neighbours and is cut.
#include "flow/coeffe_flow.h"

#include <algorithm>
#include <cmath>

#include "flow/EquationSystem.h"
#include "model/fatal.h"
#include "model/files.h"
#include "model/parallel.h"
#include "model/settings.h"

namespace {

struct FaceSettings {
  double artificial;  // ArtDiff, added to every interior conductance
  double stress;      // StressDiff for the momentum equations, else 0
};

inline void powerLawFace(const FaceSettings& s, double F, double d1, double d2, double g1, double g2, double a,
                         double& lowToHigh, double& highToLow) {
  const double D = faceConductance(d1, d2, g1, g2, a) + s.artificial;
  const double peclet = std::min(std::fabs(F) / (D + 1e-20), 20.0);
  const double DW = D * (powerLawFactor(peclet) + s.stress);
  lowToHigh = DW + std::max(-F, 0.0);
  highToLow = DW + std::max(F, 0.0);
}

// The faces of plane i: across i toward plane i + 1 (written into aw of
// plane i and ae of plane i + 1, which no other plane writes), across j and
// across k, and the boundary faces of the plane, which carry convection only
// (inflow and outflow, banks, bed and top).
void planeFaces(const FaceSettings& s, int i) {
  const int x = xnumber, y = ynumber, z = znumber;
  if (i <= x - 1) {
    const bool seam = MBNo > 0 && isSideBlockStart(i + 1);
    for (int j = 2; j <= y; ++j) {
      double* __restrict low = aw[i][j];
      double* __restrict high = ae[i + 1][j];
      if (seam) {
        for (int k = 2; k <= z; ++k) low[k] = high[k] = 0.0;
        continue;
      }
      const double *F = flow1[i][j], *d1 = m_dist_x[i][j], *d2 = m_dist_x[i + 1][j];
      const double *g1 = gama[i][j], *g2 = gama[i + 1][j], *a = m_ar_x[i][j];
      for (int k = 2; k <= z; ++k) powerLawFace(s, F[k], d1[k], d2[k], g1[k], g2[k], a[k], low[k], high[k]);
    }
  }
  // Across j.
  for (int j = 2; j <= y - 1; ++j) {
    double* __restrict low = an[i][j];
    double* __restrict high = as[i][j + 1];
    const double *F = flow2[i][j], *d1 = m_dist_y[i][j], *d2 = m_dist_y[i][j + 1];
    const double *g1 = gama[i][j], *g2 = gama[i][j + 1], *a = m_ar_y[i][j];
    for (int k = 2; k <= z; ++k) powerLawFace(s, F[k], d1[k], d2[k], g1[k], g2[k], a[k], low[k], high[k]);
  }
  // Across k; the area is the horizontal projection of the face.
  for (int j = 2; j <= y; ++j) {
    double* __restrict top = wat[i][j];
    double* __restrict bottom = wab[i][j];
    const double *F = flow3[i][j], *d = m_dist_z[i][j], *g = gama[i][j], *a = m_ar_z[i][j];
    const double* normal = m_vec_z[i][j][0];  // (x, y, z) per level, contiguous
    for (int k = 2; k <= z - 1; ++k) {
      const double area = normal[3 * k + 2] * a[k];
      powerLawFace(s, F[k], d[k], d[k + 1], g[k], g[k + 1], area, top[k], bottom[k + 1]);
    }
  }
  // Boundary faces of the plane.
  for (int k = 2; k <= z; ++k) {
    as[i][2][k] = std::max(flow2[i][1][k], 0.0);
    an[i][y][k] = std::max(-flow2[i][y][k], 0.0);
  }
  for (int j = 2; j <= y; ++j) {
    wab[i][j][2] = std::max(flow3[i][j][1], 0.0);
    wat[i][j][z] = std::max(-flow3[i][j][z], 0.0);
  }
  if (i == 2)
    for (int j = 2; j <= y; ++j)
      for (int k = 2; k <= z; ++k) ae[2][j][k] = std::max(flow1[1][j][k], 0.0);
  if (i == x)
    for (int j = 2; j <= y; ++j)
      for (int k = 2; k <= z; ++k) aw[x][j][k] = std::max(-flow1[x][j][k], 0.0);
}

// The bank faces joined to side blocks. The side-block cell's half length
// across the joint is its i half length.
void jointFaces(const FaceSettings& s) {
  const int x = xnumber, y = ynumber, z = znumber;
  for (int i = 2; i <= x; ++i) {
    const int v = Pj1MultiBlock[i][0], m = Pj1MultiBlock[i][1];
    if (v != 0)
      for (int k = 2; k <= z; ++k)
        powerLawFace(s, flow2[i][1][k], m_dist_x[v][m][k], m_dist_y[i][2][k], gama[v][m][k], gama[i][2][k],
                     m_ar_y[i][1][k], ae[v][m][k], as[i][2][k]);
    const int w = Pj2MultiBlock[i][0], n = Pj2MultiBlock[i][1];
    if (w != 0)
      for (int k = 2; k <= z; ++k)
        powerLawFace(s, flow2[i][y][k], m_dist_y[i][y][k], m_dist_x[w][n][k], gama[i][y][k], gama[w][n][k],
                     m_ar_y[i][y][k], an[i][y][k], ae[w][n][k]);
  }
}

}  // namespace

void zeroWallFaces(int i) {
  for (int j = 2; j <= ynumber; ++j) {
    const int *wi = WallI[i][j], *wj = WallJ[i][j], *wk = WallK[i][j];
    for (int k = 2; k <= znumber; ++k) {
      if ((wi[k] | wj[k] | wk[k]) == 0) continue;  // most cells have no wall
      if (wi[k] == 1) ae[i][j][k] = 0.0;
      if (wi[k] == -1) aw[i][j][k] = 0.0;
      if (wj[k] == 1) as[i][j][k] = 0.0;
      if (wj[k] == -1) an[i][j][k] = 0.0;
      if (wk[k] == 1) wab[i][j][k] = 0.0;
      if (wk[k] == -1) wat[i][j][k] = 0.0;
    }
  }
}

void zeroWallFaces() {
  forEachPlane(2, xnumber, [](int i) { zeroWallFaces(i); });
}

void coeffe_flow() {
  Log log;
  if (!log.ok()) fatal_exit(-3);
  const FaceSettings s{ArtDiff, Equation <= 3 ? StressDiff : 0.0};
  forEachPlane(2, xnumber, [&s](int i) { planeFaces(s, i); });
  if (MBNo >= 1) jointFaces(s);
  zeroWallFaces();
}
