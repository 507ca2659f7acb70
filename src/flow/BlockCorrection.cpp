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
#include <bit>
#include <cstdint>
#include <cmath>
#include <memory>
#include <vector>

#include "flow/EquationSystem.h"
#include "flow/TeamWatch.h"
#include "model/settings.h"
#include "model/solverthreads.h"

namespace {

// Each plane's sums on a cache line of their own: threads that sum
// neighbouring planes do not take the line from one another.
struct alignas(64) PlaneSums {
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

// Adds c to every cell of column (i, j) that is not frozen.
void addToColumn(int i, int j, double c) {
  double* fc = f[i][j];
  const double* w = wap[i][j];
  for (int k = 2; k <= znumber; ++k)
    if (!isFrozenCell(w[k])) fc[k] += c;
}

// The same with each level's own correction c[k] (the k-planes).
void addLevelsToColumn(int i, int j, const double* c) {
  double* fc = f[i][j];
  const double* w = wap[i][j];
  for (int k = 2; k <= znumber; ++k)
    if (!isFrozenCell(w[k])) fc[k] += c[k];
}

// Sums of the cells (i, j, 2..znumber) of one column into an i- or j-plane.
// The in-plane neighbours in j (i-plane) or i (j-plane) are inside when
// lowInside / highInside; those in k always except at the column's ends.
template <bool Second>
void addColumnToPlane(int i, int j, bool linked, int direction, bool lowInside, bool highInside, PlaneSums& sums) {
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
  PlaneSums s = sums;  // summed in registers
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
  sums = s;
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

// The share of thread `thread` of a team of `team` among `count` items in
// order: from shareStart(count, thread, team) up to that of thread + 1
// (contiguous, the sizes at most one apart).
inline int shareStart(int count, int thread, int team) {
  return static_cast<int>(static_cast<long long>(count) * thread / team);
}

// The terms of a k-plane that a team writes for cell (i, j, k): its centre
// term and imbalance, both -0 when the cell takes no part. A cell that takes
// part never has a centre term of -0 (its centre coefficient is not zero, a
// difference that cancels is +0, and subtracting a zero from +0 gives +0),
// so -0 marks the cells to leave out; adding -0 leaves any sum as it is.
template <bool Second>
inline void levelTerms(const CoefficientRows& c, const NeighbourRows& nb, const double* fc, int i, int j, int k,
                       double* t) {
  if (!takesPart(c.wap[k])) {
    t[0] = t[1] = -0.0;
    return;
  }
  t[0] = levelCentre(c, i, j, k);
  t[1] = cellImbalance<Second>(c, nb, fc, k);
}

// True for the mark of a cell that takes no part.
inline bool leftOut(double centreTerm) {
  return std::bit_cast<std::uint64_t>(centreTerm) == std::bit_cast<std::uint64_t>(-0.0);
}

// Goes on with the sums of levels k .. k + G - 1 along a run of `width`
// columns from column c0 (in the order of (i, j)), whose terms lie at
// t + m * stride for the run's column m: the levels side by side, so that
// the additions of one level need not wait for one another's results. The
// coefficients toward the levels above and below are read where they lie.
template <int G>
void sumLevelGroup(PlaneSums* s, int k, const double* t, std::size_t stride, int c0, int width) {
  PlaneSums r[G];
  for (int g = 0; g < G; ++g) r[g] = s[g];
  const int rows = ynumber - 1;
  int i = 2 + c0 / rows, j = 2 + c0 % rows;
  for (int m = 0; m < width; ++m, t += stride) {
    const double* top = wat[i][j] + k;
    const double* bottom = wab[i][j] + k;
    for (int g = 0; g < G; ++g) {
      const double centre = t[2 * g];
      const bool out = leftOut(centre);
      r[g].centre += centre;
      r[g].high += out ? -0.0 : top[g];
      r[g].low += out ? -0.0 : bottom[g];
      r[g].residual += t[2 * g + 1];
    }
    if (++j > ynumber) j = 2, ++i;
  }
  for (int g = 0; g < G; ++g) s[g] = r[g];
}

// The same for `count` levels from level k, four at a time.
void sumLevels(PlaneSums* s, int k, int count, const double* t, std::size_t stride, int c0, int width) {
  int p = 0;
  for (; p + 4 <= count; p += 4) sumLevelGroup<4>(s + p, k + p, t + 2 * p, stride, c0, width);
  switch (count - p) {
    case 3: sumLevelGroup<3>(s + p, k + p, t + 2 * p, stride, c0, width); break;
    case 2: sumLevelGroup<2>(s + p, k + p, t + 2 * p, stride, c0, width); break;
    case 1: sumLevelGroup<1>(s + p, k + p, t + 2 * p, stride, c0, width); break;
    default: break;
  }
}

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
  // The k-planes' terms of a team, two per cell, are written for a run of
  // columns at a time and then summed level by level: the run's terms take
  // about a quarter of one field's size (a few bytes per cell, next to the
  // hundreds the solver holds), at least one column per thread.
  const int levels = std::max(z - 1, 0);
  const int columns = std::max(x - 1, 0) * std::max(y - 1, 0);
  const int runColumns = static_cast<int>(std::max<std::size_t>(
      std::min(std::size_t(x + 3) * (y + 3) * (z + 3) / (8 * std::size_t(std::max(levels, 1))), std::size_t(columns)),
      std::size_t(threads)));
  const std::unique_ptr<double[]> termStore(
      direction == 3 && threads > 1 ? new double[std::size_t(runColumns) * std::max(levels, 1) * 2] : nullptr);
  double* const terms = termStore.get();
  int team = 1;
  teamwatch::regionStarts(threads, cells);
#pragma omp parallel num_threads(threads) if (threads > 1)
  {
    const teamwatch::Share share(omp_get_thread_num());
    const int thread = omp_get_thread_num(), size = omp_get_num_threads();
    const int firstJ = 2 + shareStart(y - 1, thread, size), lastJ = 2 + shareStart(y - 1, thread + 1, size);
    if (thread == 0) team = size;
    // body(i, j, c) for this thread's share of the run of `width` columns
    // from column c0 (counted in the order of (i, j)).
    auto ownColumns = [&](int c0, int width, auto&& body) {
      for (int c = c0 + shareStart(width, thread, size); c < c0 + shareStart(width, thread + 1, size); ++c)
        body(2 + c / (y - 1), 2 + c % (y - 1), c);
    };
    if (direction == 1) {
#pragma omp for schedule(static)
      for (int m = 2; m <= x; ++m) {
        PlaneSums s;
        for (int j = 2; j <= y; ++j) addColumnToPlane<Second>(m, j, linked, 1, j != 2, j != y, s);
        sums[m] = s;
      }
    } else if (direction == 2) {
      // The j-planes: each thread sums a run of them (one thread all), in
      // one walk over the i-planes, in which its columns of an i-plane lie
      // side by side in memory; each plane still takes its cells i rising,
      // then k rising.
      for (int i = 2; i <= x; ++i)
        for (int m = firstJ; m < lastJ; ++m) addColumnToPlane<Second>(i, m, linked, 2, i != 2, i != x, sums[m]);
    } else if (size == 1) {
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
      // The k-planes on a team, a run of columns at a time, in the order of
      // (i, j): the team writes the centre terms and imbalances of the run's
      // cells into `terms`, the columns shared out, column after column;
      // then each thread goes on with the sums of its levels along the run,
      // in the order one thread sums them.
      for (int c0 = 0; c0 < columns; c0 += runColumns) {
        const int width = std::min(runColumns, columns - c0);
        ownColumns(c0, width, [&](int i, int j, int c) {
          const NeighbourRows nb = neighbourRows(f, i, j, linked);
          const CoefficientRows cr = coefficientRows(i, j, Second);
          const double* fc = f[i][j];
          double* t = terms + std::size_t(c - c0) * levels * 2;
          for (int k = 2; k <= z; ++k, t += 2) levelTerms<Second>(cr, nb, fc, i, j, k, t);
        });
        const int first = shareStart(levels, thread, size), last = shareStart(levels, thread + 1, size);
#pragma omp barrier
        sumLevels(&sums[2 + first], 2 + first, last - first, terms + 2 * first, std::size_t(levels) * 2, c0, width);
#pragma omp barrier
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
      // Each thread corrects the cells it summed.
      for (int i = 2; i <= x; ++i)
        for (int m = firstJ; m < lastJ; ++m) addToColumn(i, m, corr[m]);
    } else if (size > 1) {
      // Each thread corrects the columns whose terms it wrote, the last run
      // first: those are still in its cache.
      for (int c0 = (columns - 1) / runColumns * runColumns; c0 >= 0; c0 -= runColumns) {
        ownColumns(c0, std::min(runColumns, columns - c0),
                   [&](int i, int j, int) { addLevelsToColumn(i, j, corr.data()); });
      }
    } else {
#pragma omp for schedule(static)
      for (int i = 2; i <= x; ++i)
        for (int j = 2; j <= y; ++j) addLevelsToColumn(i, j, corr.data());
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
