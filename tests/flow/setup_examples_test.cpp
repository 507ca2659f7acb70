// The example cases prepared in the driver's order up to the solver set-up.
#include <cmath>

#include "flow/channelcase.h"

namespace {

class SetupExampleTest : public ChannelTest {
 protected:
  void prepareExample(const std::string& name) {
    writeExample(name);
    prepareWrittenCase();
  }
};

// The culvert runs full: 8 m3/s through 4 m x 2 m at 1 m/s, R = A/(2b) = 1 m.
TEST_F(SetupExampleTest, Culvert) {
  prepareExample("culvert");
  ASSERT_EQ(FlagRoof, 0);
  for (int i = 1; i <= xnumber; ++i) {
    EXPECT_NEAR(avvelocity[i], 1.0, 1e-9);
    EXPECT_NEAR(bedshear[i][3], 1000 * 9.81 * 1.0 * std::pow(1.0 / 50, 2), 1e-9);
    double q = 0;
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) q += faceFluxI(i, i, j, k);
    EXPECT_NEAR(q, 8000, 1e-6) << i;
  }
  EXPECT_NEAR(NormResidual[4], 8000, 1e-6);
}

// The sloping channel near normal depth, its inflow and outflow faces given.
TEST_F(SetupExampleTest, SlopeWithInflowAndOutflowRecords) {
  prepareExample("slope");
  ASSERT_EQ(IONo, 2);
  EXPECT_NEAR(recordFlux(IO[1]), 10000, 1e-9);
  EXPECT_NEAR(recordFlux(IO[2]), 10000, 1e-9);
  EXPECT_NEAR(NormResidual[4], 10000, 1e-9);
  // Manning-Strickler: 10 = 35 x 8 h x h^(2/3) x 0.002^(1/2) gives h = 0.874 m.
  for (int i = 1; i <= xnumber; ++i) EXPECT_NEAR(zval[i][3][znumber] - zval[i][3][1], 0.874, 2e-3) << i;
}

TEST_F(SetupExampleTest, ChannelAndTJunctionPrepare) {
  prepareExample("channel");
  EXPECT_GT(NormResidual[4], 0);
  resetModelState();
  FlagLoggfilReplayed = 0;
  prepareExample("tjunction");
  double joint = 0;
  for (int j = 2; j <= ynumber; ++j)
    for (int k = 2; k <= znumber; ++k) joint += MBFlow[1][0][j][k];
  EXPECT_NEAR(joint, 12000, 1e-9);
}

}  // namespace
