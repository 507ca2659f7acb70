// Outlet and free-surface boundary values.
#include "flow/boundary.h"

#include <cmath>
#include <cstdlib>

#include "model/files.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/settings.h"
#include "model/status.h"
#include "model/tables.h"

namespace {

// Pressure is not copied; a caller that has to meet a given flux scales the copied velocities
// afterwards.
void copyCell(int ti, int tj, int tk, int si, int sj, int sk) {
  xvel[ti][tj][tk] = xvel[si][sj][sk];
  yvel[ti][tj][tk] = yvel[si][sj][sk];
  zvel[ti][tj][tk] = zvel[si][sj][sk];
  kinen[ti][tj][tk] = kinen[si][sj][sk];
  epsilon[ti][tj][tk] = epsilon[si][sj][sk];
}

// Zero-gradient outlet at the downstream end, scaled to the inflow.
void defaultOutlet(Log& log) {
  const int nx = xnumber, ny = ynumber, nz = znumber;
  double in = 0, out = 0;
  for (int j = 2; j <= ny; ++j) {
    // The section normals have no k index and only their x and y parts are used, so the vertical
    // velocity adds nothing to either flux.
    const double* n1 = m_vec_x[1][j];
    const double* n = m_vec_x[nx][j];
    for (int k = 2; k <= nz; ++k) {
      in += m_ar_x[1][j][k] * (xvel[1][j][k] * n1[0] + yvel[1][j][k] * n1[1]);
      const double q = m_ar_x[nx][j][k] * (xvel[nx][j][k] * n[0] + yvel[nx][j][k] * n[1]);
      // Only outflowing faces count. A face with backflow gets zero plan velocity, which the
      // scaling below leaves at zero, while its k, epsilon and vertical velocity keep their old
      // values.
      if (q > 0) {
        xvel[nx + 1][j][k] = xvel[nx][j][k];
        yvel[nx + 1][j][k] = yvel[nx][j][k];
        kinen[nx + 1][j][k] = kinen[nx][j][k];
        epsilon[nx + 1][j][k] = epsilon[nx][j][k];
        // The mean with the previous boundary value makes this depend on earlier calls: from 0
        // with 0.08 inside, it becomes 0.04, then 0.06.
        zvel[nx + 1][j][k] = 0.5 * (zvel[nx + 1][j][k] + zvel[nx][j][k]);
        out += q;
      } else {
        xvel[nx + 1][j][k] = 0;
        yvel[nx + 1][j][k] = 0;
      }
    }
  }
  if (out < 1e-20) {
    log.printf("sbound: Error, zero flux out !\n");
    log.printf("This error may be corrected with the use of G 7 data sets\n");
    log.printf("A,vec(xnu,2,2)= %e %e %e\n", m_ar_x[nx][2][2], m_vec_x[nx][2][0], m_vec_x[nx][2][1]);
    log.printf("Velocity-out:%lf %lf\n", xvel[nx + 1][3][3], yvel[nx + 1][3][3]);
    log.closeAndExit(1);
  }
  // An inflow of 10 against an outflow of 8 gives s = 1.25, so a boundary velocity of 0.4 becomes
  // 0.5.
  const double s = in / (out + 1e-30);
  for (int j = 2; j <= ny; ++j)
    for (int k = 2; k <= nz; ++k) {
      xvel[nx + 1][j][k] *= s;
      yvel[nx + 1][j][k] *= s;
    }
  // Corrections above 10 percent are only logged. The velocities printed are already scaled, the
  // outflow is the sum before scaling.
  if (std::fabs(s - 1) > 0.1) {
    log.printf("Utvel:%lf %lf\n", xvel[nx + 1][3][3], yvel[nx + 1][3][3]);
    log.printf("FluxUt:%lf FluxInn:%lf \n", out, in);
  }
}

// No flow through the free surface: the layer above it moves along it.
void freeSurface() {
  const int t = znumber;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      const double* n = m_vec_z[i][j][t];
      xvel[i][j][t + 1] = xvel[i][j][t];
      yvel[i][j][t + 1] = yvel[i][j][t];
      // Solves u n0 + v n1 + w n2 = 0 for w, so n2 must not be zero and the two plan velocities
      // must be copied first.
      zvel[i][j][t + 1] = -(xvel[i][j][t + 1] * n[0] + yvel[i][j][t + 1] * n[1]) / n[2];
      kinen[i][j][t + 1] = 0;
      epsilon[i][j][t + 1] = epsilon[i][j][t];
    }
}

// One face of an outflow record: its boundary cell, the inner cell next to
// it, and the volume flux the inner cell gives through it.
struct OutFace {
  int bi, bj, bk, ci, cj, ck;
  double q;
};

// A positive side is the low-index end of its direction, a negative one the high-index end. The
// pair (a, b) means (j, k) for sides 1 and -1, (i, k) for 2 and -2, and (i, j) for 3 and -3. The
// flux is positive towards rising index.
OutFace outFace(int side, int a, int b) {
  const int nx = xnumber, ny = ynumber, nz = znumber;
  auto plan = [](double area, const double* n, int i, int j, int k) {
    return area * (xvel[i][j][k] * n[0] + yvel[i][j][k] * n[1]);
  };
  switch (side) {
    case 1: return {1, a, b, 2, a, b, plan(m_ar_x[1][a][b], m_vec_x[1][a], 2, a, b)};
    case -1: return {nx + 1, a, b, nx, a, b, plan(m_ar_x[nx][a][b], m_vec_x[nx][a], nx, a, b)};
    case 2: return {a, 1, b, a, 2, b, plan(m_ar_y[a][1][b], m_vec_y[a][1], a, 2, b)};
    case -2: return {a, ny + 1, b, a, ny, b, plan(m_ar_y[a][ny][b], m_vec_y[a][ny], a, ny, b)};
    default: {
      // With nz = 10, side -3 takes face level 10, inner cell 10 and boundary layer 11; side 3
      // takes 1, 2 and 1.
      const int level = side == 3 ? 1 : nz, cell = side == 3 ? 2 : nz;
      const double* n = m_vec_z[a][b][level];
      const double q =
          m_ar_z[a][b][level] * (xvel[a][b][cell] * n[0] + yvel[a][b][cell] * n[1] + zvel[a][b][cell] * n[2]);
      return {a, b, side == 3 ? 1 : nz + 1, a, b, cell, q};
    }
  }
}

// Zero-gradient values on the faces of an outflow record that carry
// outflow, scaled so that the record carries its discharge.
void outflowRecord(const IORecord& r) {
  const bool vertical = std::abs(r.side) == 3;
  double sum = 0;
  auto face = [&](int a, int b) {
    const OutFace f = outFace(r.side, a, b);
    // Leaving through a low-index end means flow towards falling index, hence the negative flux
    // there.
    const bool out = r.side < 0 ? f.q > 0 : f.q < 0;
    if (out) {
      copyCell(f.bi, f.bj, f.bk, f.ci, f.cj, f.ck);
      sum += std::fabs(f.q);
    } else {
      xvel[f.bi][f.bj][f.bk] = 0;
      yvel[f.bi][f.bj][f.bk] = 0;
      if (vertical) zvel[f.bi][f.bj][f.bk] = 0;
    }
  };
  if (vertical) {
    for (int a = r.a1; a <= r.a2; ++a)
      for (int b = r.b1; b <= r.b2; ++b) face(a, b);
  } else {
    for (int b = r.b1; b <= r.b2; ++b)
      for (int a = r.a1; a <= r.a2; ++a) face(a, b);
  }
  // A discharge of 12 over a sum of 10 gives 1.2. If no face flows out, the factor is huge but
  // finite and multiplies zeros, so the record carries nothing.
  const double s = r.discharge / (sum + 1e-20);
  for (int a = r.a1; a <= r.a2; ++a)
    for (int b = r.b1; b <= r.b2; ++b) {
      const OutFace f = outFace(r.side, a, b);
      xvel[f.bi][f.bj][f.bk] *= s;
      yvel[f.bi][f.bj][f.bk] *= s;
      if (vertical) zvel[f.bi][f.bj][f.bk] *= s;
    }
}

}  // namespace

void boundary() {
  Log log;
  const bool logged = log.ok();
  if (IONo == 0) defaultOutlet(log);
  // The surface comes before the records, so a record on side -3 overwrites the surface values on
  // its faces.
  if (FlagRoof == 1) freeSurface();
  for (int n = 1; n <= IONo; ++n) {
    const IORecord& r = IO[n];
    // The range test matters because outFace would treat an unknown side as the top.
    if (r.update == 1 && r.type == 1 && r.side >= -3 && r.side <= 3 && r.side != 0) outflowRecord(r);
  }
  log.close();
  if (!logged) statusText(mc_message, "cannot open file 'boogie' ");
}
