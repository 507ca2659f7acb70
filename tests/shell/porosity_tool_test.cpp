// Porosity-file tool: the records of `porosity` with hand values, the file
// read back by the flow solver's porous bed layer, and the failures.
#include <cmath>
#include <string>
#include <vector>

#include "flow/flowphysics.h"
#include "flow/porbed.h"
#include "model/files.h"
#include "shell/porosity_tool.h"

namespace {

// Two cells of 2 m x 2 m, (2, 2) and (3, 2), on a bed sloping up along x:
// z = 1 + 0.5 x; both cells' radius is 1 m around their centres (1, 1), (3, 1).
class PorosityToolTest : public FlowPhysicsTest {
 protected:
  void SetUp() override {
    FlowPhysicsTest::SetUp();
    FlagBedPoros = 1;  // the layer arrays, for the read-back
    PorosMult1 = PorosMult2 = 0.8;
    makeGrid(3, 2, 3);
    fillNodes(1, 3, [](int i, int j, double& x, double& y, double& bed, double& top) {
      x = 2.0 * (i - 1);
      y = 2.0 * (j - 1);
      bed = 1.0 + 0.5 * x;
      top = bed + 2.0;
    });
    metric();
  }
  std::string log() const { return readFile("boogie.por"); }
};

double bed(double x) { return 1.0 + 0.5 * x; }

std::string point(double x, double y, double aboveBed) {
  return cformat("E %.6f %.6f %.6f\r\n", x, y, bed(x) + aboveBed);
}

// Cell (2, 2): ten points within its radius, the highest 0.9 above the bed
// plane; three more than 0.33 t above it, one more than 0.67 t. Then a high
// point outside every radius, and for cell (3, 2) a point 0.4 above and one
// 9 below the plane (logged). Nothing after the letter N is read.
std::string surveyText() {
  const double rise[10] = {0.9, 0.5, 0.4, 0.1, 0.1, 0.0, -0.2, 0.2, 0.05, -0.1};
  const double at[10][2] = {{0.6, 1.0}, {1.4, 1.0}, {1.0, 0.6}, {1.0, 1.4}, {0.8, 0.8},
                            {1.2, 1.2}, {0.8, 1.2}, {1.2, 0.8}, {1.0, 1.0}, {0.5, 1.1}};
  std::string text = "Survey of the fill (E x y z)\r\n";
  for (int n = 0; n < 10; ++n) text += point(at[n][0], at[n][1], rise[n]);
  text += point(1.0, 2.5, 50.0) + point(3.5, 1.0, 0.4) + point(2.6, 1.2, -9.0) + "E 2e6 1 0\r\n";
  return text + "N\r\nE 1.0 1.0 100.0\r\n";
}

const char* const SurveyRecords =
    "P 2 2 1.500000 1.797000 2.103000 2.400000 0.000000 0.733333 0.885714 1.000000\r\n"
    "P 3 2 2.500000 2.632000 2.768000 2.900000 0.000000 0.520000 0.520000 1.000000\r\n";

TEST_F(PorosityToolTest, WritesALayerPerCell) {
  writeFile("geodata", surveyText());
  ASSERT_EQ(porbed(), 0);
  // p1 = 1 - (1 - 7 / 10.5) 0.8, p2 = 1 - (1 - 9 / 10.5) 0.8; cell (3, 2):
  // two points, one above each inner level: 1 - (1 - 1 / 2.5) 0.8.
  EXPECT_EQ(readFile("porosity"), SurveyRecords);
  // 15 letters 'E' up to the N: one in the title, 14 records.
  EXPECT_EQ(log(),
            "NoGeo: 15\r\n"
            "xg = 2.000000e+06\r\n"
            "NoGeo: 15\r\n"
            "i,j,delz = 3 2 -9.000000\r\n"
            "ii,xg,yg,zg = 13 2.600000e+00 1.200000e+00 -6.700000e+00\r\n"
            "dist,radius,konst = 0.447214 1.000000 0.894427\r\n"
            "xm,ym,zm = 3.000000 1.000000 2.500000\r\n"
            "dx,dy,dz = -0.447214 0.000000 0.894427\r\n");
}

// With an N before any E nothing is read: every cell is flat at its mean bed
// level with the porosities that the multipliers give without points.
TEST_F(PorosityToolTest, MakesFlatLayersWithoutPoints) {
  struct Case {
    double mult1, mult2;
    const char* records;
  } cases[] = {
      {0.8, 0.6,
       "P 2 2 1.500000 1.500000 1.500000 1.500000 0.000000 0.200000 0.400000 1.000000\r\n"
       "P 3 2 2.500000 2.500000 2.500000 2.500000 0.000000 0.200000 0.400000 1.000000\r\n"},
      {0.0, 0.0,
       "P 2 2 1.500000 1.500000 1.500000 1.500000 0.000000 1.000000 1.000000 1.000000\r\n"
       "P 3 2 2.500000 2.500000 2.500000 2.500000 0.000000 1.000000 1.000000 1.000000\r\n"},
  };
  writeFile("geodata", "No points yet: E 1 1 5\r\n");
  for (const Case& c : cases) {
    PorosMult1 = c.mult1;
    PorosMult2 = c.mult2;
    ASSERT_EQ(porbed(), 0);
    EXPECT_EQ(readFile("porosity"), c.records);
    EXPECT_EQ(log(), "NoGeo: 0\r\nNoGeo: 0\r\n");
  }
}

// The flow solver finds the tool's `porosity` as `POROSITY` and takes its
// layers unchanged (the porosity 0 raised to MinPorosity).
TEST_F(PorosityToolTest, FileIsReadBackByThePorousBedLayer) {
  writeFile("geodata", surveyText());
  ASSERT_EQ(porbed(), 0);
  Equation = 1;
  Iter = 1;
  extra_source();
  EXPECT_NE(readFile("boogie").find("Have read porosity file"), std::string::npos);
  const double level[2][4] = {{1.5, 1.797, 2.103, 2.4}, {2.5, 2.632, 2.768, 2.9}};
  const double porosity[2][4] = {{MinPorosity, 0.733333, 0.885714, 1.0}, {MinPorosity, 0.52, 0.52, 1.0}};
  for (int c = 0; c < 2; ++c)
    for (int l = 0; l < 4; ++l) {
      EXPECT_NEAR(LevPorosBed[2 + c][2][l], level[c][l], 1e-12) << c << " " << l;
      EXPECT_NEAR(PorosityBed[2 + c][2][l], porosity[c][l], 1e-12) << c << " " << l;
    }
}

// A failed run returns -1 with its reason in the log and leaves an earlier
// `porosity` as it was.
TEST_F(PorosityToolTest, FailsWithItsReasonAndKeepsTheEarlierFile) {
  writeFile("porosity", "earlier layers\r\n");
  EXPECT_EQ(porbed(), -1);
  EXPECT_EQ(log(), "Could not open file geodata\r\n");

  // Corners of cell (3, 2) that coincide in plan give no bed plane.
  writeFile("geodata", surveyText());
  for (int i = 2; i <= 3; ++i)
    for (int j = 1; j <= 2; ++j) {
      xval[i][j] = 2.0;
      yval[i][j] = 0.0;
    }
  EXPECT_EQ(porbed(), -1);
  EXPECT_NE(log().find("Error for i,j=3 2\r\nError for i,j=3 2\r\n"), std::string::npos) << log();
  EXPECT_EQ(readFile("porosity"), "earlier layers\r\n");
}

}  // namespace
