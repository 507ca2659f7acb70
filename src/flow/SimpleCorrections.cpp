// SIMPLE and SIMPLEC corrections.
//
// The face fluxes take the change a (p'_P - p'_Q) with the coefficients of
// the pressure-correction equation, so that a solved p' closes every cell's
// mass balance; the cell velocities take the p' differences across the cell,
// projected on its edge vectors:
//
//   u -= (C_x dx1 D_i + C_y dx2 D_j) / V,  C = c A^2
//
// and the pressure takes the relaxed correction, relative to cell (2, 2, 2).
#include "flow/SimpleCorrections.h"

#include <optional>

#include "flow/pressure_correction.h"
#include "flow/waterflow.h"
#include "model/coefficients.h"
#include "model/files.h"
#include "model/flowfields.h"
#include "model/parallel.h"
#include "model/settings.h"
#include "model/status.h"
#include "model/tables.h"

namespace {

void correctInteriorFaces(double*** c, double*** pc) {
  const int nx = xnumber, ny = ynumber, nz = znumber;
  forEachPlane(2, nx, [=](int i) {
    for (int j = 2; j <= ny; ++j) {
      const double *p = pc[i][j], *cc = c[i][j];
      if (i <= nx - 1) {
        const double *area = m_ar_x[i][j], *dP = m_dist_x[i][j], *dQ = m_dist_x[i + 1][j];
        const double *cQ = c[i + 1][j], *pQ = pc[i + 1][j];
        double* flux = flow1[i][j];
        for (int k = 2; k <= nz; ++k)
          flux[k] += correctionCoefficient(area[k], dP[k], dQ[k], cc[k], cQ[k]) * (p[k] - pQ[k]);
      }
      if (j <= ny - 1) {
        const double *area = m_ar_y[i][j], *dP = m_dist_y[i][j], *dQ = m_dist_y[i][j + 1];
        const double *cQ = c[i][j + 1], *pQ = pc[i][j + 1];
        double* flux = flow2[i][j];
        for (int k = 2; k <= nz; ++k)
          flux[k] += correctionCoefficient(area[k], dP[k], dQ[k], cc[k], cQ[k]) * (p[k] - pQ[k]);
      }
      const double *area = m_ar_z[i][j], *d = m_dist_z[i][j];
      double* flux = flow3[i][j];
      for (int k = 2; k <= nz - 1; ++k)
        flux[k] += correctionCoefficient(area[k], d[k], d[k + 1], cc[k], cc[k + 1]) * (p[k] - p[k + 1]);
    }
  });
}

// The joint faces, positive from S to M on the right bank and from M to S
// on the left bank.
void correctJointFaces(double*** c, double*** pc) {
  forEachJoint([c, pc](const Joint& t) {
    const double sign = t.right ? 1.0 : -1.0;
    for (int k = 2; k <= znumber; ++k) {
      const double a = correctionCoefficient(m_ar_y[t.i][t.face][k], m_dist_y[t.i][t.jM][k], m_dist_x[t.i0][t.j0][k],
                                             c[t.i][t.jM][k], c[t.i0][t.j0][k]);
      flow2[t.i][t.face][k] += a * sign * (pc[t.i0][t.j0][k] - pc[t.i][t.jM][k]);
    }
  });
}

// Option E: a cell whose fluxes all leave it gets its upstream i-face
// reversed. Cells are taken in loop order, so a reversed face is seen by the
// cell downstream of it.
void correctFlowDirection() {
  // The log is opened at the first warning.
  std::optional<Log> log;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) {
        if (flow1[i][j][k] >= 0 && flow1[i - 1][j][k] < 0 && flow2[i][j][k] >= 0 && flow2[i][j - 1][k] <= 0 &&
            flow3[i][j][k] >= 0 && flow3[i][j][k - 1] <= 0) {
          flow1[i][j][k] = -flow1[i][j][k];
          if (!log) {
            log.emplace();
            if (!log->ok()) statusText(mc_message, "cannot open file 'boogie' ");
          }
          log->printf("Warning, corrected direction of flow1(%d,%d,%d) = %lf\n", i, j, k, flow1[i][j][k]);
        }
      }
}

// Velocities of the columns of plane i from the p' differences.
template <bool MultiBlock, bool Boxes>
void correctVelocities(double*** c, double*** pc, int i) {
  const int ny = ynumber, nz = znumber;
  for (int j = 2; j <= ny; ++j) {
    const double ex = dx1[i][j], ey = dy1[i][j], fx = dx2[i][j], fy = dy2[i][j];
    const double *ez = dz1[i][j], *fz = dz2[i][j], *gz = dz3[i][j];
    const double *arX = m_ar_x[i][j], *arXup = m_ar_x[i - 1][j], *arY = m_ar_y[i][j], *arYup = m_ar_y[i][j - 1];
    const double *arZ = m_ar_z[i][j], *distZ = m_dist_z[i][j], *cc = c[i][j];
    // At a side block's first section the joined bank face of the main
    // block closes the cell upstream.
    const int* partner = MultiBlock ? Pi1MultiBlock[i][j] : nullptr;
    const double* upstream = arXup;
    if (MultiBlock && partner[0] != 0) {
      if (partner[1] == ny)
        upstream = m_ar_y[partner[0]][ny];
      else if (partner[1] == 2)
        upstream = m_ar_y[partner[0]][1];
    }
    double *u = xvel[i][j], *v = yvel[i][j], *w = zvel[i][j];
    for (int k = 2; k <= nz; ++k) {
      double di, dj, dk;
      cellDifferences<MultiBlock, Boxes>(pc, i, j, k, di, dj, dk);
      const double ax = 0.5 * (upstream[k] + arX[k]);
      const double ay = 0.5 * (arYup[k] + arY[k]);
      const double az = 0.5 * (arZ[k - 1] + arZ[k]);
      const double volume =
          MultiBlock ? 2.0 * arZ[k] * m_vec_z[i][j][k][2] * distZ[k] : 2.0 * m_armap[i][j] * distZ[k];
      const double cx = cc[k] * ax * ax, cy = cc[k] * ay * ay, cz = cc[k] * az * az;
      u[k] -= (cx * ex * di + cy * fx * dj) / volume;
      v[k] -= (cx * ey * di + cy * fy * dj) / volume;
      w[k] -= (cx * ez[k] * di + cy * fz[k] * dj + cz * gz[k] * dk) / volume;
    }
  }
}

void zeroBlockedVelocities() {
  for (int n = 1; n <= OutBlockNo; ++n) {
    const OutBlockRecord& b = OutBlock[n];
    for (int i = b.i1; i <= b.i2; ++i)
      for (int j = b.j1; j <= b.j2; ++j)
        for (int k = b.k1; k <= b.k2; ++k) xvel[i][j][k] = yvel[i][j][k] = zvel[i][j][k] = 0;
  }
}

// The pressure of a blocked-out cell has no meaning of its own, and the
// cells beside the box leave it out of their differences; but the free
// surface is moved from the pressures of the top level, a box's included,
// and the result file and the pictures show it. It is therefore kept at the
// mean of the open cells next to it, so that it follows the water; cells
// without an open neighbour keep theirs.
void blockedCellPressure() {
  forEachBlockedCell([](int i, int j, int k) {
    if (!innerCell(i, j, k)) return;  // the boundary layers keep their values
    double sum = 0;
    int open = 0;
    auto take = [&](int a, int c, int d) {
      if (!innerCell(a, c, d) || OBlok[a][c][d] == 0) return;
      sum += Pres[a][c][d];
      ++open;
    };
    take(i - 1, j, k);
    take(i + 1, j, k);
    take(i, j - 1, k);
    take(i, j + 1, k);
    take(i, j, k - 1);
    take(i, j, k + 1);
    if (open > 0) Pres[i][j][k] = sum / open;
  });
}

void correctPressure(double*** pc, double reference, int i) {
  const double alpha = relaxPressure;
  for (int j = 2; j <= ynumber; ++j) {
    const double* p = pc[i][j];
    double* pres = Pres[i][j];
    for (int k = 2; k <= znumber; ++k) pres[k] += alpha * (p[k] - reference);
  }
}

}  // namespace

void SimpleCorrections() {
  double*** c = correctionInverse();
  double*** pc = f;

  correctInteriorFaces(c, pc);
  correctJointFaces(c, pc);
  zeroWallFluxes();
  if (FlagFlowDirCor == 1 && MBNo == 0) correctFlowDirection();
  // The joint line between a block's last section and the next block's
  // first section carries the joint inflow, for the whole section: those
  // cells are not neighbours, so no correction may pass between them.
  if (MBNo > 0) setJointInflow();
  // Plane i writes the velocities and the pressure of its own cells, from
  // p', which no plane writes.
  const double reference = pc[2][2][2];
  withCellDifferences([=]<bool MultiBlock, bool Boxes>() {
    forEachPlane(2, xnumber, [=](int i) {
      correctVelocities<MultiBlock, Boxes>(c, pc, i);
      correctPressure(pc, reference, i);
    });
  });
  zeroBlockedFluxes();
  zeroBlockedVelocities();
  blockedCellPressure();
}
