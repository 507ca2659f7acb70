// Boundary values: the default outlet, outflow records and the free surface.
#include <cmath>

#include "flow/boundary.h"
#include "flow/channelcase.h"
#include "flow/metric.h"
#include "model/tables.h"

namespace {

class BoundaryTest : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    makeGrid(6, 5, 5);
    fillBox(2.0, 1.5, 1.2);
    metric();
    IONo = 0;
    FlagRoof = 0;
  }
  static double sectionFlux(int line, int cell) {
    double q = 0;
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) q += faceFluxI(line, cell, j, k);
    return q;
  }
  bool logHas(const std::string& text) const { return readFile("boogie").find(text) != std::string::npos; }
};

// Zero-gradient outlet scaled to the inflow through section 1; cells with
// backflow get no plan velocity and do not count.
TEST_F(BoundaryTest, DefaultOutletCarriesTheInflow) {
  struct Row {
    const char* name;
    int backflowCells;  // cells of the last section flowing upstream
    double outlet;      // forward speed of the others
    bool logged;        // |scale - 1| > 0.1
  };
  for (const Row row : {Row{"forward", 0, 0.95, false}, Row{"slow", 0, 0.8, true}, Row{"partly back", 5, 1.0, true}}) {
    SCOPED_TRACE(row.name);
    writeFile("boogie", "");
    int n = 0;
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) {
        xvel[1][j][k] = 1.0;
        xvel[xnumber][j][k] = n++ < row.backflowCells ? -0.3 : row.outlet;
        yvel[xnumber][j][k] = 0.1;
        zvel[xnumber][j][k] = 0.2;
        zvel[xnumber + 1][j][k] = 0.0;
        kinen[xnumber][j][k] = 0.004;
      }
    boundary();
    EXPECT_NEAR(sectionFlux(xnumber, xnumber + 1), sectionFlux(1, 1), 1e-9);
    EXPECT_EQ(xvel[xnumber + 1][2][2] == 0.0, row.backflowCells > 0);
    EXPECT_EQ(yvel[xnumber + 1][2][2] == 0.0, row.backflowCells > 0);
    EXPECT_EQ(kinen[xnumber + 1][5][5], 0.004);
    // w is averaged with the old value: repeated calls halve the gap.
    EXPECT_NEAR(zvel[xnumber + 1][5][5], 0.1, 1e-15);
    boundary();
    EXPECT_NEAR(zvel[xnumber + 1][5][5], 0.15, 1e-15);
    EXPECT_EQ(logHas("Utvel:"), row.logged);
  }
}

TEST_F(BoundaryTest, NoOutflowEndsTheRun) {
  for (int j = 2; j <= ynumber; ++j)
    for (int k = 2; k <= znumber; ++k) {
      xvel[1][j][k] = 1.0;
      xvel[xnumber][j][k] = -0.5;
    }
  EXPECT_EXIT(boundary(), ::testing::ExitedWithCode(1), "");
  EXPECT_TRUE(logHas("sbound: Error, zero flux out !\r\nThis error may be corrected with the use of G 7 data sets\r\n"));
}

// An outflow record with update 1 carries its discharge after every call,
// whatever the inner velocities; update-0 and inflow records keep their values.
TEST_F(BoundaryTest, OutflowRecordsScaledToTheirDischarge) {
  const int maxA[4] = {0, ynumber, xnumber, xnumber}, maxB[4] = {0, znumber, znumber, ynumber};
  for (int side : {1, -1, 2, -2, 3, -3}) {
    SCOPED_TRACE(side);
    const int s = std::abs(side);
    IONo = 3;
    IO[1] = IORecord{1, side, 2, maxA[s], 2, maxB[s], 0, 1, 2.0, 1, 0, 0};
    IO[2] = IORecord{1, side == -1 ? 1 : -1, 2, ynumber, 2, znumber, 0, 0, 2.0, 1, 0, 0};  // update 0
    IO[3] = IORecord{0, side == 2 ? -2 : 2, 2, xnumber, 2, znumber, 0, 1, 2.0, 1, 0, 0};  // inflow
    // Inner cells flowing out through the record's side, plus a cross flow.
    const double out = side > 0 ? -0.4 : 0.4;
    for (int i = 0; i <= xnumber + 2; ++i)
      for (int j = 0; j <= ynumber + 2; ++j)
        for (int k = 0; k <= znumber + 2; ++k) {
          xvel[i][j][k] = (s == 1 ? out : 0.05) + 0.01 * k;
          yvel[i][j][k] = s == 2 ? out : 0.03;
          zvel[i][j][k] = s == 3 ? out : 0.02;
          kinen[i][j][k] = 0.001 * (i + j + k);
        }
    const int iFixed = IO[2].side == 1 ? 1 : xnumber + 1, jFixed = IO[3].side == 2 ? 1 : ynumber + 1;
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) xvel[iFixed][j][k] = 0.77;
    for (int i = 2; i <= xnumber; ++i)
      for (int k = 2; k <= znumber; ++k) xvel[i][jFixed][k] = 0.66;
    boundary();
    EXPECT_NEAR(recordFlux(IO[1]), 1000 * 2.0 * (side > 0 ? -1 : 1), 1e-9);
    EXPECT_EQ(xvel[iFixed][3][3], 0.77);
    EXPECT_EQ(xvel[3][jFixed][3], 0.66);
  }
}

// The layer above the surface moves along the surface: no flux through a
// sloping top face, k = 0 there; a closed conduit keeps its top layer.
TEST_F(BoundaryTest, FreeSurfaceCarriesNoFlux) {
  for (int i = 1; i <= xnumber; ++i)
    for (int j = 1; j <= ynumber; ++j) zval[i][j][znumber] = 1.2 + 0.05 * i - 0.03 * j;
  metric();
  for (int i = 0; i <= xnumber + 2; ++i)
    for (int j = 0; j <= ynumber + 2; ++j)
      for (int k = 0; k <= znumber + 2; ++k) {
        xvel[i][j][k] = 0.8 + 0.01 * j;
        yvel[i][j][k] = 0.1;
        kinen[i][j][k] = 0.01;
        epsilon[i][j][k] = 0.002 + 0.0001 * i;
      }
  FlagRoof = 0;
  boundary();
  EXPECT_EQ(kinen[3][3][znumber + 1], 0.01);
  FlagRoof = 1;
  boundary();
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      EXPECT_NEAR(faceFluxK(i, j, znumber, znumber + 1), 0.0, 1e-12);
      EXPECT_EQ(kinen[i][j][znumber + 1], 0.0);
      EXPECT_EQ(epsilon[i][j][znumber + 1], epsilon[i][j][znumber]);
    }
}

}  // namespace
