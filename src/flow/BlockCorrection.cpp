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

#include <omp.h>

#include <cmath>
#include <vector>

#include "flow/EquationSystem.h"
#include "flow/TeamWatch.h"
#include "model/settings.h"
#include "model/solverthreads.h"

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

// The corrections of the planes 2..n by back substitution, into c[m].
void backSubstitute(int n, double* c) {
  double next = 0.0;
  for (int m = n; m >= 2; --m) c[m] = next = next * pt[m] + qt[m];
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

// The sums of each plane are taken by one thread in the serial order of its
// cells, so that they do not depend on the number of threads; the planes
// are shared out among the team.
template <bool Second> void correctPlanes(int direction) {
  const bool linked = MBNo != 0;
  const int x = xnumber, y = ynumber, z = znumber;
  const int n = direction == 1 ? x : direction == 2 ? y : z;
  if (direction == 3 && z + 1 > MaxLevels) return;  // cannot happen: the arrays stop at 97 levels
  std::vector<PlaneSums> sums(n + 1);
  std::vector<double> corr(n + 1);
  const double cells = double(x - 1) * (y - 1) * (z - 1);
  const int threads = solverTeam(cells);
  int team = 1;
  teamwatch::regionStarts(threads, cells);
#pragma omp parallel num_threads(threads) if (threads > 1)
  {
    const teamwatch::Share share(omp_get_thread_num());
    if (omp_get_thread_num() == 0) team = omp_get_num_threads();
    if (direction == 1) {
#pragma omp for schedule(static)
      for (int m = 2; m <= x; ++m) {
        PlaneSums s;  // summed in registers
        for (int j = 2; j <= y; ++j) addColumnToPlane<Second>(m, j, linked, 1, j != 2, j != y, s);
        sums[m] = s;
      }
    } else if (direction == 2) {
#pragma omp for schedule(static)
      for (int m = 2; m <= y; ++m) {
        PlaneSums s;
        for (int i = 2; i <= x; ++i) addColumnToPlane<Second>(i, m, linked, 2, i != 2, i != x, s);
        sums[m] = s;
      }
    } else {
      // The k-planes of a share of the levels are summed over (i, j) in
      // lexicographic order.
      const int team = omp_get_num_threads(), t = omp_get_thread_num();
      const int k1 = 2 + t * (z - 1) / team, k2 = 1 + (t + 1) * (z - 1) / team;
      for (int i = 2; i <= x; ++i)
        for (int j = 2; j <= y; ++j) {
          const NeighbourRows nb = neighbourRows(f, i, j, linked);
          const CoefficientRows c = coefficientRows(i, j, Second);
          const double* fc = f[i][j];
          for (int k = k1; k <= k2; ++k) {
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
            s.residual += cellImbalance<Second>(c, nb, fc, k);
          }
        }
    }
#pragma omp barrier
#pragma omp single
    {
      pt[1] = 0.0;
      qt[1] = 0.0;
      for (int m = 2; m <= n; ++m) eliminate(m, sums[m]);
      backSubstitute(n, corr.data());
    }
    if (direction == 1) {
#pragma omp for schedule(static)
      for (int m = 2; m <= x; ++m)
        for (int j = 2; j <= y; ++j) addToColumn(m, j, corr[m]);
    } else if (direction == 2) {
#pragma omp for schedule(static)
      for (int i = 2; i <= x; ++i)
        for (int m = 2; m <= y; ++m) addToColumn(i, m, corr[m]);
    } else {
#pragma omp for schedule(static)
      for (int i = 2; i <= x; ++i)
        for (int j = 2; j <= y; ++j) {
          double* fc = f[i][j];
          const double* w = wap[i][j];
          for (int k = 2; k <= z; ++k)
            if (!isFrozenCell(w[k])) fc[k] += corr[k];
        }
    }
  }
  teamwatch::regionDone(team);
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
