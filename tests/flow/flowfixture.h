// Flow fields, wall flags and a direct solve of the pressure correction, for
// the tests of the face fluxes, the pressure correction and its corrections.
// They stand in for what the solver set-up and the linear solvers provide.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "flow/MultiBlockInit.h"
#include "flow/metric.h"
#include "flow/smetric.h"
#include "flow/testgrid.h"
#include "model/coefficients.h"
#include "model/flowfields.h"
#include "model/settings.h"
#include "model/tables.h"

// The settings the routines read start at plain values.
class FluxTest : public GeometryTest {
 protected:
  // A fresh grid with every optional array of the flow solver: invFlow and
  // invAPC exist because RelaxRhieChow < 0 and simple is not 'Y' while the
  // arrays are made; both settings are left so. MBFlow is sized for
  // `sideBlocks` side blocks. No case tables.
  static void makeFlowGrid(int nx, int ny, int nz, int sideBlocks = 0) {
    resetModelState();
    OutBlockNo = MWallNo = IONo = 0;
    RelaxRhieChow = -1.0;
    simple = 'C';
    MBNo = sideBlocks;
    makeGrid(nx, ny, nz);
  }
  void SetUp() override {
    GeometryTest::SetUp();
    RelaxRhieChow = -1.0;
    simple = 'C';
    relaxVelocity = 0.8;
    relaxPressure = 0.2;
    FlagFlowDirCor = 0;
    OutBlockNo = MWallNo = IONo = 0;
    Equation = 1;
    for (int e = 0; e < 7; ++e) sou[e] = 0;
  }
};

struct CellIndex {
  int i, j, k;
  bool operator==(const CellIndex&) const = default;
};

inline bool innerCell(const CellIndex& c) {
  return c.i >= 2 && c.i <= xnumber && c.j >= 2 && c.j <= ynumber && c.k >= 2 && c.k <= znumber;
}

// Geometry and block tables of a grid whose nodes are set; ISkjotMB as the
// case reader sets it.
inline void prepareGeometry() {
  for (int i = 0; i <= xnumber + 1; ++i) ISkjotMB[i] = 0;
  for (int n = 1; n <= MBNo; ++n) ISkjotMB[MBSkjot[n]] = 1;
  metric();
  MultiBlockInit();
  smetric();
}

// The blocked-cell map and the wall flags of the solver set-up: the cells of
// the blocked-out boxes, their walls by type, then the bed, both banks of
// every block, and no bank wall where a side block joins.
inline void setWallFlags() {
  const int nx = xnumber, ny = ynumber, nz = znumber;
  for (int i = 1; i <= nx + 1; ++i)
    for (int j = 1; j <= ny + 1; ++j)
      for (int k = 1; k <= nz + 1; ++k) OBlok[i][j][k] = 1;
  forEachBlockedCell([](int i, int j, int k) { OBlok[i][j][k] = 0; });
  for (int n = 1; n <= OutBlockNo; ++n) {
    const OutBlockRecord& b = OutBlock[n];
    if (b.type >= 1) {
      for (int i = b.i1; i <= b.i2; ++i)
        for (int k = b.k1; k <= b.k2; ++k) {
          if (b.j1 > 3) WallJ[i][b.j1 - 1][k] = -1;
          if (b.j2 < ny - 1) WallJ[i][b.j2 + 1][k] = 1;
        }
      for (int j = b.j1; j <= b.j2; ++j)
        for (int k = b.k1; k <= b.k2; ++k) {
          if (b.i1 > 3) WallI[b.i1 - 1][j][k] = -1;
          if (b.i2 < nx - 1) WallI[b.i2 + 1][j][k] = 1;
        }
    }
    for (int i = b.i1; i <= b.i2; ++i)
      for (int j = b.j1; j <= b.j2; ++j) {
        if (b.type >= 2 && b.k2 < nz - 1) WallK[i][j][b.k2 + 1] = 1;
        if (b.type == 3 && b.k1 > 3) WallK[i][j][b.k1 - 1] = -1;
      }
  }
  for (int i = 2; i <= nx; ++i)
    for (int j = 2; j <= ny; ++j) WallK[i][j][2] = 1;
  for (int i = 2; i <= nx; ++i)
    for (int k = 2; k <= nz; ++k) {
      WallJ[i][2][k] = 1;
      WallJ[i][ny][k] = -1;
    }
  for (int n = 1; n <= MBNo; ++n) {
    const int s = std::abs(MBStart[n]);
    for (int i = s; i <= s + ny - 2; ++i)
      for (int k = 2; k <= nz; ++k) (MBStart[n] < 0 ? WallJ[i][ny][k] : WallJ[i][2][k]) = 0;
  }
}

// A smooth, uneven value of cell (i, j, k), different for each seed.
inline double wobble(int i, int j, int k, int seed) {
  return std::sin(1.3 * i + (0.7 + 0.1 * seed) * j + 0.37 * k * seed + seed);
}

// Uneven inner velocities about (u0, v0), pressure and inverse centre
// coefficients in every cell; no flow through the bank, bed and top layers.
inline void fillFlow(double u0, double v0) {
  for (int i = 1; i <= xnumber + 1; ++i)
    for (int j = 1; j <= ynumber + 1; ++j)
      for (int k = 1; k <= znumber + 1; ++k) {
        const bool layer = j == 1 || j == ynumber + 1 || k == 1 || k == znumber + 1;
        xvel[i][j][k] = layer ? 0 : u0 + 0.3 * wobble(i, j, k, 1);
        yvel[i][j][k] = layer ? 0 : v0 + 0.2 * wobble(i, j, k, 2);
        zvel[i][j][k] = layer ? 0 : 0.05 * wobble(i, j, k, 3);
        Pres[i][j][k] = 150.0 * wobble(i, j, k, 4);
        invAP[i][j][k] = 1e-3 * (1.0 + 0.5 * wobble(i, j, k, 5));
        if (invAPC) invAPC[i][j][k] = invAP[i][j][k] * (1.6 + 0.3 * wobble(i, j, k, 6));
        if (invFlow) invFlow[i][j][k] = 2e-3 * (1.0 + 0.4 * wobble(i, j, k, 7));
      }
}

// The cell behind each neighbour coefficient of the pressure correction, with
// the joints: the side-block cell across a joined bank, and the joined bank
// cell upstream of a side block's first section.
struct Coupling {
  double a;
  CellIndex cell;
};
inline std::vector<Coupling> couplings(int i, int j, int k) {
  CellIndex west{i - 1, j, k}, south{i, j - 1, k}, north{i, j + 1, k};
  if (MBNo > 0) {
    const int* partner = Pi1MultiBlock[i][j];
    if (partner[0] != 0) west = {partner[0], partner[1], k};
    if (j == 2 && Pj1MultiBlock[i][0] != 0) south = {Pj1MultiBlock[i][0], Pj1MultiBlock[i][1], k};
    if (j == ynumber && Pj2MultiBlock[i][0] != 0) north = {Pj2MultiBlock[i][0], Pj2MultiBlock[i][1], k};
  }
  return {{ae[i][j][k], west},  {aw[i][j][k], {i + 1, j, k}},  {as[i][j][k], south},
          {an[i][j][k], north}, {wab[i][j][k], {i, j, k - 1}}, {wat[i][j][k], {i, j, k + 1}}};
}

// wap = the sum of the neighbour coefficients, then a direct solve of the
// pressure correction into f, with p' of cell (2, 2, 2) held at 0 (the
// equation is singular up to a constant). Coefficients toward cells outside
// the grid must be 0.
inline void solvePressureCorrection() {
  const int nx = xnumber, ny = ynumber, nz = znumber;
  auto index = [&](const CellIndex& c) { return ((c.i - 2) * (ny - 1) + (c.j - 2)) * (nz - 1) + (c.k - 2); };
  const int n = (nx - 1) * (ny - 1) * (nz - 1);
  std::vector<double> m(std::size_t(n) * n, 0.0), b(n, 0.0);
  for (int i = 2; i <= nx; ++i)
    for (int j = 2; j <= ny; ++j)
      for (int k = 2; k <= nz; ++k) {
        const int row = index({i, j, k});
        double sum = 0;
        for (const Coupling& c : couplings(i, j, k)) {
          sum += c.a;
          if (c.a == 0) continue;
          EXPECT_TRUE(innerCell(c.cell)) << i << " " << j << " " << k;
          if (innerCell(c.cell)) m[std::size_t(row) * n + index(c.cell)] -= c.a;
        }
        wap[i][j][k] = sum;
        m[std::size_t(row) * n + row] += sum;
        b[row] = source[i][j][k];
      }
  const int pinned = index({2, 2, 2});
  std::fill(m.begin() + std::size_t(pinned) * n, m.begin() + std::size_t(pinned + 1) * n, 0.0);
  m[std::size_t(pinned) * n + pinned] = 1.0;
  b[pinned] = 0.0;
  // Gaussian elimination with partial pivoting.
  for (int col = 0; col < n; ++col) {
    int best = col;
    for (int r = col + 1; r < n; ++r)
      if (std::fabs(m[std::size_t(r) * n + col]) > std::fabs(m[std::size_t(best) * n + col])) best = r;
    if (best != col) {
      std::swap_ranges(m.begin() + std::size_t(col) * n, m.begin() + std::size_t(col + 1) * n,
                       m.begin() + std::size_t(best) * n);
      std::swap(b[col], b[best]);
    }
    const double* pivotRow = &m[std::size_t(col) * n];
    for (int r = col + 1; r < n; ++r) {
      double* row = &m[std::size_t(r) * n];
      const double factor = row[col] / pivotRow[col];
      if (factor == 0) continue;
      for (int c = col; c < n; ++c) row[c] -= factor * pivotRow[c];
      b[r] -= factor * b[col];
    }
  }
  std::vector<double> x(n);
  for (int r = n - 1; r >= 0; --r) {
    double s = b[r];
    for (int c = r + 1; c < n; ++c) s -= m[std::size_t(r) * n + c] * x[c];
    x[r] = s / m[std::size_t(r) * n + r];
  }
  for (int i = 0; i <= nx + 2; ++i)
    for (int j = 0; j <= ny + 2; ++j)
      for (int k = 0; k <= nz + 2; ++k) f[i][j][k] = 0;
  for (int i = 2; i <= nx; ++i)
    for (int j = 2; j <= ny; ++j)
      for (int k = 2; k <= nz; ++k) f[i][j][k] = x[index({i, j, k})];
}

// Net mass outflow of an inner cell from the face fluxes, a side block's
// first section taking the joint flux in place of its upstream face; and the
// largest flux through its faces.
inline double netOutflow(int i, int j, int k, double* scale = nullptr) {
  double upstream = flow1[i - 1][j][k];
  const int* partner = Pi1MultiBlock[i][j];
  if (MBNo > 0 && partner[0] != 0)
    upstream = partner[1] == 2 ? -flow2[partner[0]][1][k] : flow2[partner[0]][ynumber][k];
  const double faces[6] = {flow1[i][j][k],     upstream,       flow2[i][j][k],
                           flow2[i][j - 1][k], flow3[i][j][k], flow3[i][j][k - 1]};
  if (scale) {
    *scale = 0;
    for (double q : faces) *scale = std::max(*scale, std::fabs(q));
  }
  return faces[0] - faces[1] + faces[2] - faces[3] + faces[4] - faces[5];
}

// Turns the plan of the grid about the origin.
inline void rotatePlan(double degrees) {
  const double a = degrees * std::acos(-1.0) / 180.0, c = std::cos(a), s = std::sin(a);
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int j = 0; j <= ynumber + 1; ++j) {
      const double x = xval[i][j], y = yval[i][j];
      xval[i][j] = c * x - s * y;
      yval[i][j] = s * x + c * y;
    }
}

// Plan centre and centre level of a cell, the means of its corner nodes (a
// side block's first cells have the two bank nodes of the joined main cell
// as their upstream corners).
inline void cellCentre(int i, int j, int k, double& x, double& y, double& z) {
  int corners[4][2] = {{i, j}, {i, j - 1}, {i - 1, j}, {i - 1, j - 1}};
  const int* partner = Pi1MultiBlock[i][j];
  if (MBNo > 0 && partner[0] != 0) {
    const int m = partner[0], bank = partner[1] == 2 ? 1 : ynumber;
    corners[2][0] = m, corners[2][1] = bank;
    corners[3][0] = m - 1, corners[3][1] = bank;
  }
  x = y = z = 0;
  for (const auto& c : corners) {
    x += 0.25 * xval[c[0]][c[1]];
    y += 0.25 * yval[c[0]][c[1]];
    z += 0.125 * (zval[c[0]][c[1]][k] + zval[c[0]][c[1]][k - 1]);
  }
}

// Every cell of every blocked-out box has no flux on its six faces and, when
// `velocities`, no velocity.
inline void expectBoxesWithoutFlow(bool velocities) {
  for (int n = 1; n <= OutBlockNo; ++n) {
    const OutBlockRecord& b = OutBlock[n];
    for (int i = b.i1; i <= b.i2; ++i)
      for (int j = b.j1; j <= b.j2; ++j)
        for (int k = b.k1; k <= b.k2; ++k) {
          SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j) + "," + std::to_string(k));
          for (double q : {flow1[i - 1][j][k], flow1[i][j][k], flow2[i][j - 1][k], flow2[i][j][k], flow3[i][j][k - 1],
                           flow3[i][j][k]})
            EXPECT_EQ(q, 0);
          if (velocities) {
            for (double q : {xvel[i][j][k], yvel[i][j][k], zvel[i][j][k]}) EXPECT_EQ(q, 0);
          }
        }
  }
}
