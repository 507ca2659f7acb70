// Solver set-up: inlet turbulence, walls, roughness, inflow and outflow faces,
// norms, relaxation and the start values of a fresh start.
#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <sstream>
#include <tuple>
#include <vector>

#include "flow/WaterSolve.h"
#include "flow/channelcase.h"
#include "model/coefficients.h"
#include "model/flags.h"
#include "model/sediment.h"
#include "model/tables.h"
#include "model/writeControl.h"

namespace {

// --- Inlet k and epsilon ---------------------------------------------------

struct InletRow {
  const char* name;
  std::string zlevels;
  double eddyMult;
};

void PrintTo(const InletRow& row, std::ostream* os) {
  *os << "levels " << (row.zlevels.empty() ? "0 20 40 60 80 100" : row.zlevels) << " (G 3), eddy viscosity factor "
      << row.eddyMult << " (F 9)";
}

class InletProfileTest : public ChannelTest, public ::testing::WithParamInterface<InletRow> {};

// Bed shear by Manning-Strickler; k falls from tau/300 at the first cell to
// half of it at the surface; epsilon = 0.09 k^2 / nu stays finite and
// positive with nu at most the section's 0.11 R u*, also when the first cell
// holds most of the depth.
TEST_P(InletProfileTest, ProfileOfTheInletSection) {
  const InletRow& row = GetParam();
  ChannelCase c;
  c.zlevels = row.zlevels;
  c.extra = cformat("F 9 %g\n", row.eddyMult);
  prepare(c);
  const double V = avvelocity[1], R = radius[1], M = ManArray[0];
  const double tau = 1000 * 9.81 * V * V / (M * M * std::pow(R, 0.3333));
  const double kb = tau / 300 * std::sqrt(row.eddyMult);
  const double nuT = 0.11 * R * std::sqrt(tau / 1000) * row.eddyMult;
  // The inlet's depth (the normal depth to the step's convergence) and its
  // cell centres at the G 3 fractions of it.
  std::vector<double> zd = {0};
  std::istringstream levels(row.zlevels.empty() ? "0 20 40 60 80 100" : row.zlevels);
  for (double level; levels >> level;) zd.push_back(level);
  const double h = zval[1][3][znumber] - zval[1][3][1], y1 = 0.5 * zd[2] / 100 * h;
  EXPECT_NEAR(h, 1.0, 1e-5);
  for (int k = 2; k <= znumber; ++k) {
    const double z = 0.5 * (zd[k] + zd[k - 1]) / 100 * h;
    const double kin = kinen[1][3][k], eps = epsilon[1][3][k];
    EXPECT_NEAR(kin, kb * (1 - 0.5 * (z - y1) / (h - y1)), 1e-12 * kb) << k;
    ASSERT_TRUE(std::isfinite(eps) && eps > 0) << k;
    EXPECT_LE(0.09 * kin * kin / eps, nuT * (1 + 1e-12)) << k;
    EXPECT_EQ(kinen[7][3][k], kin);
    EXPECT_EQ(epsilon[xnumber + 1][3][k], eps);
  }
  EXPECT_NEAR(kinen[1][3][2], kb, 1e-12 * kb);
}

INSTANTIATE_TEST_SUITE_P(Grids, InletProfileTest,
                         ::testing::Values(InletRow{"Uniform", "", 1.0}, InletRow{"FineFirstCell", "0 2 20 50 80 100", 1.0},
                                           InletRow{"FirstCellMostOfTheDepth", "0 70 80 90 95 100", 1.0},
                                           InletRow{"LowEddyMult", "", 0.1}, InletRow{"HighEddyMult", "", 10.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Wall flags --------------------------------------------------------------

// The flags one expects from the bed, the banks and the boxes, by hand.
struct Flags {
  std::map<std::tuple<char, int, int, int>, int> value;
  void set(char a, int i, int j, int k, int v) { value[{a, i, j, k}] = v; }
  int get(char a, int i, int j, int k) const {
    auto it = value.find({a, i, j, k});
    return it == value.end() ? 0 : it->second;
  }
};

void expectFlags(const Flags& e) {
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) {
        const int wi = e.get('I', i, j, k), wj = e.get('J', i, j, k), wk = e.get('K', i, j, k);
        EXPECT_EQ(WallI[i][j][k], wi) << i << " " << j << " " << k;
        EXPECT_EQ(WallJ[i][j][k], wj) << i << " " << j << " " << k;
        EXPECT_EQ(WallK[i][j][k], wk) << i << " " << j << " " << k;
        EXPECT_EQ(Wall[i][j][k], wi != 0 || wj != 0 || wk != 0) << i << " " << j << " " << k;
      }
}

// A box grid 10 x 7 x 6 with a blocked-out box of every kind: exactly the
// cells that touch a wall carry a flag, on the side where the wall is.
TEST_F(ChannelTest, WallFlagsOfBedBanksAndBoxes) {
  ChannelCase c;
  c.nx = 10;
  c.ny = 7;
  c.nz = 6;
  c.sections = "2 1 10";
  c.extra =
      "G 13 3 4 5 4 5 3 4\n"   // interior box: all sides; its bottom neighbour is the bed row
      "G 13 1 8 8 3 3 2 6\n"   // sides only, j1 = 3: no flag on the bank row j = 2
      "G 13 0 3 3 6 6 5 5\n"   // type 0: blocked, no flags
      "W 4 2 0 2 9 10 2 6\n";  // open the right bank of sections 9 and 10
  prepare(c);
  Flags e;
  for (int i = 2; i <= 10; ++i)
    for (int j = 2; j <= 7; ++j) e.set('K', i, j, 2, +1);
  for (int i = 2; i <= 10; ++i)
    for (int k = 2; k <= 6; ++k) {
      if (i < 9) e.set('J', i, 2, k, +1);
      e.set('J', i, 7, k, -1);
    }
  for (int i = 4; i <= 5; ++i)
    for (int k = 3; k <= 4; ++k) {
      e.set('J', i, 3, k, -1);
      e.set('J', i, 6, k, +1);
    }
  for (int j = 4; j <= 5; ++j)
    for (int k = 3; k <= 4; ++k) {
      e.set('I', 3, j, k, -1);
      e.set('I', 6, j, k, +1);
    }
  for (int i = 4; i <= 5; ++i)
    for (int j = 4; j <= 5; ++j) e.set('K', i, j, 5, +1);
  for (int k = 2; k <= 6; ++k) {
    e.set('J', 8, 4, k, +1);  // j2 + 1 of the second box
    e.set('I', 7, 3, k, -1);
    e.set('I', 9, 3, k, +1);
  }
  expectFlags(e);
  EXPECT_EQ(OBlok[4][4][3], 0);
  EXPECT_EQ(OBlok[3][6][5], 0);
  EXPECT_EQ(OBlok[3][6][4], 1);
  // A second call sets the same flags.
  FlagInitialized = 1;
  startup();
  expectFlags(e);
}

// The bank cells a side block is joined to carry no bank flag.
TEST_F(ChannelTest, SideBlockJointOpensTheBank) {
  writeExample("tjunction");
  prepareWrittenCase();
  for (int i = 2; i <= 21; ++i)
    for (int k = 2; k <= znumber; ++k) EXPECT_EQ(WallJ[i][2][k], i >= 8 && i <= 12 ? 0 : 1) << i;
  // A single side block starts at a tenth of the inlet velocity.
  EXPECT_NEAR(xvel[24][3][3], 0.1 * xvel[1][3][3], 1e-15);
  EXPECT_NEAR(yvel[24][3][3], 0.1 * xvel[1][3][3], 1e-15);
}

// --- Roughness ---------------------------------------------------------------

TEST_F(ChannelTest, RoughnessFromStricklerAndBedroughKeptOnLaterCalls) {
  ChannelCase c;
  c.manning = 50;
  c.discharge = 50 * 10 * std::sqrt(0.001);
  writeFile("bedrough",
            "B 5 3 0.05\n"
            "B 1 3 0.07\n"  // outside the columns: nothing
            "B 6 x 0.09\n"  // no index: nothing
            "B 7 4 0.03\n");
  prepare(c);
  const double ks = std::pow(26.0 / 50, 6);
  EXPECT_NEAR(ks, 0.0198, 1e-4);
  EXPECT_NEAR(XksWall, ks, 1e-15);
  EXPECT_EQ(Xks[5][3], 0.05);
  EXPECT_EQ(Xks[7][4], 0.03);
  EXPECT_NEAR(Xks[6][3], ks, 1e-15);
  EXPECT_NEAR(Xks[1 + 1][3], ks, 1e-15);
  EXPECT_EQ(Xkappa, 0.4);
  // The count is of the characters the scan took itself: one per record
  // letter, and the text of the records it skipped.
  EXPECT_TRUE(logHas("Have read 17 rouhness points from file 'bedrough'\r\n"));
  // After the flow field exists (a grid change, a second run, a read result).
  FlagInitialized = 1;
  startup();
  EXPECT_EQ(Xks[5][3], 0.05);
  EXPECT_EQ(Xks[7][4], 0.03);
}

TEST_F(ChannelTest, WallRoughnessGivenAndBedroughWithAHeader) {
  ChannelCase c;
  c.extra = "F 16 0.05\n";
  std::string file = "Bed roughness of every column, measured 2021\n";
  for (int i = 2; i <= c.nx; ++i)
    for (int j = 2; j <= c.ny; ++j) file += cformat("B %d %d %g\n", i, j, 0.001 * i + 0.0001 * j);
  writeFile("bedrough", file);
  prepare(c);
  EXPECT_EQ(XksWall, 0.05);
  // The scan stops after xnumber * ynumber + 1 characters of its own: the
  // header costs records at the end, and the log says so.
  EXPECT_EQ(Xks[2][2], 0.0022);
  EXPECT_EQ(Xks[11][6], 0.05);
  EXPECT_TRUE(logHas("Warning: 'bedrough' was scanned only to its first 67 characters\r\n"));
}

// --- Roughness of the sections through the water flow ----------------------

// The example channel (W 1 40) computed with further lines of control.
class SectionRoughnessTest : public ChannelTest {
 protected:
  struct Flow {
    std::vector<double> u, ks;
    double largest = 0;
  };
  static Flow flowInHand() {
    Flow f;
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j) {
        f.ks.push_back(Xks[i][j]);
        for (int k = 2; k <= znumber; ++k) {
          f.u.push_back(xvel[i][j][k]);
          f.largest = std::max(f.largest, std::fabs(xvel[i][j][k]));
        }
      }
    return f;
  }
  static void solve() {
    gFlagFlow = 1;
    ASSERT_EQ(WaterSolve(), FlowEnd::Converged);
  }
  Flow computed(const std::string& example, const std::string& extra) {
    resetModelState();
    FlagInitialized = 0;
    writeExample(example);
    if (example == "bedrough") writeFile("bedrough", exampleFile("bedrough/bedrough"));
    writeFile("control", readFile("control") + extra);
    prepareWrittenCase();
    solve();
    return flowInHand();
  }
  static void expectSameFlow(const Flow& a, const Flow& b, double tolerance = 1e-6) {
    ASSERT_EQ(a.u.size(), b.u.size());
    for (std::size_t n = 0; n < a.u.size(); ++n) ASSERT_NEAR(a.u[n], b.u[n], tolerance * b.largest) << n;
    EXPECT_TRUE(a.ks == b.ks);
  }
  // The mean velocity of the bed cells of columns i1..i2.
  static double bedVelocity(int i1, int i2) {
    double sum = 0;
    int n = 0;
    for (int i = i1; i <= i2; ++i)
      for (int j = 2; j <= ynumber; ++j, ++n) sum += xvel[i][j][2];
    return sum / n;
  }
  // W 5 with Strickler number M for sections s1..s2.
  static std::string sections(int s1, int s2, double M) {
    std::string w = cformat("W 5 %d", s2 - s1 + 1);
    for (int s = s1; s <= s2; ++s) w += cformat(" %d %g", s, M);
    return w + "\n";
  }
};

// The Strickler number of every section (W 5) is the roughness of its
// columns in the three-dimensional flow, not only in the start profile: M 25
// on every section is W 1 25; M 25 on the downstream half gives a flow
// between those of M 40 and M 25, whose rough half is slower near the bed.
TEST_F(SectionRoughnessTest, TheStricklerNumberOfEachSectionReachesTheFlow) {
  const Flow rough = computed("channel", "W 1 25 10 2.0\n");
  const double roughBed = bedVelocity(2, 11);
  expectSameFlow(computed("channel", sections(0, 11, 25)), rough);

  computed("channel", "");
  const double smoothBed = bedVelocity(2, 11);
  ASSERT_LT(roughBed, 0.9 * smoothBed);

  computed("channel", sections(7, 11, 25));
  EXPECT_NEAR(Xks[7][3], std::pow(26.0 / 25, 6), 1e-12);
  EXPECT_NEAR(Xks[6][3], std::pow(26.0 / 40, 6), 1e-12);
  EXPECT_NEAR(XksWall, std::pow(26.0 / 40, 6), 1e-12);  // the side walls: section 0
  const double bed = bedVelocity(2, 11);
  EXPECT_GT(bed, roughBed + 0.1 * (smoothBed - roughBed));
  EXPECT_LT(bed, smoothBed - 0.1 * (smoothBed - roughBed));
  EXPECT_LT(bedVelocity(7, 11), 0.8 * bedVelocity(2, 6));
}

// The roughness of the sections, and that of `bedrough`, stay with the
// flow: a second W goes on from the converged field with the same roughness
// (its few iterations move the flow within the convergence limit; section
// 0's roughness on every column would move it by a tenth), and control.new
// (with W 5 and without a derived F 16), read as the case's control,
// computes the same flow.
TEST_F(SectionRoughnessTest, ARestartAndControlNewKeepTheRoughness) {
  struct Row {
    const char* example;
    std::string extra;
  };
  for (const Row& row : {Row{"channel", sections(7, 11, 25)}, Row{"bedrough", ""}}) {
    SCOPED_TRACE(row.example);
    const Flow first = computed(row.example, row.extra);
    solve();  // " WW"
    EXPECT_LE(Iter, 3);
    expectSameFlow(flowInHand(), first, 1e-4);

    writeControl();
    const std::string written = readFile("control.new");
    EXPECT_EQ(written.find("F 16"), std::string::npos) << written;
    if (!row.extra.empty()) {
      EXPECT_NE(written.find("W 5 5 7 25.000000 8 25.000000"), std::string::npos) << written;
    }
    writeFile("control", written);
    resetModelState();
    FlagInitialized = 0;
    prepareWrittenCase();
    solve();
    expectSameFlow(flowInHand(), first);
  }
}

// --- A later call keeps the flow field ---------------------------------------

TEST_F(ChannelTest, LaterCallKeepsTheFlowField) {
  ChannelCase c;
  c.extra = "F 19 1.0\nG 8 3 4 2 3 2 3 0.3 0.2 0.1\n";
  prepare(c);
  auto snapshot = [] {
    std::vector<double> v;
    for (double*** a : {xvel, yvel, zvel, kinen, epsilon})
      for (int i = 0; i <= xnumber + 2; ++i)
        for (int j = 0; j <= ynumber + 2; ++j)
          for (int k = 0; k <= znumber + 2; ++k) v.push_back(a[i][j][k]);
    for (double*** a : {Pres, invAP})
      for (int i = 0; i <= xnumber + 1; ++i)
        for (int j = 0; j <= ynumber + 1; ++j)
          for (int k = 0; k <= znumber + 1; ++k) v.push_back(a[i][j][k]);
    return v;
  };
  for (int i = 2; i <= xnumber; ++i) invAP[i][3][3] = 0.25 * i;
  const std::vector<double> before = snapshot();
  FlagInitialized = 1;
  startup();
  EXPECT_TRUE(before == snapshot());
}

// --- Inflow and outflow faces ------------------------------------------------

std::string record(int type, int side, int paralell, double Q, const char* direction) {
  // Every face of the side on a grid of 6 x 5 x 5 lines.
  const int a2 = std::abs(side) == 1 ? 5 : 6;
  return cformat("G 7 %d %d 2 %d 2 5 %d 0 %g %s\n", type, side, a2, paralell, Q, direction);
}

// Every record delivers exactly 1000 Q kg/s, into the domain for inflow and
// out of it for outflow, on every side, with every direction setting, on a
// Cartesian, a rotated and a skewed grid. Along a grid line that crosses the
// face at an angle, or in a given direction, the speed is raised so that
// the face still carries the discharge.
TEST_F(ChannelTest, EveryRecordCarriesItsDischarge) {
  struct Grid {
    double angle, skew;
  };
  for (const Grid grid : {Grid{0, 0}, Grid{M_PI / 6, 0}, Grid{0, 0.3}})
    for (int side : {1, -1, 2, -2, 3, -3})
      for (int type : {0, 1})
        for (int paralell : {0, 1, 2}) {
          SCOPED_TRACE(cformat("angle %g skew %g side %d type %d paralell %d", grid.angle, grid.skew, side, type,
                               paralell));
          resetModelState();
          FlagInitialized = 0;
          ChannelCase c;
          c.nx = 6;
          c.ny = 5;
          c.nz = 5;
          c.length = 50;
          c.width = 8;
          c.sections = "2 1 6";
          c.angle = grid.angle;
          c.skew = grid.skew;
          const double Q = 3.0;
          const char* direction = std::abs(side) == 3 ? "0 0.6 0.8" : "0.6 0.8 0";
          c.extra = record(type, side, paralell, Q, direction) +
                    record(1 - type, side == -1 ? 1 : -1, 0, Q, "1 0 0");
          prepare(c);
          const double expected = 1000 * Q * (type == 0 ? 1 : -1) * (side > 0 ? 1 : -1);
          EXPECT_NEAR(recordFlux(IO[1]), expected, 1e-10 * 1000 * Q);
          EXPECT_NEAR(NormResidual[4], 1000 * Q, 1e-9);
        }
}

// Two faces of area A and B carrying Q in and out: the momentum norm is
// 500 Q^2 / A + 500 Q^2 / B and the mass norm 1000 Q.
TEST_F(ChannelTest, NormsOfAnInflowOutflowPair) {
  ChannelCase c;
  c.extra = "G 7 0 1 2 6 2 6 0 0 10.0 1 0 0\nG 7 1 -1 2 6 2 6 0 0 10.0 1 0 0\n";
  prepare(c);
  double A = 0, B = 0;  // 10 m by the normal depth
  for (int j = 2; j <= ynumber; ++j)
    for (int k = 2; k <= znumber; ++k) {
      A += m_ar_x[1][j][k];
      B += m_ar_x[xnumber][j][k];
    }
  EXPECT_NEAR(A, 10.0, 1e-4);
  EXPECT_NEAR(NormResidual[1], 500 * 100 / A + 500 * 100 / B, 1e-8);
  EXPECT_EQ(NormResidual[2], NormResidual[1]);
  EXPECT_NEAR(NormResidual[4], 10000, 1e-9);
  EXPECT_GT(NormResidual[5], 0);
  EXPECT_GT(NormResidual[6], 0);
  // Q / A normal to the faces; the outflow face too, pointing out.
  EXPECT_NEAR(xvel[1][3][3], 10.0 / A, 1e-12);
  EXPECT_NEAR(xvel[xnumber + 1][3][3], 10.0 / B, 1e-12);
}

TEST_F(ChannelTest, NormsFromTheInletWithoutRecords) {
  ChannelCase c;
  prepare(c);
  double mass = 0;
  for (int j = 2; j <= ynumber; ++j)
    for (int k = 2; k <= znumber; ++k) mass += faceFluxI(1, 1, j, k);
  EXPECT_NEAR(NormResidual[4], mass, 1e-9);
  EXPECT_NEAR(NormResidual[4], 1000 * c.discharge, 1e-6);
}

TEST_F(ChannelTest, DeadInletRefused) {
  ChannelCase c;
  prepare(c);
  for (int j = 0; j <= ynumber + 2; ++j)
    for (int k = 0; k <= znumber + 2; ++k) xvel[1][j][k] = yvel[1][j][k] = 0;
  FlagInitialized = 0;
  // The set-up itself leaves the field at rest alone (a run string may read
  // `result` next); the flow computation refuses it.
  startup();
  EXPECT_EQ(NormResidual[4], 0.0);
  EXPECT_EXIT(requireInletFlow(), ::testing::ExitedWithCode(256 - 2), "");
  EXPECT_TRUE(logHas("Error in setting of residual (stest)\r\n"));
}

struct BalanceRow {
  const char* name;
  double in, out;
  int code;  // 0: passes
  const char* log;
};

void PrintTo(const BalanceRow& row, std::ostream* os) {
  os->precision(10);
  *os << "inflow " << row.in << " m3/s, outflow " << row.out << " m3/s, ";
  if (row.code == 0)
    *os << "passes";
  else
    *os << "ends with code " << row.code;
}

class BalanceTest : public ChannelTest, public ::testing::WithParamInterface<BalanceRow> {};

TEST_P(BalanceTest, InflowMustEqualOutflow) {
  const BalanceRow& row = GetParam();
  ChannelCase c;
  c.extra = cformat("G 7 0 1 2 6 2 6 0 0 %.12g 1 0 0\nG 7 1 -1 2 6 2 6 0 0 %.12g 1 0 0\n", row.in, row.out);
  if (row.code == 0) {
    prepare(c);
    EXPECT_NEAR(NormResidual[4], 1000 * row.out, 1e-9);
    return;
  }
  readAndInitialise(c);
  MultiBlockInit();
  smetric();
  EXPECT_EXIT(startup(), ::testing::ExitedWithCode(row.code & 0xff), "");
  EXPECT_TRUE(logHas(row.log)) << readFile("boogie");
}

INSTANTIATE_TEST_SUITE_P(
    Records, BalanceTest,
    ::testing::Values(BalanceRow{"Equal", 10, 10, 0, ""}, BalanceRow{"JustWithin", 10, 10 * (1 - 1.9e-6), 0, ""},
                      BalanceRow{"Unbalanced", 10, 9.99, 1, "Error in continuity, IO\r\nFluxUt = 10000.000000, FluxTot = 9990.000000\r\n"},
                      BalanceRow{"AllZero", 0, 0, 1, "zero outflow"}),
    [](const auto& info) { return std::string(info.param.name); });

// A direction that runs along the face gives it no flow to carry.
TEST_F(ChannelTest, DirectionAlongTheFaceRefused) {
  ChannelCase c;
  c.extra = "G 7 0 1 2 6 2 6 2 0 10.0 2.0 1.0 0\nG 7 1 -1 2 6 2 6 0 0 10.0 1 0 0\n";
  readAndInitialise(c);
  MultiBlockInit();
  smetric();
  EXPECT_EXIT(startup(), ::testing::ExitedWithCode(1), "");
  EXPECT_TRUE(logHas("Error in G 7: for wall no: 1\r\n"));
}

// A side channel feeding 4 m3/s through its joint: the joint faces carry
// -4000 kg/s (toward the main block) and the carried fluxes the share times
// the values; an outflow joint carries its share and nothing else.
TEST_F(ChannelTest, JointRecordsShareTheDischarge) {
  const std::string nodes = exampleFile("tjunction/koordina");
  for (int type : {0, 1}) {
    SCOPED_TRACE(type);
    resetModelState();
    FlagInitialized = 0;
    FlagLoggfilReplayed = 0;
    writeFile("koordina", nodes);
    writeFile("control",
              "G 1 27 6 6 1\nG 3 0 20 40 60 80 100\nW 1 40 12 2.0\nW 2 4 1 11 21 27\nW 3 1 21 8\n" +
                  std::string(type == 0 ? "G 7 0 1 2 6 2 6 0 0 8.0 1 0 0\nG 7 0 11 2 6 2 6 0 0 4.0 1 0 0\n"
                                        : "G 7 0 1 2 6 2 6 0 0 16.0 1 0 0\nG 7 1 11 2 6 2 6 0 0 4.0 1 0 0\n") +
                  (type == 0 ? "G 7 1 -1 2 6 2 6 0 0 12.0 1 0 0\n" : "G 7 1 -1 2 6 2 6 0 0 12.0 1 0 0\n"));
    prepareWrittenCase();
    double mass = 0;
    for (int j = 2; j <= 6; ++j)
      for (int k = 2; k <= 6; ++k) {
        const double share = MBFlow[1][0][j][k];
        mass += share;
        EXPECT_EQ(MBFlow[1][4][j][k], 0.0);
        if (type == 0) {
          EXPECT_NEAR(MBFlow[1][5][j][k] / -share, MBFlow[1][5][2][2] / -MBFlow[1][0][2][2], 1e-12);
          EXPECT_GT(MBFlow[1][6][j][k], 0);
        } else {
          for (int e = 1; e <= 6; ++e) EXPECT_EQ(MBFlow[1][e][j][k], 0.0);
        }
      }
    EXPECT_NEAR(mass, type == 0 ? -4000.0 : 4000.0, 1e-9);
  }
}

// --- Relaxation, start boxes, innflow, start pressure ------------------------

TEST_F(ChannelTest, RelaxationFactorsOrTheirFallBacks) {
  struct Row {
    double value;
    bool kept;
  };
  for (const Row row : {Row{0, false}, Row{0.01, false}, Row{0.5, true}, Row{2.0, false}, Row{2.5, false}}) {
    SCOPED_TRACE(row.value);
    resetModelState();
    FlagInitialized = 0;
    ChannelCase c;
    c.extra = cformat("K 3 %g 0.8 0.8 %g %g %g\n", row.value, row.value, row.value, row.value);
    prepare(c);
    EXPECT_EQ(relaxVelocity, row.kept ? row.value : 0.8);
    EXPECT_EQ(relaxPressure, row.kept ? row.value : 0.2);
    EXPECT_EQ(relaxK, row.kept ? row.value : 0.5);
    EXPECT_EQ(relaxEpsilon, row.kept ? row.value : 0.5);
  }
}

TEST_F(ChannelTest, StartBoxClippedAndInnflowReadOnAFreshStart) {
  ChannelCase c;
  c.extra = "G 8 0 30 0 30 0 30 0.3 0.2 0.1\n";
  writeFile("innflow", "E 3 3 0.5 0.1 0.0\nE 1 3 9 9 9\nE 4 4 0.6 0.1\n");
  prepare(c);
  // The box covers the inner cells only.
  EXPECT_EQ(xvel[2][3][3], 0.3);
  EXPECT_EQ(zvel[xnumber][ynumber][znumber], 0.1);
  EXPECT_EQ(zvel[5][3][znumber + 1], 0.0);
  EXPECT_NE(xvel[xnumber + 1][3][3], 0.3);
  // innflow sets the inlet cells it names with three velocities.
  EXPECT_EQ(xvel[1][3][3], 0.5);
  EXPECT_EQ(yvel[1][3][3], 0.1);
  EXPECT_NE(xvel[1][4][4], 0.6);
  EXPECT_TRUE(logHas("velocity data sets from file 'innflow'"));
  // On a later call the file is opened and closed, not read.
  xvel[1][3][3] = 7.0;
  writeFile("boogie", "");
  FlagInitialized = 1;
  startup();
  EXPECT_EQ(xvel[1][3][3], 7.0);
  EXPECT_FALSE(logHas("innflow"));
}

// Hydrostatic start pressure below the top node of line (znumber, 3), or of
// the outlet line (xnumber, 3) on a grid of fewer sections.
TEST_F(ChannelTest, StartPressureFromTheReferenceLine) {
  for (int nx : {11, 4}) {
    SCOPED_TRACE(nx);
    resetModelState();
    FlagInitialized = 0;
    ChannelCase c;
    c.nx = nx;
    c.nz = 6;
    c.sections = cformat("2 1 %d", nx);
    c.extra = "F 19 0.5\n";
    prepare(c);
    const int ref = nx == 11 ? 6 : 4;
    for (int i : {2, nx})
      for (int k : {2, 5})
        EXPECT_NEAR(Pres[i][3][k], 0.5 * 9810 * (zval[i][3][6] - zval[ref][3][6]), 1e-9) << i << " " << k;
  }
}

}  // namespace
