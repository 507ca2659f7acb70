// Bed-slope correction: the cosine of the bed slope along the near-bed flow,
// below 1 downslope and its inverse upslope.
#include <cmath>

#include "sediment/bedslope_corr.h"
#include "sediment/sediment_fixture.h"

namespace {

using BedSlopeTest = SedimentTest;

void nearBedFlow(double u, double v) {
  for (int i = 0; i <= xnumber + 2; ++i)
    for (int j = 0; j <= ynumber + 2; ++j) {
      xvel[i][j][2] = u;
      yvel[i][j][2] = v;
    }
}

struct SlopeCase {
  const char* name;
  double nx, ny;  // bed normal before normalising, nz = 1
  double u, v;    // near-bed velocity
  double factor;
};

// A flat bed and still water give 1 / (1 + 1e-10); a slope of 1 along the
// flow cos 45 degrees, and against the flow its inverse.
const SlopeCase slopeCases[] = {
    {"flat", 0, 0, 1, 0, 1.0 / (1.0 + 1e-10)},
    {"still", 1, 0, 0, 0, 1.0 / (1.0 + 1e-10)},
    {"downslope_1", 1, 0, 2, 0, std::sqrt(0.5)},
    {"upslope_1", 1, 0, -2, 0, 1.0 / std::sqrt(0.5)},
    {"downslope_diagonal", 0, 1, 0, 0.5, std::sqrt(0.5)},
    {"across_the_slope", 1, 0, 0, 1, 1.0 / (1.0 + 1e-10)},
};

TEST_F(BedSlopeTest, FactorFromTheSlopeAlongTheFlow) {
  makeGrid(4, 4, 4, 1);
  for (const SlopeCase& c : slopeCases) {
    SCOPED_TRACE(c.name);
    const double n = std::sqrt(c.nx * c.nx + c.ny * c.ny + 1);
    for (int i = 0; i <= xnumber + 1; ++i)
      for (int j = 0; j <= ynumber + 1; ++j) {
        m_vec_z[i][j][1][0] = c.nx / n;
        m_vec_z[i][j][1][1] = c.ny / n;
        m_vec_z[i][j][1][2] = 1 / n;
      }
    nearBedFlow(c.u, c.v);
    bedslope_corr();
    for (int i = 1; i <= xnumber + 1; ++i)
      for (int j = 2; j <= ynumber; ++j) EXPECT_NEAR(bedslope_correction[i][j], c.factor, 1e-9) << i << " " << j;
  }
}

// The sign convention through the geometry: a bed falling 0.1 m per metre
// along +x, with the flow along +x, has t = 0.1 and the factor 1/sqrt(1.01);
// flow along +y runs across the slope. The inlet and outlet rows copy their
// neighbours column by column.
TEST_F(BedSlopeTest, TiltedBedFromNodeLevels) {
  makeGrid(5, 4, 4, 1);
  fillNodes(1, xnumber, [](int i, int j, double& x, double& y, double& bed, double& top) {
    x = i - 1;
    y = j - 1;
    bed = -0.1 * x;
    top = bed + 1.0;
  });
  metric();
  nearBedFlow(1.0, 0.0);
  bedslope_corr();
  for (int i = 1; i <= xnumber + 1; ++i)
    for (int j = 2; j <= ynumber; ++j) EXPECT_NEAR(bedslope_correction[i][j], 1 / std::sqrt(1.01), 1e-9);
  nearBedFlow(0.0, 1.0);
  for (int j = 2; j <= ynumber; ++j) {  // section 3 runs upslope
    xvel[3][j][2] = -1.0;
    yvel[3][j][2] = 0.0;
  }
  bedslope_corr();
  for (int j = 2; j <= ynumber; ++j) {
    EXPECT_NEAR(bedslope_correction[2][j], 1 / (1 + 1e-10), 1e-12);
    EXPECT_NEAR(bedslope_correction[3][j], std::sqrt(1.01), 1e-9);
    EXPECT_EQ(bedslope_correction[1][j], bedslope_correction[2][j]);
    EXPECT_EQ(bedslope_correction[xnumber + 1][j], bedslope_correction[xnumber][j]);
  }
}

}  // namespace
