// Initial water surface and flow field of an open channel, against hand
// hydraulics: normal depth, backwater, log-law profiles, continuity.
#include <cctype>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "flow/channelcase.h"

namespace {

constexpr double G = 9.81;

double depthAt(int i, int j) { return zval[i][j][znumber] - zval[i][j][1]; }

// Discharge through section i: cell velocities times the mean of the
// section's two face areas (the inflow face alone at section 1).
double sectionDischarge(int i) {
  double q = 0;
  for (int j = 2; j <= ynumber; ++j)
    for (int k = 2; k <= znumber; ++k)
      q += xvel[i][j][k] * (i == 1 ? m_ar_x[1][j][k] : 0.5 * (m_ar_x[i - 1][j][k] + m_ar_x[i][j][k]));
  return q;
}

struct NormalRow {
  const char* name;
  double length, slope, depth;
  std::string sections;
};

// The sections of a W 2 data set, without its count.
std::string initialSections(const std::string& w2) {
  const std::size_t blank = w2.find(' ');
  return blank == std::string::npos ? "" : w2.substr(blank + 1);
}

void PrintTo(const NormalRow& row, std::ostream* os) {
  *os << row.length << " m long, slope " << row.slope << ", normal depth " << row.depth << " m, W 2 sections "
      << initialSections(row.sections);
}

class NormalDepthTest : public ChannelTest, public ::testing::WithParamInterface<NormalRow> {};

// Uniform flow: Q = M A R^(2/3) S^(1/2) with R = h on a wide flat section
// (the perimeter is the bed width). The step reaches the normal depth at
// every section, also where the first trial level is below the upstream bed.
TEST_P(NormalDepthTest, EverySectionAtNormalDepth) {
  const NormalRow& row = GetParam();
  ChannelCase c;
  c.length = row.length;
  c.slope = row.slope;
  c.level = row.depth;
  c.sections = row.sections;
  const double h = row.depth, B = c.width, M = c.manning;
  c.discharge = M * B * h * std::pow(h, 2.0 / 3.0) * std::sqrt(row.slope);
  if (h == 1.0) c.discharge = 9.4868;
  readAndInitialise(c);

  const double Q = c.discharge, V = Q / (B * h), tol = h == 1.0 ? 1e-5 : 1e-3 * h;
  for (int i = 1; i <= xnumber; ++i)
    for (int j = 1; j <= ynumber; ++j) EXPECT_NEAR(depthAt(i, j), h, tol) << i << " " << j;
  for (int i = 1; i <= xnumber; ++i) {
    EXPECT_NEAR(avvelocity[i], V, 1e-4 * V) << i;
    EXPECT_NEAR(radius[i], h, tol) << i;
    EXPECT_NEAR(grade[i], row.slope, 3e-3 * row.slope) << i;
    // Exact where neighbouring sections have equal areas; the supercritical
    // row keeps the step's convergence differences between them.
    EXPECT_NEAR(sectionDischarge(i), Q, (h == 1.0 ? 1e-10 : 1e-5) * Q) << i;
    for (int j = 2; j <= ynumber; ++j) {
      EXPECT_NEAR(bedshear[i][j], 1000 * G * h * row.slope, 3e-3 * 1000 * G * h * row.slope);
      // Above 0.3 h the start diffusivity is 0.11 h u*.
      const double ustar = std::sqrt(G * h * row.slope);
      EXPECT_NEAR(diff[i][j][znumber], 0.11 * h * ustar, 3e-3 * 0.11 * h * ustar);
    }
  }
  EXPECT_EQ(zvel[5][3][3], 0.0);
  EXPECT_EQ(yvel[5][3][3], 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Channels, NormalDepthTest,
    ::testing::Values(NormalRow{"RiseBelowDepth", 500, 0.001, 1.0, "2 1 11"},
                      NormalRow{"RiseEqualsDepth", 1000, 0.001, 1.0, "2 1 11"},
                      NormalRow{"RiseAboveDepth", 1500, 0.001, 1.0, "2 1 11"},
                      NormalRow{"SupercriticalOutlet", 300, 0.02, 0.5, "11 1 2 3 4 5 6 7 8 9 10 11"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChannelTest, NormalDepthValuesOfTheTextbookCase) {
  ChannelCase c;  // 10 m wide, S = 0.001, M = 30, Q = 9.4868 m3/s, h = 1 m
  readAndInitialise(c);
  EXPECT_NEAR(avvelocity[6], 0.94868, 1e-5);
  EXPECT_NEAR(grade[6], 0.001, 1e-8);
  EXPECT_NEAR(bedshear[6][3], 9.81, 1e-4);
  EXPECT_NEAR(diff[6][3][znumber], 0.010895, 1e-6);
}

// M1 backwater: 2 m at the outlet, one reach of 1 km. The step balances the
// level difference by the friction slope of the mean section alone.
TEST_F(ChannelTest, BackwaterFollowsTheFrictionStep) {
  ChannelCase c;
  c.level = 2.0;
  readAndInitialise(c);
  const double Q = c.discharge, B = c.width, M = c.manning, L = c.length;
  auto upstreamLevel = [&](double h1) {
    const double v = 0.5 * (Q / (B * h1) + Q / (B * 2.0));
    const double r = 0.5 * (h1 + 2.0);
    return 2.0 + L * v * v / (std::pow(r, 1.333) * M * M);
  };
  double lo = 0.5, hi = 3.0;  // the bed at section 1 is 1 m above the outlet's
  for (int n = 0; n < 200; ++n) {
    const double mid = 0.5 * (lo + hi);
    (upstreamLevel(mid) - 1.0 > mid ? lo : hi) = mid;
  }
  const double h1 = 0.5 * (lo + hi);
  EXPECT_NEAR(h1, 1.2281, 1e-4);
  EXPECT_NEAR(depthAt(1, 3), h1, 1e-5);
  // Between the two levels the surface is straight in plan distance.
  for (int i = 1; i <= xnumber; ++i) {
    const double x = c.x(i);
    EXPECT_NEAR(zval[i][3][znumber], 2.0 + (h1 + 1.0 - 2.0) * (L - x) / L, 1e-5) << i;
  }
}

struct ProfileRow {
  double manning, ks;
};

void PrintTo(const ProfileRow& row, std::ostream* os) {
  *os << "Strickler coefficient " << row.manning << ", roughness " << row.ks << " m";
}

std::string stricklerName(const ::testing::TestParamInfo<ProfileRow>& info) {
  return "Strickler" + std::to_string(static_cast<int>(info.param.manning));
}

class LogProfileTest : public ChannelTest, public ::testing::WithParamInterface<ProfileRow> {};

// u = (u*/0.4) ln(30 y / ks) with ks = (26/M)^6 limited to 0.0001..0.1 m.
TEST_P(LogProfileTest, VelocityFollowsTheLogLaw) {
  const ProfileRow& row = GetParam();
  ChannelCase c;
  c.manning = row.manning;
  c.discharge = row.manning * 10 * std::sqrt(0.001);
  readAndInitialise(c);
  for (int k = 3; k <= znumber; ++k) {
    const double y1 = 0.1, yk = 0.1 + 0.2 * (k - 2);  // cell centres of five equal layers, h = 1
    const double expected = std::log(30 * yk / row.ks) / std::log(30 * y1 / row.ks);
    EXPECT_NEAR(xvel[6][3][k] / xvel[6][3][2], expected, 1e-6) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Roughness, LogProfileTest,
                         ::testing::Values(ProfileRow{30, 0.1}, ProfileRow{40, std::pow(26.0 / 40, 6)},
                                           ProfileRow{180, 0.0001}),
                         stricklerName);

TEST_F(ChannelTest, LogLawRatioForStrickler40) {
  const double ks = std::pow(26.0 / 40, 6);
  EXPECT_NEAR(ks, 0.07542, 1e-5);
  EXPECT_NEAR(std::log(30 * 0.5 / ks) / std::log(30 * 0.05 / ks), 1.7700, 1e-4);
}

// The inflow section points along the grid line from node (1, j) to (2, j)
// unless option I keeps it along x.
TEST_F(ChannelTest, InflowSectionTurnedAlongTheGrid) {
  double speed = 0;
  for (bool optionI : {true, false}) {
    resetModelState();
    ChannelCase c;
    c.angle = M_PI / 6;
    if (optionI) c.extra = "F 7 I\n";
    readAndInitialise(c);
    const double u = xvel[1][3][3], v = yvel[1][3][3];
    if (optionI) {
      EXPECT_EQ(v, 0.0);
      speed = u;
    } else {
      EXPECT_NEAR(std::atan2(v, u), M_PI / 6, 1e-12);
      EXPECT_NEAR(std::hypot(u, v), speed, 1e-12);
      EXPECT_EQ(yvel[2][3][3], 0.0);  // the other sections keep their velocity along x
    }
  }
  EXPECT_GT(speed, 0.5);
}

struct DryRow {
  const char* fill;
  double dryDepth;
};

void PrintTo(const DryRow& row, std::ostream* os) {
  *os << "fill criterion " << row.fill << " (F 23), bank dug " << row.dryDepth << " m below the water level";
}

std::string fillName(const ::testing::TestParamInfo<DryRow>& info) {
  std::string name = "Fill";
  for (const char* p = info.param.fill; *p; ++p) name += std::isdigit(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

class DryBankTest : public ChannelTest, public ::testing::WithParamInterface<DryRow> {};

// A bank line whose bed lies less than 0.1 m below the water level is dug to
// the dry depth below it; every column is then stretched by the G 3 levels.
TEST_P(DryBankTest, ShallowBankDugToTheDryDepth) {
  ChannelCase c;
  c.zlevels = "0 10 30 60 80 100";
  c.bed = [&c](int i, int j) { return i == 11 && j == 1 ? 0.95 : c.slope * (c.length - c.x(i)); };
  c.extra = std::string("F 23 0 ") + GetParam().fill + "\n";
  readAndInitialise(c);
  const double a = GetParam().dryDepth;
  EXPECT_NEAR(zval[11][1][1], 1.0 - a, 1e-12);
  const double levels[] = {0, 0, 10, 30, 60, 80, 100};
  for (int k = 1; k <= znumber; ++k) {
    EXPECT_NEAR(zval[11][1][k], 1.0 - a + a * levels[k] / 100, 1e-12) << k;
    EXPECT_NEAR(zval[11][4][k], levels[k] / 100, 1e-12) << k;
    EXPECT_EQ(zval[0][4][k], zval[1][4][k]);
    EXPECT_EQ(zval[12][4][k], zval[11][4][k]);
  }
}

INSTANTIATE_TEST_SUITE_P(FillCriteria, DryBankTest,
                         ::testing::Values(DryRow{"0", 0.1}, DryRow{"0.3", 0.3}, DryRow{"0.005", 0.1}), fillName);

// Task letter V: the surface and the grid are set again, the flow field is
// left as it is. The case preparation sets the start field whatever the run
// string holds, so that a run string with V still starts from a moving field.
TEST_F(ChannelTest, TaskLetterVSetsTheSurfaceAndKeepsTheFlowField) {
  ChannelCase c;
  c.level = 2.0;
  c.run = "WV";
  readAndInitialise(c);
  EXPECT_NEAR(zval[11][3][znumber], 2.0, 1e-12);
  EXPECT_GT(xvel[5][3][3], 0.0);
  EXPECT_GT(bedshear[5][3], 0.0);
  xvel[5][3][3] = 0.123;
  bedshear[5][3] = -2.0;
  for (int j = 1; j <= ynumber; ++j) zval[11][j][znumber] = 2.5;
  initial_surface();
  EXPECT_NEAR(zval[11][3][znumber], 2.0, 1e-12);
  EXPECT_GT(m_armap[5][3], 0);
  EXPECT_EQ(xvel[5][3][3], 0.123);
  EXPECT_EQ(bedshear[5][3], -2.0);
}

// The logged bed changes are replayed once, and the surface computed again
// on the changed bed; a later V does not add them a second time.
TEST_F(ChannelTest, LoggedBedReplayedOnce) {
  ChannelCase c;
  writeFile("loggfil.pre", "T 100.0\na 6 3 0.2\n");
  readAndInitialise(c);
  const std::string log = readFile("boogie");
  std::size_t lines = 0;
  for (std::size_t p = log.find("Waterlevel = "); p != std::string::npos; p = log.find("Waterlevel = ", p + 1))
    ++lines;
  EXPECT_EQ(lines, 2u * (xnumber - 1));
  const double bed = zval[6][3][1];
  EXPECT_GT(bed, c.bedAt(6, 3) + 0.01);
  initial_surface();
  EXPECT_EQ(zval[6][3][1], bed);
}

struct FailRow {
  const char* name;
  std::string sections, zlevels;
  int code;
  const char* log;
};

void PrintTo(const FailRow& row, std::ostream* os) {
  *os << "W 2 sections " << initialSections(row.sections);
  if (!row.zlevels.empty()) *os << ", levels " << row.zlevels << " (G 3)";
  *os << ", ends with code " << row.code;
}

class InitialFailureTest : public ChannelTest, public ::testing::WithParamInterface<FailRow> {};

TEST_P(InitialFailureTest, EndsWithItsCodeAndMessage) {
  const FailRow& row = GetParam();
  ChannelCase c;
  c.sections = row.sections;
  c.zlevels = row.zlevels;
  EXPECT_EXIT(readAndInitialise(c), ::testing::ExitedWithCode(row.code & 0xff), "");
  EXPECT_TRUE(logHas(row.log)) << readFile("boogie");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InitialFailureTest,
    ::testing::Values(
        FailRow{"RepeatedSection", "4 1 6 6 11", "", -3,
                "Error in initiation of water surface,  Crossnr=crossfor for i=6\r\n"},
        FailRow{"NoSectionOne", "2 6 11", "", -3, "W 2 does not begin with section 1"},
        FailRow{"OnlyTheOutlet", "1 11", "", -3, "W 2 does not begin with section 1"},
        FailRow{"FirstCellWithoutHeight", "2 1 11", "0 0 25 50 75 100", 24,
                "error in sixth loop initial-v:\r\ni=1 j=2 k=2\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Section 6 placed onto section 11: the step has no distance to work with.
TEST_F(ChannelTest, CoincidentMiddleNodesRefused) {
  ChannelCase c;
  c.sections = "3 1 6 11";
  writeCase(c);
  std::string text;
  for (int i = 1; i <= c.nx; ++i)
    for (int j = 1; j <= c.ny; ++j)
      text += cformat("%d %d %.12g %.12g %.12g\n", i, j, c.x(i == 6 ? 11 : i), c.y(j), c.bedAt(i, j));
  writeFile("koordina", text);
  ASSERT_TRUE(scanG1());
  EXPECT_EXIT((kread(), initial()), ::testing::ExitedWithCode(256 - 3), "");
  EXPECT_TRUE(logHas(" Error in initiating velocities\r\n"));
}

}  // namespace
