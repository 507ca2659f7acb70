// The outer iteration on the example cases: convergence, mass balance, the
// stop rules, the change requests and a restart from `result`.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "flow/WaterSolve.h"
#include "flow/prepareCase.h"
#include "model/coefficients.h"
#include "model/flags.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/kread.h"
#include "model/readres.h"
#include "model/settings.h"
#include "model/status.h"
#include "model/writeControl.h"
#include "model/tables.h"
#include "support/lockprobe.h"
#include "support/testcase.h"

namespace {

class WaterSolveTest : public CaseFolderTest {
 protected:
  static void prepare() { prepareCase(); }
  static void solve() {
    gFlagFlow = 1;
    WaterSolve();
  }
  bool logHas(const std::string& text) const { return readFile("boogie").find(text) != std::string::npos; }
  // Mass flux (kg/s) through the i-face at line i of the main block.
  static double sectionFlux(int i) {
    double sum = 0;
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) sum += flow1[i][j][k];
    return sum;
  }
};

TEST_F(WaterSolveTest, ExampleCasesConvergeAndWriteTheirResult) {
  for (const char* name : {"channel", "slope", "tjunction", "culvert", "porous", "bedrough"}) {
    SCOPED_TRACE(name);
    resetModelState();
    std::filesystem::remove(folder + "/result");
    copyExample(name);
    prepare();
    gFlagFlow = 1;
    EXPECT_EQ(WaterSolve(), FlowEnd::Converged);
    EXPECT_TRUE(logHas("Solution converged\r\n"));
    EXPECT_FALSE(logHas("not converged"));
    EXPECT_LE(Iter, iterGlobalMax);
    EXPECT_TRUE(fileExists("result"));
    EXPECT_EQ(gFlagFlow, 0);
    EXPECT_EQ(f, fPressureCorrection);
    for (int e = 1; e <= 6; ++e) EXPECT_LT(MaxResidual[e], 0.001);
  }
}

TEST_F(WaterSolveTest, StraightChannelCarriesItsDischargeThroughEverySection) {
  copyExample("channel");
  prepare();
  solve();
  ASSERT_TRUE(logHas("Solution converged\r\n"));
  // Converged to a normalised residual of 0.001: every section carries Q to 0.02 %.
  for (int i = 1; i <= xnumber; ++i) EXPECT_NEAR(sectionFlux(i), 1000.0 * discharge, 2e-4 * 1000.0 * discharge) << i;
  // Faster near the surface than near the bed, and no cross flow.
  const int j = (ynumber + 2) / 2;
  for (int k = 3; k <= znumber; ++k) EXPECT_GT(xvel[8][j][k], xvel[8][j][k - 1]) << k;
  for (int k = 2; k <= znumber; ++k) EXPECT_LT(std::fabs(yvel[8][j][k]), 1e-3 * xvel[8][j][k]);
}

// control.new of a computed case, copied over control, is the same case: the
// channel computed from it writes the same result, byte for byte (the wall
// roughness that the set-up derived from the Manning number among the values).
TEST_F(WaterSolveTest, ControlNewOfTheChannelComputesTheSameResult) {
  // The option letters have no default (the channel gives no F 7): they start
  // empty, as in a program of its own, not with those of an earlier test.
  std::memset(options, 0, sizeof options);
  copyExample("channel");
  // A wall roughness of the case that six decimals do not give back: the
  // roughness of M 40, (26/40)^6.
  writeFile("control", readFile("control") + "F 16 0.07541889062500001\r\n");
  prepare();
  solve();
  ASSERT_TRUE(logHas("Solution converged\r\n"));
  const std::string first = readFile("result");
  writeControl();
  const std::string written = readFile("control.new");
  ASSERT_NE(written.find("F 16 0.07541889062500001 "), std::string::npos) << written;
  resetModelState();
  std::filesystem::remove(folder + "/result");
  writeFile("control", written);
  prepare();
  solve();
  ASSERT_TRUE(fileExists("result"));
  EXPECT_TRUE(readFile("result") == first) << "the result of control.new differs";
}

TEST_F(WaterSolveTest, UniformChannelFlowFollowsTheLogLaw) {
  // The sloping channel at normal depth: on the centre line, away from the
  // inlet, u(z) = (u*/0.4) ln(30 z / ks) with u* from the bed shear stress.
  copyExample("slope");
  prepare();
  solve();
  ASSERT_TRUE(logHas("Solution converged\r\n"));
  const int i = 15, j = (ynumber + 2) / 2;
  const double ustar = std::sqrt(bedshear[i][j] / 1000.0), ks = Xks[i][j];
  ASSERT_GT(ustar, 0.0);
  const double bed = 0.5 * (zval[i][j][1] + zval[i - 1][j][1]);
  for (int k = 2; k <= znumber; ++k) {
    const double z = 0.25 * (zval[i][j][k] + zval[i][j][k - 1] + zval[i - 1][j][k] + zval[i - 1][j][k - 1]) - bed;
    const double logLaw = ustar / 0.4 * std::log(30.0 * z / ks);
    EXPECT_NEAR(xvel[i][j][k], logLaw, 0.06 * logLaw) << "level " << k << " z " << z;
  }
}

TEST_F(WaterSolveTest, APorousLayerAndARoughPatchSlowTheFlowNearTheBed) {
  // The same discharge passes, so what the bed holds back goes over it.
  struct Profile {
    double bed, top;
  };
  auto velocities = [this](const char* name) {
    resetModelState();
    copyExample(name);
    prepare();
    solve();
    EXPECT_TRUE(logHas("Solution converged\r\n")) << name;
    return Profile{xvel[6][4][2], xvel[6][4][znumber - 1]};
  };
  const Profile plain = velocities("channel");
  const Profile porous = velocities("porous");
  EXPECT_TRUE(logHas("Have read porosity file\r\n"));
  const Profile rough = velocities("bedrough");
  EXPECT_EQ(Xks[6][4], 0.30);
  EXPECT_LT(porous.bed, 0.95 * plain.bed);
  EXPECT_GT(porous.top, plain.top);
  EXPECT_LT(rough.bed, 0.95 * plain.bed);
  EXPECT_GT(rough.top, plain.top);
}

TEST_F(WaterSolveTest, TheFreeSurfaceMovesOnItsIterationsAndHoldsTheOutletLevel) {
  copyExample("slope");
  // Move the surface every 20th iteration (the residual bound at its largest, 100),
  // holding it at the outlet node (21, 3); at most 300 iterations.
  writeFile("control", readFile("control") + "K 1 300 20\nG 6 21 3 6 1.0 100\n");
  prepare();
  solve();
  EXPECT_GT(Iter, 40);
  const std::string log = readFile("boogie");
  EXPECT_NE(log.find("Surface updated, Convergence = "), std::string::npos);
  // Updates come only on multiples of 20: none is logged before iteration 20.
  EXPECT_GT(log.find("Surface "), log.find("Iter: 20, Resid: "));
  EXPECT_EQ(log.find("Surface "), log.rfind("Surface ", log.find("Iter: 21, Resid: ")));
  // The reference node keeps its level; upstream the surface stands higher,
  // falling along the flow.
  EXPECT_NEAR(zval[21][3][znumber], level, 1e-9);
  for (int i = 2; i <= xnumber; ++i) EXPECT_LT(zval[i][3][znumber], zval[i - 1][3][znumber]) << i;
  // The levels keep their shares of the depth.
  const double depth = zval[5][3][znumber] - zval[5][3][1];
  EXPECT_NEAR(zval[5][3][3] - zval[5][3][1], 0.01 * zdistrib[3] * depth, 1e-9);
}

// A pier blocked out by a box of type 0 (no wall flags): the water goes round
// it. Every face of its cells stays shut, no face carries more than the
// discharge, and every open cell around it balances its mass as well as the
// convergence limit asks of the whole reach.
TEST_F(WaterSolveTest, WaterGoesRoundATypeZeroBoxAndEveryCellBalances) {
  for (const char* box : {"G 13 0 5 6 3 4 2 6\n", "G 13 0 5 7 2 6 2 3\n", "G 13 0 6 6 2 3 2 6\n"}) {
    SCOPED_TRACE(box);
    resetModelState();
    copyExample("channel");
    // A sill that fills 40 % of the depth accelerates the water strongly: k
    // and epsilon take the default relaxation there.
    writeFile("control", readFile("control") + box + "K 1 2000 9000\nK 3 0.8 0.8 0.8 0.3 0.5 0.5\n");
    prepare();
    solve();
    ASSERT_TRUE(logHas("Solution converged\r\n"));
    const OutBlockRecord& b = OutBlock[1];
    const double Q = 1000.0 * discharge;
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) {
          for (const double face : {flow1[i][j][k], flow2[i][j][k], flow3[i][j][k]}) ASSERT_LE(std::fabs(face), Q);
          const bool blocked = OBlok[i][j][k] == 0;
          if (blocked) {
            for (const double face : {flow1[i - 1][j][k], flow1[i][j][k], flow2[i][j - 1][k], flow2[i][j][k],
                                      flow3[i][j][k - 1], flow3[i][j][k]})
              EXPECT_EQ(face, 0.0) << i << "," << j << "," << k;
            continue;
          }
          const double defect = flow1[i][j][k] - flow1[i - 1][j][k] + flow2[i][j][k] - flow2[i][j - 1][k] +
                                flow3[i][j][k] - flow3[i][j][k - 1];
          EXPECT_LT(std::fabs(defect), 1e-3 * Q) << i << "," << j << "," << k;
        }
    // The box is no part of the cross-section: the sections beside it carry Q.
    for (int i = b.i1 - 1; i <= b.i2 + 1; ++i) EXPECT_NEAR(sectionFlux(i), Q, 2e-3 * Q) << i;
  }
}

// A blocked-out box of any type in the example channels, with the examples'
// settings: a sill one level high across the whole width, or a pier of the
// full depth beside the right bank row (j 3-4, so that the bank cell j = 2
// next to it gets no wall flag of the box), in sections 3, 4 and 10. A box
// of type 0 or 1 has no wall on its top; the water goes over and round it
// all the same. Each run converges, no face of a box cell carries water, and
// every section carries the discharge.
struct BoxRow {
  const char* example;
  int type, i;
  bool sill;
};

void PrintTo(const BoxRow& row, std::ostream* os) {
  *os << row.example << ", " << (row.sill ? "sill" : "pier") << " of type " << row.type << " in section " << row.i;
}

class BlockedBoxTest : public WaterSolveTest, public ::testing::WithParamInterface<BoxRow> {};

TEST_P(BlockedBoxTest, ConvergesWithNoFlowIntoTheBox) {
  const BoxRow& row = GetParam();
  copyExample(row.example);
  const int i = row.i;
  const std::string box =
      row.sill ? cformat("G 13 %d %d %d 2 6 2 2\n", row.type, i, i) : cformat("G 13 %d %d %d 3 4 2 6\n", row.type, i, i);
  writeFile("control", readFile("control") + box);
  prepare();
  ASSERT_EQ(OutBlockNo, 1);
  gFlagFlow = 1;
  ASSERT_EQ(WaterSolve(), FlowEnd::Converged);
  forEachOutBlockCell(1, [](int i, int j, int k) {
    for (const double face :
         {flow1[i - 1][j][k], flow1[i][j][k], flow2[i][j - 1][k], flow2[i][j][k], flow3[i][j][k - 1], flow3[i][j][k]})
      EXPECT_EQ(face, 0.0) << i << "," << j << "," << k;
  });
  const double Q = 1000.0 * discharge;
  for (int s = 1; s <= xnumber; ++s) EXPECT_NEAR(sectionFlux(s), Q, 2e-3 * Q) << s;
}

std::vector<BoxRow> boxRows() {
  std::vector<BoxRow> rows;
  for (const char* example : {"slope", "channel"})
    for (int type = 0; type <= 3; ++type)
      for (int i : {3, 4, 10})
        for (bool sill : {true, false}) rows.push_back({example, type, i, sill});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Examples, BlockedBoxTest, ::testing::ValuesIn(boxRows()), [](const auto& info) {
  const BoxRow& r = info.param;
  return cformat("%s_%s_type%d_section%d", r.example, r.sill ? "sill" : "pier", r.type, r.i);
});

// A jet that enters a basin through a sudden expansion can stay in the
// middle or lean to either bank: such a basin has several steady flows, and
// which one a run reaches depends on the solver and the start field. The
// example's two guide walls in the inlet transition give it one: the flow
// is the mirror image of itself, and the same from another solver and from
// a start field thrown to one bank, so that what the basin traps is a
// property of the case. (With the second-order upwind scheme, K 6 1, two
// mirror-image flows remain, each leaning a little to one side.)
TEST_F(WaterSolveTest, TheSettlingBasinHasOneSteadyFlow) {
  struct Field {
    std::vector<double> u, v;
  };
  auto run = [&](const std::string& extra) {
    resetModelState();
    copyExample("basin");
    writeFile("control", readFile("control") + extra);
    prepare();
    solve();
    EXPECT_TRUE(logHas("Solution converged\r\n")) << extra;
    Field field;
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) {
          field.u.push_back(xvel[i][j][k]);
          field.v.push_back(yvel[i][j][k]);
        }
    return field;
  };
  const Field plain = run("");
  const int ny = ynumber, nz = znumber;
  double largest = 0;
  for (double u : plain.u) largest = std::max(largest, std::fabs(u));
  auto at = [&](int i, int j, int k) { return std::size_t(((i - 2) * (ny - 1) + (j - 2)) * (nz - 1) + (k - 2)); };
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ny; ++j)
      for (int k = 2; k <= nz; ++k) {
        const std::size_t a = at(i, j, k), m = at(i, ny + 2 - j, k);
        EXPECT_NEAR(plain.u[a], plain.u[m], 1e-3 * largest) << i << "," << j << "," << k;
        EXPECT_NEAR(plain.v[a], -plain.v[m], 1e-3 * largest) << i << "," << j << "," << k;
      }
  for (const char* other : {"K 10 N\nG 8 7 20 7 11 2 6 0.4 -0.3 0\n", "K 3 0.8 0.8 0.8 0.2 0.5 0.5\nK 5 0\nG 8 7 20 2 6 2 6 0.4 0.3 0\n"}) {
    const Field f = run(other);
    for (std::size_t n = 0; n < plain.u.size(); ++n) {
      // The same flow to the convergence limit; the other flows of a
      // sudden expansion differ by a tenth of the jet's speed and more.
      ASSERT_NEAR(f.u[n], plain.u[n], 5e-3 * largest) << other << n;
      ASSERT_NEAR(f.v[n], plain.v[n], 5e-3 * largest) << other << n;
    }
  }
}

// A backward-facing step built as a blocked-out box: 1 m of water at 1 m/s
// over a box 0.5 m high and 2 m long on a flat bed, then 5 m of channel
// 1.5 m deep, 6 m wide in seven cells, dx = 0.1 m, 30 levels of 0.05 m, a
// rigid lid; the water enters above the box. The flow separates at the edge of the box and reattaches on
// the bed downstream; the run converges to the residual limit, and on the
// centre line the near-bed velocity changes sign 5.5 to 6 step heights
// behind the step, as k-epsilon computations of such steps give (and 6 to 7
// in experiments).
TEST_F(WaterSolveTest, AStepBuiltAsABlockedOutBoxConvergesAndReattachesAtAboutSixStepHeights) {
  const int up = 20, down = 50, lines = 8, levels = 31;
  const double dx = 0.1, width = 6.0, step = 0.5;
  const int nx = up + down + 1;
  std::string control = "T   step\nG 1 " + std::to_string(nx) + " " + std::to_string(lines) + " " +
                        std::to_string(levels) + " 1\nG 3";
  for (int k = 0; k < levels; ++k) control += " " + std::to_string(100.0 * k / (levels - 1));
  const std::string box = std::to_string(up + 1), y = std::to_string(lines), z = std::to_string(levels);
  control += "\nW 1 50 6.0 1.5\nW 2 2 1 " + std::to_string(nx) + "\nG 13 2 2 " + box + " 2 " + y +
             " 2 11\nG 7 0 1 2 " + y + " 12 " + z + " 0 0 6.0 1.0 0.0 0.0\nG 7 1 -1 2 " + y + " 2 " + z +
             " 0 0 6.0 1.0 0.0 0.0\nK 1 2000 9000\nK 2 0 1\nK 3 0.8 0.8 0.8 0.3 0.5 0.5\nK 5 0 0 0 1 0 0\n"
             "F 7 C      \n";  // the water enters and leaves only through the G 7 faces
  writeFile("control", control);
  std::string nodes;
  for (int i = 1; i <= nx; ++i)
    for (int j = 1; j <= lines; ++j)
      nodes += std::to_string(i) + " " + std::to_string(j) + " " + std::to_string((i - 1) * dx) + " " +
               std::to_string((j - 1) * width / (lines - 1)) + " 0\n";
  writeFile("koordina", nodes);
  prepare();
  solve();
  ASSERT_TRUE(logHas("Solution converged\r\n"));
  for (int e = 1; e <= 6; ++e) EXPECT_LT(MaxResidual[e], 0.001) << e;
  const int j = (lines + 3) / 2;  // the centre cell
  ASSERT_LT(xvel[up + 2][j][2], 0.0);  // the water flows back behind the step
  double reattachment = 0.0;
  for (int i = up + 3; i <= nx && reattachment == 0.0; ++i) {
    const double a = xvel[i - 1][j][2], b = xvel[i][j][2];
    // Cell i has its centre at (i - 1.5) dx.
    if (a < 0.0 && b >= 0.0) reattachment = (i - 2.5 + a / (a - b)) * dx - up * dx;
  }
  EXPECT_GT(reattachment / step, 5.3);
  EXPECT_LT(reattachment / step, 6.3);
}

// The RNG model on the settling basin, whose jet strains the flow hard in the
// transition: it converges with the example's settings and with the
// defaults (no block correction, k and epsilon relaxed with 0.5) to one
// flow, which carries the discharge through every section.
TEST_F(WaterSolveTest, TheRngModelConvergesOnTheSettlingBasin) {
  std::vector<double> first;
  for (const char* settings : {"", "K 3 0.8 0.8 0.8 0.2 0.5 0.5\nK 5 0 0 0 0 0 0\n"}) {
    SCOPED_TRACE(settings);
    resetModelState();
    copyExample("basin");
    writeFile("control", readFile("control") + "F 24 1\n" + settings);
    prepare();
    solve();
    ASSERT_TRUE(logHas("Solution converged\r\n"));
    for (int i = 1; i <= xnumber; ++i) EXPECT_NEAR(sectionFlux(i), 1000.0 * discharge, 1e-3 * 1000.0 * discharge) << i;
    std::vector<double> u;
    double largest = 0;
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) {
          u.push_back(xvel[i][j][k]);
          largest = std::max(largest, std::fabs(xvel[i][j][k]));
        }
    if (first.empty()) first = u;
    for (std::size_t n = 0; n < u.size(); ++n) ASSERT_NEAR(u[n], first[n], 1e-3 * largest) << n;
  }
}

TEST_F(WaterSolveTest, NoIterationsWriteTheResultAtOnce) {
  copyExample("channel");
  prepare();
  iterGlobalMax = 0;
  gFlagFlow = 1;
  EXPECT_EQ(WaterSolve(), FlowEnd::NoIteration);
  EXPECT_EQ(Iter, 1);
  EXPECT_FALSE(logHas("not converged"));
  EXPECT_EQ(gFlagFlow, 0);
  EXPECT_EQ(FlagInitialized, 1);
  EXPECT_EQ(readFile("result").rfind("Results from KVORA - flow, iter = 1\r\n", 0), 0u);
}

TEST_F(WaterSolveTest, TheIterationLimitWritesTheResultAndSaysItHasNotConverged) {
  copyExample("channel");
  prepare();
  iterGlobalMax = 3;
  gFlagFlow = 1;
  EXPECT_EQ(WaterSolve(), FlowEnd::IterationLimit);
  EXPECT_EQ(Iter, 4);
  EXPECT_FALSE(logHas("Solution converged"));
  // The log, after the last iteration's report, and the program line say
  // that the field has not converged, with the last largest residual; the
  // message line is the result writer's.
  const double largest = *std::max_element(MaxResidual + 1, MaxResidual + 7);
  ASSERT_GT(largest, 0.001);
  EXPECT_EQ(lastFlowResidual(), largest);
  const std::string log = readFile("boogie");
  const std::string last = "Iter: 3, Resid: ";
  ASSERT_NE(log.find(last), std::string::npos);
  const std::string verdict = cformat("Solution not converged in 3 iterations, largest residual %8.2e\r\n", largest);
  EXPECT_NE(log.find(verdict, log.find(last)), std::string::npos) << log.substr(log.find(last));
  // The limit and where it is set come first, within the monitor's width.
  EXPECT_EQ(std::string(mc_program), cformat(" Not converged: 3 it. (Waterflow), resid.: %8.2e", largest));
  EXPECT_STREQ(mc_message, "have written result file  ");
  EXPECT_EQ(readFile("result").rfind("Results from KVORA - flow, iter = 4\r\n", 0), 0u);
  EXPECT_EQ(gFlagFlow, 0);
  // The last iteration passed its stop tests, so the bed shear follows its k.
  for (int i = 1; i <= xnumber + 1; ++i)
    for (int j = 2; j <= ynumber; ++j) EXPECT_DOUBLE_EQ(bedshear[i][j], 300.0 * kinen[i][j][2]);
}

TEST_F(WaterSolveTest, AValueThatIsNoNumberStopsTheRunAsDivergedWithoutAResult) {
  copyExample("channel");
  prepare();
  FlagInitialized = 1;  // keep the field below as the start field
  xvel[5][3][3] = std::numeric_limits<double>::quiet_NaN();
  gFlagFlow = 1;
  EXPECT_EQ(WaterSolve(), FlowEnd::Diverged);
  EXPECT_EQ(lastFlowEnd(), FlowEnd::Diverged);
  EXPECT_TRUE(logHas("Solution diverged\r\n"));
  EXPECT_STREQ(mc_message, "Solution diverged  ");
  EXPECT_FALSE(fileExists("result"));
  EXPECT_EQ(Iter, 1);
  EXPECT_EQ(gFlagFlow, 0);
}

TEST_F(WaterSolveTest, PendingRequestsAreServedBeforeTheirArraysAreUsed) {
  copyExample("channel");
  prepare();
  ASSERT_EQ(aee, nullptr);
  sou[1] = 1;  // second-order upwind for the velocities, asked for by the dialog
  FlagFlowParamChange = 1;
  FlagGridChange = 1;
  iterGlobalMax = 2;
  solve();
  EXPECT_NE(aee, nullptr);
  EXPECT_EQ(FlagFlowParamChange, 0);
  EXPECT_EQ(FlagGridChange, 0);
  EXPECT_TRUE(logHas("Iter: 2, Resid: "));
}

// The grid editor's Apply during a run, made from the solver's report of its
// second iteration (show, under the model lock): the first cell of every
// column is halved and a grid change is asked for, served on the third.
int gridChangedAt;
void halveTheFirstCellsAfterIterationTwo(const MonitorSnapshot&) {
  if (Iter != 2 || gridChangedAt != 0) return;
  gridChangedAt = Iter;
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int j = 0; j <= ynumber + 1; ++j) zval[i][j][2] = 0.5 * (zval[i][j][1] + zval[i][j][2]);
  std::lock_guard lock(flagLock);
  FlagGridChange = 1;
}

TEST_F(WaterSolveTest, ThePorousLayerKeepsTheRoughnessLimitThroughAGridChange) {
  // A bed roughness of 0.45 m is higher than the first cell (about 0.4 m of
  // 2 m): reading the layer cuts it to that height. A grid change on a later
  // iteration, which halves the first cell, recomputes the roughness; the
  // layer is not read again, and the roughness must still be cut, now to the
  // new first cell.
  copyExample("porous");
  writeFile("control", readFile("control") + "F 16 0.45\n");
  prepare();
  ASSERT_EQ(FlagBedPoros, 1);
  const double firstCell = 2 * blevel[5][3];
  ASSERT_NEAR(firstCell, 0.4, 0.01);
  gridChangedAt = 0;
  setMonitorSink(halveTheFirstCellsAfterIterationTwo);
  solve();
  setMonitorSink(nullptr);
  ASSERT_EQ(gridChangedAt, 2);
  EXPECT_EQ(FlagGridChange, 0);
  EXPECT_GT(Iter, 3);
  ASSERT_NEAR(2 * blevel[5][3], 0.5 * firstCell, 1e-9);
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) EXPECT_DOUBLE_EQ(Xks[i][j], 2 * blevel[i][j]) << i << "," << j;
}

TEST_F(WaterSolveTest, ARestartFromTheResultConvergesAtOnce) {
  copyExample("channel");
  prepare();
  solve();
  ASSERT_TRUE(logHas("Solution converged\r\n"));
  const int first = Iter;
  const double u = xvel[6][3][4];
  resetModelState();
  prepare();
  readres();
  solve();
  EXPECT_LE(Iter, 3) << "first run took " << first;
  EXPECT_NEAR(xvel[6][3][4], u, 1e-3 * u);
}

// The sediment's diffusivity is 0.09 k^2 / (epsilon Schmidt) of the final
// k and epsilon, whichever turbulence model and equation came last, and the
// flow read back from its result gives the same (to the nine digits written).
TEST_F(WaterSolveTest, AComputedAndAReadFlowGiveTheSedimentOneDiffusivity) {
  for (const char* model : {"", "F 24 1\n"}) {
    SCOPED_TRACE(*model ? "RNG k-epsilon" : "standard k-epsilon");
    resetModelState();
    copyExample("channel");
    const std::string control = readFile("control") + "F 12 0.7\n" + model;
    writeFile("control", control);
    prepare();
    solve();
    ASSERT_TRUE(logHas("Solution converged\r\n"));
    ASSERT_EQ(Schmidt, 0.7);
    std::vector<double> computed;
    for (int i = 1; i <= xnumber + 1; ++i)
      for (int j = 1; j <= ynumber + 1; ++j)
        for (int k = 1; k <= znumber + 1; ++k) {
          const double kk = kinen[i][j][k], e = epsilon[i][j][k];
          ASSERT_NEAR(diff[i][j][k], 0.09 * kk * kk / (0.7 * e + 1e-20), 1e-12 * diff[i][j][k]) << i << j << k;
          computed.push_back(diff[i][j][k]);
        }
    // An inner cell by hand: the eddy viscosity 0.09 k^2/epsilon over 0.7.
    const double k6 = kinen[6][3][3], e6 = epsilon[6][3][3];
    EXPECT_GT(diff[6][3][3], 1e-4);
    EXPECT_NEAR(diff[6][3][3], 0.09 * k6 * k6 / e6 / 0.7, 1e-9 * diff[6][3][3]);

    resetModelState();
    writeFile("control", control);
    prepare();
    readres();
    std::size_t n = 0;
    for (int i = 1; i <= xnumber + 1; ++i)
      for (int j = 1; j <= ynumber + 1; ++j)
        for (int k = 1; k <= znumber + 1; ++k, ++n)
          ASSERT_NEAR(diff[i][j][k], computed[n], 5e-8 * computed[n] + 1e-300) << i << j << k;
  }
}

// A grid change served on a converged field (the grid editor's Apply without
// a moved node) sets the G 7 faces up again for the same grid: the inflow
// keeps the turbulence of the case and the field stays converged.
TEST_F(WaterSolveTest, AGridChangeOnAConvergedFieldKeepsTheInflow) {
  copyExample("slope");
  prepare();
  solve();
  ASSERT_TRUE(logHas("Solution converged\r\n"));
  const double k = kinen[1][3][3], kMid = kinen[11][3][3];
  FlagGridChange = 1;
  solve();
  EXPECT_EQ(FlagGridChange, 0);
  EXPECT_LE(Iter, 3);
  EXPECT_DOUBLE_EQ(kinen[1][3][3], k);
  EXPECT_NEAR(kinen[11][3][3], kMid, 1e-3 * kMid);
}

// The model lock between two iterations: a thread that asks for the model
// while the solver computes (a window, a dialog's OK, a menu command) gets it
// when the iteration in hand ends, every time, all through the run.
TEST_F(WaterSolveTest, AThreadAskingForTheModelGetsItWhenTheIterationInHandEnds) {
  copyExample("basin");
  prepare();
  // Each iteration reports "<iteration> ResMax: ...".
  ModelLockProbe probe([](const char* message) {
    int iteration;
    return std::sscanf(message, "%d ResMax", &iteration) == 1 ? iteration : -1;
  });
  probe.run(solve);
  ASSERT_TRUE(logHas("Solution converged\r\n"));
  EXPECT_LE(probe.worst, 1) << "iterations one request waited, in a run of " << Iter;
  EXPECT_GE(probe.turns, 10);  // the probe was served during the run, not only after it
}

}  // namespace
