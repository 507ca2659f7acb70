// Initial flow field of a closed conduit against hand hydraulics.
#include <cmath>

#include "flow/channelcase.h"

namespace {

// A box culvert 4 m wide and 2 m high carrying 8 m3/s, Strickler 50.
ChannelCase culvert() {
  ChannelCase c;
  c.length = 100;
  c.width = 4;
  c.slope = 0.002;
  c.roof = 2;
  c.manning = 50;
  c.discharge = 8;
  return c;
}

// Mass flux (m3/s) through the i-face at line i from the velocities of cell i.
double faceDischarge(int i) {
  double q = 0;
  for (int j = 2; j <= ynumber; ++j)
    for (int k = 2; k <= znumber; ++k) q += xvel[i][j][k] * m_ar_x[i][j][k];
  return q;
}

// A = b H = 8, P = 2 b = 8 (bed and roof), R = 1, V = Q/A = 1,
// S = (V / (M R^(2/3)))^2 = 4e-4, tau = rho g R S, diff = 0.11 R u*.
TEST_F(ChannelTest, RectangularConduitCarriesQOverA) {
  readAndInitialise(culvert());
  const double S = std::pow(1.0 / 50, 2), ustar = std::sqrt(9.81 * S);
  for (int i = 1; i <= xnumber; ++i) {
    EXPECT_NEAR(radius[i], 1.0, 1e-9);
    EXPECT_NEAR(avvelocity[i], 1.0, 1e-9);
    EXPECT_NEAR(grade[i], 4.0e-4, 1e-9);
    EXPECT_NEAR(faceDischarge(i), 8.0, 1e-8) << i;
    for (int j = 2; j <= ynumber; ++j) {
      EXPECT_NEAR(bedshear[i][j], 3.924, 1e-6);
      for (int k = 2; k <= znumber; ++k) {
        EXPECT_NEAR(xvel[i][j][k], 1.0, 1e-9);
        EXPECT_NEAR(diff[i][j][k], 0.11 * ustar, 1e-9);
      }
    }
  }
  EXPECT_NEAR(ustar, 0.06264, 1e-5);
  EXPECT_NEAR(0.11 * ustar, 0.006891, 1e-6);
}

// The roof falls linearly from 2 m to 1 m: each section's velocity is Q/A,
// then the mean of two neighbouring sections.
TEST_F(ChannelTest, ContractingConduit) {
  ChannelCase c = culvert();
  c.height = [&c](int i, int) { return 2.0 - (i - 1.0) / (c.nx - 1); };
  readAndInitialise(c);
  auto sectionVelocity = [&](int i) { return 8.0 / (4.0 * c.height(i, 1)); };
  for (int i : {2, 6, 11}) {
    EXPECT_NEAR(avvelocity[i], 0.5 * (sectionVelocity(i) + sectionVelocity(i - 1)), 1e-9) << i;
    EXPECT_NEAR(xvel[i][3][3], avvelocity[i], 1e-12);
  }
}

// Columns of the G 2 box, and the sections just upstream of it, give the
// section no area and get no velocity; the rest of the section carries Q.
TEST_F(ChannelTest, BlockedBoxReducesTheConduitSection) {
  ChannelCase c = culvert();
  c.extra = "G 2 4 6 3 4\n";
  readAndInitialise(c);
  for (int i = 1; i <= xnumber; ++i) {
    const bool reduced = i >= 3 && i <= 6;
    // The face mean of two sections of different area does not carry Q.
    if (reduced == (i - 1 >= 3 && i - 1 <= 6) || i == 1) {
      EXPECT_NEAR(faceDischarge(i), 8.0, 1e-8) << i;
    }
    for (int j = 2; j <= ynumber; ++j) {
      const bool blocked = reduced && (j == 3 || j == 4);
      EXPECT_EQ(xvel[i][j][3] == 0.0, blocked) << i << " " << j;
      if (!blocked && i > 1) {
        const double a = reduced ? 3.0 / 5 * 8 : 8.0;
        const double aUp = i - 1 >= 3 && i - 1 <= 6 ? 3.0 / 5 * 8 : 8.0;
        EXPECT_NEAR(xvel[i][j][3], 0.5 * (8.0 / a + 8.0 / aUp), 1e-9) << i;
      }
    }
  }
}

TEST_F(ChannelTest, RunWithRStopsAfterTheHydraulics) {
  ChannelCase c = culvert();
  c.run = "RW";
  readAndInitialise(c);
  EXPECT_NEAR(radius[5], 1.0, 1e-9);
  EXPECT_NEAR(avvelocity[5], 1.0, 1e-9);
  EXPECT_NEAR(grade[5], 1.0 / std::pow(1.0, 1.333) / 2500, 1e-9);
  EXPECT_GT(m_armap[5][3], 0);
  EXPECT_EQ(xvel[5][3][3], 0.0);
  EXPECT_EQ(bedshear[5][3], -2.0);
}

TEST_F(ChannelTest, RoofBelowTheBedRefused) {
  ChannelCase c = culvert();
  c.height = [](int i, int j) { return i == 5 && j == 3 ? -0.5 : 2.0; };
  EXPECT_EXIT(readAndInitialise(c), ::testing::ExitedWithCode(256 - 3), "");
  EXPECT_TRUE(logHas("roof")) << readFile("boogie");
  EXPECT_TRUE(logHas("below the bed") && logHas("for i=5 j=3\r\n"));
}

}  // namespace
