// Cell geometry: hand values on box grids, closure and volume on distorted
// grids, invariance under rotation, and the geometry errors.
#include <cmath>
#include <random>
#include <vector>

#include "flow/metric.h"
#include "flow/testgrid.h"

namespace {

using MetricTest = GeometryTest;

// One box grid: cells of dx by dy in plan under a constant depth, cut into layers at the given
// percentages of the depth. Four levels make three layers, so 1.5 m at steps of 100/3 % gives
// layers of 0.5 m.
struct BoxCase {
  double dx, dy, depth;
  std::vector<double> levels;  // zdistrib[1..nz]
};

TEST_F(MetricTest, BoxGridGivesHandValues) {
  const BoxCase cases[] = {
      {2.0, 1.0, 1.5, {0, 100.0 / 3, 200.0 / 3, 100}},
      {1.0, 1.0, 3.0, {0, 100.0 / 3, 200.0 / 3, 100}},
      {1.5, 0.5, 2.0, {0, 10, 30, 60, 100}},  // stretched levels
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "dx " << c.dx << " dy " << c.dy << " levels " << c.levels.size());
    // The cases differ in their number of levels, so the state of the previous grid is cleared
    // before the next one is made.
    resetModelState();
    const int nx = 5, ny = 4, nz = int(c.levels.size());
    makeGrid(nx, ny, nz);
    for (int k = 1; k <= nz; ++k) zdistrib[k] = c.levels[k - 1];
    fillBox(c.dx, c.dy, c.depth);
    metric();
    // Height of cell layer k, which lies between levels k-1 and k; zdistrib[k] is levels[k-1], so
    // k starts at 2. The stretched case, 2 m deep, gives 0.2, 0.4, 0.6 and 0.8 m.
    auto dz = [&](int k) { return c.depth * (c.levels[k - 1] - c.levels[k - 2]) / 100; };
    const double eps = 1e-12;
    for (int i = 2; i <= nx; ++i)
      for (int j = 2; j <= ny; ++j) {
        for (int k = 2; k <= nz; ++k) {
          // The m_dist arrays hold half the cell size, not the distance between neighbouring cell
          // centres.
          EXPECT_NEAR(m_dist_x[i][j][k], c.dx / 2, eps);
          EXPECT_NEAR(m_dist_y[i][j][k], c.dy / 2, eps);
          EXPECT_NEAR(m_dist_z[i][j][k], dz(k) / 2, eps);
        }
        // Faces outnumber cells by one in their own direction: k=1 is the bed face under the first
        // cell layer. The i-face and j-face loops below start at 1 for the same reason.
        for (int k = 1; k <= nz; ++k) {
          EXPECT_NEAR(m_ar_z[i][j][k], c.dx * c.dy, eps);
          EXPECT_NEAR(m_vec_z[i][j][k][0], 0, eps);
          EXPECT_NEAR(m_vec_z[i][j][k][1], 0, eps);
          EXPECT_NEAR(m_vec_z[i][j][k][2], 1, eps);
        }
        EXPECT_NEAR(m_armap[i][j], c.dx * c.dy, eps);
      }
    for (int i = 1; i <= nx; ++i)
      for (int j = 2; j <= ny; ++j) {
        for (int k = 2; k <= nz; ++k) EXPECT_NEAR(m_ar_x[i][j][k], c.dy * dz(k), eps);
        // The normal of an i-face has two horizontal components and no k index: one direction
        // serves the whole column of faces.
        EXPECT_NEAR(m_vec_x[i][j][0], 1, eps);
        EXPECT_NEAR(m_vec_x[i][j][1], 0, eps);
      }
    for (int i = 2; i <= nx; ++i)
      for (int j = 1; j <= ny; ++j) {
        for (int k = 2; k <= nz; ++k) EXPECT_NEAR(m_ar_y[i][j][k], c.dx * dz(k), eps);
        EXPECT_NEAR(m_vec_y[i][j][0], 0, eps);
        EXPECT_NEAR(m_vec_y[i][j][1], 1, eps);
      }
    // Reference height and the boundary copies.
    for (int j = 2; j <= ny; ++j) {
      // The height is half the lowest layer, 0.25 m in the first case, and it must also be filled
      // on the lines i=1 and i=nx+1 outside the inner cells.
      for (int i = 1; i <= nx + 1; ++i) EXPECT_NEAR(blevel[i][j], dz(2) / 2, eps) << i << "," << j;
      for (int k = 2; k <= nz; ++k) {
        EXPECT_EQ(m_dist_x[0][j][k], m_dist_x[2][j][k]);
        EXPECT_EQ(m_dist_x[1][j][k], m_dist_x[2][j][k]);
        // The half distance in x is zero beyond the last section, whereas m_dist_z is copied
        // outwards there. Exact comparison fits because these are assignments, not computed
        // values.
        EXPECT_EQ(m_dist_x[nx + 1][j][k], 0);
        EXPECT_EQ(m_dist_z[1][j][k], m_dist_z[2][j][k]);
        EXPECT_EQ(m_dist_z[nx + 1][j][k], m_dist_z[nx][j][k]);
      }
    }
    for (int i = 2; i <= nx; ++i) {
      for (int j = 2; j <= ny; ++j) {
        EXPECT_EQ(m_dist_z[i][j][0], m_dist_z[i][j][2]);
        EXPECT_EQ(m_dist_z[i][j][1], m_dist_z[i][j][2]);
        EXPECT_EQ(m_dist_z[i][j][nz + 1], m_dist_z[i][j][nz]);
        EXPECT_EQ(m_dist_z[i][j][nz + 2], m_dist_z[i][j][nz]);
      }
      for (int k = 2; k <= nz; ++k) {
        EXPECT_EQ(m_dist_y[i][1][k], m_dist_y[i][2][k]);
        EXPECT_EQ(m_dist_y[i][ny + 1][k], m_dist_y[i][ny][k]);
      }
    }
    for (int j = 0; j <= ny + 1; ++j)
      for (int k = 0; k <= nz + 1; ++k) EXPECT_EQ(zval[0][j][k], zval[1][j][k]);
  }
}

// A grid with jittered plan nodes, a sloping bed and top and graded levels.
void fillDistorted(unsigned seed) {
  std::mt19937 gen(seed);
  // Plan nodes start 1.0 and 0.8 apart and each moves by at most 0.3, so neighbours along a grid
  // line stay at least 0.4 and 0.2 apart and keep their order.
  std::uniform_real_distribution<double> jitter(-0.3, 0.3), small(-0.05, 0.05);
  fillNodes(1, xnumber, [&](int i, int j, double& x, double& y, double& bed, double& top) {
    x = (i - 1) * 1.0 + jitter(gen);
    y = (j - 1) * 0.8 + jitter(gen);
    // Bed and top follow the node's already jittered position, so x and y have to be set first.
    bed = 0.1 * x + 0.05 * y + small(gen);
    top = 3.0 + 0.01 * x + small(gen);
  });
}

TEST_F(MetricTest, EveryCellOfADistortedGridIsClosed) {
  makeGrid(9, 7, 6);
  const double levels[] = {0, 5, 15, 35, 65, 100};
  for (int k = 1; k <= 6; ++k) zdistrib[k] = levels[k - 1];
  fillDistorted(7);
  metric();
  double planArea = 0;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      for (int k = 2; k <= znumber; ++k) {
        // The vector areas of a closed surface sum to zero. A face computed differently for the
        // two cells sharing it, or from the wrong corners, would leave a remainder here.
        Vec3 s = outwardAreaSum(i, j, k);
        EXPECT_NEAR(s.x, 0, 1e-13) << i << "," << j << "," << k;
        EXPECT_NEAR(s.y, 0, 1e-13) << i << "," << j << "," << k;
        EXPECT_NEAR(s.z, 0, 1e-13) << i << "," << j << "," << k;
      }
      // The vertical part of every k-face's vector area is the plan area.
      for (int k = 1; k <= znumber; ++k)
        EXPECT_NEAR(m_ar_z[i][j][k] * m_vec_z[i][j][k][2], m_armap[i][j], 1e-13);
      planArea += m_armap[i][j];
    }
  // Plan area of the grid from its boundary polygon (shoelace).
  std::vector<std::pair<double, double>> ring;
  // The ring runs round the grid once, each side skipping the corner already added: 9 + 6 + 8 + 5
  // = 28 nodes for 9 by 7. This direction makes the shoelace sum positive.
  for (int i = 1; i <= xnumber; ++i) ring.push_back({xval[i][1], yval[i][1]});
  for (int j = 2; j <= ynumber; ++j) ring.push_back({xval[xnumber][j], yval[xnumber][j]});
  for (int i = xnumber - 1; i >= 1; --i) ring.push_back({xval[i][ynumber], yval[i][ynumber]});
  for (int j = ynumber - 1; j >= 2; --j) ring.push_back({xval[1][j], yval[1][j]});
  double shoelace = 0;
  for (std::size_t n = 0; n < ring.size(); ++n) {
    const auto& p = ring[n];
    // The modulo joins the last node back to the first.
    const auto& q = ring[(n + 1) % ring.size()];
    shoelace += p.first * q.second - q.first * p.second;
  }
  EXPECT_NEAR(planArea, 0.5 * shoelace, 1e-11);
}

TEST_F(MetricTest, VolumesAndPlanAreasOfAParallelogramGridSumToTheDomain) {
  const int nx = 7, ny = 6;
  makeGrid(nx, ny, 5);
  // Plan spanned by e1 per section and e2 per line; bed and top bilinear in
  // s = (i-1)/(nx-1), t = (j-1)/(ny-1), so the depth is 3 - 0.3 s + 0.3 t - 0.5 s t.
  const double e1x = 1.2, e1y = 0.3, e2x = -0.4, e2y = 0.9;
  fillNodes(1, nx, [&](int i, int j, double& x, double& y, double& bed, double& top) {
    const double s = double(i - 1) / (nx - 1), t = double(j - 1) / (ny - 1);
    x = (i - 1) * e1x + (j - 1) * e2x;
    y = (i - 1) * e1y + (j - 1) * e2y;
    bed = 0.5 * s + 0.1 * t + 0.2 * s * t;
    top = 3 + 0.2 * s + 0.4 * t - 0.3 * s * t;
  });
  metric();
  double volume = 0, area = 0;
  for (int i = 2; i <= nx; ++i)
    for (int j = 2; j <= ny; ++j) {
      area += m_armap[i][j];
      // Twice the half height is the mean cell height. Plan area times mean height is the exact
      // volume here because the cells are parallelograms and the depth is bilinear, so its mean is
      // that of the four corners.
      for (int k = 2; k <= znumber; ++k) volume += 2 * m_armap[i][j] * m_dist_z[i][j][k];
    }
  // The cross product of the two spans is the plan area of one cell, 1.08 + 0.12 = 1.2, and the 6
  // by 5 cells make 36. The expected volume is then 103.5.
  const double domain = (e1x * e2y - e1y * e2x) * (nx - 1) * (ny - 1);
  EXPECT_NEAR(area, domain, 1e-12);
  // Mean depth over the unit square: 3 - 0.15 + 0.15 - 0.125.
  EXPECT_NEAR(volume, 2.875 * domain, 1e-11);
}

TEST_F(MetricTest, RotationKeepsScalarsAndTurnsNormals) {
  makeGrid(6, 5, 4);
  fillDistorted(11);
  metric();
  // The second call of metric() overwrites the global arrays, so the first results are kept as
  // flat copies of the inner cells.
  auto copy = [](double*** a) {
    std::vector<double> v;
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) v.push_back(a[i][j][k]);
    return v;
  };
  const auto distX = copy(m_dist_x), distY = copy(m_dist_y), distZ = copy(m_dist_z);
  const auto arX = copy(m_ar_x), arY = copy(m_ar_y), arZ = copy(m_ar_z);
  std::vector<double> armap, vecX;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      armap.push_back(m_armap[i][j]);
      vecX.push_back(m_vec_x[i][j][0]);
      vecX.push_back(m_vec_x[i][j][1]);
    }
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  for (int i = 1; i <= xnumber; ++i)
    for (int j = 1; j <= ynumber; ++j) {
      // Both old coordinates are saved first, since the new y still needs the old x. Elevations
      // stay as they are: the turn is about a vertical axis.
      const double x = xval[i][j], y = yval[i][j];
      xval[i][j] = c * x - s * y;
      yval[i][j] = s * x + c * y;
    }
  metric();
  auto expectSame = [](const std::vector<double>& a, const std::vector<double>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t n = 0; n < a.size(); ++n) EXPECT_NEAR(a[n], b[n], 1e-12);
  };
  expectSame(distX, copy(m_dist_x));
  expectSame(distY, copy(m_dist_y));
  expectSame(distZ, copy(m_dist_z));
  expectSame(arX, copy(m_ar_x));
  expectSame(arY, copy(m_ar_y));
  expectSame(arZ, copy(m_ar_z));
  // n counts cells and p steps by two, because vecX holds two components per cell in the same loop
  // order.
  std::size_t n = 0, p = 0;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j, ++n, p += 2) {
      EXPECT_NEAR(m_armap[i][j], armap[n], 1e-12);
      EXPECT_NEAR(m_vec_x[i][j][0], c * vecX[p] - s * vecX[p + 1], 1e-12);
      EXPECT_NEAR(m_vec_x[i][j][1], s * vecX[p] + c * vecX[p + 1], 1e-12);
    }
}

TEST_F(MetricTest, HalfDistanceAlongASlopingBedFollowsTheBed) {
  const double dx = 2.0, slope = 0.05, depth = 1.2;
  makeGrid(6, 4, 4);
  fillNodes(1, xnumber, [&](int i, int j, double& x, double& y, double& bed, double& top) {
    x = (i - 1) * dx;
    y = (j - 1) * 1.0;
    bed = -slope * x;
    top = bed + depth;
  });
  metric();
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) {
        // The bed drops 0.05 * 2 = 0.1 m per cell, so the half distance is 0.5 * sqrt(4 + 0.01),
        // about 1.00125 rather than 1. The vertical half height below takes no slope factor: 1.2 /
        // 3 / 2 = 0.2.
        EXPECT_NEAR(m_dist_x[i][j][k], 0.5 * dx * std::sqrt(1 + slope * slope), 1e-12);
        EXPECT_NEAR(m_dist_z[i][j][k], depth / 3 / 2, 1e-12);
      }
}

// The k-face of cell (5, 4) collapses: node (5, 4) onto (4, 3), node (5, 3) onto (4, 4).
void collapseLastCell() {
  // The box comes first, since it places every node and would undo the two moves. Afterwards the
  // four corners of the cell lie on two points and its k-face has no area.
  fillBox(1, 1, 3);
  setNode(5, 4, 3, 2, 0, 3);
  setNode(5, 3, 3, 3, 0, 3);
}

TEST_F(MetricTest, JointRowsWidenTheirKFacesOncePerBlock) {
  for (int blocks = 1; blocks <= 2; ++blocks) {
    SCOPED_TRACE(blocks);
    resetModelState();
    makeGrid(5, 4, 4);
    collapseLastCell();
    MBNo = blocks;
    // Both blocks name section 4, and the row widened is i=5, just after it. With one block only
    // the first entry may count, which the factor blocks below checks.
    MBSkjot[1] = MBSkjot[2] = 4;
    metric();  // the collapsed face lies on the joint row and is not degenerate
    for (int k = 1; k <= znumber; ++k) {
      // Nothing but the widening is left of the collapsed face: 5e-6 for one block, 1e-5 for two.
      // Hence the much tighter tolerance.
      EXPECT_NEAR(m_ar_z[5][4][k], 0.5 * blocks * 1e-5, 1e-18);
      EXPECT_NEAR(m_ar_z[5][2][k], 0.5 * (2.0 + blocks * 1e-5), 1e-15);  // cell (5, 2): n = 2
      EXPECT_NEAR(m_ar_z[4][2][k], 1.0, 1e-15);                            // not a joint row
    }
    EXPECT_NEAR(m_armap[5][2], 1.0, 1e-15);  // plan area unchanged by the widening
  }
}

struct FailureCase {
  const char* name;
  // A plain function pointer suffices: the setups capture nothing and change the grid through the
  // global arrays.
  void (*setup)();
  const char* logLine;
};

TEST_F(MetricTest, GeometryErrorsEndTheProgramNamingTheCell) {
  const FailureCase cases[] = {
      {"collapsed k-face", collapseLastCell, " Error in okymetric-44 for i=5 j=4 k=1\r\n"},
      {"zero plan edge",
       [] {
         fillBox(1, 1, 3);
         // Node (5, 4) lands on node (5, 3), so that edge has no length, but the k-face is still a
         // triangle of area 0.5. The case therefore differs from the collapsed face above.
         setNode(5, 4, 4, 2, 0, 3);
       },
       " Error for i=5 j=4 k=5\r\n"},
      {"mirrored plan",
       [] {
         fillBox(1, 1, 3);
         // Mirroring reverses the sense in which the corners run, so a 1 by 1 cell gets plan area
         // -1.
         for (int i = 1; i <= xnumber; ++i)
           for (int j = 1; j <= ynumber; ++j) yval[i][j] = -yval[i][j];
       },
       " Error in metric, plan area -1.000000e+00 not positive for i=2 j=2\r\n"},
      {"level without height",
       [] {
         // Level 2 falls onto level 1, which leaves the lowest layer, k=2, without height.
         zdistrib[2] = 0;
         fillBox(1, 1, 3);
       },
       " Error in metric, cell height 0.000000e+00 for i=2 j=2 k=2\r\n"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    resetModelState();
    // An old log could satisfy the search below, so each case starts without one.
    std::remove((folder + "/boogie").c_str());
    makeGrid(5, 4, 4);
    c.setup();
    // metric() ends a child process, so the test itself goes on and reads the log the child left.
    // An exit status keeps eight bits, in which -2 reads as 254.
    EXPECT_EXIT(metric(), testing::ExitedWithCode(254), "");
    const std::string log = readFile("boogie");
    EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
    EXPECT_EQ(log.find("End of metric routine"), std::string::npos);
  }
}

TEST_F(MetricTest, LogsItsProgress) {
  makeGrid(5, 4, 4);
  fillBox(1, 1, 3);
  // The whole file is compared, so anything logged while the grid was made has to go first.
  std::remove((folder + "/boogie").c_str());
  metric();
  EXPECT_EQ(readFile("boogie"), " In metric \r\n\r\n After initiation loop \r\n\r\nEnd of metric routine\r\n");
}

}  // namespace
