// The pressure-correction equation.
//
// A correction p' changes the flux through the face between P and Q by
// a (p'_P - p'_Q); the equation asks the changes to cancel each cell's mass
// defect. Its coefficients use the same inverse centre coefficient as the
// corrections (SimpleCorrections), so that a solved p' closes the mass
// balance of every cell.
#include "flow/pressure_correction.h"

#include "flow/coeffe_flow.h"
#include "model/coefficients.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/parallel.h"
#include "model/settings.h"
#include "model/tables.h"

double*** correctionInverse() { return simple != 'Y' && invAPC ? invAPC : invAP; }

namespace {

// The couplings of plane i: across i toward plane i + 1 (aw of P, ae of Q,
// which no other plane writes), across j and across k, with no coupling
// through the banks, the bed and the top.
void couplings(double*** c, int i) {
  const int nx = xnumber, ny = ynumber, nz = znumber;
  if (i <= nx - 1)
    for (int j = 2; j <= ny; ++j) {
      const double *area = m_ar_x[i][j], *dP = m_dist_x[i][j], *dQ = m_dist_x[i + 1][j];
      const double *cP = c[i][j], *cQ = c[i + 1][j];
      double *toQ = aw[i][j], *toP = ae[i + 1][j];
      for (int k = 2; k <= nz; ++k) toQ[k] = toP[k] = correctionCoefficient(area[k], dP[k], dQ[k], cP[k], cQ[k]);
    }
  for (int j = 2; j <= ny - 1; ++j) {
    const double *area = m_ar_y[i][j], *dP = m_dist_y[i][j], *dQ = m_dist_y[i][j + 1];
    const double *cP = c[i][j], *cQ = c[i][j + 1];
    double *toQ = an[i][j], *toP = as[i][j + 1];
    for (int k = 2; k <= nz; ++k) toQ[k] = toP[k] = correctionCoefficient(area[k], dP[k], dQ[k], cP[k], cQ[k]);
  }
  for (int k = 2; k <= nz; ++k) as[i][2][k] = an[i][ny][k] = 0;
  for (int j = 2; j <= ny; ++j) {
    const double *area = m_ar_z[i][j], *d = m_dist_z[i][j], *cc = c[i][j];
    double *up = wat[i][j], *down = wab[i][j];
    for (int k = 2; k <= nz - 1; ++k)
      up[k] = down[k + 1] = correctionCoefficient(area[k], d[k], d[k + 1], cc[k], cc[k + 1]);
    down[2] = up[nz] = 0;
  }
}

// Bank cell M of main section i and side-block cell S are coupled through
// the bank face; the solvers take S as M's neighbour across the bank and M
// as S's upstream neighbour.
void couplingJoints(double*** c) {
  forEachJoint([c](const Joint& t) {
    double*** toS = t.right ? as : an;
    for (int k = 2; k <= znumber; ++k)
      toS[t.i][t.jM][k] = ae[t.i0][t.j0][k] = correctionCoefficient(
          m_ar_y[t.i][t.face][k], m_dist_y[t.i][t.jM][k], m_dist_x[t.i0][t.j0][k], c[t.i][t.jM][k], c[t.i0][t.j0][k]);
  });
}

// A blocked-out box carries no flux through any face of its cells, whatever
// its type (the face fluxes and their corrections are cleared there): no
// correction may be asked of those faces either, or the cells around the box
// are left with the defect that the cleared faces were to take away.
void cutAtBlockedCells() {
  forEachBlockedCell([](int i, int j, int k) {
    if (!innerCell(i, j, k)) return;  // a box may reach into the boundary layers
    ae[i][j][k] = aw[i][j][k] = as[i][j][k] = an[i][j][k] = wab[i][j][k] = wat[i][j][k] = 0;
    aw[i - 1][j][k] = ae[i + 1][j][k] = an[i][j - 1][k] = as[i][j + 1][k] = 0;
    wat[i][j][k - 1] = wab[i][j][k + 1] = 0;
  });
}

// The mass defect of the inner cells of plane i: their net inflow.
void massDefect(int i) {
  const int ny = ynumber, nz = znumber;
  for (int j = 2; j <= ny; ++j) {
    const double *out1 = flow1[i][j], *in1 = flow1[i - 1][j], *out2 = flow2[i][j], *in2 = flow2[i][j - 1];
    const double* f3 = flow3[i][j];
    double* s = source[i][j];
    for (int k = 2; k <= nz; ++k) s[k] = -(out1[k] - in1[k] + out2[k] - in2[k] + f3[k] - f3[k - 1]);
  }
}

// A side-block cell S joined to a bank takes the joint flux in place of its
// upstream face (positive from S to M on the right bank, from M to S on the
// left bank).
void jointDefect() {
  forEachJoint([](const Joint& t) {
    for (int k = 2; k <= znumber; ++k) {
      const double joint = t.right ? flow2[t.i][1][k] : -flow2[t.i][ynumber][k];
      source[t.i0][t.j0][k] = -(flow1[t.i0][t.j0][k] + joint + flow2[t.i0][t.j0][k] - flow2[t.i0][t.j0 - 1][k] +
                                flow3[t.i0][t.j0][k] - flow3[t.i0][t.j0][k - 1]);
    }
  });
}

}  // namespace

void pressure_correction() {
  double*** c = correctionInverse();
  const int nx = xnumber;
  forEachPlane(2, nx, [c](int i) { couplings(c, i); });
  for (int j = 2; j <= ynumber; ++j)
    for (int k = 2; k <= znumber; ++k) ae[2][j][k] = aw[nx][j][k] = 0;
  couplingJoints(c);
  forEachPlane(2, nx, [](int i) {
    zeroWallFaces(i);
    massDefect(i);
  });
  cutAtBlockedCells();
  // The last section before a side block does not touch the block's first section.
  for (int n = 1; n <= MBNo; ++n)
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) aw[MBSkjot[n]][j][k] = 0;
  jointDefect();
}
