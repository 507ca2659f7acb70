// Cell edge vectors and block-joint geometry.
//
// A side block's first cells (section i0 = MBSkjot+1) are not bounded
// upstream by grid line i0-1, which belongs to the block stored before it,
// but by the bank of the main block they are joined to. Their geometry is
// computed here again with the two bank nodes of the joined main cell as the
// upstream corners c and d:
//
//   right bank (j = 2):        c = main node (i, 1),        d = (i-1, 1)
//   left bank (j = ynumber):   c = main node (i-1, ynumber), d = (i, ynumber)
//
// where a = (i0, jj) and b = (i0, jj-1) are the cell's own downstream nodes.
#include "flow/smetric.h"

#include <cmath>

#include "model/fatal.h"
#include "model/files.h"
#include "model/grid.h"
#include "model/kyalloc.h"
#include "model/status.h"

namespace {

struct Node {
  int i, j;
};

[[noreturn]] void jointError(Log& log) {
  log.close();
  kyfree();
  fatal_exit(-1);
}

// The plan normal of a j-face running from node `from` to node `to`.
void jointFaceNormal(Log& log, int i, Node from, Node to, double* normal) {
  const double dx = xval[to.i][to.j] - xval[from.i][from.j];
  const double dy = yval[to.i][to.j] - yval[from.i][from.j];
  const double length = std::sqrt(dx * dx + dy * dy);
  if (!(length >= 1e-5)) {
    log.printf(" MB-met-Error for i=%d j=%d k=%d\n", i, ynumber + 1, znumber + 1);
    jointError(log);
  }
  normal[0] = -dy / length;
  normal[1] = dx / length;
}

double planDistance(Node p, Node q) {
  const double dx = xval[p.i][p.j] - xval[q.i][q.j], dy = yval[p.i][p.j] - yval[q.i][q.j];
  return std::sqrt(dx * dx + dy * dy);
}

// Recomputes the joint cell joined to main section i on one bank.
void jointCell(Log& log, int i, bool right) {
  const int nx = xnumber, ny = ynumber, nz = znumber;
  int** table = right ? Pj1MultiBlock : Pj2MultiBlock;
  const int i0 = table[i][0], jj = table[i][1];
  if (i0 < 2 || i0 > nx || jj < 2 || jj > ny) {
    // MultiBlockInit builds only links inside the grid.
    log.printf("Internal error, joint table entry %d,%d for section %d\n", i0, jj, i);
    log.closeAndExit(-5);
  }
  const Node a{i0, jj}, b{i0, jj - 1};
  const Node c = right ? Node{i, 1} : Node{i - 1, ny};
  const Node d = right ? Node{i - 1, 1} : Node{i, ny};

  if (right)
    log.printf("MB setup for right side, Pj1(%d)=%d,%d\n", i, i0, jj);
  else
    log.printf("MB setup for left side, Pj2(%d)=%d,%d\n", i, i0, jj);

  const double xa = xval[a.i][a.j], xb = xval[b.i][b.j], xc = xval[c.i][c.j], xd = xval[d.i][d.j];
  const double ya = yval[a.i][a.j], yb = yval[b.i][b.j], yc = yval[c.i][c.j], yd = yval[d.i][d.j];
  const double ex1 = 0.5 * (xa + xb - xc - xd), ey1 = 0.5 * (ya + yb - yc - yd);
  const double ex2 = 0.5 * (xa + xc - xb - xd), ey2 = 0.5 * (ya + yc - yb - yd);
  dx1[i0][jj] = ex1;
  dy1[i0][jj] = ey1;
  dx2[i0][jj] = ex2;
  dy2[i0][jj] = ey2;

  jointFaceNormal(log, i, c, a, m_vec_y[i0][jj]);
  // For jj > 2 the face from d to b is face jj of the neighbouring joint cell.
  if (jj == 2) jointFaceNormal(log, i, d, b, m_vec_y[i0][1]);

  const double* za = zval[a.i][a.j];
  const double* zb = zval[b.i][b.j];
  const double* zc = zval[c.i][c.j];
  const double* zd = zval[d.i][d.j];
  const double lengthCA = planDistance(a, c), lengthDB = planDistance(b, d);
  for (int k = 2; k <= nz; ++k) {
    m_ar_y[i0][jj][k] = lengthCA * 0.5 * (za[k] + zc[k] - za[k - 1] - zc[k - 1]);
    if (jj == 2) m_ar_y[i0][1][k] = lengthDB * 0.5 * (zb[k] + zd[k] - zb[k - 1] - zd[k - 1]);
    const double ez1 = 0.25 * ((za[k] + za[k - 1] + zb[k] + zb[k - 1]) - (zc[k] + zc[k - 1] + zd[k] + zd[k - 1]));
    const double ez2 = 0.25 * ((za[k] + za[k - 1] + zc[k] + zc[k - 1]) - (zb[k] + zb[k - 1] + zd[k] + zd[k - 1]));
    const double ez3 = 0.25 * ((za[k] - za[k - 1]) + (zb[k] - zb[k - 1]) + (zc[k] - zc[k - 1]) + (zd[k] - zd[k - 1]));
    dz1[i0][jj][k] = ez1;
    dz2[i0][jj][k] = ez2;
    dz3[i0][jj][k] = ez3;
    m_dist_z[i0][jj][k] = 0.5 * ez3;
    m_dist_x[i0][jj][k] = 0.5 * std::sqrt(ez1 * ez1 + ex1 * ex1 + ey1 * ey1);
    m_dist_y[i0][jj][k] = 0.5 * std::sqrt(ez2 * ez2 + ex2 * ex2 + ey2 * ey2);
  }

  const double d1x = xa - xd, d1y = ya - yd;
  const double d2x = xb - xc, d2y = yb - yc;
  const double nz0 = d2x * d1y - d2y * d1x;
  for (int k = 1; k <= nz; ++k) {
    const double d1z = za[k] - zd[k], d2z = zb[k] - zc[k];
    const double nx0 = d2y * d1z - d2z * d1y;
    const double ny0 = d2z * d1x - d2x * d1z;
    const double n = std::sqrt(nx0 * nx0 + ny0 * ny0 + nz0 * nz0);
    // A joint face facing down is a cell turned inside out: the side block
    // lies on the other bank or runs the other way round.
    if (!(n >= 1e-5) || !(nz0 > 0)) {
      log.printf(right ? "MultiBlock error for right side\n" : "MultiBlock error for left side\n");
      log.printf("i=%d k=%d\n", i, k);
      log.printf("ia=%d ja=%d\n", a.i, a.j);
      log.printf("ib=%d jb=%d\n", b.i, b.j);
      log.printf("ic=%d jc=%d\n", c.i, c.j);
      log.printf("id=%d jd=%d\n", d.i, d.j);
      jointError(log);
    }
    m_ar_z[i0][jj][k] = 0.5 * n;
    m_vec_z[i0][jj][k][0] = nx0 / n;
    m_vec_z[i0][jj][k][1] = ny0 / n;
    m_vec_z[i0][jj][k][2] = nz0 / n;
  }
  m_armap[i0][jj] = m_ar_z[i0][jj][2] * m_vec_z[i0][jj][2][2];

  // The reference height and the boundary copies of the half height follow
  // the recomputed cell, as metric keeps them for every other cell.
  double* distZ = m_dist_z[i0][jj];
  distZ[0] = distZ[1] = distZ[2];
  distZ[nz + 1] = distZ[nz + 2] = distZ[nz];
  blevel[i0][jj] = distZ[2];
  if (i0 == nx) {
    for (int k = 2; k <= nz; ++k) m_dist_z[nx + 1][jj][k] = distZ[k];
    blevel[nx + 1][jj] = blevel[nx][jj];
  }
}

}  // namespace

void smetric() {
  const int nx = xnumber, ny = ynumber, nz = znumber;
  Log log;

  for (int i = 2; i <= nx; ++i) {
    for (int j = 2; j <= ny; ++j) {
      dx1[i][j] = 0.5 * (xval[i][j] + xval[i][j - 1] - xval[i - 1][j] - xval[i - 1][j - 1]);
      dy1[i][j] = 0.5 * (yval[i][j] + yval[i][j - 1] - yval[i - 1][j] - yval[i - 1][j - 1]);
      dx2[i][j] = 0.5 * (xval[i][j] + xval[i - 1][j] - xval[i][j - 1] - xval[i - 1][j - 1]);
      dy2[i][j] = 0.5 * (yval[i][j] + yval[i - 1][j] - yval[i][j - 1] - yval[i - 1][j - 1]);
      const double* za = zval[i][j];
      const double* zb = zval[i - 1][j];
      const double* zc = zval[i][j - 1];
      const double* zd = zval[i - 1][j - 1];
      double* e1 = dz1[i][j];
      double* e2 = dz2[i][j];
      double* e3 = dz3[i][j];
      for (int k = 2; k <= nz; ++k) {
        e1[k] = 0.25 * ((za[k] + zc[k] + za[k - 1] + zc[k - 1]) - (zb[k] + zd[k] + zb[k - 1] + zd[k - 1]));
        e2[k] = 0.25 * ((za[k] + zb[k] + za[k - 1] + zb[k - 1]) - (zc[k] + zd[k] + zc[k - 1] + zd[k - 1]));
        e3[k] = 0.25 * ((za[k] + zb[k] + zc[k] + zd[k]) - (za[k - 1] + zb[k - 1] + zc[k - 1] + zd[k - 1]));
      }
    }
  }

  if (MBNo > 0) {
    for (int i = 2; i <= nx; ++i) {
      if (Pj1MultiBlock[i][0] != 0) jointCell(log, i, true);
      if (Pj2MultiBlock[i][0] != 0) jointCell(log, i, false);
    }
  }

  if (!log.close()) statusText(mc_message, "cannot open file 'boogie' ");
}
