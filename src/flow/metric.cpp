// Cell geometry: half distances, face areas, unit normals, plan areas.
//
// Plan coordinates depend on i and j only, so every side edge of a cell is
// vertical: the i- and j-faces are plane vertical trapezoids (plan length
// times mean height is exact), and each k-face is spanned by its two
// diagonals, whose cross product gives twice its vector area.
#include "flow/metric.h"

#include <cmath>
#include <cstring>

#include "model/fatal.h"
#include "model/files.h"
#include "model/grid.h"
#include "model/status.h"

namespace {

// Cells and vertical faces thinner than this are degenerate.
constexpr double MinHeight = 1e-6;

template <class T> void zeroBlock(T* first, std::size_t count) { std::memset(first, 0, count * sizeof(T)); }

// Side blocks whose first section is i; each widens the k-faces of that row
// by 1e-5 so that the plain (later replaced) joint cells never count as degenerate.
int jointBlocksAt(int i) {
  int n = 0;
  for (int b = 1; b <= MBNo && b <= 9; ++b)
    if (MBSkjot[b] == i - 1) ++n;
  return n;
}

[[noreturn]] void heightError(Log& log, const char* what, double h, int i, int j, int k) {
  log.printf(" Error in metric, %s height %e for i=%d j=%d k=%d\n", what, h, i, j, k);
  log.closeAndExit(-2);
}

[[noreturn]] void planEdgeError(Log& log, int i, int j) {
  statusText(mc_v1, " Error for i=%d j=%d k=%d", i, j, znumber + 1);
  log.printf(" Error for i=%d j=%d k=%d\n", i, j, znumber + 1);
  log.close();
  show();
  fatal_exit(-2);
}

}  // namespace

void metric() {
  const int nx = xnumber, ny = ynumber, nz = znumber;
  Log log;
  statusText(mc_message, " Calculating metric ");
  statusText(mc_program, " In metric ");
  show();
  log.printf(" In metric \n\n");

  // Everything but m_dist_z, m_armap and blevel starts from zero; those keep
  // earlier values wherever this routine sets nothing.
  const std::size_t nodes = std::size_t(nx + 2) * std::size_t(ny + 2);
  const std::size_t cells = nodes * std::size_t(nz + 2);
  zeroBlock(&m_dist_x[0][0][0], cells);
  zeroBlock(&m_dist_y[0][0][0], cells);
  zeroBlock(&m_ar_x[0][0][0], cells);
  zeroBlock(&m_ar_y[0][0][0], cells);
  zeroBlock(&m_ar_z[0][0][0], cells);
  zeroBlock(&m_vec_z[0][0][0][0], cells * 3);
  zeroBlock(&m_vec_x[0][0][0], nodes * 2);
  zeroBlock(&m_vec_y[0][0][0], nodes * 2);

  std::memcpy(&zval[0][0][0], &zval[1][0][0], std::size_t(ny + 2) * std::size_t(nz + 2) * sizeof(double));

  statusText(mc_message, " After initiation loop ");
  show();
  log.printf(" After initiation loop \n\n");

  // Half distances between opposite face centres, and the cell heights.
  for (int i = 2; i <= nx; ++i) {
    for (int j = 2; j <= ny; ++j) {
      const double xi = 0.5 * (xval[i][j] - xval[i - 1][j] + xval[i][j - 1] - xval[i - 1][j - 1]);
      const double yi = 0.5 * (yval[i][j] - yval[i - 1][j] + yval[i][j - 1] - yval[i - 1][j - 1]);
      const double xj = 0.5 * (xval[i][j] + xval[i - 1][j] - xval[i][j - 1] - xval[i - 1][j - 1]);
      const double yj = 0.5 * (yval[i][j] + yval[i - 1][j] - yval[i][j - 1] - yval[i - 1][j - 1]);
      const double* za = zval[i][j];
      const double* zb = zval[i - 1][j];
      const double* zc = zval[i][j - 1];
      const double* zd = zval[i - 1][j - 1];
      double* distX = m_dist_x[i][j];
      double* distY = m_dist_y[i][j];
      double* distZ = m_dist_z[i][j];
      for (int k = 2; k <= nz; ++k) {
        const double zi = 0.25 * ((za[k] + za[k - 1] + zc[k] + zc[k - 1]) - (zb[k] + zb[k - 1] + zd[k] + zd[k - 1]));
        const double zj = 0.25 * ((za[k] + za[k - 1] + zb[k] + zb[k - 1]) - (zc[k] + zc[k - 1] + zd[k] + zd[k - 1]));
        const double h = 0.25 * ((za[k] + zb[k] + zc[k] + zd[k]) - (za[k - 1] + zb[k - 1] + zc[k - 1] + zd[k - 1]));
        if (!(h >= MinHeight)) heightError(log, "cell", h, i, j, k);
        distX[k] = 0.5 * std::sqrt(xi * xi + yi * yi + zi * zi);
        distY[k] = 0.5 * std::sqrt(xj * xj + yj * yj + zj * zj);
        distZ[k] = 0.5 * h;
      }
      blevel[i][j] = distZ[2];
    }
  }

  // j-faces: plan edge from node (i-1, j) to (i, j) times the mean height.
  for (int i = 2; i <= nx; ++i) {
    for (int j = 1; j <= ny; ++j) {
      const double dx = xval[i][j] - xval[i - 1][j], dy = yval[i][j] - yval[i - 1][j];
      const double length = std::sqrt(dx * dx + dy * dy);
      const double* za = zval[i][j];
      const double* zb = zval[i - 1][j];
      double* area = m_ar_y[i][j];
      for (int k = 2; k <= nz; ++k) {
        const double h = 0.5 * (za[k] + zb[k] - za[k - 1] - zb[k - 1]);
        if (!(h >= MinHeight)) heightError(log, "j-face", h, i, j, k);
        area[k] = length * h;
      }
    }
  }

  // i-faces: plan edge from node (i, j-1) to (i, j) times the mean height.
  for (int i = 1; i <= nx; ++i) {
    for (int j = 2; j <= ny; ++j) {
      const double dx = xval[i][j] - xval[i][j - 1], dy = yval[i][j] - yval[i][j - 1];
      const double length = std::sqrt(dx * dx + dy * dy);
      const double* za = zval[i][j];
      const double* zc = zval[i][j - 1];
      double* area = m_ar_x[i][j];
      for (int k = 2; k <= nz; ++k) {
        const double h = 0.5 * (za[k] + zc[k] - za[k - 1] - zc[k - 1]);
        if (!(h >= MinHeight)) heightError(log, "i-face", h, i, j, k);
        area[k] = length * h;
      }
    }
  }

  // k-faces from the cross product of their diagonals, and the plan areas.
  int mirroredI = 0, mirroredJ = 0;
  for (int i = 2; i <= nx; ++i) {
    const int joints = jointBlocksAt(i);
    for (int j = 2; j <= ny; ++j) {
      const double d1x = xval[i][j] - xval[i - 1][j - 1], d1y = yval[i][j] - yval[i - 1][j - 1];
      const double d2x = xval[i][j - 1] - xval[i - 1][j], d2y = yval[i][j - 1] - yval[i - 1][j];
      const double nz0 = d2x * d1y - d2y * d1x;
      const double* za = zval[i][j];
      const double* zb = zval[i - 1][j];
      const double* zc = zval[i][j - 1];
      const double* zd = zval[i - 1][j - 1];
      double* area = m_ar_z[i][j];
      double** normal = m_vec_z[i][j];
      for (int k = 1; k <= nz; ++k) {
        const double d1z = za[k] - zd[k];
        const double d2z = zc[k] - zb[k];
        const double nx0 = d2y * d1z - d2z * d1y;
        const double ny0 = d2z * d1x - d2x * d1z;
        double n = std::sqrt(nx0 * nx0 + ny0 * ny0 + nz0 * nz0);
        for (int b = 0; b < joints; ++b) n += 1e-5;
        if (!(n >= 1e-10)) {
          log.printf(" Error in okymetric-44 for i=%d j=%d k=%d\n", i, j, k);
          log.closeAndExit(-2);
        }
        area[k] = 0.5 * n;
        normal[k][0] = nx0 / n;
        normal[k][1] = ny0 / n;
        normal[k][2] = nz0 / n;
      }
      m_armap[i][j] = area[2] * normal[2][2];
      // A plan whose j turns clockwise from i has its k-faces facing down.
      if (joints == 0 && !(m_armap[i][j] > 0) && mirroredI == 0) {
        mirroredI = i;
        mirroredJ = j;
      }
    }
  }
  if (mirroredI != 0) {
    log.printf(" Error in metric, plan area %e not positive for i=%d j=%d\n", m_armap[mirroredI][mirroredJ],
               mirroredI, mirroredJ);
    log.closeAndExit(-2);
  }

  // Plan unit normals of the i-faces, then of the j-faces.
  for (int i = 1; i <= nx; ++i) {
    for (int j = 2; j <= ny; ++j) {
      const double dx = xval[i][j] - xval[i][j - 1], dy = yval[i][j] - yval[i][j - 1];
      const double length = std::sqrt(dx * dx + dy * dy);
      if (!(length >= 1e-10)) planEdgeError(log, i, j);
      m_vec_x[i][j][0] = dy / length;
      m_vec_x[i][j][1] = -dx / length;
    }
  }
  for (int i = 2; i <= nx; ++i) {
    for (int j = 1; j <= ny; ++j) {
      const double dx = xval[i][j] - xval[i - 1][j], dy = yval[i][j] - yval[i - 1][j];
      const double length = std::sqrt(dx * dx + dy * dy);
      if (!(length >= 1e-10)) planEdgeError(log, i, j);
      m_vec_y[i][j][0] = -dy / length;
      m_vec_y[i][j][1] = dx / length;
    }
  }

  statusText(mc_message, " After main metric loop ");
  show();

  // Boundary copies.
  for (int j = 2; j <= ny; ++j) {
    for (int k = 2; k <= nz; ++k) {
      m_dist_z[1][j][k] = m_dist_z[2][j][k];
      m_dist_z[nx + 1][j][k] = m_dist_z[nx][j][k];
      m_dist_x[1][j][k] = m_dist_x[2][j][k];
      m_dist_x[0][j][k] = m_dist_x[2][j][k];
    }
    blevel[1][j] = blevel[2][j];
    blevel[nx + 1][j] = blevel[nx][j];
  }
  for (int i = 2; i <= nx; ++i) {
    for (int j = 2; j <= ny; ++j) {
      double* distZ = m_dist_z[i][j];
      distZ[0] = distZ[1] = distZ[2];
      distZ[nz + 1] = distZ[nz + 2] = distZ[nz];
    }
    for (int k = 2; k <= nz; ++k) {
      m_dist_y[i][1][k] = m_dist_y[i][2][k];
      m_dist_y[i][ny + 1][k] = m_dist_y[i][ny][k];
    }
  }

  log.printf("End of metric routine\n");
  if (!log.close()) statusText(mc_message, "cannot open file 'boogie' ");
}
