// Grid generators of the grid editor: boundary spacing, transfinite
// interpolation, averaging and the elliptic generator with its control
// functions.
#include "shell/gridgen.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <vector>

#include "model/flags.h"
#include "model/grid.h"
#include "model/tables.h"

namespace {

// Moves grid nodes in place in the global arrays xval, yval and zval. Each public routine holds
// modelLock for its whole run and returns at once when there is no grid. Only sides() moves
// boundary nodes; the others read the boundary and rewrite the interior, so they must run again
// after a boundary change. The interpolations ignore the no-move points, while averaging and the
// elliptic sweeps leave them in place.
constexpr int TableCapacity = 199;  // W 6 and W 7 hold at most 199 entries
constexpr int AverageSweeps = 501;
constexpr int EllipticSweeps = 21;

bool gridExists() { return xval && yval && zval && xnumber >= 1 && ynumber >= 1; }

// The no-move points as a mask over the nodes; entries outside the grid mark nothing.
class NoMoveMask {
 public:
  // A snapshot, so it is built under modelLock and after gridExists(). Nodes count from 1, hence
  // the two spare entries: with ynumber = 4 the width is 6 and node (2, 3) lies at 15.
  NoMoveMask() : width_(ynumber + 2), mask_(static_cast<std::size_t>(xnumber + 2) * (ynumber + 2), 0) {
    const int count = std::min(FastNo, TableCapacity);
    for (int n = 1; n <= count; ++n) {
      const int i = iFast[n], j = jFast[n];
      if (i >= 1 && i <= xnumber && j >= 1 && j <= ynumber) mask_[index(i, j)] = 1;
    }
  }
  bool operator()(int i, int j) const { return mask_[index(i, j)] != 0; }

 private:
  std::size_t index(int i, int j) const { return static_cast<std::size_t>(i) * width_ + j; }
  std::size_t width_;
  std::vector<char> mask_;
};

// One node's plan position and bed level, for the generators that treat the three alike.
struct NodeValues {
  double x, y, z;
};
NodeValues node(int i, int j) { return {xval[i][j], yval[i][j], zval[i][j][1]}; }
void setNode(int i, int j, const NodeValues& v) {
  xval[i][j] = v.x;
  yval[i][j] = v.y;
  zval[i][j][1] = v.z;
}
NodeValues blend(double wa, const NodeValues& a, double wb, const NodeValues& b) {
  return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z};
}

// Spaces the nodes of one boundary line evenly between its anchors: position
// 1, each no-move point and the last position n. `at` gives the node of a position.
void spaceLine(int n, const std::function<void(int p, int& i, int& j)>& at, const NoMoveMask& fixed) {
  if (n < 2) return;
  // Each pass fills one stretch between two anchors. With n = 5 and only position 3 fixed,
  // positions 2 and 4 land on midpoints; with nothing fixed, p1 runs on to n and t is 0.25, 0.5
  // and 0.75.
  int p0 = 1;
  while (p0 < n) {
    int p1 = p0 + 1;
    for (; p1 < n; ++p1) {
      int i, j;
      at(p1, i, j);
      if (fixed(i, j)) break;
    }
    int i0, j0, i1, j1;
    at(p0, i0, j0);
    at(p1, i1, j1);
    const NodeValues v0 = node(i0, j0), v1 = node(i1, j1);
    for (int p = p0 + 1; p < p1; ++p) {
      const double t = static_cast<double>(p - p0) / (p1 - p0);
      int i, j;
      at(p, i, j);
      setNode(i, j, {v0.x + (v1.x - v0.x) * t, v0.y + (v1.y - v0.y) * t, v0.z + (v1.z - v0.z) * t});
    }
    p0 = p1;
  }
}

// Interior nodes from the interpolation in i, in j, or the mean of both.
enum class Direction { I, J, Mean };
// Reads only boundary nodes and writes only interior ones, so the loop order does not matter. The
// divisors nx - 1 and ny - 1 cannot be zero, because the loops need at least 3 nodes each way.
void interpolate(Direction direction) {
  std::lock_guard lock(modelLock);
  if (!gridExists()) return;
  const int nx = xnumber, ny = ynumber;
  for (int i = 2; i <= nx - 1; ++i)
    for (int j = 2; j <= ny - 1; ++j) {
      const double ti = static_cast<double>(i - 1) / (nx - 1);
      const double tj = static_cast<double>(j - 1) / (ny - 1);
      const NodeValues acrossJ = blend(1.0 - tj, node(i, 1), tj, node(i, ny));
      const NodeValues alongI = blend(1.0 - ti, node(1, j), ti, node(nx, j));
      switch (direction) {
        case Direction::I: setNode(i, j, acrossJ); break;
        case Direction::J: setNode(i, j, alongI); break;
        case Direction::Mean: setNode(i, j, blend(0.5, alongI, 0.5, acrossJ)); break;
      }
    }
}

// Sign of an index difference; the tiny term turns 0 / 0 into 0, so an attraction does not pull
// along its own line.
double sgn(double u) { return u / (std::fabs(u) + 1e-20); }

}  // namespace

void sides() {
  std::lock_guard lock(modelLock);
  if (!gridExists()) return;
  const NoMoveMask fixed;
  const int nx = xnumber, ny = ynumber;
  // Corners are anchors and are not written, so the order of the four calls is free.
  spaceLine(nx, [](int p, int& i, int& j) { i = p, j = 1; }, fixed);
  spaceLine(nx, [ny](int p, int& i, int& j) { i = p, j = ny; }, fixed);
  spaceLine(ny, [](int p, int& i, int& j) { i = 1, j = p; }, fixed);
  spaceLine(ny, [nx](int p, int& i, int& j) { i = nx, j = p; }, fixed);
}

void Itransfinite() { interpolate(Direction::I); }
void Jtransfinite() { interpolate(Direction::J); }
void Mtransfinite() { interpolate(Direction::Mean); }

void transfinite() {
  std::lock_guard lock(modelLock);
  if (!gridExists()) return;
  const NoMoveMask fixed;
  const int nx = xnumber, ny = ynumber;
  for (int sweep = 0; sweep < AverageSweeps; ++sweep)
    for (int i = 2; i <= nx - 1; ++i)
      for (int j = 2; j <= ny - 1; ++j) {
        if (fixed(i, j)) continue;
        // Diagonal steps keep the parity of i + j, so nodes with even and odd sums form two
        // families that never mix. Neighbours at i - 1 already hold this sweep's values.
        const NodeValues a = node(i - 1, j - 1), b = node(i - 1, j + 1), c = node(i + 1, j + 1),
                         d = node(i + 1, j - 1);
        setNode(i, j, {0.25 * (a.x + b.x + c.x + d.x), 0.25 * (a.y + b.y + c.y + d.y),
                       0.25 * (a.z + b.z + c.z + d.z)});
      }
}

void elliptic() {
  std::lock_guard lock(modelLock);
  if (!gridExists() || !P || !Q) return;
  const int nx = xnumber, ny = ynumber;
  for (int i = 1; i <= nx; ++i)
    for (int j = 1; j <= ny; ++j) P[i][j] = Q[i][j] = 0.0;

  double hi = 0.0, lo = 10000.0;
  for (int i = 1; i <= nx; ++i)
    for (int j = 1; j <= ny; ++j) {
      hi = std::max({hi, xval[i][j], yval[i][j]});
      lo = std::min({lo, xval[i][j], yval[i][j]});
    }
  // All coordinates equal: no spacing to scale the attractions by, and no
  // node with a non-degenerate neighbourhood to move.
  const double c = (hi - lo) / std::sqrt(static_cast<double>(nx) * ny);
  if (!(c > 0.0) || !std::isfinite(c)) return;
  // A coordinate range of 100 over 10 by 10 nodes gives c = 10 and f = 0.01. This scales the
  // strengths like a and g below, which are also one over a length squared.
  const double f = 1.0 / (c * c);

  const int attractions = std::min(AttractNo, TableCapacity);
  for (int n = 1; n <= attractions; ++n) {
    const AttractRecord& a = Attract[n];
    const double s = a.strength, d = a.decay;
    for (int i = 1; i <= nx; ++i)
      for (int j = 1; j <= ny; ++j) {
        const double di = i - a.i, dj = j - a.j;
        // With positive strength, nodes beyond the attraction get a negative contribution and
        // nodes before it a positive one, which shifts both towards it. For s = 10, d = 0.5, di =
        // 2 and dj = 0, type 0 subtracts about 3.68 * f. Types 2 and 3 measure one index only and
        // so act on whole grid lines.
        switch (a.type) {
          case 0: P[i][j] -= sgn(di) * s * std::exp(-d * std::sqrt(di * di + dj * dj)) * f; break;
          case 1: Q[i][j] -= sgn(dj) * s * std::exp(-d * std::sqrt(di * di + dj * dj)) * f; break;
          case 2: P[i][j] -= sgn(di) * s * std::exp(-d * std::fabs(di)) * f * 0.2; break;
          case 3: Q[i][j] -= sgn(dj) * s * std::exp(-d * std::fabs(dj)) * f * 0.2; break;
          default: break;
        }
      }
  }

  const NoMoveMask fixed;
  double** x = xval;
  double** y = yval;
  for (int sweep = 0; sweep < EllipticSweeps; ++sweep)
    for (int i = 2; i <= nx - 1; ++i)
      for (int j = 2; j <= ny - 1; ++j) {
        if (fixed(i, j)) continue;
        const double xXi = 0.5 * (x[i + 1][j] - x[i - 1][j]), yXi = 0.5 * (y[i + 1][j] - y[i - 1][j]);
        const double xEta = 0.5 * (x[i][j + 1] - x[i][j - 1]), yEta = 0.5 * (y[i][j + 1] - y[i][j - 1]);
        const double jac = xXi * yEta - xEta * yXi;
        // A node whose neighbours collapse onto a line has no defined update: it stays.
        if (jac == 0.0) continue;
        const double jac2 = jac * jac;
        // A nonzero jac means neither difference vector is zero, so a + g is positive and can be
        // divided by.
        const double a = (xEta * xEta + yEta * yEta) / jac2;
        const double g = (xXi * xXi + yXi * yXi) / jac2;
        const double b = 2.0 * (xXi * xEta + yXi * yEta) / jac2;
        const double xC = 0.25 * (x[i + 1][j + 1] - x[i + 1][j - 1] - x[i - 1][j + 1] + x[i - 1][j - 1]);
        const double yC = 0.25 * (y[i + 1][j + 1] - y[i + 1][j - 1] - y[i - 1][j + 1] + y[i - 1][j - 1]);
        double xs = 0.5 * (a * (x[i + 1][j] + x[i - 1][j]) + g * (x[i][j + 1] + x[i][j - 1]) + b * xC +
                           P[i][j] * xXi + Q[i][j] * xEta) /
                    (a + g);
        double ys = 0.5 * (a * (y[i + 1][j] + y[i - 1][j]) + g * (y[i][j + 1] + y[i][j - 1]) + b * yC +
                           P[i][j] * yXi + Q[i][j] * yEta) /
                    (a + g);
        if (!std::isfinite(xs) || !std::isfinite(ys)) continue;
        xs = std::min(std::max(xs, lo), hi);
        ys = std::min(std::max(ys, lo), hi);
        // Moves the node half way, from 4 to 5 for a target of 6. Both targets are computed before
        // either coordinate is stored.
        x[i][j] = 0.5 * x[i][j] + 0.5 * xs;
        y[i][j] = 0.5 * ys + 0.5 * y[i][j];
      }
}
