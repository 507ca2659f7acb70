// Production and dissipation of the k-epsilon models.
//
// The production P (W) is gama times the volume integral of the squared
// strain, 2 (ux^2 + vy^2 + wz^2) + (uy + vx)^2 + (uz + wx)^2 + (vz + wy)^2.
// The gradients come in Gauss form: the difference of the linearly
// interpolated face values across the cell in each grid direction, times the
// mean vector area of the cell's two faces in that direction, which gives V
// times the gradient (exact for a linear field, and mirror-symmetric).
#include "flow/turbulence.h"

#include <algorithm>
#include <cmath>

#include "flow/faceVectors.h"
#include "model/coefficients.h"
#include "model/files.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/parallel.h"
#include "model/settings.h"
#include "model/status.h"

namespace {

// The cell whose values stand on one side of a cell in one direction, and
// the half length that weights them.
struct Neighbour {
  int i, j, k;
  double d;
};

// Neighbours in the order i-1, i+1, j-1, j+1, k-1, k+1.
using Stencil = Neighbour[6];

void plainStencil(int i, int j, int k, Stencil nb) {
  nb[0] = {i - 1, j, k, m_dist_x[i - 1][j][k]};
  nb[1] = {i + 1, j, k, m_dist_x[i + 1][j][k]};
  nb[2] = {i, j - 1, k, m_dist_y[i][j - 1][k]};
  nb[3] = {i, j + 1, k, m_dist_y[i][j + 1][k]};
  nb[4] = {i, j, k - 1, m_dist_z[i][j][k - 1]};
  nb[5] = {i, j, k + 1, m_dist_z[i][j][k + 1]};
  // A bank or bed face without a wall flag, through which no water flows, is
  // frictionless: the zero velocity of the boundary layer behind it is no
  // shear, so the face takes the cell's own value (as the free surface does).
  if (j == 2 && WallJ[i][j][k] != 1 && flow2[i][1][k] == 0.0) nb[2] = {i, j, k, nb[2].d};
  if (j == ynumber && WallJ[i][j][k] != -1 && flow2[i][j][k] == 0.0) nb[3] = {i, j, k, nb[3].d};
  if (k == 2 && WallK[i][j][k] != 1 && flow3[i][j][1] == 0.0) nb[4] = {i, j, k, nb[4].d};
}

// Production of cell (i, j, k) with the given neighbours and volume.
double production(int i, int j, int k, const Stencil nb, double volume) {
  double*** const velocity[3] = {xvel, yvel, zvel};
  const double d0[3] = {m_dist_x[i][j][k], m_dist_y[i][j][k], m_dist_z[i][j][k]};
  double face[3][3];
  meanFaceVectors(i, j, k, face);
  // The interpolation weights of the two faces per direction, the same for
  // every velocity component.
  double wHi[3], wLo[3];
  for (int dir = 0; dir < 3; ++dir) {
    wHi[dir] = d0[dir] / (d0[dir] + nb[2 * dir + 1].d);
    wLo[dir] = d0[dir] / (d0[dir] + nb[2 * dir].d);
  }
  double g[3][3];  // g[component][direction x, y, z] = V times the gradient
  for (int c = 0; c < 3; ++c) {
    double*** phi = velocity[c];
    const double mid = phi[i][j][k];
    double delta[3];
    for (int dir = 0; dir < 3; ++dir) {
      const Neighbour& lo = nb[2 * dir];
      const Neighbour& hi = nb[2 * dir + 1];
      delta[dir] = wHi[dir] * phi[hi.i][hi.j][hi.k] - wLo[dir] * phi[lo.i][lo.j][lo.k] + (wLo[dir] - wHi[dir]) * mid;
    }
    for (int x = 0; x < 3; ++x) g[c][x] = delta[0] * face[0][x] + delta[1] * face[1][x] + delta[2] * face[2][x];
  }
  const double normal = g[0][0] * g[0][0] + g[1][1] * g[1][1] + g[2][2] * g[2][2];
  const double sxy = g[0][1] + g[1][0], sxz = g[0][2] + g[2][0], syz = g[1][2] + g[2][1];
  return gama[i][j][k] * (2.0 * normal + sxy * sxy + sxz * sxz + syz * syz) / volume;
}

double cellVolume(int i, int j, int k) { return 2.0 * m_armap[i][j] * m_dist_z[i][j][k]; }

// Cells at a side-block joint: the volume from the cell's own horizontal face,
// since the plan area of a joint cell is not that of its recomputed faces.
double jointVolume(int i, int j, int k) {
  return 2.0 * m_dist_z[i][j][k] * m_ar_z[i][j][k] * m_vec_z[i][j][k][2];
}

// Production of a bank cell and of the side cell joined to it, each with the
// other as the neighbour across the joint.
void jointProduction(int i, int bank, int** table, int k, int bankSide) {
  const int si = table[i][0], sj = table[i][1];
  if (si == 0) return;
  Stencil nb;
  plainStencil(i, bank, k, nb);
  nb[bankSide] = {si, sj, k, m_dist_x[si][sj][k]};
  source[i][bank][k] = production(i, bank, k, nb, jointVolume(i, bank, k));
  plainStencil(si, sj, k, nb);
  nb[0] = {i, bank, k, m_dist_y[i][bank][k]};
  source[si][sj][k] = production(si, sj, k, nb, jointVolume(si, sj, k));
}

void productionTerms() {
  const int nx = xnumber, ny = ynumber, nz = znumber;
  // Each plane writes the production of its own cells.
  forEachPlane(2, nx, [=](int i) {
    for (int j = 2; j <= ny; ++j)
      for (int k = 2; k <= nz; ++k) {
        Stencil nb;
        plainStencil(i, j, k, nb);
        source[i][j][k] = production(i, j, k, nb, cellVolume(i, j, k));
      }
  });
  if (MBNo < 1) return;
  for (int k = 2; k <= nz; ++k) {
    for (int i = 2; i <= nx; ++i) jointProduction(i, 2, Pj1MultiBlock, k, 2);
    for (int i = 2; i <= nx; ++i) jointProduction(i, ny, Pj2MultiBlock, k, 3);
  }
  // The last section before a side block lies against the block's first
  // section, with which it shares no face: it takes the production upstream.
  for (int b = 1; b <= MBNo && b <= 9; ++b) {
    const int s = MBSkjot[b];
    if (s < 2 || s > nx) continue;
    for (int j = 2; j <= ny; ++j)
      for (int k = 2; k <= nz; ++k) source[s][j][k] = source[s - 1][j][k];
  }
}

// k as the sinks divide by it: a negative k (the power-law scheme does not
// bound it) counts as 0, so that no sink turns into a source.
inline double kDivisor(double k) { return std::max(k, 0.0) + 1e-20; }

void kEquation() {
  const bool rng = TurbulenceModel == 1;
  forEachPlane(2, xnumber, [rng](int i) {
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) {
        wap[i][j][k] = 1000.0 * cellVolume(i, j, k) * epsilon[i][j][k] / kDivisor(kinen[i][j][k]);
        if (rng) source[i][j][k] *= 0.719;
      }
  });
}

void epsilonEquation() {
  if (TurbulenceModel != 0 && TurbulenceModel != 1) return;
  const bool rng = TurbulenceModel == 1;
  forEachPlane(2, xnumber, [rng](int i) {
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) {
        const double volume = cellVolume(i, j, k);
        const double e = epsilon[i][j][k];
        const double ratio = e / kDivisor(kinen[i][j][k]);
        const double p = source[i][j][k];
        if (!rng) {
          wap[i][j][k] = 1920.0 * volume * ratio;
          source[i][j][k] = 1.44 * p * 1.3 * ratio;
          continue;
        }
        // eta = S k / epsilon with S^2 = P / (gama V), the squared strain of
        // the production formed with this same gama.
        const double gv = gama[i][j][k] * volume;
        const double strain = gv > 0.0 ? std::sqrt(p / gv) : 0.0;
        const double eta = std::min(1e30, strain * std::max(kinen[i][j][k], 0.0) / (std::max(e, 0.0) + 1e-20));
        const double c2 = rngC2Star(eta), slope = rngSinkSlope(eta);
        wap[i][j][k] = 1000.0 * slope * volume * ratio;
        source[i][j][k] = 1.42 * p * 0.719 * ratio;
        if (slope != c2) source[i][j][k] += 1000.0 * (slope - c2) * volume * ratio * e;
      }
  });
}

}  // namespace

double rngC2Star(double eta) {
  const double eta3 = eta * eta * eta;
  return 1.68 + 0.085 * eta3 * (1.0 - eta / 4.38) / (0.012 * eta3 + 1.0);
}

double rngSinkSlope(double eta) {
  const double eta2 = eta * eta, eta3 = eta2 * eta;
  const double den = 0.012 * eta3 + 1.0;
  // dC2*/deta of the quotient above.
  const double dc2 = 0.085 * ((3.0 * eta2 - 4.0 * eta3 / 4.38) * den - eta3 * (1.0 - eta / 4.38) * 0.036 * eta2) /
                     (den * den);
  // d(C2* eps)/d eps = C2* - eta dC2*/deta, since eta = S k / eps.
  return std::max(0.0, std::max(rngC2Star(eta), rngC2Star(eta) - eta * dc2));
}

void turbulence() {
  Log log;
  if (!log.ok()) statusText(mc_message, "cannot open file 'boogie' ");
  if (Equation != 5 && Equation != 6) {
    log.printf("Error in turbulence calc., Equation = %d\n", Equation);
    log.closeAndExit(-5);
  }
  productionTerms();
  if (Equation == 5)
    kEquation();
  else
    epsilonEquation();
  log.close();
}
