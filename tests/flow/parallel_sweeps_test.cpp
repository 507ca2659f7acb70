// The linear solvers of the water flow give the same values, to the last bit,
// with any number of threads: the point Gauss-Seidel sweeps (a pipelined
// wavefront), the line sweeps and the block correction. The Gauss-Seidel
// values are also those of the plain serial sweep written out cell by cell.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "flow/BlockCorrection.h"
#include "flow/ColumnWavefront.h"
#include "flow/EquationSystem.h"
#include "flow/SolverKernels.h"
#include "flow/TeamWatch.h"
#include "flow/WaterGaussSeidel.h"
#include "flow/WaterTDMA.h"
#include "flow/channelcase.h"
#include "model/coefficients.h"
#include "model/solverthreads.h"
#include "support/teamcompare.h"

namespace {

class ParallelSweepTest : public ChannelTest {
protected:
  void TearDown() override {
    setSolverThreads(0);
    ChannelTest::TearDown();
  }

  // A straight block of cells with the second-neighbour arrays.
  static void straightBlock() {
    sou[5] = 1;
    makeGrid(23, 19, 9);
  }
  // The T-junction example prepared as the driver does (one side block
  // joined to the right bank), with the second-neighbour arrays added.
  void tJunction() {
    writeExample("tjunction");
    prepareWrittenCase();
    sou[5] = 1;
    ASSERT_EQ(kyalloc(), 0);
  }
  // The straight block with two blocked-out boxes, one of them through the
  // whole depth (their cells carry a huge centre coefficient, as the solver
  // set-up gives them) and a few cells without a centre coefficient.
  static void blockedOutBoxes() {
    straightBlock();
    OutBlockNo = 2;
    OutBlock[1] = OutBlockRecord{};
    OutBlock[1].i1 = 6, OutBlock[1].i2 = 9, OutBlock[1].j1 = 4,
    OutBlock[1].j2 = 8;
    OutBlock[1].k1 = 2, OutBlock[1].k2 = 5;
    OutBlock[2] = OutBlockRecord{};
    OutBlock[2].i1 = 14, OutBlock[2].i2 = 15, OutBlock[2].j1 = 11,
    OutBlock[2].j2 = 19;
    OutBlock[2].k1 = 2, OutBlock[2].k2 = 9;
  }

  // A block shallower and narrower than the largest team is wide (fewer
  // k- and j-planes than threads), and one deeper than it is wide.
  static void shallowBlock() {
    sou[5] = 1;
    makeGrid(23, 6, 5);
  }
  static void deepBlock() {
    sou[5] = 1;
    makeGrid(12, 8, 14);
  }
  // The deep block, where every 7th inner cell off the sides has a centre
  // coefficient equal to the sum of its four horizontal ones, so that its
  // centre term in its k-plane cancels to zero: it still takes part.
  static bool cancellingCells;
  static void deepBlockWithCancellingCells() {
    deepBlock();
    cancellingCells = true;
  }

  // Random coefficients of a diagonally dominant system on every inner cell,
  // random values of f everywhere; the boxes' cells frozen by 1e30 and every
  // 37th cell without a centre coefficient when there are boxes.
  static void randomSystem(unsigned seed) {
    f = fPressureCorrection;
    Equation = 5;
    sou[5] = 1;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> positive(0.1, 1.0),
        anySign(-0.1, 0.1), value(-1.0, 1.0);
    for (int i = 0; i <= xnumber + 2; ++i)
      for (int j = 0; j <= ynumber + 2; ++j)
        for (int k = 0; k <= znumber + 2; ++k)
          f[i][j][k] = value(rng);
    int count = 0;
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) {
          double sum = 0;
          for (double ***a : {ae, aw, as, an, wab, wat})
            sum += a[i][j][k] = positive(rng);
          for (double ***a : {aee, aww, ass, ann, abb, att})
            sum += std::fabs(a[i][j][k] = anySign(rng));
          wap[i][j][k] = 1.2 * sum + 0.1;
          source[i][j][k] = value(rng);
          if (OutBlockNo > 0 && ++count % 37 == 0)
            wap[i][j][k] = 0.0;
        }
    if (cancellingCells)
      for (int i = 3; i < xnumber; ++i)
        for (int j = 3; j < ynumber; ++j)
          for (int k = 2; k <= znumber; ++k)
            if (++count % 7 == 0) {
              ae[i][j][k] = aw[i][j][k] = 0.125;
              as[i][j][k] = 0.5;
              an[i][j][k] = 0.25;
              wap[i][j][k] = 1.0; // 1 - 0.25 - 0.5 - 0.125 - 0.125 = 0 exactly
            }
    for (int n = 1; n <= OutBlockNo; ++n) {
      const OutBlockRecord &b = OutBlock[n];
      for (int i = b.i1; i <= b.i2; ++i)
        for (int j = b.j1; j <= b.j2; ++j)
          for (int k = b.k1; k <= b.k2; ++k)
            wap[i][j][k] += 1e30;
    }
  }

  static std::vector<double> field() { return test::copyField(f); }

  // The grids of the comparisons, the first three with the side block and
  // the boxes.
  struct Grid {
    std::string name;
    std::function<void()> make;
  };
  std::vector<Grid> grids() {
    return {{"straight block", straightBlock},
            {"T-junction example", [this] { tJunction(); }},
            {"blocked-out boxes", blockedOutBoxes},
            {"shallow narrow block", shallowBlock},
            {"deep block", deepBlock},
            {"deep block with cancelling centre terms",
             deepBlockWithCancellingCells}};
  }
  // A fresh model state with the grid; false on a fatal failure.
  bool make(const Grid &grid) {
    resetModelState();
    OutBlockNo = 0;
    cancellingCells = false;
    grid.make();
    return !HasFatalFailure();
  }
};

bool ParallelSweepTest::cancellingCells = false;

// The serial point Gauss-Seidel sweeps written out cell by cell: forward i,
// j, k rising, backward all falling; with joints, the columns next to them
// again.
void serialUpdate(int i, int j, int k, bool forward, bool second) {
  const double w = wap[i][j][k];
  if (w == 0.0)
    return;
  const NeighbourRows n = neighbourRows(f, i, j, MBNo != 0);
  double *c = f[i][j];
  double s = ae[i][j][k] * n.im[k] + aw[i][j][k] * n.ip[k] +
             as[i][j][k] * n.jm[k] + an[i][j][k] * n.jp[k];
  if (second)
    s += aee[i][j][k] * n.imm[k] + aww[i][j][k] * n.ipp[k] +
         ass[i][j][k] * n.jmm[k] + ann[i][j][k] * n.jpp[k] +
         abb[i][j][k] * c[k - 2] + att[i][j][k] * c[k + 2];
  if (forward) {
    s = s + wat[i][j][k] * c[k + 1] + source[i][j][k];
    c[k] = (s + wab[i][j][k] * c[k - 1]) / w;
  } else {
    s = s + wab[i][j][k] * c[k - 1] + source[i][j][k];
    c[k] = (s + wat[i][j][k] * c[k + 1]) / w;
  }
}

void serialSweep(bool forward, bool second) {
  if (forward) {
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k)
          serialUpdate(i, j, k, true, second);
  } else {
    for (int i = xnumber; i >= 2; --i)
      for (int j = ynumber; j >= 2; --j)
        for (int k = znumber; k >= 2; --k)
          serialUpdate(i, j, k, false, second);
  }
}

void serialPasses(int passes, bool second, bool jointSweep) {
  auto joint = [](int i, int j) {
    return Pi1MultiBlock[i][j][0] != 0 || Pi1MultiBlock[i - 1][j][0] != 0 ||
           (j <= 3 && Pj1MultiBlock[i][0] != 0) ||
           (j >= ynumber - 1 && Pj2MultiBlock[i][0] != 0);
  };
  for (int pass = 0; pass < passes; ++pass) {
    serialSweep(true, second);
    if (jointSweep)
      for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
          if (joint(i, j))
            for (int k = 2; k <= znumber; ++k)
              serialUpdate(i, j, k, true, second);
    serialSweep(false, second);
  }
}

// The wavefront's sweeps in an order no solver uses: two the same way in a
// row (the team must part them), then turning back twice.
constexpr bool SweepOrder[] = {true, true, false, false, true};

// The columns from..to of section `fixed` (along J) or of row `fixed` (along
// I) in sweep order.
template <Along A> void sweepColumns(bool forward, int fixed, int from, int to) {
  const bool linked = MBNo != 0;
  auto rows = [&](int m, double *&fc, NeighbourRows &n, CoefficientRows &c) {
    const int i = A == Along::J ? fixed : m, j = A == Along::J ? m : fixed;
    fc = f[i][j];
    n = neighbourRows(f, i, j, linked);
    c = coefficientRows(i, j, false);
  };
  auto frozen = [](double centre) { return isFrozenCell(centre); };
  if (forward)
    gaussSeidelRows<false, true, A>(from, to, 2, znumber, rows, frozen);
  else
    gaussSeidelRows<false, false, A>(from, to, 2, znumber, rows, frozen);
}

void wavefrontSweeps() {
  ColumnWavefront wave(MBNo != 0);
  wave.onTeam([&](int thread) {
    for (bool forward : SweepOrder)
      wave.sweep(
          forward, thread,
          [&](int i, int from, int to) {
            sweepColumns<Along::J>(forward, i, from, to);
          },
          [&](int j, int from, int to) {
            sweepColumns<Along::I>(forward, j, from, to);
          });
  });
}

} // namespace

TEST_F(ParallelSweepTest, EverySolverGivesTheSameValuesWithAnyNumberOfThreads) {
  struct Solver {
    std::string name;
    std::function<void()> solve;
    std::function<void()>
        serial; // the plain serial sweep, where written out here
  };
  const std::vector<Solver> solvers = {
      {"Gauss-Seidel", [] { WaterGaussSeidel(); },
       [] { serialPasses(GaussIter, false, false); }},
      {"second-order Gauss-Seidel", [] { WaterGaussSOU(); },
       [] { serialPasses(19, true, MBNo != 0); }},
      {"first-order Gauss-Seidel of 19 passes",
       [] {
         sou[5] = 0;
         WaterGaussSOU();
         sou[5] = 1;
       },
       [] { serialPasses(19, false, MBNo != 0); }},
      {"wavefront sweeps twice the same way",
       [] {
         sou[5] = 0;
         wavefrontSweeps();
         sou[5] = 1;
       },
       [] {
         for (bool forward : SweepOrder)
           serialSweep(forward, false);
       }},
      {"line TDMA", [] { WaterTDMA(); }, nullptr},
      {"second-order line TDMA", [] { WaterTDMA(); }, nullptr},
      {"block correction", [] { BlockCorrection(); }, nullptr},
      {"block correction of the pressure correction",
       [] {
         Equation = 4;
         BlockCorrection();
         Equation = 5;
       },
       nullptr},
  };
  for (const Grid &grid : grids()) {
    SCOPED_TRACE(grid.name);
    if (!make(grid))
      return;
    GaussIter = 3;
    unsigned seed = 1;
    for (const Solver &solver : solvers) {
      SCOPED_TRACE(solver.name);
      randomSystem(seed++);
      if (solver.name == "line TDMA")
        sou[5] = 0;
      const std::vector<double> start = field();
      const std::vector<double> result =
          test::sameWithEveryTeam(f, solver.solve);
      EXPECT_FALSE(test::sameBits(result, start))
          << "the solver changed nothing";
      if (solver.serial) {
        solver.serial();
        EXPECT_TRUE(test::sameBits(field(), result))
            << "not the serial sweep's values";
      }
    }
  }
}

// Bands of very unequal shares (as threads of very unequal speeds are
// given, one of them at the floor of a quarter of an equal share) hand
// their columns on at other places than equal bands do; every value is
// still the one-thread value, bit for bit, in bands of rows and of sections,
// on grids with and without side blocks and blocked-out boxes.
TEST_F(ParallelSweepTest, UnequalBandSharesGiveTheOneThreadValues) {
  const std::vector<double> speeds[] = {{4.0, 0.25, 1.7}, {0.25, 1.0, 4.0, 0.6}};
  using Split = ColumnWavefront::Split;
  const std::vector<Grid> all = grids();
  for (const Grid &grid : {all[0], all[1], all[2]}) {
    SCOPED_TRACE(grid.name);
    if (!make(grid))
      return;
    for (bool second : {false, true}) {
      SCOPED_TRACE(second ? "second order" : "first order");
      randomSystem(second ? 7 : 8);
      sou[5] = second ? 1 : 0;
      const std::vector<double> start = field();
      teamwatch::setEnabled(false);
      setSolverThreads(1);
      WaterGaussSOU();
      const std::vector<double> serial = field();
      for (Split split : {Split::Rows, Split::Sections}) {
        const bool across = split == Split::Sections && MBNo == 0;
        ColumnWavefront::setSplit(split);
        for (const std::vector<double> &speed : speeds) {
          SCOPED_TRACE(speed.size());
          test::setField(f, start);
          setSolverThreads(int(speed.size()));
          ColumnWavefront::presetSpeeds(across, speed);
          ColumnWavefront plan(MBNo != 0);
          plan.onTeam([](int) {}); // no work: nothing learnt
          ASSERT_EQ(plan.acrossSections(), across);
          int narrowest = 1 << 30, widest = 0;
          for (int b = 0; b < plan.bands(); ++b) {
            narrowest = std::min(narrowest, plan.bandWidth(b));
            widest = std::max(widest, plan.bandWidth(b));
          }
          EXPECT_GE(widest, 2 * narrowest) << "the shares are unequal";
          WaterGaussSOU();
          EXPECT_TRUE(test::sameBits(field(), serial))
              << (across ? "bands of sections" : "bands of rows");
        }
      }
      ColumnWavefront::setSplit(Split::Chosen);
      teamwatch::setEnabled(true);
    }
  }
}

// The team watch, window after window. On a team of 8 threads without the
// kernel's CPU accounting: the threads that kept losing their cores cost the
// team as many threads at once; a team that keeps its cores is given a
// thread more after a second held, after twice as long when the last try
// found the cores taken, and let go once it is whole again. On a team of 4
// on 4 CPUs with the accounting: two threads that met one busy program cost
// two threads, but the team grows back at once to the three that fit beside
// it; a team crowded by every thread keeps one; when the other work ends the
// whole team is given back at the next window, as it is when there was no
// other work.
TEST(TeamWatchTest, HoldsTheTeamBelowTheCoresTakenAndTriesItAgainLater) {
  struct Window {
    double now, seconds;
    int team, crowded;
    double taken; // cores that other work took, -1 not known
    bool ends;
    int held; // after the window; 0 the team is not held
  };
  const std::vector<std::vector<Window>> runs = {
      {
          {0.05, 0.05, 8, 1, -1, true, 7},  // crowded in a short window already
          {0.10, 0.05, 7, 2, -1, true, 5},  // two crowded: two threads fewer
          {0.15, 0.05, 5, 0, -1, false, 5}, // too short to say the cores are free
          {0.60, 0.50, 5, 0, -1, true, 5},  // free, but held for less than a second
          {1.20, 0.60, 5, 0, -1, true, 6},  // a thread more is tried
          {1.30, 0.10, 6, 1, -1, true, 5},  // still taken: back, twice as long
          {3.20, 1.90, 5, 0, -1, true, 5},
          {3.40, 0.20, 5, 0, -1, true, 6},  // two seconds held: tried again
          {3.50, 0.10, 6, 0, -1, true, 6},  // kept
          {4.60, 1.10, 6, 0, -1, true, 7},  // a second later one more
          {4.70, 0.10, 7, 0, -1, true, 7},
          {5.80, 1.10, 7, 0, -1, true, 0},  // and the whole team
          {5.90, 0.10, 8, 0, -1, true, 0},
      },
      {
          {0.05, 0.05, 4, 2, 0.6, true, 2},  // one busy program met by two threads
          {0.20, 0.15, 2, 0, 1.0, true, 3},  // it takes one core: three fit
          {0.30, 0.10, 3, 0, 1.0, true, 3},  // and keep their cores
          {0.60, 0.30, 3, 0, 1.02, true, 3}, // the crowded team is not tried again yet
          {1.40, 0.80, 3, 0, 1.0, true, 0},  // after a second it is
          {1.45, 0.05, 4, 1, 1.0, true, 3},  // still crowded
          {1.60, 0.15, 3, 0, 1.0, true, 3},
          {1.90, 0.30, 3, 0, 0.05, true, 0}, // the other work ended: the whole team
          {2.00, 0.10, 4, 0, 0.0, true, 0},
          {2.05, 0.05, 4, 4, 0.8, true, 1},  // three busy programs: every thread crowded
          {2.50, 0.45, 1, 0, 3.0, true, 1},  // one fits
          {3.10, 0.60, 1, 0, 1.0, true, 3},  // two of them ended: three fit
      },
      {
          {0.05, 0.05, 4, 2, 0.0, true, 2}, // crowded, with no other work on the CPUs:
          {0.60, 0.55, 2, 0, 0.1, true, 0}, // the team's own threads met on a core
      },
  };
  for (const std::vector<Window> &run : runs) {
    teamwatch::Hold hold;
    const int cpus = run.front().team; // the team starts as large as the CPUs
    for (const Window &w : run) {
      SCOPED_TRACE(w.now);
      EXPECT_EQ(hold.windowEnds(w.now, w.seconds, w.team, w.crowded, -1, w.taken, cpus), w.ends);
      EXPECT_EQ(hold.held, w.held);
    }
  }
}

// Where the kernel tells how long the threads waited for a core, the team
// fits at once, however many of its threads met the other work: figures of
// a team of 4 on 4 CPUs beside one, two and three busy programs (a tenth of
// a second each), a team of 8 on 8 beside one, a team of 4 on 15 CPUs two
// of whose threads met on a core, and a team of 8 on 2 CPUs.
TEST(TeamWatchTest, TheTimeWaitedTellsHowManyCoresAreTaken) {
  struct Case {
    int team, crowded;
    double waited;
    int cpus, held;
  } cases[] = {
      {4, 2, 0.60, 4, 3}, {4, 3, 0.91, 4, 3}, {4, 4, 1.15, 4, 2},
      {4, 4, 1.04, 4, 2}, {4, 4, 2.26, 4, 1}, {4, 4, 3.90, 4, 1},
      {8, 3, 0.50, 8, 7}, {4, 2, 0.75, 15, 3},
      {8, 2, -1, 2, 2}, // a team larger than its CPUs, crowded: no larger than they
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.waited);
    teamwatch::Hold hold;
    EXPECT_TRUE(hold.windowEnds(0.1, 0.1, c.team, c.crowded, c.waited, -1, c.cpus));
    EXPECT_EQ(hold.held, c.held);
  }
}

// A team's bands share the columns out by the speed each thread showed on
// the grid before: a thread that sweeps slowly (here: one that spends three
// times as long on every column as the others) is given fewer columns in the
// next plan, in bands of rows and in bands of sections alike; a grid of
// another shape starts again from equal shares. The team is no larger than
// the CPUs the test may use, and a column takes long against the slices of
// time the kernel gives other work on them: a thread that waits for a core
// is slower, and would look like the slow one.
TEST_F(ParallelSweepTest, ASlowThreadIsGivenFewerColumnsNextTime) {
  const int team = std::min(4, availableCpus());
  if (team < 2) GTEST_SKIP() << "one CPU: no team to share among";
  straightBlock();
  teamwatch::setEnabled(false);
  setSolverThreads(team);
  using Split = ColumnWavefront::Split;
  for (Split split : {Split::Rows, Split::Sections}) {
    SCOPED_TRACE(int(split));
    ColumnWavefront::setSplit(split);
    auto slowColumns = [](int thread, int columns) {
      const auto until =
          std::chrono::steady_clock::now() +
          std::chrono::microseconds((thread == 1 ? 600 : 200) * columns);
      while (std::chrono::steady_clock::now() < until) {
      }
    };
    std::vector<int> widths;
    for (int round = 0; round < 3; ++round) {
      ColumnWavefront wave(false);
      wave.onTeam([&](int thread) {
        auto columns = [&](int, int from, int to) {
          slowColumns(thread, std::abs(to - from) + 1);
        };
        for (bool forward : {true, false})
          wave.sweep(forward, thread, columns, columns);
      });
      ASSERT_EQ(wave.bands(), team);
      widths.clear();
      for (int b = 0; b < team; ++b)
        widths.push_back(wave.bandWidth(b));
      if (round == 0 && team > 2) {
        EXPECT_LE(std::abs(widths[1] - widths[2]), 1) << "equal shares at first";
      }
    }
    for (int b = 0; b < team; ++b)
      if (b != 1) {
        EXPECT_LT(widths[1], widths[b]) << "band " << b;
      }
  }
  // Another grid: equal shares again.
  makeGrid(31, 19, 9);
  ColumnWavefront wave(false);
  wave.onTeam([](int) {});
  EXPECT_LE(std::abs(wave.bandWidth(0) - wave.bandWidth(1)), 1);
  ColumnWavefront::setSplit(Split::Chosen);
  teamwatch::setEnabled(true);
}
