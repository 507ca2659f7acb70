// Moving the free water surface to the level of the computed pressure.
//
// The pressure of the flow solver is the piezometric pressure: in water at
// rest under a level surface it is the same everywhere. A pressure excess
// dp over the reference node therefore means that the surface stands dp/(rho g)
// higher there than at the reference node; the move closes the gap between
// that level and the grid's top node, relaxed by RelaxSurface.
//
// Node (i, j) of the surface is the corner shared by the columns (i, j),
// (i+1, j), (i, j+1) and (i+1, j+1); its pressure is the mean of the surface
// pressures of those columns that lie inside the grid and are not cut off by
// a wall.
#include <cmath>
#include <cstdio>

#include "flow/metric.h"
#include "flow/smetric.h"
#include "flow/surface.h"
#include "model/files.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/kread.h"
#include "model/settings.h"
#include "model/status.h"

namespace {

// 1/(rho g) in m per N/m2.
constexpr double InvRhoG = 0.000101937;
// Below this convergence measure the surface stays.
constexpr double SurfaceTolerance = 0.001;
// An inlet carrying less than this (kg/s) lets no water in.
constexpr double NoInflow = 1e-10;

// The log of one stage of the update. The work is done whether or not the log
// opens; a log that fails is reported once in the status text.
class StageLog : public Log {
 public:
  explicit StageLog(bool& reported) {
    if (!ok() && !reported) {
      statusText(mc_message, "cannot open file 'boogie' ");
      reported = true;
    }
  }
};

double surfacePressure(int i, int j) { return Pres[i][j][znumber + 1]; }

// Surface pressure of every inner column, extrapolated linearly from the two
// top cells (the weights put it one lower half-height above the top cell's
// centre, as the solver has always done).
void extrapolateSurfacePressure() {
  const int nz = znumber;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      const double dt = m_dist_z[i][j][nz], db = m_dist_z[i][j][nz - 1];
      const double r = (dt + 2 * db) / (db + dt);
      Pres[i][j][nz + 1] = r * Pres[i][j][nz] + (1 - r) * Pres[i][j][nz - 1];
    }
}

// Corner pressures of every node. False, with the node in the log, when a
// node has no cell to take its pressure from.
bool cornerPressures(Log& log) {
  const int nx = xnumber, ny = ynumber, t = znumber;
  for (int i = 1; i <= nx; ++i)
    for (int j = 1; j <= ny; ++j) {
      double sum = 0;
      int count = 0;
      auto take = [&](bool excluded, int ci, int cj) {
        if (excluded) return;
        sum += surfacePressure(ci, cj);
        ++count;
      };
      take(i == 1 || j == 1 || WallI[i + 1][j][t] == 1 || WallJ[i][j + 1][t] == 1 || WallK[i][j][t] == -1, i, j);
      take(i == nx || j == 1 || WallI[i][j][t] == -1 || WallJ[i + 1][j + 1][t] == 1 || WallK[i + 1][j][t] == -1,
           i + 1, j);
      take(i == 1 || j == ny || WallI[i + 1][j + 1][t] == 1 || WallJ[i][j][t] == -1 || WallK[i][j + 1][t] == -1, i,
           j + 1);
      take(i == nx || j == ny || WallI[i][j + 1][t] == -1 || WallJ[i + 1][j][t] == -1 ||
               WallK[i + 1][j + 1][t] == -1,
           i + 1, j + 1);
      if (count == 0) {
        log.printf("Error in pressure calculation\n");
        log.printf("i=%d, j=%d\n", i, j);
        return false;
      }
      psc[i][j] = sum / count;
    }
  return true;
}

// Nodes at block joints. A main-block bank node where side blocks join takes
// the two bank cells beside it and the two side-block cells that meet the
// bank there. The section before each side block takes its own cells only,
// so that its nodes do not mix in the side block's first cells, which are
// stored behind it but lie elsewhere.
void jointPressures() {
  const int nx = xnumber, ny = ynumber;
  for (int i = 2; i <= nx - 1; ++i) {
    // Right bank: side cells jj and jj+1 join sections i and i+1.
    int i0 = Pj1MultiBlock[i][0], jj = Pj1MultiBlock[i][1];
    if (jj > 0 && jj != ny)
      psc[i][1] = 0.25 * (surfacePressure(i, 2) + surfacePressure(i + 1, 2) + surfacePressure(i0, jj) +
                          surfacePressure(i0, jj + 1));
    // Left bank: side cells jj and jj-1 join sections i and i+1.
    i0 = Pj2MultiBlock[i][0];
    jj = Pj2MultiBlock[i][1];
    if (jj > 0 && jj != 2)
      psc[i][ny] = 0.25 * (surfacePressure(i, ny) + surfacePressure(i + 1, ny) + surfacePressure(i0, jj) +
                           surfacePressure(i0, jj - 1));
  }
  for (int b = 1; b <= MBNo; ++b) {
    const int s = MBSkjot[b];
    for (int j = 2; j <= ny - 1; ++j) psc[s][j] = 0.5 * (surfacePressure(s, j) + surfacePressure(s, j + 1));
    psc[s][1] = surfacePressure(s, 2);
    psc[s][ny] = surfacePressure(s, ny);
  }
}

// Every node column must hold water: the level error is taken relative to
// the depth.
void checkDepths(Log& log) {
  for (int i = 1; i <= xnumber; ++i)
    for (int j = 1; j <= ynumber; ++j) {
      const double bed = zval[i][j][1], top = zval[i][j][znumber];
      if (!(top - bed > 0)) {
        log.printf("Error in surface update, no water depth at node i=%d, j=%d: bed %e, surface %e\n", i, j, bed,
                   top);
        log.closeAndExit(-2);
      }
    }
}

// Sum of the inflow through the inlet faces at line 1 (kg/s), from the
// velocities of the inlet cells and the current face geometry.
double inletFlux() {
  double flux = 0;
  for (int j = 2; j <= ynumber; ++j) {
    const double nx = m_vec_x[1][j][0], ny = m_vec_x[1][j][1];
    for (int k = 2; k <= znumber; ++k) flux += (xvel[1][j][k] * nx + yvel[1][j][k] * ny) * 1000 * m_ar_x[1][j][k];
  }
  return flux;
}

}  // namespace

bool surfaceMove(double& E) {
  E = 0;
  // A closed conduit's roof is fixed.
  if (FlagRoof == 0) return false;
  const int nx = xnumber, ny = ynumber, nz = znumber;
  bool logFailed = false;

  StageLog log(logFailed);
  if (kSurf != nz + 1) {
    log.printf("Warning, index for surface elevation reference point is: %d\n", kSurf);
    log.printf("Changed to : %d\n", nz + 1);
  }
  // The case reader refuses a case whose surface is to be moved without a
  // reference node; the iteration settings may have been changed since.
  if (!surfaceReferenceInGrid()) surfaceReferenceError(log);
  checkDepths(log);

  extrapolateSurfacePressure();
  if (!cornerPressures(log)) return false;
  if (MBNo > 0) jointPressures();

  // Level error of each node: the level its pressure gives it, relative to the
  // reference node, minus the level of its top node.
  const double pRef = psc[iSurf][jSurf], zRef = zval[iSurf][jSurf][nz];
  auto levelError = [&](int i, int j) { return (psc[i][j] - pRef) * InvRhoG - (zval[i][j][nz] - zRef); };

  double sum = 0;
  for (int i = 2; i <= nx - 1; ++i)
    for (int j = 2; j <= ny - 1; ++j) sum += std::fabs(levelError(i, j) / (zval[i][j][1] - zval[i][j][nz]));
  E = sum / (double(nx) * double(ny));
  // A non-finite measure (a pressure gone bad) does not move the grid either.
  if (!(E >= SurfaceTolerance)) {
    log.printf("Surface not updated, Convergence = %lf\n", E);
    return false;
  }

  // Stretch every column; its top moves by RelaxSurface times its level error.
  const double dryDepth = FillCriteria >= 0.01 ? FillCriteria : 0.1;
  for (int i = 1; i <= nx; ++i)
    for (int j = 1; j <= ny; ++j) {
      double* z = zval[i][j];
      const double bed = z[1], depth = z[nz] - bed;
      double F = levelError(i, j) * RelaxSurface / depth;
      const double least = std::fmin(depth, dryDepth);
      if (depth * (1 + F) < least) {
        log.printf("Surface drop limited at node i=%d, j=%d: depth %e m kept instead of %e m\n", i, j, least,
                   depth * (1 + F));
        F = least / depth - 1;
      }
      for (int k = 2; k <= nz; ++k) z[k] += (z[k] - bed) * F;
    }

  const double flux1 = [&] {
    double s = 0;
    for (int j = 2; j <= ny; ++j)
      for (int k = 2; k <= nz; ++k) s += flow1[1][j][k];
    return s;
  }();
  log.close();
  metric();
  smetric();

  // The inlet velocities carry the same mass flux through the new inlet faces.
  StageLog log2(logFailed);
  const double flux2 = inletFlux();
  if (std::fabs(flux1) < NoInflow || std::fabs(flux2) < NoInflow) {
    log2.printf("Inflow ratio not changed, no water enters at the inlet\n");
  } else {
    const double change = flux1 / flux2;
    for (int j = 2; j <= ny; ++j)
      for (int k = 2; k <= nz; ++k) {
        xvel[1][j][k] *= change;
        yvel[1][j][k] *= change;
      }
    log2.printf("Inflow ratio change = %lf\n", change);
  }
  log2.printf("Flux1 = %e, Flux2 = %e\n", flux1, flux2);
  return true;
}

void surfaceReport(double E) {
  bool logFailed = false;
  StageLog log(logFailed);
  const int nz = znumber;
  const int section = int(0.5 * xnumber), line = int(0.5 * ynumber);
  for (int j = 1; j <= ynumber; ++j) log.printf("WL(%d,%d) = %e\n", section, j, zval[section][j][nz]);
  for (int i = 1; i <= xnumber; ++i) log.printf("WL(%d,%d) = %e\n", i, line, zval[i][line][nz]);
  log.printf("Surface updated, Convergence = %lf\n", E);
}
