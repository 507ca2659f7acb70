// Edge vectors and the geometry of the cells at block joints, on hand-built
// T-junctions joined on either bank.
#include <cmath>
#include <cstring>
#include <vector>

#include "flow/MultiBlockInit.h"
#include "flow/metric.h"
#include "flow/smetric.h"
#include "flow/testgrid.h"

namespace {

using SmetricTest = GeometryTest;

void prepare() {
  metric();
  MultiBlockInit();
  smetric();
}

TEST_F(SmetricTest, EdgeVectorsOfBoxAndSlopingGrids) {
  struct Case {
    double dx, dy, depth, slope;
  } cases[] = {{2.0, 1.0, 1.5, 0}, {1.0, 1.0, 3.0, 0}, {1.5, 0.5, 1.2, 0.04}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << " " << c.dy << " slope " << c.slope);
    resetModelState();
    makeGrid(5, 4, 4);
    fillNodes(1, xnumber, [&](int i, int j, double& x, double& y, double& bed, double& top) {
      x = (i - 1) * c.dx;
      y = (j - 1) * c.dy;
      bed = -c.slope * x;
      top = bed + c.depth;
    });
    metric();
    smetric();
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j) {
        EXPECT_NEAR(dx1[i][j], c.dx, 1e-12);
        EXPECT_NEAR(dy1[i][j], 0, 1e-12);
        EXPECT_NEAR(dx2[i][j], 0, 1e-12);
        EXPECT_NEAR(dy2[i][j], c.dy, 1e-12);
        for (int k = 2; k <= znumber; ++k) {
          EXPECT_NEAR(dz1[i][j][k], -c.slope * c.dx, 1e-12);
          EXPECT_NEAR(dz2[i][j][k], 0, 1e-12);
          EXPECT_NEAR(dz3[i][j][k], c.depth / 3, 1e-12);
        }
      }
  }
}

// The side cell joined to main section m and the main bank line it meets.
struct Joint {
  int m, jj;
};

TEST_F(SmetricTest, TJunctionOnEachBankJoinsTheFacingCells) {
  for (int s : {3, -3}) {
    SCOPED_TRACE(s);
    resetModelState();
    const TJunction t{8, s};
    makeGrid(10, 6, 4);  // main sections 1..8, side sections 9..10
    fillTJunction(t);
    prepare();
    const int i0 = 9, ny = ynumber;
    const bool right = s > 0;
    const double h = 0.5;  // flat levels: depth 1.5 over three cells
    for (int jj = 2; jj <= ny; ++jj) {
      SCOPED_TRACE(jj);
      const int m = right ? jj + s - 2 : ny - s - jj;
      // Links both ways, and only there.
      EXPECT_EQ(Pi1MultiBlock[i0][jj][0], m);
      EXPECT_EQ(Pi1MultiBlock[i0][jj][1], right ? 2 : ny);
      EXPECT_EQ(Pi1MultiBlock[i0][jj][2], right ? 3 : ny - 1);
      int** table = right ? Pj1MultiBlock : Pj2MultiBlock;
      EXPECT_EQ(table[m][0], i0);
      EXPECT_EQ(table[m][1], jj);
      EXPECT_EQ((right ? Pj2MultiBlock : Pj1MultiBlock)[m][0], 0);
      // Joint geometry: a cell delta across, dx along the bank.
      EXPECT_NEAR(m_armap[i0][jj], t.delta * t.dx, 1e-12);
      EXPECT_NEAR(blevel[i0][jj], m_dist_z[i0][jj][2], 0);
      for (int k = 1; k <= znumber; ++k) EXPECT_NEAR(m_ar_z[i0][jj][k], t.delta * t.dx, 1e-12);
      for (int k = 2; k <= znumber; ++k) {
        EXPECT_NEAR(m_dist_x[i0][jj][k], t.delta / 2, 1e-12);
        EXPECT_NEAR(m_dist_y[i0][jj][k], t.dx / 2, 1e-12);
        EXPECT_NEAR(m_ar_y[i0][jj][k], t.delta * h, 1e-12);
        EXPECT_NEAR(m_dist_z[i0][jj][k], h / 2, 1e-12);
      }
      EXPECT_NEAR(dx1[i0][jj], 0, 1e-12);
      EXPECT_NEAR(dy1[i0][jj], right ? -t.delta : t.delta, 1e-12);
      EXPECT_NEAR(dx2[i0][jj], right ? t.dx : -t.dx, 1e-12);
      EXPECT_NEAR(dy2[i0][jj], 0, 1e-12);
      EXPECT_NEAR(m_vec_y[i0][jj][0], right ? 1 : -1, 1e-12);
      EXPECT_NEAR(m_vec_y[i0][jj][1], 0, 1e-12);
    }
    // The first joint cell also sets its face at line 1, from d to b.
    EXPECT_NEAR(m_vec_y[i0][1][0], right ? 1 : -1, 1e-12);
    for (int k = 2; k <= znumber; ++k) EXPECT_NEAR(m_ar_y[i0][1][k], t.delta * h, 1e-12);
  }
}

// Sloping bed and surface, so that every corner of a joint cell has its own levels.
void slopingLevels(double x, double y, double& bed, double& top) {
  bed = 0.03 * x - 0.02 * y + 0.01 * x * y;
  top = 2.0 + 0.002 * x - 0.001 * y;
}

TEST_F(SmetricTest, JointCellsAreClosedAndKeepTheirReferenceHeight) {
  for (int s : {4, -4}) {
    SCOPED_TRACE(s);
    resetModelState();
    makeGrid(11, 5, 5);  // main sections 1..9, side sections 10..11
    fillTJunction({9, s}, slopingLevels);
    prepare();
    const int i0 = 10, ny = ynumber;
    for (int jj = 2; jj <= ny; ++jj) {
      const int m = s > 0 ? jj + s - 2 : ny - s - jj;
      // The upstream face of the joint cell is the bank face of main cell m.
      const int bank = s > 0 ? 1 : ny;
      const double sign = s > 0 ? +1 : -1;
      for (int k = 2; k <= znumber; ++k) {
        Vec3 sum = outwardAreaSum(i0, jj, k);
        // outwardAreaSum took line i0-1 of the block before as the upstream face.
        sum.x += m_ar_x[i0 - 1][jj][k] * m_vec_x[i0 - 1][jj][0] + sign * m_ar_y[m][bank][k] * m_vec_y[m][bank][0];
        sum.y += m_ar_x[i0 - 1][jj][k] * m_vec_x[i0 - 1][jj][1] + sign * m_ar_y[m][bank][k] * m_vec_y[m][bank][1];
        EXPECT_NEAR(sum.x, 0, 1e-13) << jj << "," << k;
        EXPECT_NEAR(sum.y, 0, 1e-13) << jj << "," << k;
        EXPECT_NEAR(sum.z, 0, 1e-13) << jj << "," << k;
      }
      EXPECT_EQ(blevel[i0][jj], m_dist_z[i0][jj][2]);
      EXPECT_EQ(m_dist_z[i0][jj][1], m_dist_z[i0][jj][2]);
      EXPECT_EQ(m_dist_z[i0][jj][znumber + 1], m_dist_z[i0][jj][znumber]);
    }
  }
}

std::vector<char> geometrySnapshot() {
  const std::size_t nodes = std::size_t(xnumber + 2) * (ynumber + 2), cells = nodes * (znumber + 2);
  std::vector<char> out;
  auto add = [&](const void* p, std::size_t bytes) {
    const char* c = static_cast<const char*>(p);
    out.insert(out.end(), c, c + bytes);
  };
  for (double*** a : {m_ar_x, m_ar_y, m_ar_z, m_dist_x, m_dist_y, dz1, dz2, dz3}) add(&a[0][0][0], cells * 8);
  add(&m_dist_z[0][0][0], nodes * (znumber + 3) * 8);
  add(&m_vec_z[0][0][0][0], cells * 3 * 8);
  for (double*** a : {m_vec_x, m_vec_y}) add(&a[0][0][0], nodes * 2 * 8);
  for (double** a : {m_armap, blevel, dx1, dx2, dy1, dy2}) add(&a[0][0], nodes * 8);
  return out;
}

TEST_F(SmetricTest, RecomputingTheGeometryChangesNothing) {
  makeGrid(11, 5, 5);
  fillTJunction({9, -4}, slopingLevels);
  prepare();
  const std::vector<char> first = geometrySnapshot();
  metric();
  smetric();
  EXPECT_TRUE(geometrySnapshot() == first);
}

TEST_F(SmetricTest, SingleBlockLogsNoJoint) {
  makeGrid(5, 4, 4);
  fillBox(1, 1, 2);
  metric();
  MultiBlockInit();
  smetric();
  EXPECT_EQ(readFile("boogie").find("MB setup"), std::string::npos);
}

TEST_F(SmetricTest, JointSetupIsLoggedRightBankFirst) {
  // Two side blocks on the two banks of the same main sections.
  makeGrid(11, 4, 4);
  xnumber = 9;  // main block 1..7 and the right-bank block 8..9
  fillTJunction({7, 3});
  xnumber = 11;
  for (int j = 1; j <= ynumber; ++j) {  // the left-bank block 10..11 behind them
    setNode(10, j, (5 - j) * 1.0, 3 * 0.8 + 0.6, 0, 1.5);
    setNode(11, j, (5 - j) * 1.0, 3 * 0.8 + 1.3, 0, 1.5);
  }
  MBNo = 2;
  MBSkjot[1] = 7;
  MBStart[1] = 3;
  MBSkjot[2] = 9;
  MBStart[2] = -3;
  std::remove((folder + "/boogie").c_str());
  prepare();
  const std::string log = readFile("boogie");
  const std::size_t right = log.find("MB setup for right side, Pj1(3)=8,2\r\n");
  const std::size_t left = log.find("MB setup for left side, Pj2(3)=10,4\r\n");
  ASSERT_NE(right, std::string::npos) << log;
  ASSERT_NE(left, std::string::npos) << log;
  EXPECT_LT(right, left);
  EXPECT_NEAR(m_armap[8][2], 0.6, 1e-12);
  EXPECT_NEAR(m_armap[10][4], 0.6, 1e-12);
}

struct JointFailure {
  const char* name;
  void (*setup)();
  const char* log;
};

TEST_F(SmetricTest, DegenerateJointCellsEndTheProgram) {
  const JointFailure cases[] = {
      {"side node on its bank node",
       [] {
         makeGrid(10, 6, 4);
         fillTJunction({8, 3});
         setNode(9, 4, xval[5][1], yval[5][1], 0, 1.5);  // a = (9, 4) onto c = (5, 1)
       },
       " MB-met-Error for i=5 j=7 k=5\r\n"},
      {"collapsed joint face",
       [] {
         makeGrid(9, 6, 4);  // the side block is its joint row alone
         fillTJunction({8, 3});
         setNode(9, 2, 2.0 + 0.6, 0, 0, 1.5);  // a, b, c and d on one line
         setNode(9, 1, 1.0 - 0.6, 0, 0, 1.5);
       },
       "MultiBlock error for right side\r\ni=3 k=1\r\nia=9 ja=2\r\nib=9 jb=1\r\nic=3 jc=1\r\nid=2 jd=1\r\n"},
      {"side block on the wrong bank",
       [] {
         makeGrid(9, 6, 4);
         TJunction t{8, 3};
         t.delta = -0.6;  // its first line inside the main channel: joint cells inside out
         fillTJunction(t);
       },
       "MultiBlock error for right side\r\ni=3 k=1\r\n"},
  };
  for (const JointFailure& c : cases) {
    SCOPED_TRACE(c.name);
    resetModelState();
    std::remove((folder + "/boogie").c_str());
    c.setup();
    metric();
    MultiBlockInit();
    EXPECT_EXIT(smetric(), testing::ExitedWithCode(255), "");
    const std::string log = readFile("boogie");
    EXPECT_NE(log.find(c.log), std::string::npos) << log;
    EXPECT_NE(log.find("End of kyfree - arrays"), std::string::npos);  // arrays released first
  }
}

}  // namespace
