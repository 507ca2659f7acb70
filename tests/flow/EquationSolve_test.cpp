// The terms and stops of the equation set-up and the outer iteration on the
// example channel: the time term, the volume resistances, the coefficient
// dump, the floors of k and epsilon, the blocked-out box after the sweeps,
// and the three stops that write no result (continuity, a vanishing centre
// coefficient, divergence).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "flow/WaterSolve.h"
#include "flow/prepareCase.h"
#include "model/coefficients.h"
#include "model/flags.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/readres.h"
#include "model/settings.h"
#include "model/status.h"
#include "model/tables.h"
#include "support/testcase.h"

namespace {

class EquationSolveTest : public CaseFolderTest {
 protected:
  // The example channel with further lines of control.
  void channel(const std::string& extra) {
    resetModelState();
    std::filesystem::remove(folder + "/result");
    copyExample("channel");
    writeFile("control", readFile("control") + extra);
    prepareCase();
  }
  static void solve() {
    gFlagFlow = 1;
    WaterSolve();
  }
  std::string log() const { return readFile("boogie"); }
  bool logHas(const std::string& text) const { return log().find(text) != std::string::npos; }
  // Mean pressure of the cells of section i.
  static double sectionPressure(int i) {
    double sum = 0;
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) sum += Pres[i][j][k];
    return sum / ((ynumber - 1) * (znumber - 1));
  }
  static double sectionArea(int i) {
    double sum = 0;
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) sum += m_ar_x[i][j][k];
    return sum;
  }
  // A run that stops: no result, the flag cleared, f back on the pressure
  // correction, the stop's words in the log and in the monitor.
  void expectStoppedWithout(const char* logLine, const char* message) {
    EXPECT_TRUE(logHas(logLine)) << log().substr(log().size() > 3000 ? log().size() - 3000 : 0);
    EXPECT_EQ(std::string(mc_message).rfind(message, 0), 0u) << mc_message;
    EXPECT_FALSE(fileExists("result"));
    EXPECT_EQ(gFlagFlow, 0);
    EXPECT_EQ(f, fPressureCorrection);
  }
};

// The time term adds the cell's water mass per time step to both sides of
// the equation at the field's present value: a converged field is a steady
// state with or without it. Restarted from the converged result, the first
// momentum residual is the same, and the run ends on the same flow. (It
// takes some iterations: the face fluxes interpolate with the inverse centre
// coefficient, which the time term changes.)
TEST_F(EquationSolveTest, TheTimeTermLeavesASteadyStateUnchanged) {
  channel("");
  solve();
  ASSERT_TRUE(logHas("Solution converged\r\n"));
  const std::string converged = readFile("result");
  const double u = xvel[6][3][4], k = kinen[6][3][4];
  auto restart = [&](const std::string& extra) {
    channel(extra);
    writeFile("result", converged);
    readres();
    solve();
  };
  restart("K 1 1 9000\n");
  const double plain = MaxResidual[1];
  restart("K 1 1 9000\nF 17 5\n");
  EXPECT_NEAR(MaxResidual[1], plain, 1e-9 * plain);
  restart("F 17 5\n");
  ASSERT_TRUE(logHas("Solution converged\r\n"));
  EXPECT_NEAR(xvel[6][3][4], u, 2e-4 * u);
  EXPECT_NEAR(kinen[6][3][4], k, 2e-3 * k);
}

// A volume resistance c over the whole cross-section of sections 5 and 6
// takes the force c rho (dz / 2) |u| u out of each cell (dz/2 the cell's half
// height): the pressure drops across it by that force per unit of the
// section's area more than without it.
TEST_F(EquationSolveTest, AVolumeResistanceTakesTheHeadItsCoefficientGives) {
  auto pressureDrop = [&](const std::string& extra) {
    channel("K 1 3000 9000\nK 5 0 0 0 1 0 0\nK 3 0.8 0.8 0.8 0.3 0.7 0.7\n" + extra);
    solve();
    EXPECT_TRUE(logHas("Solution converged\r\n")) << extra;
    return sectionPressure(3) - sectionPressure(9);
  };
  const double plain = pressureDrop("");
  const double c = 2.0;
  const double resisted = pressureDrop("G 10 5 6 2 6 2 6 2.0\n");
  double force = 0;
  for (int i = 5; i <= 6; ++i)
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) force += c * 1000.0 * m_dist_z[i][j][k] * std::fabs(xvel[i][j][k]) * xvel[i][j][k];
  const double expected = force / sectionArea(6);
  ASSERT_GT(expected, 3.0 * std::fabs(plain));
  EXPECT_NEAR(resisted - plain, expected, 0.01 * expected);
  // The water slows in the resistance and makes up for it elsewhere: the
  // same discharge passes.
  double q = 0;
  for (int j = 2; j <= ynumber; ++j)
    for (int k = 2; k <= znumber; ++k) q += flow1[5][j][k];
  EXPECT_NEAR(q, 1000.0 * discharge, 2e-3 * 1000.0 * discharge);
}

// G 14 logs the cell's equation after it is solved: its value, centre
// coefficient and source and each neighbour's value, coefficient and face
// flux, with the second neighbours where the equation has them. The v
// equation shares the second-order coefficients of u (K 6 1 for u), so its
// dump shows them; the k equation keeps the power-law scheme and does not.
TEST_F(EquationSolveTest, TheCoefficientDumpShowsTheStencilTheEquationWasSolvedWith) {
  channel("K 1 2 9000\nK 6 1 0 0 0 0 0\nG 14 2 6 3 3\nG 14 5 6 3 3\n");
  solve();
  const std::vector<std::string> lines = linesOf(log());
  auto block = [&](const std::string& head) {
    std::vector<std::string> b;
    for (std::size_t n = 0; n < lines.size(); ++n)
      if (lines[n] == head) b.assign(lines.begin() + n, lines.begin() + std::min(lines.size(), n + 14));
    return b;
  };
  const std::vector<std::string> v = block("Debug dump for (6,3,3,2)");
  const std::vector<std::string> k = block("Debug dump for (6,3,3,5)");
  ASSERT_EQ(v.size(), 14u);
  ASSERT_GE(k.size(), 8u);
  EXPECT_EQ(v[8].rfind("fee,aee = ", 0), 0u);
  EXPECT_EQ(v[13].rfind("ftt, att = ", 0), 0u);
  EXPECT_EQ(k.size() > 8 ? k[8].rfind("fee,aee", 0) : std::string::npos, std::string::npos);
  // The centre coefficient holds the neighbours' sum divided by the
  // relaxation factor (the sinks come on top).
  double f, ap, b, sum = 0;
  ASSERT_EQ(std::sscanf(v[1].c_str(), "f, ap, source = %le %le %le", &f, &ap, &b), 3);
  for (int n = 2; n <= 7; ++n) {
    double value, a, flux;
    ASSERT_EQ(std::sscanf(v[n].c_str() + v[n].find('=') + 1, "%le %le %le", &value, &a, &flux), 3) << v[n];
    sum += a;
  }
  for (int n = 8; n <= 13; ++n) {
    double value, a;
    ASSERT_EQ(std::sscanf(v[n].c_str() + v[n].find('=') + 1, "%le %le", &value, &a), 2) << v[n];
    sum += a;
  }
  EXPECT_GT(sum, 0.0);
  EXPECT_GE(ap, sum / relaxVelocity * (1 - 1e-6));
}

// epsilon is kept above 1e-14 everywhere after its equation is solved, the
// boundary layers included; k above 1e-12 only with the second-order scheme
// for k, since the power-law scheme keeps it positive by itself.
TEST_F(EquationSolveTest, KAndEpsilonFloors) {
  for (const bool secondOrderK : {false, true}) {
    SCOPED_TRACE(secondOrderK ? "second-order k" : "power-law k");
    channel(std::string("K 1 1 9000\n") + (secondOrderK ? "K 6 0 0 0 0 1 0\n" : ""));
    solve();
    epsilon[0][3][3] = -1.0;
    epsilon[4][ynumber + 1][3] = 0.0;
    kinen[0][3][3] = -1.0;
    kinen[4][ynumber + 1][3] = 0.0;
    solve();
    EXPECT_EQ(epsilon[0][3][3], 1e-14);
    EXPECT_EQ(epsilon[4][ynumber + 1][3], 1e-14);
    EXPECT_EQ(kinen[0][3][3], secondOrderK ? 1e-12 : -1.0);
    EXPECT_EQ(kinen[4][ynumber + 1][3], secondOrderK ? 1e-12 : 0.0);
    for (int i = 0; i <= xnumber + 1; ++i)
      for (int j = 0; j <= ynumber + 1; ++j)
        for (int k = 0; k <= znumber + 1; ++k) ASSERT_GE(epsilon[i][j][k], 1e-14) << i << "," << j << "," << k;
  }
}

// The velocities of a single blocked-out box are set to 0 right after the
// sweeps of each component, so that v, w and the fluxes see none there;
// with two boxes the 1e30 centre coefficient only holds them close to 0.
TEST_F(EquationSolveTest, ASingleBoxIsClearedAfterTheSweeps) {
  auto dumpedValue = [&](const std::string& boxes) {
    channel("K 1 1 9000\n" + boxes + "G 14 1 5 3 3\n");
    solve();
    double value = 1, ap, b;
    for (const std::string& line : linesOf(log())) {
      if (line.rfind("f, ap, source = ", 0) == 0) {
        EXPECT_EQ(std::sscanf(line.c_str(), "f, ap, source = %le %le %le", &value, &ap, &b), 3);
      }
    }
    EXPECT_GT(ap, 1e29);
    return value;
  };
  EXPECT_EQ(dumpedValue("G 13 1 5 6 3 4 2 6\n"), 0.0);
  const double two = dumpedValue("G 13 1 5 6 3 4 2 6\nG 13 1 9 9 2 2 2 3\n");
  EXPECT_LT(std::fabs(two), 1e-20);
}

// A blocked-out box reaching into the outlet layer shuts part of the
// outlet: the water that comes in cannot all leave, and the run stops at
// the first iteration with "Error in continuity" and no result. The reader
// refuses such a box; it is put in the table behind the reader's back.
TEST_F(EquationSolveTest, AnUnbalancedReachStopsWithErrorInContinuity) {
  channel("");
  OutBlock[++OutBlockNo] = OutBlockRecord{0, 10, 12, 3, 4, 2, 6};
  solve();
  expectStoppedWithout("Error in continuity\r\n", "Error in continuity  ");
  EXPECT_EQ(Iter, 1);
  EXPECT_FALSE(logHas("Solution converged"));
}

// A volume resistance with a negative factor takes more than the cell's
// coefficients out of its centre coefficient: the u equation has no
// positive centre coefficient there, and the run stops before dividing by it.
TEST_F(EquationSolveTest, ACentreCoefficientWithoutAPositiveValueStopsTheRun) {
  channel("G 11 5 6 2 6 2 6 1.0 -100\n");
  solve();
  expectStoppedWithout("Error, wap(5,2,2) = -", "Error, wap(5,2,2) = -");
  EXPECT_EQ(Iter, 1);
}

// Relaxation factors of 1.9 overshoot every correction: the residuals grow
// past 1e10 (finite numbers, not a failed arithmetic) and the run stops as
// diverged without a result.
TEST_F(EquationSolveTest, AResidualAbove1e10StopsTheRunAsDiverged) {
  channel("K 3 1.9 1.9 1.9 1.9 1.9 1.9\n");
  solve();
  double largest = 0;
  for (int e = 1; e <= 6; ++e) {
    ASSERT_TRUE(std::isfinite(MaxResidual[e])) << e;
    largest = std::max(largest, MaxResidual[e]);
  }
  EXPECT_GT(largest, 1e10);
  expectStoppedWithout("Solution diverged\r\n", "Solution diverged  ");
}

}  // namespace
