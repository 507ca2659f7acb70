// Additive block correction.
//
// For one direction the plane sums
//   Ac = sum (wap - coefficients toward in-plane neighbours inside the plane),
//   Ah = sum of the coefficients toward plane m+1, Al = toward plane m-1,
//   R  = sum of the cell imbalances,
// give the tridiagonal system Ac c(m) = Ah c(m+1) + Al c(m-1) + R across the
// planes, solved with pt and qt; c(m) is then added to every cell of plane m.
// Cells frozen by a huge centre coefficient and the epsilon equation take no
// part in the sums; a cell with a zero centre coefficient neither takes part
// nor is corrected.
#include "flow/BlockCorrection.h"

#include <cmath>

#include "flow/EquationSystem.h"
#include "model/settings.h"

namespace {

struct PlaneSums {
  double centre = 0, high = 0, low = 0, residual = 0;
};

bool takesPart(double centre) { return Equation != 6 && centre < 1e15 && !isFrozenCell(centre); }

// One step of the forward recurrence across the planes.
void eliminate(int m, const PlaneSums& s) {
  double d = s.centre - pt[m - 1] * s.low;
  const double scale = s.centre + 1e-20;
  if (scale == 0.0 || std::fabs(d / scale) < 1e-10) d = 1e30;
  pt[m] = s.high / d;
  qt[m] = (s.low * qt[m - 1] + s.residual) / d;
}

// Adds the corrections of the planes 2..n, found by back substitution, to the
// cells: add(m, c) adds c to plane m.
template <class Add> void backSubstitute(int n, Add add) {
  double c = 0.0;
  for (int m = n; m >= 2; --m) {
    c = c * pt[m] + qt[m];
    add(m, c);
  }
}

void addToColumn(int i, int j, double c) {
  double* fc = f[i][j];
  const double* w = wap[i][j];
  for (int k = 2; k <= znumber; ++k)
    if (!isFrozenCell(w[k])) fc[k] += c;
}

// Sums of the cells (i, j, 2..znumber) of one column into an i- or j-plane.
// The in-plane neighbours in j (i-plane) or i (j-plane) are inside when
// lowInside / highInside; those in k always except at the column's ends.
template <bool Second>
void addColumnToPlane(int i, int j, bool linked, int direction, bool lowInside, bool highInside, PlaneSums& s) {
  const NeighbourRows n = neighbourRows(f, i, j, linked);
  const CoefficientRows c = coefficientRows(i, j, Second);
  const double* fc = f[i][j];
  // Along the plane: j-neighbours for an i-plane, i-neighbours for a j-plane.
  const double* planeHigh = direction == 1 ? c.an : c.aw;
  const double* planeLow = direction == 1 ? c.as : c.ae;
  // Across the planes.
  const double* across = direction == 1 ? c.aw : c.an;
  const double* back = direction == 1 ? c.ae : c.as;
  const int z = znumber;
  for (int k = 2; k <= z; ++k) {
    const double w = c.wap[k];
    if (!takesPart(w)) continue;
    double a = w;
    if (highInside) a -= planeHigh[k];
    if (lowInside) a -= planeLow[k];
    if (k != z) a -= c.wat[k];
    if (k != 2) a -= c.wab[k];
    s.centre += a;
    s.high += across[k];
    s.low += back[k];
    s.residual += cellImbalance<Second>(c, n, fc, k);
  }
}

// The k-planes hold at most the levels zdistrib has room for.
constexpr int MaxLevels = 100;

template <bool Second> void correctPlanes(int direction) {
  const bool linked = MBNo != 0;
  const int x = xnumber, y = ynumber, z = znumber;
  pt[1] = 0.0;
  qt[1] = 0.0;
  if (direction == 1) {
    for (int m = 2; m <= x; ++m) {
      PlaneSums s;
      for (int j = 2; j <= y; ++j) addColumnToPlane<Second>(m, j, linked, 1, j != 2, j != y, s);
      eliminate(m, s);
    }
    backSubstitute(x, [&](int m, double c) {
      for (int j = 2; j <= y; ++j) addToColumn(m, j, c);
    });
  } else if (direction == 2) {
    for (int m = 2; m <= y; ++m) {
      PlaneSums s;
      for (int i = 2; i <= x; ++i) addColumnToPlane<Second>(i, m, linked, 2, i != 2, i != x, s);
      eliminate(m, s);
    }
    backSubstitute(y, [&](int m, double c) {
      for (int i = 2; i <= x; ++i) addToColumn(i, m, c);
    });
  } else {
    // All k-planes are summed in one pass in storage order; each plane's sums
    // still run over (i, j) in lexicographic order.
    if (z + 1 > MaxLevels) return;  // cannot happen: the arrays stop at 97 levels
    PlaneSums sums[MaxLevels];
    for (int i = 2; i <= x; ++i) {
      for (int j = 2; j <= y; ++j) {
        const NeighbourRows n = neighbourRows(f, i, j, linked);
        const CoefficientRows c = coefficientRows(i, j, Second);
        const double* fc = f[i][j];
        for (int k = 2; k <= z; ++k) {
          const double w = c.wap[k];
          if (!takesPart(w)) continue;
          double a = w;
          if (j != y) a -= c.an[k];
          if (j != 2) a -= c.as[k];
          if (i != x) a -= c.aw[k];
          if (i != 2) a -= c.ae[k];
          PlaneSums& s = sums[k];
          s.centre += a;
          s.high += c.wat[k];
          s.low += c.wab[k];
          s.residual += cellImbalance<Second>(c, n, fc, k);
        }
      }
    }
    for (int m = 2; m <= z; ++m) eliminate(m, sums[m]);
    double corr[MaxLevels];
    backSubstitute(z, [&](int m, double c) { corr[m] = c; });
    for (int i = 2; i <= x; ++i)
      for (int j = 2; j <= y; ++j) {
        double* fc = f[i][j];
        const double* w = wap[i][j];
        for (int k = 2; k <= z; ++k)
          if (!isFrozenCell(w[k])) fc[k] += corr[k];
      }
  }
}

}  // namespace

void BlockCorrectionPlanes(int direction) {
  if (secondOrderScheme(Equation))
    correctPlanes<true>(direction);
  else
    correctPlanes<false>(direction);
}

void BlockCorrection() {
  touchLog();
  for (int direction = 1; direction <= 3; ++direction) BlockCorrectionPlanes(direction);
}
