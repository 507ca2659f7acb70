// Face mass fluxes: uniform flow, the Rhie-Chow smoothing of a checkerboard,
// the faces that carry no flux or a fixed one, and the side-block joints.
#include "flow/waterflow.h"

#include "flow/flowfixture.h"

namespace {

class Waterflow : public FluxTest {};

void setUniformVelocity(double u, double v, double w) {
  for (int i = 0; i <= xnumber + 2; ++i)
    for (int j = 0; j <= ynumber + 2; ++j)
      for (int k = 0; k <= znumber + 2; ++k) xvel[i][j][k] = u, yvel[i][j][k] = v, zvel[i][j][k] = w;
}

template <class Fn>
void setPressure(Fn p) {
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int j = 0; j <= ynumber + 1; ++j)
      for (int k = 0; k <= znumber + 1; ++k) Pres[i][j][k] = p(i, j, k);
}

// The convective part alone: 1000 A n.V of a uniform velocity.
double planFlux(double area, const double* n, double u, double v) { return 1000.0 * area * (n[0] * u + n[1] * v); }

// A pressure that rises by the same amount from cell to cell in each
// direction gives the cell differences exactly the face difference, so the
// Rhie-Chow term vanishes on every interior face, one-sided rows and walls
// included, whatever the factor and c.
TEST_F(Waterflow, UniformFlowWithALinearPressureIsAFixedPoint) {
  struct Grid {
    const char* name;
    bool stretched;
  };
  for (const Grid g : {Grid{"uniform", false}, Grid{"stretched", true}})
    for (double factor : {0.0, 1.0, -0.5}) {
      SCOPED_TRACE(std::string(g.name) + " RelaxRhieChow " + std::to_string(factor));
      makeFlowGrid(9, 7, 6);
      if (g.stretched)
        fillNodes(1, xnumber, [](int i, int j, double& x, double& y, double& bed, double& top) {
          x = 0.9 * (i - 1) + 0.05 * (i - 1) * (i - 1);
          y = 0.7 * (j - 1) + 0.04 * (j - 1) * (j - 1);
          bed = 0, top = 2.0;
        });
      else
        fillBox(1.0, 0.8, 2.0);
      prepareGeometry();
      fillFlow(1.0, 0.0);
      setWallFlags();
      // A baffle: walls on both sides of the i-face at line 4, rows j 2..4.
      for (int j = 2; j <= 4; ++j)
        for (int k = 2; k <= znumber; ++k) WallI[4][j][k] = -1, WallI[5][j][k] = 1;
      RelaxRhieChow = factor;
      setUniformVelocity(0.7, 0.2, 0.05);
      setPressure([](int i, int j, int k) { return 3.0 * i + 5.0 * j - 2.0 * k; });
      waterflow();
      const double tol = 1e-12;
      for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
          for (int k = 2; k <= znumber; ++k) {
            const bool baffle = i == 4 && j <= 4;
            if (i < xnumber) {
              EXPECT_NEAR(flow1[i][j][k], baffle ? 0 : planFlux(m_ar_x[i][j][k], m_vec_x[i][j], 0.7, 0.2), tol * 1000)
                  << i << "," << j << "," << k;
            }
            if (j < ynumber) {
              EXPECT_NEAR(flow2[i][j][k], planFlux(m_ar_y[i][j][k], m_vec_y[i][j], 0.7, 0.2), tol * 1000)
                  << i << "," << j << "," << k;
            }
            if (k < znumber) {
              EXPECT_NEAR(flow3[i][j][k], 1000.0 * m_ar_z[i][j][k] * 0.05, tol * 1000);
            }
          }
      // Boundary faces take the boundary cell's velocity; the banks and the
      // bed are walls.
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) {
          EXPECT_NEAR(flow1[1][j][k], planFlux(m_ar_x[1][j][k], m_vec_x[1][j], 0.7, 0.2), tol * 1000);
          EXPECT_NEAR(flow1[xnumber][j][k], planFlux(m_ar_x[xnumber][j][k], m_vec_x[xnumber][j], 0.7, 0.2), tol * 1000);
        }
      for (int i = 2; i <= xnumber; ++i) {
        for (int k = 2; k <= znumber; ++k) {
          EXPECT_EQ(flow2[i][1][k], 0);
          EXPECT_EQ(flow2[i][ynumber][k], 0);
        }
        for (int j = 2; j <= ynumber; ++j) {
          EXPECT_EQ(flow3[i][j][1], 0);
          EXPECT_NEAR(flow3[i][j][znumber], 1000.0 * m_ar_z[i][j][znumber] * 0.05, tol * 1000);
        }
      }
    }
}

// The face velocity is interpolated with the half widths of the two cells:
// a velocity linear in space reaches each face of a grid of uneven cells
// with the value at the face.
TEST_F(Waterflow, VelocityIsInterpolatedToTheFaceByDistance) {
  makeFlowGrid(8, 7, 6);
  const double levels[] = {0, 0, 10, 35, 55, 80, 100};
  for (int k = 1; k <= znumber; ++k) zdistrib[k] = levels[k];
  auto xs = [](int i) { return 0.8 * (i - 1) + 0.09 * (i - 1) * (i - 1); };
  auto ys = [](int j) { return 0.6 * (j - 1) + 0.12 * (j - 1) * (j - 1); };
  fillNodes(1, xnumber, [&](int i, int j, double& x, double& y, double& bed, double& top) {
    x = xs(i), y = ys(j), bed = 0, top = 2.0;
  });
  prepareGeometry();
  fillFlow(0, 0);
  RelaxRhieChow = 1.0;
  setPressure([](int, int, int) { return 12.0; });
  auto u = [](double x) { return 0.5 + 0.2 * x; };
  auto v = [](double y) { return -0.1 + 0.3 * y; };
  auto w = [](double z) { return 0.05 - 0.02 * z; };
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) {
        double x, y, z;
        cellCentre(i, j, k, x, y, z);
        xvel[i][j][k] = u(x), yvel[i][j][k] = v(y), zvel[i][j][k] = w(z);
      }
  waterflow();
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) {
        if (i < xnumber) {
          EXPECT_NEAR(flow1[i][j][k], 1000.0 * m_ar_x[i][j][k] * u(xs(i)), 1e-9);
        }
        if (j < ynumber) {
          EXPECT_NEAR(flow2[i][j][k], 1000.0 * m_ar_y[i][j][k] * v(ys(j)), 1e-9);
        }
        if (k < znumber) {
          EXPECT_NEAR(flow3[i][j][k], 1000.0 * m_ar_z[i][j][k] * w(zval[i][j][k]), 1e-9);
        }
      }
}

// A checkerboard pressure has no cell differences in the central form, so
// the whole face difference is damped: flux from high to low pressure. On a
// uniform grid the one-sided rows (first and last face of a direction) see
// the checkerboard as a gradient of twice the face difference and damp nothing.
TEST_F(Waterflow, CheckerboardPressureDrivesFluxFromHighToLow) {
  // With a negative factor c is invFlow; until that array exists, invAP.
  struct Case {
    double factor;
    bool invFlowExists;
  };
  for (const Case& t : {Case{1.0, true}, Case{-0.5, true}, Case{-0.5, false}}) {
    const double factor = t.factor;
    SCOPED_TRACE(std::to_string(factor) + (t.invFlowExists ? "" : ", no invFlow"));
    makeFlowGrid(8, 7, 6);
    if (!t.invFlowExists) {
      releaseArrays();
      RelaxRhieChow = 1.0;
      makeGrid(8, 7, 6);
      ASSERT_EQ(invFlow, nullptr);
    }
    fillBox(1.0, 0.8, 2.0);
    prepareGeometry();
    fillFlow(0, 0);
    setUniformVelocity(0, 0, 0);
    // c differs between invAP and invFlow, so the test sees which is used.
    for (int i = 0; i <= xnumber + 1; ++i)
      for (int j = 0; j <= ynumber + 1; ++j)
        for (int k = 0; k <= znumber + 1; ++k) {
          invAP[i][j][k] = 2e-3;
          if (invFlow) invFlow[i][j][k] = 5e-3;
        }
    RelaxRhieChow = factor;
    relaxVelocity = 0.5;
    setPressure([](int i, int j, int k) { return (i + j + k) % 2 ? 40.0 : -40.0; });
    waterflow();
    const double c = factor < 0 && t.invFlowExists ? 5e-3 : 2e-3, F = std::fabs(factor);
    // Expected damping of the face difference by the form of the face's row.
    auto share = [](int m, int last) { return m == 2 || m + 1 == last ? 0.0 : 1.0; };
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) {
          const double p = Pres[i][j][k];
          struct Face {
            bool interior;
            double flux, area, pQ, share;
          };
          const Face faces[3] = {
              {i < xnumber, flow1[i][j][k], m_ar_x[i][j][k], Pres[i + 1][j][k], share(i, xnumber)},
              {j < ynumber, flow2[i][j][k], m_ar_y[i][j][k], Pres[i][j + 1][k], share(j, ynumber)},
              {k < znumber, flow3[i][j][k], m_ar_z[i][j][k], Pres[i][j][k + 1], share(k, znumber)},
          };
          for (const Face& q : faces) {
            if (!q.interior) continue;
            EXPECT_NEAR(q.flux, -1000.0 * q.area * q.area * c * F / 0.5 * q.share * (q.pQ - p), 1e-9)
                << i << "," << j << "," << k;
            if (q.share > 0) {
              EXPECT_GT(q.flux * (p - q.pQ), 0);
            }
          }
        }
  }
}

// Wall faces and every face of a blocked-out box carry nothing, whatever the
// velocities; in a box at the grid's boundary too.
TEST_F(Waterflow, WallsAndBlockedBoxesCarryNoFlux) {
  makeFlowGrid(9, 8, 6);
  fillBox(1.0, 0.8, 2.0);
  prepareGeometry();
  fillFlow(1.0, 0.3);
  setWallFlags();
  WallI[7][6][3] = -1;
  WallJ[3][4][4] = 1;
  WallK[7][3][5] = -1;
  OutBlockNo = 2;
  OutBlock[1] = {0, 4, 5, 5, 6, 3, 4};
  OutBlock[2] = {2, 2, 2, 2, 3, 2, 6};  // at the inflow section, the bank and the bed
  waterflow();
  EXPECT_EQ(flow1[7][6][3], 0);
  EXPECT_EQ(flow2[3][3][4], 0);
  EXPECT_EQ(flow3[7][3][5], 0);
  EXPECT_NE(flow1[6][6][3], 0);
  EXPECT_NE(flow2[3][4][4], 0);
  EXPECT_NE(flow3[7][3][4], 0);
  expectBoxesWithoutFlow(false);
  // The bed and the banks are walls.
  for (int i = 2; i <= xnumber; ++i) {
    for (int j = 2; j <= ynumber; ++j) EXPECT_EQ(flow3[i][j][1], 0);
    for (int k = 2; k <= znumber; ++k) {
      EXPECT_EQ(flow2[i][1][k], 0);
      EXPECT_EQ(flow2[i][ynumber][k], 0);
    }
  }
}

// Across a joint whose grid spacing is the same on both sides, a uniform flow
// with a pressure linear in space is again a fixed point: the joint face, the
// bank cells of the main block and the side block's first cells balance.
TEST_F(Waterflow, UniformFlowCrossesTheSideBlockJoint) {
  for (int s : {3, -3}) {
    SCOPED_TRACE(s);
    makeFlowGrid(12, 5, 4, 1);  // main sections 1..8, side sections 9..12
    const TJunction t{8, s, 0.9, 0.9, 0.9, 0.9};
    fillTJunction(t);
    prepareGeometry();
    fillFlow(0, 0);
    setWallFlags();
    RelaxRhieChow = 1.0;
    // Flow out of the side block, across the bank into the main block.
    const double v = s > 0 ? 0.6 : -0.6;
    setUniformVelocity(0, v, 0);
    for (int i = 0; i <= xnumber + 1; ++i)
      for (int j = 0; j <= ynumber + 1; ++j)
        for (int k = 0; k <= znumber + 1; ++k) {
          double x, y, z;
          if (i >= 2 && i <= xnumber && j >= 2 && j <= ynumber && k >= 2 && k <= znumber) {
            cellCentre(i, j, k, x, y, z);
            Pres[i][j][k] = 30.0 * y;
          }
        }
    waterflow();
    const int i0 = t.nm + 1, ny = ynumber;
    for (int jj = 2; jj <= ny; ++jj) {
      const int m = s > 0 ? jj + s - 2 : ny - s - jj;
      for (int k = 2; k <= znumber; ++k) {
        const int face = s > 0 ? 1 : ny;
        EXPECT_NEAR(flow2[m][face][k], planFlux(m_ar_y[m][face][k], m_vec_y[m][face], 0, v), 1e-9);
        double scale;
        EXPECT_NEAR(netOutflow(i0, jj, k, &scale), 0, 1e-12 * scale) << "S " << jj << "," << k;
        EXPECT_GT(scale, 100);
        EXPECT_NEAR(netOutflow(m, s > 0 ? 2 : ny, k, &scale), 0, 1e-12 * scale) << "M " << m << "," << k;
      }
    }
  }
}

// The joint line of each side block carries MBFlow for the whole section,
// whatever the velocities there. A side block of one section ends at the
// grid's last line, which stays a boundary face.
TEST_F(Waterflow, JointLinesCarryTheJointInflow) {
  makeFlowGrid(13, 5, 4, 2);  // main 1..8, side block 1: 9..12, side block 2: 13
  fillTJunction({8, 3});
  // The second side block, one section on the left bank.
  for (int j = 1; j <= ynumber; ++j) setNode(13, j, (ynumber + 1 - j) * 1.0, (ynumber - 1) * 0.8 + 0.6, 0, 1.5);
  MBNo = 2;
  MBSkjot[2] = 12;
  MBStart[2] = -3;
  prepareGeometry();
  fillFlow(1.0, 0.2);
  setWallFlags();
  for (int n = 1; n <= 2; ++n)
    for (int j = 0; j <= ynumber + 1; ++j)
      for (int k = 0; k <= znumber + 1; ++k) MBFlow[n][0][j][k] = 17.0 * n + j + 0.1 * k;
  waterflow();
  for (int n = 1; n <= 2; ++n)
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) EXPECT_EQ(flow1[MBSkjot[n]][j][k], MBFlow[n][0][j][k]);
  for (int j = 2; j <= ynumber; ++j)
    for (int k = 2; k <= znumber; ++k)
      EXPECT_DOUBLE_EQ(flow1[13][j][k], planFlux(m_ar_x[13][j][k], m_vec_x[13][j], xvel[14][j][k], yvel[14][j][k]));
}

}  // namespace
