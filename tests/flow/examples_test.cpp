// The example cases read and give a consistent geometry and block links.
#include <fstream>
#include <sstream>

#include "flow/MultiBlockInit.h"
#include "flow/metric.h"
#include "flow/smetric.h"
#include "flow/testgrid.h"
#include "model/kread.h"

namespace {

class ExampleTest : public GeometryTest {
 protected:
  void copyExample(const std::string& name) {
    for (const char* file : {"control", "koordina"}) {
      std::ifstream in(examplePath(name + "/" + file), std::ios::binary);
      ASSERT_TRUE(in) << name << "/" << file;
      std::stringstream s;
      s << in.rdbuf();
      writeFile(file, s.str());
    }
  }
  void prepareCase() {
    ASSERT_TRUE(scanG1());
    kread();
    metric();
    MultiBlockInit();
    smetric();
  }
  // Plan area and volume of all cells.
  static void totals(double& area, double& volume) {
    area = volume = 0;
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j) {
        area += m_armap[i][j];
        for (int k = 2; k <= znumber; ++k) volume += 2 * m_armap[i][j] * m_dist_z[i][j][k];
      }
  }
};

TEST_F(ExampleTest, StraightChannel) {
  copyExample("channel");
  prepareCase();
  double area, volume;
  totals(area, volume);
  EXPECT_NEAR(area, 100.0 * 10.0, 1e-9);
  EXPECT_NEAR(volume, 100.0 * 10.0 * 2.0, 1e-9);  // flat bed at 0, water level 2.0
  for (int i = 2; i <= xnumber; ++i) EXPECT_EQ(Pj1MultiBlock[i][0] + Pj2MultiBlock[i][0], 0);
}

TEST_F(ExampleTest, TJunctionJoinsTheSideChannelToTheRightBank) {
  copyExample("tjunction");
  prepareCase();
  ASSERT_EQ(xnumber, 27);
  ASSERT_EQ(MBNo, 1);
  const int i0 = 22;
  for (int jj = 2; jj <= ynumber; ++jj) {
    const int m = jj + 6;
    EXPECT_EQ(Pi1MultiBlock[i0][jj][0], m);
    EXPECT_EQ(Pj1MultiBlock[m][0], i0);
    EXPECT_EQ(Pj1MultiBlock[m][1], jj);
    EXPECT_EQ(MutBlock[m][2], 0);
    EXPECT_EQ(MutBlock[i0][jj], 0);
    EXPECT_NEAR(m_armap[i0][jj], 2.0 * 2.0, 1e-12);  // 2 m off the bank, 2 m along it
    EXPECT_EQ(blevel[i0][jj], m_dist_z[i0][jj][2]);
    // The joint cell is closed by the bank face of main cell (m, 2).
    for (int k = 2; k <= znumber; ++k) {
      Vec3 s = outwardAreaSum(i0, jj, k);
      s.x += m_ar_x[i0 - 1][jj][k] * m_vec_x[i0 - 1][jj][0] + m_ar_y[m][1][k] * m_vec_y[m][1][0];
      s.y += m_ar_x[i0 - 1][jj][k] * m_vec_x[i0 - 1][jj][1] + m_ar_y[m][1][k] * m_vec_y[m][1][1];
      EXPECT_NEAR(s.x, 0, 1e-12);
      EXPECT_NEAR(s.y, 0, 1e-12);
      EXPECT_NEAR(s.z, 0, 1e-12);
    }
  }
  for (int i = 2; i <= xnumber; ++i) {
    EXPECT_EQ(Pj1MultiBlock[i][0], i >= 8 && i <= 12 ? i0 : 0) << i;
    EXPECT_EQ(Pj2MultiBlock[i][0], 0) << i;
  }
  double area, volume;
  totals(area, volume);
  EXPECT_NEAR(area, 40.0 * 10.0 + 10.0 * 12.0, 1e-9);  // main block and side channel
  EXPECT_NE(readFile("boogie").find("Have not found errors in Multi-block initiation"), std::string::npos);
}

TEST_F(ExampleTest, JointOutsideTheGridIsRefused) {
  copyExample("tjunction");
  // MBStart 25 passes the W 3 check but would join sections 25..29 of a 27-section grid.
  std::string control = readFile("control");
  control.replace(control.find("W 3 1 21 8"), 10, "W 3 1 21 25");
  writeFile("control", control);
  ASSERT_TRUE(scanG1());
  kread();
  metric();
  EXPECT_EXIT(MultiBlockInit(), testing::ExitedWithCode(1), "");
  EXPECT_NE(readFile("boogie").find("Input error for W 3 in control\r\n"
                                    "Side block 1: MBStart 25 joins main sections 25 to 29, outside 2..27\r\n"),
            std::string::npos);
}

}  // namespace
