// Rough-wall laws.
//
// With L = ln(30 d / ks), the log law gives the friction velocity
// u* = kappa U / L, and in local equilibrium k = u*^2 / sqrt(Cmu). From k the
// terms use rho u* = 31.62 sqrt(1000 sqrt(Cmu) k) (31.62 as stored, close to
// sqrt(1000)):
//   momentum: friction E = rho u* kappa A / L on the velocity along the face;
//   k:        production tau U^2 / d with the wall shear tau = rho u* kappa / L,
//             dissipation rho Cmu^0.75 k^1.5 L / (kappa d), put into wap;
//   epsilon:  fixed at Cmu^0.75 k^1.5 / (kappa d).
// The k sink carries the density in both variants, like every other term of
// the k equation, so that the wall cell's k settles at u*^2 / sqrt(Cmu).
#include "flow/wall.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/coefficients.h"
#include "model/fatal.h"
#include "model/files.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/kyalloc.h"
#include "model/parallel.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/status.h"

namespace {

struct WallConstants {
  double c1;  // Cmu^0.75
  double H;   // 1000 sqrt(Cmu)
};

WallConstants wallConstants(Log& log) {
  if (TurbulenceModel != 0 && TurbulenceModel != 1) {
    log.printf("Error, wall function called for turbulence model: %d\n", TurbulenceModel);
    log.close();
    kyfree();
    fatal_exit(-3);
  }
  const double cmu = TurbulenceModel == 0 ? 0.09 : 0.085;
  return {std::pow(cmu, 0.75), 1000.0 * std::sqrt(cmu)};
}

void checkEquation(Log& log) {
  if (Equation >= 1 && Equation <= 3) return;
  if (Equation == 5 || Equation == 6) return;
  log.printf("Error in wall, Equation = %d\n", Equation);
  log.closeAndExit(-5);
}

// One wall face of a cell: wall distance, area, unit normal, roughness and
// von Karman constant.
struct FaceLaw {
  double d, area, n[3], ks, kappa;
};

// The wall face across i, j or k; the face at index-1 when the flag is +1,
// at the cell's own index when it is -1.
FaceLaw faceI(int i, int j, int k) {
  const int fi = WallI[i][j][k] > 0 ? i - 1 : i;
  const double* n = m_vec_x[fi][j];
  return {m_dist_x[i][j][k], m_ar_x[fi][j][k], {n[0], n[1], 0.0}, 0.0, 0.0};
}
FaceLaw faceJ(int i, int j, int k) {
  const int fj = WallJ[i][j][k] > 0 ? j - 1 : j;
  const double* n = m_vec_y[i][fj];
  return {m_dist_y[i][j][k], m_ar_y[i][fj][k], {n[0], n[1], 0.0}, 0.0, 0.0};
}
FaceLaw faceK(int i, int j, int k) {
  const int fk = WallK[i][j][k] > 0 ? k - 1 : k;
  const double* n = m_vec_z[i][j][fk];
  return {m_dist_z[i][j][k], m_ar_z[i][j][fk], {n[0], n[1], n[2]}, 0.0, 0.0};
}

// The bed of column (i, j), with the von Karman constant damped by the
// suspended sediment of its first cell; or a wall.
void bedRoughness(FaceLaw& f, int i, int j) {
  f.ks = Xks[i][j];
  f.kappa = Xkappa / (1.0 + 2.5 * conc[0][i][j][2]);
}
void wallRoughness(FaceLaw& f) {
  f.ks = XksWall;
  f.kappa = Xkappa;
}

// A roughness or wall distance that leaves the log law without a finite value
// (a bedrough file may give ks <= 0) stops the computation.
bool faceUsable(const FaceLaw& f) { return f.ks > 0.0 && !(f.d < 1e-10); }

void checkFace(Log& log, const FaceLaw& f, const char* routine, int i, int j, int k) {
  if (!(f.ks > 0.0)) {
    log.printf("Error, roughness %e not positive in %s for i=%d j=%d k=%d\n", f.ks, routine, i, j, k);
    log.closeAndExit(1);
  }
  if (f.d < 1e-10) {
    log.printf("Error, too small Mdist in %s\n", routine);
    log.printf("Mdist(%d,%d,%d,%d) = %e\n", i, j, k, Equation, f.d);
    log.closeAndExit(-5);
  }
}

// Adds the terms of one wall face to the cell's wap and source, with the
// cell's k as the law takes it (floored or guarded by the caller).
void addFace(const WallConstants& c, const FaceLaw& f, double logFloor, double kc, int i, int j, int k) {
  const double L = std::max(std::log(30.0 * f.d / f.ks), logFloor);
  const double rhoUstar = 31.62 * std::sqrt(c.H * kc);
  const double u = xvel[i][j][k], v = yvel[i][j][k], w = zvel[i][j][k];
  double& ap = wap[i][j][k];
  double& src = source[i][j][k];
  if (Equation == 5) {
    const double volume = 2.0 * m_armap[i][j] * m_dist_z[i][j][k];
    const double tau = rhoUstar * f.kappa / L;
    ap += volume * 1000.0 * c.c1 * std::sqrt(kc) * L / (f.kappa * f.d);
    src += volume * tau * (u * u + v * v + w * w) / f.d;
  } else if (Equation == 6) {
    ap += 1e30;
    src += 1e30 * c.c1 * kc * std::sqrt(kc) / (f.kappa * f.d);
  } else {
    const double e = rhoUstar * f.kappa * f.area / L;
    ap += e;
    src += e * (u * f.n[0] + v * f.n[1] + w * f.n[2]) * f.n[Equation - 1];
  }
}

// The first cell of a plane whose wall law cannot be formed, with the face
// (or, for `wall`, the distance) that stops the computation. The cells are
// computed plane by plane in parallel; the first stop in the order of the
// cells is reported, after all planes are done, as the serial loop would
// report it.
struct Stop {
  int j = 0, k = 0;
  bool distance = false;  // the nearest-wall distance in `wall`, else the face
  FaceLaw face{};
};

std::vector<Stop>& planeStops() {
  thread_local std::vector<Stop> stops;
  stops.assign(static_cast<std::size_t>(xnumber + 1), Stop{});
  return stops;
}

}  // namespace

void wallall() {
  Log log;
  if (!log.ok()) statusText(mc_message, "cannot open file 'boogie' ");
  const WallConstants c = wallConstants(log);
  const int nx = xnumber, ny = ynumber, nz = znumber;
  forEachPlane(2, nx, [=](int i) {
    for (int j = 2; j <= ny; ++j)
      for (int k = 2; k <= nz; ++k)
        if (Wall[i][j][k] != 0) {
          wap[i][j][k] = 0.0;
          source[i][j][k] = 0.0;
        }
  });
  checkEquation(log);
  Stop* stops = planeStops().data();
  forEachPlane(2, nx, [=, &c](int i) {
    for (int j = 2; j <= ny; ++j)
      for (int k = 2; k <= nz; ++k) {
        if (Wall[i][j][k] == 0) continue;
        const double kc = std::max(kinen[i][j][k], 1e-9);
        FaceLaw faces[3];
        int count = 0;
        if (WallI[i][j][k] != 0) {
          faces[count] = faceI(i, j, k);
          wallRoughness(faces[count++]);
        }
        if (WallJ[i][j][k] != 0) {
          faces[count] = faceJ(i, j, k);
          wallRoughness(faces[count++]);
        }
        if (WallK[i][j][k] != 0) {
          faces[count] = faceK(i, j, k);
          if (k == 2)
            bedRoughness(faces[count++], i, j);
          else
            wallRoughness(faces[count++]);
        }
        for (int n = 0; n < count; ++n) {
          if (!faceUsable(faces[n])) {
            stops[i] = {j, k, false, faces[n]};
            return;
          }
          addFace(c, faces[n], 0.01, kc, i, j, k);
        }
      }
  });
  for (int i = 2; i <= nx; ++i)
    if (stops[i].j != 0) checkFace(log, stops[i].face, "wallall", i, stops[i].j, stops[i].k);
  log.close();
}

void wall() {
  Log log;
  if (!log.ok()) statusText(mc_message, "cannot open file 'boogie' ");
  const WallConstants c = wallConstants(log);
  checkEquation(log);
  const int nx = xnumber, ny = ynumber, nz = znumber;
  Stop* stops = planeStops().data();
  forEachPlane(2, nx, [=, &c](int i) {
    for (int j = 2; j <= ny; ++j)
      for (int k = 2; k <= nz; ++k) {
        if (Wall[i][j][k] == 0) continue;
        const double dI = WallI[i][j][k] != 0 ? m_dist_x[i][j][k] : 1000.0;
        const double dJ = WallJ[i][j][k] != 0 ? m_dist_y[i][j][k] : 1000.0;
        const double dK = WallK[i][j][k] != 0 ? m_dist_z[i][j][k] : 1000.0;
        double d = dI < dJ ? dI : dJ;
        d = d < dK ? d : dK;
        if (d < 1e-10) {
          stops[i] = {j, k, true, FaceLaw{d, 0.0, {0.0, 0.0, 0.0}, 0.0, 0.0}};
          return;
        }
        // The nearest face, i before j before k when they are equally near.
        FaceLaw face = std::fabs((d - dI) / d) < 0.0001   ? faceI(i, j, k)
                       : std::fabs((d - dJ) / d) < 0.0001 ? faceJ(i, j, k)
                                                          : faceK(i, j, k);
        face.d = d;
        // The first layer takes the bed roughness, whichever face is nearest.
        if (k == 2)
          bedRoughness(face, i, j);
        else
          wallRoughness(face);
        if (!faceUsable(face)) {
          stops[i] = {j, k, false, face};
          return;
        }
        // A negative k (the power-law scheme does not bound it) counts as 0:
        // no friction, no production and a zero epsilon, as for k = 0.
        const double kc = std::max(kinen[i][j][k], 0.0);
        wap[i][j][k] = 0.0;
        source[i][j][k] = 0.0;
        addFace(c, face, 1.0, kc, i, j, k);
      }
  });
  for (int i = 2; i <= nx; ++i) {
    const Stop& stop = stops[i];
    if (stop.j == 0) continue;
    if (stop.distance) {
      log.printf("Error, too small Mdist in wall\n");
      if (Equation == 5) log.printf("Mdist(%d,%d,%d,%d) = %e\n", i, stop.j, stop.k, Equation, stop.face.d);
      log.closeAndExit(-5);
    }
    checkFace(log, stop.face, "wall", i, stop.j, stop.k);
  }
  log.close();
}
