// The free-surface move against hydrostatics: still water stays, a pressure
// excess raises the surface by its head, the grid and the cell volumes follow
// the new surface, the inlet keeps its mass flux, and the guards.
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include <sys/stat.h>

#include "flow/MultiBlockInit.h"
#include "flow/metric.h"
#include "flow/smetric.h"
#include "flow/surface.h"
#include "flow/testgrid.h"
#include "model/files.h"
#include "model/flowfields.h"
#include "model/settings.h"
#include "model/status.h"

namespace {

constexpr double RhoG = 1000 * 9.81;
// The head of 1 N/m2 as the update takes it (1/(1000 x 9.81) to 2e-10 m).
constexpr double HeadPerPascal = 0.000101937;

class SurfaceTest : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    FlagRoof = 1;
    RelaxSurface = 1;
    FillCriteria = 0;
  }

  // A straight channel, i along +x (2 m), j along +y (1.5 m), levels at 0, 10,
  // 30, 60 and 100 % of the depth; reference node at the outlet.
  void channel(int nx = 7, int ny = 6, double depth = 1.0, double rotation = 0) {
    makeGrid(nx, ny, 5);
    const double levels[] = {0, 10, 30, 60, 100};
    for (int k = 1; k <= 5; ++k) zdistrib[k] = levels[k - 1];
    const double c = std::cos(rotation), s = std::sin(rotation);
    fillNodes(1, nx, [&](int i, int j, double& x, double& y, double& bed, double& top) {
      const double X = (i - 1) * 2.0, Y = (j - 1) * 1.5;
      x = c * X - s * Y;
      y = s * X + c * Y;
      bed = 0;
      top = depth;
    });
    metric();
    smetric();
    iSurf = nx;
    jSurf = 3;
    kSurf = znumber + 1;
  }

  // The pressure of every inner cell.
  static void setPressure(const std::function<double(int i, int j, int k)>& p) {
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) Pres[i][j][k] = p(i, j, k);
  }

  static std::vector<double> levels() {
    const std::size_t n = std::size_t(xnumber + 2) * (ynumber + 2) * (znumber + 2);
    return std::vector<double>(&zval[0][0][0], &zval[0][0][0] + n);
  }
  static double depthAt(int i, int j) { return zval[i][j][znumber] - zval[i][j][1]; }
  static double cellVolume(int i, int j, int k) { return 2 * m_armap[i][j] * m_dist_z[i][j][k]; }

  bool move() {
    double E = -1;
    return surfaceMove(E);
  }
  std::string log() const { return readFile("boogie"); }
};

// Four cells around node (3, 3) of the 7 x 6 channel carry an excess; the
// share of it that each node's corner pressure takes (its inner nodes average
// four cells).
double excessShare(int i, int j) {
  auto overlap = [](int n) { return (n == 3) ? 2 : (n == 2 || n == 4) ? 1 : 0; };
  return overlap(i) * overlap(j) / 4.0;
}
void addExcessAroundNode33(double excess) {
  for (int i = 3; i <= 4; ++i)
    for (int j = 3; j <= 4; ++j)
      for (int k = 2; k <= znumber; ++k) Pres[i][j][k] += excess;
}

TEST_F(SurfaceTest, StillWaterUnderItsLevelStays) {
  struct Case {
    const char* name;
    double slope;  // of bed and surface along x
    std::function<double(int, int, int)> pressure;
  };
  // Mean level of the four corner nodes of column (i, j) at level k.
  auto columnLevel = [](int i, int j, int k) {
    return 0.25 * (zval[i][j][k] + zval[i - 1][j][k] + zval[i][j - 1][k] + zval[i - 1][j - 1][k]);
  };
  const Case cases[] = {
      // The solver's pressure in water at rest: the same everywhere.
      {"level, uniform", 0, [](int, int, int) { return 2500.0; }},
      // Absolute hydrostatic pressure below a level surface at 1 m.
      {"level, absolute", 0,
       [&](int i, int j, int k) { return RhoG * (1.0 - 0.5 * (columnLevel(i, j, k) + columnLevel(i, j, k - 1))); }},
      // A surface falling 2 mm per m with the pressure of that surface.
      {"sloping", 0.002, [&](int i, int j, int) { return RhoG * (columnLevel(i, j, znumber) - 0.9); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetModelState();
    std::remove((folder + "/boogie").c_str());
    channel();
    for (int i = 1; i <= xnumber; ++i)
      for (int j = 1; j <= ynumber; ++j)
        for (int k = 1; k <= znumber; ++k) zval[i][j][k] -= c.slope * xval[i][j];
    metric();
    setPressure(c.pressure);
    // An inner reference node: a node on the grid's edge takes its pressure
    // from the cells inside only, half a cell off on a sloping surface.
    iSurf = 4;
    kSurf = 3;  // an index other than the top only adds the warning
    const std::vector<double> before = levels();
    double E = -1;
    EXPECT_FALSE(surfaceMove(E));
    EXPECT_LT(E, 1e-6);
    EXPECT_TRUE(levels() == before);
    const std::string text = log();
    EXPECT_NE(text.find("Warning, index for surface elevation reference point is: 3\r\nChanged to : 6\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("Surface not updated, Convergence = 0.000000\r\n"), std::string::npos);
  }
}

TEST_F(SurfaceTest, PressureExcessRaisesTheSurfaceByItsHead) {
  const double excess = 1000;  // N/m2: a head of 0.101937 m
  for (double relax : {1.0, 0.5}) {
    SCOPED_TRACE(relax);
    resetModelState();
    channel();
    RelaxSurface = relax;
    setPressure([](int, int, int) { return 3000.0; });
    addExcessAroundNode33(excess);
    const std::vector<double> bedBefore = [] {
      std::vector<double> b;
      for (int i = 1; i <= xnumber; ++i)
        for (int j = 1; j <= ynumber; ++j) b.push_back(zval[i][j][1]);
      return b;
    }();
    std::vector<double> volumeBefore;
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) volumeBefore.push_back(cellVolume(i, j, k));

    double E = -1;
    ASSERT_TRUE(surfaceMove(E));
    // Inner nodes: 4 x 0.101937 m of level error in all, over 7 x 6 nodes.
    EXPECT_NEAR(E, 4 * 0.101937 / 42, 1e-9);

    std::size_t n = 0;
    for (int i = 1; i <= xnumber; ++i)
      for (int j = 1; j <= ynumber; ++j) {
        SCOPED_TRACE(testing::Message() << "node " << i << "," << j);
        const double rise = relax * 0.101937 * excessShare(i, j);
        EXPECT_EQ(zval[i][j][1], bedBefore[n++]);
        EXPECT_NEAR(zval[i][j][znumber], 1.0 + rise, 1e-12);
        for (int k = 2; k < znumber; ++k) EXPECT_NEAR(zval[i][j][k], zdistrib[k] * 0.01 * (1.0 + rise), 1e-12);
      }
    EXPECT_EQ(zval[iSurf][jSurf][znumber], 1.0);

    // Each cell grows by the plan area times its share of the level change.
    n = 0;
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j) {
        const double rise = 0.25 * relax * 0.101937 *
                            (excessShare(i, j) + excessShare(i - 1, j) + excessShare(i, j - 1) +
                             excessShare(i - 1, j - 1));
        for (int k = 2; k <= znumber; ++k) {
          const double share = (zdistrib[k] - zdistrib[k - 1]) * 0.01;
          EXPECT_NEAR(cellVolume(i, j, k) - volumeBefore[n++], 3.0 * share * rise, 1e-12)
              << i << "," << j << "," << k;
        }
      }
  }
}

TEST_F(SurfaceTest, ReportGivesTheNewLevels) {
  channel();
  setPressure([](int, int, int) { return 0.0; });
  addExcessAroundNode33(1000);
  double E = 0;
  ASSERT_TRUE(surfaceMove(E));
  surfaceReport(E);
  const std::string text = log();
  // The middle section i = 3 (j 1..6), then the middle line j = 3 (i 1..7).
  std::size_t lines = 0;
  for (std::size_t at = text.find("WL("); at != std::string::npos; at = text.find("WL(", at + 1)) ++lines;
  EXPECT_EQ(lines, 13u);
  EXPECT_NE(text.find("WL(3,1) = 1.000000e+00\r\n"), std::string::npos);
  EXPECT_NE(text.find("WL(3,3) = 1.101937e+00\r\n"), std::string::npos);
  EXPECT_NE(text.find("WL(7,3) = 1.000000e+00\r\n"), std::string::npos);
  EXPECT_NE(text.find("Surface updated, Convergence = 0.009708\r\n"), std::string::npos);
}

TEST_F(SurfaceTest, TopPressureExtrapolatesFromTheTwoTopCells) {
  struct Case {
    double levels[5];
    double r;  // d_t / d_b = 1, 0.5, 2
  } cases[] = {{{0, 25, 50, 75, 100}, 1.5}, {{0, 20, 40, 80, 100}, 2.5 / 1.5}, {{0, 30, 40, 60, 100}, 4.0 / 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    resetModelState();
    makeGrid(5, 4, 5);
    for (int k = 1; k <= 5; ++k) zdistrib[k] = c.levels[k - 1];
    fillBox(1, 1, 2);
    metric();
    iSurf = 2;
    jSurf = 2;
    setPressure([](int, int, int k) { return k == 5 ? 100.0 : k == 4 ? 40.0 : 0.0; });
    move();
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j) EXPECT_NEAR(Pres[i][j][6], c.r * 100 + (1 - c.r) * 40, 1e-12);
  }
}

TEST_F(SurfaceTest, InletKeepsItsMassFlux) {
  const double theta = 0.5236;  // a plan turned by about 30 degrees
  const double u = 0.8, v = 0.3;  // across and along the inlet face
  for (bool flowing : {true, false}) {
    SCOPED_TRACE(flowing);
    resetModelState();
    channel(7, 6, 1.0, theta);
    // The pressure falls downstream: the upstream surface has to rise.
    setPressure([](int i, int, int) { return 20.0 * (12 - 2.0 * (i - 1.5)); });
    double flux1 = 0;
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) {
        const double a = flowing ? u : 0, b = flowing ? v : 0;
        xvel[1][j][k] = a * std::cos(theta) - b * std::sin(theta);
        yvel[1][j][k] = a * std::sin(theta) + b * std::cos(theta);
        flow1[1][j][k] = 1000 * a * m_ar_x[1][j][k];
        flux1 += flow1[1][j][k];
      }
    const double inletDepth = depthAt(1, 3);
    ASSERT_TRUE(move());
    ASSERT_GT(depthAt(1, 3), inletDepth + 0.001);

    double flux2 = 0;
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) {
        const double across = xvel[1][j][k] * m_vec_x[1][j][0] + yvel[1][j][k] * m_vec_x[1][j][1];
        const double along = -xvel[1][j][k] * m_vec_x[1][j][1] + yvel[1][j][k] * m_vec_x[1][j][0];
        ASSERT_TRUE(std::isfinite(across) && std::isfinite(along));
        if (flowing) {
          EXPECT_NEAR(along / across, v / u, 1e-12);  // the direction stays
        }
        flux2 += 1000 * across * m_ar_x[1][j][k];
      }
    if (flowing) {
      EXPECT_NEAR(flux2, flux1, 1e-12 * flux1);
    } else {
      EXPECT_EQ(flux2, 0);
      EXPECT_NE(log().find("Inflow ratio not changed, no water enters at the inlet\r\n"), std::string::npos);
    }
  }
}

TEST_F(SurfaceTest, LargeDrawdownKeepsTheDryDepth) {
  struct Case {
    double fillCriteria, dryDepth;
  } cases[] = {{0, 0.1}, {0.005, 0.1}, {0.05, 0.05}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fillCriteria);
    resetModelState();
    channel();
    FillCriteria = c.fillCriteria;
    setPressure([](int, int, int) { return 0.0; });
    addExcessAroundNode33(-30000);  // a head of -3.06 m on a 1 m depth
    ASSERT_TRUE(move());
    EXPECT_NEAR(depthAt(3, 3), c.dryDepth, 1e-12);
    EXPECT_NEAR(depthAt(2, 3), c.dryDepth, 1e-12);
    EXPECT_NEAR(depthAt(2, 2), 1 - 30000 * 0.25 * HeadPerPascal, 1e-12);  // 0.235 m: free to fall
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) ASSERT_GT(m_dist_z[i][j][k], 0);
    EXPECT_NE(log().find("Surface drop limited at node i=3, j=3"), std::string::npos);
  }
}

TEST_F(SurfaceTest, ShallowColumnDoesNotFallFurther) {
  channel(7, 6, 0.05);  // shallower than the dry depth already
  setPressure([](int, int, int) { return 0.0; });
  addExcessAroundNode33(-1000);
  ASSERT_TRUE(move());
  for (int i = 1; i <= xnumber; ++i)
    for (int j = 1; j <= ynumber; ++j) EXPECT_NEAR(depthAt(i, j), 0.05, 1e-15) << i << "," << j;
}

TEST_F(SurfaceTest, NodeWithoutAnyCellLeavesTheSurface) {
  channel();
  setPressure([](int, int, int) { return 0.0; });
  addExcessAroundNode33(1000);
  WallK[2][2][znumber] = -1;  // the only cell at node (1, 1) is cut off
  const std::vector<double> before = levels();
  EXPECT_FALSE(move());
  EXPECT_TRUE(levels() == before);
  EXPECT_NE(log().find("Error in pressure calculation\r\ni=1, j=1\r\n"), std::string::npos);
}

TEST_F(SurfaceTest, MovesAlsoWhenTheLogCannotBeOpened) {
  channel();
  setPressure([](int, int, int) { return 0.0; });
  addExcessAroundNode33(1000);
  std::remove((folder + "/boogie").c_str());
  ASSERT_EQ(::mkdir((folder + "/boogie").c_str(), 0700), 0);  // a folder in the log's place
  ASSERT_TRUE(move());
  EXPECT_NEAR(zval[3][3][znumber], 1.101937, 1e-12);
  EXPECT_STREQ(mc_message, "cannot open file 'boogie' ");
}

TEST_F(SurfaceTest, ClosedConduitRoofStays) {
  channel();
  FlagRoof = 0;
  iSurf = jSurf = 0;  // not needed for a closed conduit
  setPressure([](int, int, int) { return 0.0; });
  addExcessAroundNode33(1000);
  const std::vector<double> before = levels();
  EXPECT_FALSE(move());
  EXPECT_TRUE(levels() == before);
}

TEST_F(SurfaceTest, ReferenceNodeOutsideTheGridIsRefused) {
  struct Node {
    int i, j;
  } nodes[] = {{0, 0}, {0, 3}, {3, 0}, {8, 3}, {3, 7}};
  channel();
  setPressure([](int, int, int) { return 0.0; });
  for (const Node& n : nodes) {
    SCOPED_TRACE(testing::Message() << n.i << "," << n.j);
    iSurf = n.i;
    jSurf = n.j;
    EXPECT_EXIT(move(), testing::ExitedWithCode(1), "");
    const std::string line = cformat(
        "Error for G 6 in control: the reference point of the surface elevation, i=%d j=%d, is not a grid node "
        "1..7, 1..6\r\n",
        n.i, n.j);
    EXPECT_NE(log().find(line), std::string::npos);
  }
}

TEST_F(SurfaceTest, ColumnWithoutDepthIsAGeometryError) {
  channel();
  setPressure([](int, int, int) { return 0.0; });
  for (int k = 1; k <= znumber; ++k) zval[4][2][k] = 0;
  EXPECT_EXIT(move(), testing::ExitedWithCode(254), "");
  EXPECT_NE(log().find("Error in surface update, no water depth at node i=4, j=2"), std::string::npos);
}

// On a T-junction, every main bank node takes the pressure at its own place:
// a pressure rising along x gives each bank node the value at its x, joined
// to a side block or not.
TEST_F(SurfaceTest, BankNodesAtJointsTakeTheCellsAroundThem) {
  for (int s : {3, -3}) {
    SCOPED_TRACE(s);
    resetModelState();
    makeGrid(10, 6, 4);  // main sections 1..8, side sections 9..10
    fillTJunction({8, s});
    metric();
    MultiBlockInit();
    smetric();
    iSurf = 2;
    jSurf = 3;
    kSurf = 5;
    const double p0 = 5000, gradient = 100;
    const int i0 = 9;
    auto centreX = [&](int i, int j) {
      // The first side cells are bounded upstream by the bank, which faces
      // their own nodes across the channel.
      if (i == i0) return 0.5 * (xval[i][j] + xval[i][j - 1]);
      return 0.25 * (xval[i][j] + xval[i - 1][j] + xval[i][j - 1] + xval[i - 1][j - 1]);
    };
    setPressure([&](int i, int j, int) { return p0 + gradient * centreX(i, j); });
    move();
    const int bank = s > 0 ? 1 : ynumber;
    for (int i = 2; i <= 7; ++i) EXPECT_NEAR(psc[i][bank], p0 + gradient * xval[i][bank], 1e-9) << "node " << i;
  }
}

}  // namespace
