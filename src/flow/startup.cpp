// Set-up of the water flow solver: start values, walls, roughness, inflow and
// outflow faces, residual norms and relaxation.
#include "flow/startup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/fatal.h"
#include "model/files.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/coefficients.h"
#include "model/scanner.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/status.h"
#include "model/tables.h"

namespace {

bool freshStart() { return FlagInitialized == 0; }

// Inlet turbulence at section 1 from the Manning-Strickler bed shear stress:
// k falls linearly from its bed value to half of it at the surface; the eddy
// viscosity rises from its wall value at the first cell to the section value
// at 0.3 of the depth and stays there.
void inletProfile() {
  const int ny = ynumber, nz = znumber;
  const double V = avvelocity[1], R = radius[1], M = ManArray[0];
  const double tau = 1000 * 9.81 * V * V / (M * M * std::pow(R, 0.3333));
  const double ustar = std::sqrt(tau / 1000);
  const double nuT = 0.11 * R * ustar * EddyMult;
  const double* const* z = zval[1];
  for (int j = 2; j <= ny; ++j) {
    const double h = 0.5 * ((z[j][nz] - z[j][1]) + (z[j - 1][nz] - z[j - 1][1]));
    const double y1 = 0.25 * ((z[j][2] - z[j][1]) + (z[j - 1][2] - z[j - 1][1]));
    const double kb = tau / 300 * std::sqrt(EddyMult);
    const double epsb = std::pow(tau, 1.5) / (0.4 * y1 * 31622.8);
    // No shear, no turbulence: the values stay 0 rather than 0/0.
    const double nub = epsb > 0 ? 0.09 * kb * kb / epsb : 0.0;
    const double ramp = 0.3 * h - y1, fall = h - y1;
    double height = 0;
    for (int k = 2; k <= nz; ++k) {
      const double dz = 0.25 * ((z[j][k] - z[j][k - 1]) + (z[j - 1][k] - z[j - 1][k - 1]));
      height += dz;
      // Above 0.3 h (or everywhere above the first cell when that cell holds
      // 60 % of the depth or more) the profile stays at its value there.
      const double r = ramp > 0 ? std::clamp((height - y1) / ramp, 0.0, 1.0) : (height > y1 ? 1.0 : 0.0);
      const double nu = std::min(nub + (nuT - nub) * r, nuT);
      const double kin = kb * (1 - 0.5 * (fall > 0 ? (height - y1) / fall : 0.0));
      kinen[1][j][k] = kin;
      epsilon[1][j][k] = nu > 0 ? 0.09 * kin * kin / nu : 0.0;
      height += dz;
    }
  }
}

void blockedCells() {
  for (int i = 1; i <= xnumber + 1; ++i)
    for (int j = 1; j <= ynumber + 1; ++j)
      for (int k = 1; k <= znumber + 1; ++k) OBlok[i][j][k] = 1;
  for (int n = 1; n <= OutBlockNo; ++n) {
    const OutBlockRecord& b = OutBlock[n];
    for (int i = b.i1; i <= b.i2; ++i)
      for (int j = b.j1; j <= b.j2; ++j)
        for (int k = b.k1; k <= b.k2; ++k) OBlok[i][j][k] = 0;
  }
}

// The neighbour just outside a blocked-out box gets the wall flag of the
// box's face, unless that neighbour is a first or last row of cells.
void blockedBoxWalls() {
  for (int n = 1; n <= OutBlockNo; ++n) {
    const OutBlockRecord& b = OutBlock[n];
    if (b.type >= 1) {
      for (int i = b.i1; i <= b.i2; ++i)
        for (int k = b.k1; k <= b.k2; ++k) {
          if (b.j1 > 3) WallJ[i][b.j1 - 1][k] = -1;
          if (b.j2 < ynumber - 1) WallJ[i][b.j2 + 1][k] = +1;
        }
      for (int j = b.j1; j <= b.j2; ++j)
        for (int k = b.k1; k <= b.k2; ++k) {
          if (b.i1 > 3) WallI[b.i1 - 1][j][k] = -1;
          if (b.i2 < xnumber - 1) WallI[b.i2 + 1][j][k] = +1;
        }
    }
    if (b.type >= 2)
      for (int i = b.i1; i <= b.i2; ++i)
        for (int j = b.j1; j <= b.j2; ++j)
          if (b.k2 < znumber - 1) WallK[i][j][b.k2 + 1] = +1;
    if (b.type == 3)
      for (int i = b.i1; i <= b.i2; ++i)
        for (int j = b.j1; j <= b.j2; ++j)
          if (b.k1 > 3) WallK[i][j][b.k1 - 1] = -1;
  }
}

void copyInletTurbulence() {
  for (int i = 2; i <= xnumber + 1; ++i)
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) {
        kinen[i][j][k] = kinen[1][j][k];
        epsilon[i][j][k] = epsilon[1][j][k];
        yvel[i][j][k] = 0;
        zvel[i][j][k] = 0;
      }
  for (int j = 2; j <= ynumber; ++j)
    for (int k = 2; k <= znumber; ++k) zvel[1][j][k] = 0;
}

// Scans a lettered file for the records of `letter`, counting the characters
// the scan takes itself (the letters and the text between records, not what
// a record's numbers consume), up to the end of the file or the bound.
template <class Record>
long scanRecords(CharSource& in, char letter, long bound, bool& cut, Record record) {
  long count = 0;
  while (count < bound) {
    const int c = in.get();
    if (c == EOF) break;
    ++count;
    if (c == letter) record(in);
  }
  cut = count >= bound && !in.atEnd();
  return count;
}

// A wall roughness that the case (F 16) or the Waterflow dialog gave is the
// roughness of every column; without one each column takes the roughness
// of its section's Strickler number, on every call, and the side walls
// that of section 0. The derived wall roughness is kept in XksWall only,
// apart from the case's own value, so that a later call (the solver's own,
// a second run, a grid change, a read result) derives the columns again
// instead of taking section 0's roughness for all of them.
void roughness(Log& log) {
  Xkappa = 0.4;
  const double given = XksWallOfCase;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      Xks[i][j] = given > 0 ? given : std::pow(26 / ManArray[i], 6);
      if (freshStart()) conc[0][i][j][2] = 0;
    }
  XksWall = given > 0 ? given : std::pow(26 / ManArray[0], 6);

  // The roughness of `bedrough` replaces that of the sections on every call,
  // so that it survives grid changes, later runs and a read result.
  CharSource in("bedrough");
  if (!in.ok()) {
    log.printf("Could not open file 'bedrough'\n");
    return;
  }
  const long bound = long(xnumber) * ynumber + 1;
  bool cut = false;
  const long count = scanRecords(in, 'B', bound, cut, [](CharSource& s) {
    int i, j;
    if (!s.readInt(i) || !s.readInt(j)) return;
    if (i < 2 || i > xnumber || j < 2 || j > ynumber) return;
    double ks;
    if (!s.readReal(ks)) return;
    Xks[i][j] = ks;
    s.skipBlanks();
  });
  log.printf("Have read %d rouhness points from file 'bedrough'\n", static_cast<int>(count));
  if (cut) log.printf("Warning: 'bedrough' was scanned only to its first %ld characters\n", bound);
}

void boundaryLayers() {
  const int nx = xnumber, ny = ynumber, nz = znumber;
  for (int i = 2; i <= nx; ++i)
    for (int j = 2; j <= ny; ++j) {
      xvel[i][j][1] = yvel[i][j][1] = zvel[i][j][1] = kinen[i][j][1] = epsilon[i][j][1] = 0;
      kinen[i][j][nz + 1] = 0;
      epsilon[i][j][nz + 1] = 0.0001;
    }
  for (int i = 2; i <= nx; ++i)
    for (int k = 2; k <= nz; ++k)
      for (int j : {1, ny + 1}) xvel[i][j][k] = yvel[i][j][k] = zvel[i][j][k] = kinen[i][j][k] = epsilon[i][j][k] = 0;
}

[[noreturn]] void normsError(Log& log, double kAvg, double eAvg) {
  log.printf("Error in setting of residual (stest)\n");
  log.printf("average k, eps = %e %e\n", kAvg, eAvg);
  log.closeAndExit(-2);
}

// Norms from the inlet section when no G 7 records give the faces.
void inletNorms(Log& log) {
  const int ny = ynumber, nz = znumber;
  log.printf("IONo = 0\n");
  double sm = 0, sp = 0, sk = 0, se = 0;
  for (int j = 2; j <= ny; ++j)
    for (int k = 2; k <= nz; ++k) {
      const double A = m_ar_x[1][j][k], nx = m_vec_x[1][j][0], nyv = m_vec_x[1][j][1];
      const double u = xvel[1][j][k], v = yvel[1][j][k];
      sm += std::fabs(A * (u * nx + v * nyv));
      sp += std::fabs(A * (u * u * nx + v * v * nyv));
      sk += kinen[1][j][k];
      se += epsilon[1][j][k];
    }
  sm *= 1000;
  sp *= 1000;
  const double kAvg = sk / (ny * nz), eAvg = se / (ny * nz);
  if (kAvg < 1e-9 || eAvg < 1e-12) normsError(log, kAvg, eAvg);
  NormResidual[1] = NormResidual[2] = NormResidual[3] = sp;
  NormResidual[4] = sm;
  NormResidual[5] = sm * kAvg;
  NormResidual[6] = sm * eAvg;
}

// One face of a G 7 record: its area, unit normal (plan normals have no z),
// the boundary cell behind it (none for a joint) and the direction of the
// grid line that crosses it.
struct Face {
  double area = 0;
  double n[3] = {0, 0, 0};
  double line[3] = {0, 0, 0};
  int i = 0, j = 0, k = 0;
};

Face recordFace(int side, int a, int b) {
  Face f;
  auto plan = [&](const double* normal) {
    f.n[0] = normal[0];
    f.n[1] = normal[1];
  };
  // Direction from node (i-1, j) to (i, j): (m1, -m0) of that j-face normal.
  auto alongI = [&](const double* m) {
    f.line[0] = m[1];
    f.line[1] = -m[0];
  };
  // Direction from node (i, j-1) to (i, j): (-q1, q0) of that i-face normal.
  auto alongJ = [&](const double* q) {
    f.line[0] = -q[1];
    f.line[1] = q[0];
  };
  const int nx = xnumber, ny = ynumber, nz = znumber;
  switch (side) {
    case 1: f.area = m_ar_x[1][a][b]; plan(m_vec_x[1][a]); alongI(m_vec_y[2][a]); f.i = 1; f.j = a; f.k = b; break;
    case -1: f.area = m_ar_x[nx][a][b]; plan(m_vec_x[nx][a]); alongI(m_vec_y[nx][a]); f.i = nx + 1; f.j = a; f.k = b; break;
    case 2: f.area = m_ar_y[a][1][b]; plan(m_vec_y[a][1]); alongJ(m_vec_x[a][2]); f.i = a; f.j = 1; f.k = b; break;
    case -2: f.area = m_ar_y[a][ny][b]; plan(m_vec_y[a][ny]); alongJ(m_vec_x[a][ny]); f.i = a; f.j = ny + 1; f.k = b; break;
    case 3:
    case -3: {
      const int level = side == 3 ? 1 : nz;
      f.area = m_ar_z[a][b][level];
      for (int c = 0; c < 3; ++c) f.n[c] = m_vec_z[a][b][level][c];
      f.line[2] = 1;
      f.i = a;
      f.j = b;
      f.k = side == 3 ? 1 : nz + 1;
      break;
    }
    default: {  // the joint of side block side - 10
      const int s = MBSkjot[side - 10];
      f.area = m_ar_x[s][a][b];
      plan(m_vec_x[s][a]);
      alongI(m_vec_y[s][a]);
      break;
    }
  }
  return f;
}

// The velocity direction a record sets on a face, for a unit normal speed.
void recordDirection(const IORecord& r, const Face& f, double* d) {
  const bool vertical = std::abs(r.side) == 3;
  for (int c = 0; c < 3; ++c) {
    switch (r.paralell) {
      case 0: d[c] = f.n[c]; break;
      case 1: d[c] = f.line[c]; break;
      default: {  // a component above 1.0 stands for an absent one
        const double given = c == 0 ? r.x : c == 1 ? r.y : r.z;
        d[c] = given > 1.0 ? 0.0 : given;
      }
    }
  }
  if (!vertical && r.paralell != 2) d[2] = 0;
}

// Volume flux per unit speed through the face: the face carries area times
// the normal component of the direction set.
double faceDot(const IORecord& r, const Face& f, const double* d) {
  if (r.paralell == 0) return 1.0;
  double dot = f.n[0] * d[0] + f.n[1] * d[1];
  if (std::abs(r.side) == 3) dot += f.n[2] * d[2];
  return dot;
}

// Every index of a record must address the faces of the grid and, for a
// joint, the joint values of an existing side block.
void checkRecordRanges(Log& log, int n) {
  const IORecord& r = IO[n];
  const int side = std::abs(r.side);
  int aMax = 0, bMax = 0;
  if (side == 1 || r.side > 10) {
    aMax = ynumber;
    bMax = znumber;
  } else if (side == 2) {
    aMax = xnumber;
    bMax = znumber;
  } else if (side == 3) {
    aMax = xnumber;
    bMax = ynumber;
  }
  const bool joint = r.side > 10 && r.side - 10 <= MBNo && MBSkjot[r.side - 10] >= 1 &&
                     MBSkjot[r.side - 10] <= xnumber;
  const bool sideOk = (side >= 1 && side <= 3 && r.side >= -3) || joint;
  if (!sideOk || r.a1 < 2 || r.b1 < 2 || r.a2 > aMax || r.b2 > bMax) {
    log.printf("Error in G 7: for wall no: %d\n", n);
    log.printf("faces outside the grid: side %d, a %d..%d, b %d..%d\n", r.side, r.a1, r.a2, r.b1, r.b2);
    log.closeAndExit(-1);
  }
}

// The inflow and outflow faces of the G 7 records and their norms.
void recordFaces(Log& log) {
  const int ny = ynumber, nz = znumber;
  log.printf("IONo = %d\n", IONo);
  if (freshStart() && FlagInZero == 0) {
    for (int i : {1, xnumber + 1})
      for (int j = 2; j <= ny; ++j)
        for (int k = 2; k <= nz; ++k) xvel[i][j][k] = yvel[i][j][k] = zvel[i][j][k] = 0;
    log.printf("Default inflow and outflow set to zero\n");
  }
  double fluxOut = 0, fluxIn = 0;
  for (int n = 1; n <= IONo; ++n) {
    checkRecordRanges(log, n);
    (IO[n].type == 1 ? fluxOut : fluxIn) += std::fabs(1000 * IO[n].discharge);
  }
  if (std::fabs(fluxIn - fluxOut) / (fluxIn + fluxOut + 1e-6) > 1e-6) {
    log.printf("Error in continuity, IO\n");
    log.printf("FluxUt = %lf, FluxTot = %lf\n", fluxIn, fluxOut);
    log.closeAndExit(1);
  }
  if (!(fluxOut > 0)) {
    log.printf("Error in continuity, IO: zero outflow\n");
    log.printf("FluxUt = %lf, FluxTot = %lf\n", fluxIn, fluxOut);
    log.closeAndExit(1);
  }
  log.printf("stest-01, xvel[1][2][2]=%e\n", xvel[1][2][2]);

  // The reference is the start profile of section 1, taken on the fresh
  // start. Once a flow was computed or read, section 1 holds the last run's
  // face values, and a reference taken from them would fall on every restart.
  if (freshStart()) {
    double kSum = 0, eSum = 0;
    for (int j = 2; j <= ny; ++j)
      for (int k = 2; k <= nz; ++k) {
        kSum += kinen[1][j][k];
        eSum += epsilon[1][j][k];
      }
    InflowKRef = kSum / (ny * nz);
    InflowEpsRef = eSum / (ny * nz);
    if (!(InflowKRef > 0.001)) InflowKRef = 0.001;
    if (!(InflowEpsRef > 0.0001)) InflowEpsRef = 0.0001;
  }
  const double kRef = InflowKRef, eRef = InflowEpsRef;
  const double inletVelocity = avvelocity[1] > 0 ? avvelocity[1] : 1.0;

  double momentum = 0;
  for (int n = 1; n <= IONo; ++n) {
    const IORecord& r = IO[n];
    const double Q = r.discharge;
    // The effective area is the flux the faces carry per unit speed in the
    // direction set, so that the record delivers exactly its discharge.
    double area = 0, effective = 0;
    for (int b = r.b1; b <= r.b2; ++b)
      for (int a = r.a1; a <= r.a2; ++a) {
        const Face f = recordFace(r.side, a, b);
        double d[3];
        recordDirection(r, f, d);
        area += f.area;
        effective += f.area * faceDot(r, f, d);
      }
    log.printf("Effective area: l=%d, = %e\n", n, effective);
    if (!(effective > 1e-9 * area) || !(area > 0)) {
      log.printf("Error in G 7: for wall no: %d\n", n);
      log.printf("the direction gives no flow through the faces\n");
      log.closeAndExit(1);
    }
    const double W = Q / effective;
    const bool reverse = (r.side >= 1 && r.side <= 3) ? r.type == 1 : (r.side < 0 && r.type == 0);
    double kin, eps;
    if (r.side == 1) {
      const double U = std::fabs(Q) / effective;
      kin = 0.0025 * U * U;
      if (kRef >= kin) kin = kRef;
      eps = 0.8 * std::pow(kin, 1.5) / std::sqrt(effective);
    } else {
      const double ratio = (std::fabs(Q) / effective) / inletVelocity;
      kin = kRef * ratio * ratio;
      eps = eRef * ratio;
    }
    for (int b = r.b1; b <= r.b2; ++b)
      for (int a = r.a1; a <= r.a2; ++a) {
        const Face f = recordFace(r.side, a, b);
        double d[3];
        recordDirection(r, f, d);
        if (r.side > 10) {
          double** const* joint = MBFlow[r.side - 10];
          const double share = 1000 * Q * f.area * faceDot(r, f, d) / effective;
          joint[0][a][b] = share;
          for (int c = 0; c < 3; ++c) joint[c + 1][a][b] = W * d[c];
          joint[5][a][b] = kin;
          joint[6][a][b] = eps;
          if (r.type == 0) {
            joint[0][a][b] = -share;
            for (int e : {1, 2, 3}) joint[e][a][b] = -joint[e][a][b];
            for (int e : {1, 2, 3, 5, 6}) joint[e][a][b] *= share;
          } else {
            for (int e = 1; e <= 6; ++e) joint[e][a][b] = 0;
          }
          joint[4][a][b] = 0;
          continue;
        }
        if (!freshStart() && r.type == 1 && r.update == 1) continue;
        const double sign = reverse ? -1.0 : 1.0;
        xvel[f.i][f.j][f.k] = sign * W * d[0];
        yvel[f.i][f.j][f.k] = sign * W * d[1];
        zvel[f.i][f.j][f.k] = sign * W * d[2];
        kinen[f.i][f.j][f.k] = kin;
        epsilon[f.i][f.j][f.k] = eps;
      }
    momentum += 500 * Q * Q / effective;
  }

  NormResidual[1] = NormResidual[2] = NormResidual[3] = momentum;
  NormResidual[4] = fluxOut;
  const double uRef = momentum / (fluxOut + 1e-5);
  const double aRef = 0.001 * fluxOut / uRef;
  double kn = 0.0025 * uRef * uRef;
  if (!(kn > 0.001)) kn = 0.001;
  if (!(kn > kRef)) kn = kRef;
  NormResidual[5] = kn * fluxOut;
  double en = 0.3 * kn * std::sqrt(kn / aRef);
  if (eRef >= en) en = eRef;
  NormResidual[6] = en * fluxOut;

  log.printf("ImpTot = %lf, FluxTot = %lf, avgK = %lf, avgE = %lf\n", momentum, fluxOut, kRef, eRef);
  for (int e = 0; e <= 6; ++e) log.printf("NormResidual(%d) = %lf\n", e, NormResidual[e]);
}

void gridWalls() {
  const int nx = xnumber, ny = ynumber, nz = znumber;
  for (int i = 2; i <= nx; ++i)
    for (int j = 2; j <= ny; ++j)
      for (int k = 2; k <= nz; ++k) Wall[i][j][k] = 0;
  for (int i = 2; i <= nx; ++i)
    for (int j = 2; j <= ny; ++j) WallK[i][j][2] = +1;
  for (int i = 2; i <= nx; ++i)
    for (int k = 2; k <= nz; ++k) {
      WallJ[i][2][k] = +1;
      WallJ[i][ny][k] = -1;
    }
  // The bank cells a side block's first section is joined to are open.
  for (int n = 1; n <= MBNo; ++n) {
    const int s = std::abs(MBStart[n]);
    const int bank = MBStart[n] < 0 ? ny : 2;
    for (int i = std::max(s, 0); i <= std::min(s + ny - 2, nx + 1); ++i)
      for (int k = 2; k <= nz; ++k) WallJ[i][bank][k] = 0;
  }
  for (int n = 1; n <= MWallNo; ++n) {
    const MWallRecord& w = MWall[n];
    if (w.posneg < -1 || w.posneg > 1) continue;
    for (int a = w.a1; a <= w.a2; ++a)
      for (int b = w.b1; b <= w.b2; ++b) {
        if (w.dir == 1) WallI[w.node][a][b] = w.posneg;
        if (w.dir == 2) WallJ[a][w.node][b] = w.posneg;
        if (w.dir == 3) WallK[a][b][w.node] = w.posneg;
      }
  }
  for (int i = 2; i <= nx; ++i)
    for (int j = 2; j <= ny; ++j)
      for (int k = 2; k <= nz; ++k)
        if (WallI[i][j][k] != 0 || WallJ[i][j][k] != 0 || WallK[i][j][k] != 0) Wall[i][j][k] = 1;
}

void relaxation(Log& log) {
  auto pick = [](double value, double fallback) { return value > 0.01 && value < 2.0 ? value : fallback; };
  relaxVelocity = pick(relax[1], 0.8);
  relaxPressure = pick(relax[4], 0.2);
  relaxK = pick(relax[5], 0.5);
  relaxEpsilon = pick(relax[6], 0.5);
  log.printf("Relaxation: %lf %lf %lf %lf\n", relaxVelocity, relaxPressure, relaxK, relaxEpsilon);
}

void clearPressure() {
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) invAP[i][j][k] = 0;
  for (int i = 1; i <= xnumber + 1; ++i)
    for (int j = 1; j <= ynumber + 1; ++j)
      for (int k = 1; k <= znumber + 1; ++k) Pres[i][j][k] = 0;
}

// A single side block starts at a tenth of the inlet velocity.
void sideBlockStart() {
  const int ny = ynumber, nz = znumber;
  for (int i = MBSkjot[1] + 1; i <= xnumber; ++i)
    for (int j = 2; j <= ny; ++j)
      for (int k = 2; k <= nz + 1; ++k) xvel[i][j][k] = yvel[i][j][k] = 0.1 * xvel[1][j][k];
  const int s = std::abs(MBStart[1]);
  for (int i = std::max(s, 0); i <= std::min(s + ny - 3, xnumber + 2); ++i)
    for (int k = 2; k <= nz + 1; ++k) yvel[i][ny][k] = 1.0;
}

void inflowFile(Log& log) {
  CharSource in("innflow");
  if (!in.ok()) {
    log.printf("File 'innflow' not used      \n");
    return;
  }
  if (!freshStart()) return;
  const long bound = long(ynumber) * znumber + 1;
  bool cut = false;
  const long count = scanRecords(in, 'E', bound, cut, [](CharSource& s) {
    int j, k;
    if (!s.readInt(j) || !s.readInt(k)) return;
    if (j < 2 || j > ynumber || k < 2 || k > znumber) return;
    double u, v, w;
    if (!s.readReal(u) || !s.readReal(v) || !s.readReal(w)) return;
    xvel[1][j][k] = u;
    yvel[1][j][k] = v;
    zvel[1][j][k] = w;
    s.skipBlanks();
  });
  log.printf("Have read %d velocity data sets from file 'innflow'\n", static_cast<int>(count));
  if (cut) log.printf("Warning: 'innflow' was scanned only to its first %ld characters\n", bound);
}

void startBoxes() {
  for (int n = 1; n <= MInitNo; ++n) {
    const MInitRecord& m = MInit[n];
    for (int i = std::max(m.i1, 2); i <= std::min(m.i2, xnumber); ++i)
      for (int j = std::max(m.j1, 2); j <= std::min(m.j2, ynumber); ++j)
        for (int k = std::max(m.k1, 2); k <= std::min(m.k2, znumber); ++k) {
          xvel[i][j][k] = m.u;
          yvel[i][j][k] = m.v;
          zvel[i][j][k] = m.w;
        }
  }
}

// Hydrostatic start pressure below the top node of grid line (znumber, 3);
// on a grid of fewer sections than that the outlet line (xnumber, 3) serves.
void startPressure() {
  if (!(InitPres > 0.001)) return;
  const int nz = znumber;
  const int ref = nz <= xnumber + 1 ? nz : xnumber;
  const double top = zval[ref][3][nz];
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      const double p = InitPres * 1000 * 9.81 * (zval[i][j][nz] - top);
      for (int k = 2; k <= nz; ++k) Pres[i][j][k] = p;
    }
}

}  // namespace

void requireInletFlow() {
  if (IONo != 0) return;
  const double mass = NormResidual[4], momentum = NormResidual[1];
  if (mass >= 1e-10 && momentum >= 1e-10) return;
  Log log;
  log.printf("Error in setting of residual (stest)\n");
  log.printf("Inlet mass and momentum flux = %e %e\n", mass, momentum);
  log.closeAndExit(-2);
}

void startup() {
  Log log;
  const bool logged = log.ok();
  if (!avvelocity) {
    log.printf("Error: In sinit: have not allocated arrays\n");
    log.closeAndExit(-3);
  }
  const bool fresh = freshStart();
  if (fresh) inletProfile();
  blockedCells();
  blockedBoxWalls();
  if (fresh) copyInletTurbulence();
  roughness(log);
  if (fresh) boundaryLayers();
  if (IONo == 0)
    inletNorms(log);
  else
    recordFaces(log);
  gridWalls();
  relaxation(log);
  if (fresh) clearPressure();
  if (fresh && MBNo == 1) sideBlockStart();
  inflowFile(log);
  if (fresh) {
    startBoxes();
    startPressure();
  }
  log.close();
  if (!logged) statusText(mc_message, "cannot open file 'boogie' ");
}
