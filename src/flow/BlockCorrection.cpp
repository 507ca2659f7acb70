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

#include <algorithm>
#include <cmath>
#include <memory>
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

// The centre term of cell (i, j, k) in its k-plane: the centre coefficient
// less those toward its neighbours in that plane.
inline double levelCentre(const CoefficientRows& c, int i, int j, int k) {
  double a = c.wap[k];
  if (j != ynumber) a -= c.an[k];
  if (j != 2) a -= c.as[k];
  if (i != xnumber) a -= c.aw[k];
  if (i != 2) a -= c.ae[k];
  return a;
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
  // The k-planes' terms of a team: four per cell, for as many levels as fit
  // in an eighth of one field's size, at least one (a few bytes per cell,
  // next to the hundreds the solver holds).
  const std::size_t columns = std::size_t(std::max(x - 1, 1)) * std::max(y - 1, 1);
  const int roundLevels =
      std::clamp(static_cast<int>(std::size_t(x + 3) * (y + 3) * (z + 3) / (32 * columns)), 1, std::max(z - 1, 1));
  const std::unique_ptr<double[]> termStore(
      direction == 3 && threads > 1 ? new double[std::size_t(roundLevels) * columns * 4] : nullptr);
  double* const terms = termStore.get();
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
    } else if (omp_get_num_threads() == 1) {
      // The k-planes on one thread: all levels in one walk over the columns.
      for (int i = 2; i <= x; ++i)
        for (int j = 2; j <= y; ++j) {
          const NeighbourRows nb = neighbourRows(f, i, j, linked);
          const CoefficientRows c = coefficientRows(i, j, Second);
          const double* fc = f[i][j];
          for (int k = 2; k <= z; ++k) {
            const double w = c.wap[k];
            if (!takesPart(w)) continue;
            PlaneSums& s = sums[k];
            s.centre += levelCentre(c, i, j, k);
            s.high += c.wat[k];
            s.low += c.wab[k];
            s.residual += cellImbalance<Second>(c, nb, fc, k);
          }
        }
    } else {
      // The k-planes on a team, a few levels at a time: the terms of every cell of
      // those levels are written by i-planes into `terms`, level after
      // level and for each level in the order of (i, j), and then each
      // level is summed along that contiguous run, in the order of (i, j)
      // as one thread sums them. A cell that takes no part gives zeros,
      // which leave every sum as it is (a sum that starts at +0 never
      // becomes -0).
      for (int k0 = 2; k0 <= z; k0 += roundLevels) {
        const int k1 = std::min(z, k0 + roundLevels - 1);
#pragma omp for schedule(static)
        for (int i = 2; i <= x; ++i)
          for (int j = 2; j <= y; ++j) {
            const NeighbourRows nb = neighbourRows(f, i, j, linked);
            const CoefficientRows c = coefficientRows(i, j, Second);
            const double* fc = f[i][j];
            const std::size_t column = std::size_t(i - 2) * (y - 1) + (j - 2);
            for (int k = k0; k <= k1; ++k) {
              double* t = terms + (std::size_t(k - k0) * columns + column) * 4;
              const double w = c.wap[k];
              if (!takesPart(w)) {
                t[0] = t[1] = t[2] = t[3] = 0.0;
                continue;
              }
              t[0] = levelCentre(c, i, j, k);
              t[1] = c.wat[k];
              t[2] = c.wab[k];
              t[3] = cellImbalance<Second>(c, nb, fc, k);
            }
          }
#pragma omp for schedule(static)
        for (int k = k0; k <= k1; ++k) {
          PlaneSums s;
          const double* t = terms + std::size_t(k - k0) * columns * 4;
          for (std::size_t m = 0; m < columns; ++m, t += 4) {
            s.centre += t[0];
            s.high += t[1];
            s.low += t[2];
            s.residual += t[3];
          }
          sums[k] = s;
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
