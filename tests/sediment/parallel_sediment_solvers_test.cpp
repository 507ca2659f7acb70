// The sediment solvers give the same concentrations, to the last bit, with
// any number of threads, on a single block with blocked-out boxes and on
// T-junctions of either bank; the point passes are also those of the plain
// serial sweep written out cell by cell.
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "flow/flowfixture.h"
#include "model/coefficients.h"
#include "model/solverthreads.h"
#include "sediment/sediment_fixture.h"
#include "sediment/sole_sediment.h"
#include "support/teamcompare.h"

namespace {

class ParallelSedimentSolverTest : public SedimentTest {
protected:
  void TearDown() override {
    setSolverThreads(0);
    SedimentTest::TearDown();
  }

  // A single block with two blocked-out boxes.
  static void boxes() {
    makeGrid(21, 18, 8, 1);
    OutBlockNo = 2;
    OutBlock[1] = {0, 5, 8, 4, 9, 3, 5};
    OutBlock[2] = {0, 13, 14, 12, 18, 3, 8};
  }
  // A main block of 14 sections and a side block of 6 joined to the right
  // (start >= 0) or left bank, the link tables from the geometry.
  static void tJunction(int start) {
    makeGrid(20, 11, 7, 1);
    fillTJunction({14, start});
    prepareGeometry();
  }

  // Random coefficients of a diagonally dominant system of size 1 on the
  // cells k >= 3, random concentrations everywhere, every 29th cell without
  // a usable centre coefficient.
  static void randomSystem(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> positive(0.1, 1.0),
        anySign(-0.1, 0.1), value(0.0, 1.0);
    double ***c = conc[1];
    for (int i = 0; i <= xnumber + 2; ++i)
      for (int j = 0; j <= ynumber + 2; ++j)
        for (int k = 0; k <= znumber + 2; ++k)
          c[i][j][k] = value(rng);
    int count = 0;
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 3; k <= znumber; ++k) {
          double sum = 0;
          for (double ***a : {ae, aw, as, an, ab[1], at[1]})
            sum += a[i][j][k] = positive(rng);
          if (SedimentScheme == 1)
            for (double ***a : {aee, aww, ass, ann, cabb[1], catt[1]})
              sum += std::fabs(a[i][j][k] = anySign(rng));
          ap[1][i][j][k] = ++count % 29 == 0 ? 0.0 : 1.3 * sum + 0.1;
          source[i][j][k] = value(rng);
        }
    indexl = 1;
  }

  static std::vector<double> field() { return test::copyField(conc[1]); }
};

// One symmetric point pass of a single block written out cell by cell:
// forward i, j, k rising, then backward all falling; the power-law form
// first empties the blocked-out boxes.
void serialPass(bool second) {
  double ***c = conc[1];
  for (int n = 1; n <= (second ? 0 : OutBlockNo); ++n) {
    const OutBlockRecord &b = OutBlock[n];
    for (int i = b.i1; i <= b.i2; ++i)
      for (int j = b.j1; j <= b.j2; ++j)
        for (int k = b.k1; k <= b.k2; ++k)
          c[i][j][k] = 0.0;
  }
  auto update = [&](int i, int j, int k, bool forward) {
    const double w = ap[1][i][j][k];
    if (!(w > 1e-30))
      return;
    double *col = c[i][j];
    double s = ae[i][j][k] * c[i - 1][j][k] + aw[i][j][k] * c[i + 1][j][k] +
               as[i][j][k] * c[i][j - 1][k] + an[i][j][k] * c[i][j + 1][k];
    if (second)
      s += aee[i][j][k] * c[i - 2][j][k] + aww[i][j][k] * c[i + 2][j][k] +
           ass[i][j][k] * c[i][j - 2][k] + ann[i][j][k] * c[i][j + 2][k] +
           cabb[1][i][j][k] * col[k - 2] + catt[1][i][j][k] * col[k + 2];
    if (forward) {
      s = s + at[1][i][j][k] * col[k + 1] + source[i][j][k];
      col[k] = (s + ab[1][i][j][k] * col[k - 1]) / w;
    } else {
      s = s + ab[1][i][j][k] * col[k - 1] + source[i][j][k];
      col[k] = (s + at[1][i][j][k] * col[k + 1]) / w;
    }
  };
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 3; k <= znumber; ++k)
        update(i, j, k, true);
  for (int i = xnumber; i >= 2; --i)
    for (int j = ynumber; j >= 2; --j)
      for (int k = znumber; k >= 3; --k)
        update(i, j, k, false);
}

} // namespace

TEST_F(ParallelSedimentSolverTest,
       EverySolverGivesTheSameConcentrationsWithAnyNumberOfThreads) {
  struct Case {
    std::string name;
    std::function<void()> grid;
    int scheme;
    void (*solve)();
  } cases[] = {
      {"point passes, blocked-out boxes", boxes, 0, sole_gauseid},
      {"second-order point passes, blocked-out boxes", boxes, 1, sole_gauseid},
      {"lines, blocked-out boxes", boxes, 0, sole_tdma},
      {"point zigzag, right bank joint", [] { tJunction(3); }, 0, sole_gauseid},
      {"second-order point passes, right bank joint", [] { tJunction(3); }, 1,
       sole_gauseid},
      {"second-order point passes, left bank joint", [] { tJunction(-2); }, 1,
       sole_gauseid},
      {"lines, left bank joint", [] { tJunction(-2); }, 0, sole_tdma},
  };
  unsigned seed = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    resetModelState();
    OutBlockNo = 0;
    SedimentScheme = c.scheme;
    c.grid();
    if (HasFatalFailure())
      return;
    randomSystem(seed++);
    const std::vector<double> start = field();
    const std::vector<double> serial =
        test::sameWithEveryTeam(conc[1], c.solve);
    EXPECT_FALSE(test::sameBits(serial, start)) << "the solver changed nothing";
    if (MBNo == 0 && c.solve == sole_gauseid) {
      serialPass(c.scheme == 1);
      EXPECT_TRUE(test::sameBits(field(), serial))
          << "not the serial sweep's values";
    }
  }
  OutBlockNo = 0;
}
