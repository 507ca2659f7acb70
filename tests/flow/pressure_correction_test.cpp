// The pressure-correction equation: coefficient values and structure, the
// joints, and the mass defect as its source.
#include "flow/pressure_correction.h"

#include "flow/flowfixture.h"
#include "flow/waterflow.h"

namespace {

class PressureCorrection : public FluxTest {};

// Whether the wall flags of cell c cut its coupling on side d (0 toward
// i-1, 1 toward i+1, then j-1, j+1, k-1, k+1).
bool cutBy(const CellIndex& c, int d) {
  const int flag = (d < 2 ? WallI : d < 4 ? WallJ : WallK)[c.i][c.j][c.k];
  return flag == (d % 2 == 0 ? 1 : -1);
}

// Whether cell c lies in a blocked-out box.
bool inBox(const CellIndex& c) {
  for (int n = 1; n <= OutBlockNo; ++n) {
    const OutBlockRecord& b = OutBlock[n];
    if (c.i >= b.i1 && c.i <= b.i2 && c.j >= b.j1 && c.j <= b.j2 && c.k >= b.k1 && c.k <= b.k2) return true;
  }
  return false;
}

// A uniform box grid with uniform c: each coefficient is 1000 A^2 c, with
// the c of the scheme (invAPC for SIMPLEC), and nothing couples through the
// grid's boundary faces.
TEST_F(PressureCorrection, UniformGridGivesTheAreaSquaredTimesC) {
  for (char scheme : {'Y', 'C'}) {
    SCOPED_TRACE(scheme);
    makeFlowGrid(6, 5, 5);
    fillBox(1.2, 0.8, 2.0);
    prepareGeometry();
    fillFlow(1.0, 0.0);
    for (int i = 0; i <= xnumber + 1; ++i)
      for (int j = 0; j <= ynumber + 1; ++j)
        for (int k = 0; k <= znumber + 1; ++k) invAP[i][j][k] = 2e-3, invAPC[i][j][k] = 5e-3;
    simple = scheme;
    pressure_correction();
    const double c = scheme == 'Y' ? 2e-3 : 5e-3, h = 0.5;  // level spacing 2.0 / 4
    const double ax = 0.8 * h, ay = 1.2 * h, az = 1.2 * 0.8;
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) {
          SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j) + "," + std::to_string(k));
          EXPECT_NEAR(ae[i][j][k], i == 2 ? 0 : 1000 * ax * ax * c, 1e-12);
          EXPECT_NEAR(aw[i][j][k], i == xnumber ? 0 : 1000 * ax * ax * c, 1e-12);
          EXPECT_NEAR(as[i][j][k], j == 2 ? 0 : 1000 * ay * ay * c, 1e-12);
          EXPECT_NEAR(an[i][j][k], j == ynumber ? 0 : 1000 * ay * ay * c, 1e-12);
          EXPECT_NEAR(wab[i][j][k], k == 2 ? 0 : 1000 * az * az * c, 1e-12);
          EXPECT_NEAR(wat[i][j][k], k == znumber ? 0 : 1000 * az * az * c, 1e-12);
        }
  }
}

// The coupling of two cells is the same from both sides, across the side-
// block joints too, except where a wall flag cuts it on one side only: the
// flagged side is 0, every other coupling positive. A blocked-out cell is
// coupled to nothing. The last section before
// a side block is not coupled to the block's first section.
TEST_F(PressureCorrection, CouplingIsSymmetricExceptWhereAFlagCutsOneSide) {
  struct Case {
    const char* name;
    int s;  // MBStart of the side block, 0 for a single block
  };
  for (const Case& t : {Case{"single block with box and walls", 0}, Case{"right bank", 3}, Case{"left bank", -3}}) {
    SCOPED_TRACE(t.name);
    if (t.s) {
      makeFlowGrid(12, 6, 5, 1);
      fillTJunction({8, t.s});
    } else {
      makeFlowGrid(10, 8, 7);
      fillBox(1.0, 0.8, 2.0);
      OutBlockNo = 1;
      OutBlock[1] = {3, 4, 5, 4, 5, 4, 5};
    }
    prepareGeometry();
    setWallFlags();
    WallI[6][3][3] = -1;  // one-sided: cell 7 keeps its coupling toward 6
    WallK[3][4][3] = 1;
    fillFlow(1.0, 0.1);
    pressure_correction();
    int joints = 0, cut = 0;
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) {
          const CellIndex p{i, j, k};
          const CellIndex storage[6] = {{i - 1, j, k}, {i + 1, j, k}, {i, j - 1, k},
                                        {i, j + 1, k}, {i, j, k - 1}, {i, j, k + 1}};
          const std::vector<Coupling> mine = couplings(i, j, k);
          for (int d = 0; d < 6; ++d) {
            SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j) + "," + std::to_string(k) + " side " +
                         std::to_string(d));
            const Coupling& c = mine[d];
            if (!innerCell(c.cell)) {
              EXPECT_EQ(c.a, 0);
              continue;
            }
            // The neighbour's coupling back to this cell (across a joint
            // not on the opposite side).
            const std::vector<Coupling> theirs = couplings(c.cell.i, c.cell.j, c.cell.k);
            int back = 0;
            while (back < 6 && !(theirs[back].cell == p)) ++back;
            if (back == 6) {
              // Only the joint line: the next cell in storage is the side block's first section.
              EXPECT_EQ(d, 1);
              EXPECT_EQ(ISkjotMB[i], 1);
              EXPECT_EQ(c.a, 0);
              continue;
            }
            if (!(c.cell == storage[d])) ++joints;
            if (inBox(p) || inBox(c.cell)) {
              // No face of a blocked-out cell carries flux, so none is
              // corrected: both sides are cut, whatever the box's type.
              EXPECT_EQ(c.a, 0);
              EXPECT_EQ(theirs[back].a, 0);
            } else if (cutBy(p, d)) {
              EXPECT_EQ(c.a, 0);
              ++cut;
            } else {
              EXPECT_GT(c.a, 0);
            }
            if (!cutBy(p, d) && !cutBy(c.cell, back)) {
              EXPECT_EQ(c.a, theirs[back].a);
            }
          }
        }
    EXPECT_GT(cut, 0);
    EXPECT_EQ(joints, t.s ? 2 * (ynumber - 1) * (znumber - 1) : 0);
  }
}

// The sum of the mass defects over all cells is the net inflow through the
// boundary faces: interior and joint faces cancel, and the joint line is
// the outflow of the block before it.
TEST_F(PressureCorrection, DefectsAddUpToTheNetInflow) {
  for (int s : {0, 3, -3}) {
    SCOPED_TRACE(s);
    makeFlowGrid(12, 6, 5, s ? 1 : 0);
    if (s)
      fillTJunction({8, s});
    else
      fillBox(1.0, 0.8, 2.0);
    prepareGeometry();
    setWallFlags();
    // Open banks and surface, so that every boundary face carries something.
    for (int i = 2; i <= xnumber; ++i)
      for (int k = 2; k <= znumber; ++k)
        for (int j : {2, ynumber}) WallJ[i][j][k] = 0;
    fillFlow(1.0, 0.3);
    for (int i = 1; i <= xnumber + 1; ++i)
      for (int j = 1; j <= ynumber + 1; ++j)
        for (int k = 1; k <= znumber + 1; ++k)
          if (j == 1 || j == ynumber + 1 || k == znumber + 1)
            yvel[i][j][k] = 0.4 + 0.1 * wobble(i, j, k, 11), zvel[i][j][k] = 0.02 * wobble(i, j, k, 12);
    for (int j = 0; j <= ynumber + 1; ++j)
      for (int k = 0; k <= znumber + 1; ++k)
        if (s) MBFlow[1][0][j][k] = 40.0 + j + k;
    waterflow();
    pressure_correction();
    double sum = 0, inflow = 0, scale = 0;
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) sum += source[i][j][k];
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) {
        inflow += flow1[1][j][k] - flow1[xnumber][j][k] - (s ? flow1[MBSkjot[1]][j][k] : 0);
        scale += std::fabs(flow1[1][j][k]);
      }
    for (int i = 2; i <= xnumber; ++i) {
      for (int k = 2; k <= znumber; ++k) {
        if (!(s > 0 && Pj1MultiBlock[i][0])) inflow += flow2[i][1][k];
        if (!(s < 0 && Pj2MultiBlock[i][0])) inflow -= flow2[i][ynumber][k];
      }
      for (int j = 2; j <= ynumber; ++j) inflow += flow3[i][j][1] - flow3[i][j][znumber];
    }
    EXPECT_NEAR(sum, inflow, 1e-12 * scale);
    EXPECT_GT(std::fabs(sum), 1e-3 * scale);
  }
}

}  // namespace
