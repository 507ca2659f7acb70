// Suspended-sediment iteration against physics: a still-water column, the
// well-mixed settling basin, and the sediment balance of a computed channel
// flow; and the iteration's stop rules.
#include <cmath>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "flow/WaterSolve.h"
#include "flow/channelcase.h"
#include "model/coefficients.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/status.h"
#include "sediment/bedslope_corr.h"
#include "sediment/coeffe_setup.h"
#include "sediment/morphology.h"
#include "sediment/sediment_fixture.h"
#include "sediment/suspinit.h"
#include "sediment/suspsed.h"
#include "support/lockprobe.h"

namespace {

// The deposition (kg/s) the iteration reported last for size l.
double reportedDeposition(const std::string& log, int l) {
  const std::string key = cformat(" l=%d: Trapped: ", l);
  const std::size_t at = log.rfind(key);
  if (at == std::string::npos) return NAN;
  return std::strtod(log.c_str() + at + key.size(), nullptr);
}

using SuspsedTest = SedimentTest;

// Still water, 4 cells of 0.1 m over a bed cell held at the bed
// concentration 1: with no flow the profile is set by settling against
// diffusion alone, falling by D A(P) / (D A(P) + w A) = 0.607468 per cell
// (exp(-w dz / eps) = 0.606531 in the continuum), and what settles out of the
// water is what diffusion takes up from the bed: no net deposition.
TEST_F(SuspsedTest, StillWaterColumn) {
  restingBox(3, 3, 6, 1, 0.5);
  fillField(diff, 0.002);
  fallvelo[1] = 0.01;
  FlagDiffNonVert = 0;
  FlagSedimSolver = 1;
  coeffe_setup();
  ASSERT_EQ(coeffe_setup2(), 0);
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      conc[1][i][j][0] = 1.0;
      bedgrain[1][i][j] = 1.0;
    }
  suspsed();
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      const double* c = conc[1][i][j];
      EXPECT_DOUBLE_EQ(c[2], 1.0);
      for (int k = 3; k <= znumber; ++k) {
        EXPECT_NEAR(c[k] / c[k - 1], 0.02 * 0.7737809375 / (0.02 * 0.7737809375 + 0.01), 1e-12) << k;
        EXPECT_NEAR(c[k] / c[k - 1], std::exp(-0.01 * 0.1 / 0.002), 2e-3) << k;
      }
    }
  const double settling = density * 1000.0 * 0.01 * conc[1][2][2][3] * 4;  // w A c3 of the four columns, kg/s
  EXPECT_NEAR(reportedDeposition(plainText(readFile("boogie")), 1), 0.0, 1e-12 * settling);
}

// A basin of N well-mixed sections (huge vertical diffusivity, no horizontal
// diffusion, nothing from the bed) in uniform flow: each section keeps
// 1 / (1 + w dA / Q) of what enters it, so the trapped fraction is
// 1 - (1 + w A / (Q N))^-N, which tends to 1 - exp(-w L / (U h)) as the
// sections get shorter. The bed-level rates fall from section to section by
// the same factor.
class SettlingBasinTest : public SedimentTest {
 protected:
  // L = 20 m, h = 1 m, 2 m wide, U = 0.1 m/s; w L / (U h) = ratio.
  void basin(int N, double ratio) {
    makeGrid(N + 1, 3, 4, 1);
    fillBox(20.0 / N, 1.0, 1.0);
    metric();
    for (int i = 0; i <= xnumber + 1; ++i)
      for (int j = 0; j <= ynumber + 1; ++j) {
        kblok[i][j] = 1;
        for (int k = 0; k <= znumber + 1; ++k) OBlok[i][j][k] = 1;
      }
    uniformFlow(0.1);
    fillField(diff, 0.5);
    FlagDiffNonVert = 0;
    fallvelo[1] = ratio * 0.1 * 1.0 / 20.0;
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) conc[1][1][j][k] = 1e-3;
    inflow[1] = inletFlux(1) * density * 1000.0;
    coeffe_setup();
    ASSERT_EQ(coeffe_setup2(), 0);
    iter_morph = 5000;
    conv_morph = 1e-10;
  }
};

TEST_F(SettlingBasinTest, TrappedFractionOfAWellMixedBasin) {
  struct Case {
    int N;
    double ratio;
  } cases[] = {{10, 1.0}, {20, 1.0}, {40, 1.0}, {10, 0.5}};
  double previousError = 1.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(cformat("N = %d, w L / (U h) = %g", c.N, c.ratio));
    resetModelState();
    basin(c.N, c.ratio);
    morphology();
    const double discrete = 1.0 - std::pow(1.0 + c.ratio / c.N, -c.N);
    const double kept = 1.0 - outletFlux(1) / inletFlux(1);
    EXPECT_NEAR(kept, discrete, 5e-3);
    EXPECT_NEAR(trapped[1] / 100.0, kept, 1e-9);
    for (int i = 3; i <= xnumber; ++i)
      EXPECT_NEAR(bedlevchange[i][2][1] / bedlevchange[i - 1][2][1], 1.0 / (1.0 + c.ratio / c.N), 1e-3) << i;
    if (c.ratio == 1.0) {
      const double error = std::fabs(kept - (1.0 - std::exp(-1.0)));
      EXPECT_LT(error, previousError);
      previousError = error;
    }
  }
  EXPECT_LT(previousError, 6e-3);  // N = 40: 62.8 % against 63.2 %
}

// Sediment that enters leaves through the outlet or stays on the bed, with
// the deposition taken from the bed-level rates of the step (rate ConvCoef
// A) and the boundary loads from the face fluxes: to 1e-6 on a uniform flow
// (10 x 3 x 6 cells of 1 m, 1 m deep, 0.5 m/s, diffusion in every direction)
// for deposition, erosion and two sizes; on the computed flow of
// examples/channel as far as the flow itself keeps its mass (its cells keep
// the water to about 1e-5 of the discharge at convergence).
void expectBalance(double tolerance) {
  for (int l = 1; l <= lnumber; ++l) {
    SCOPED_TRACE(l);
    double deposition = 0.0;
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j) deposition += bedlevchange[i][j][l] * ConvCoef * m_armap[i][j];
    const double in = inletFlux(l), out = outletFlux(l);
    EXPECT_GT(in, 0.0);
    EXPECT_NEAR(in, out + deposition, tolerance * std::max(in, out));
    EXPECT_NEAR(outflow[l], out * density * 1000.0, 1e-9 * outflow[l]);
    EXPECT_NEAR(trapped[l], 100.0 * (1.0 - out / in), 1e-3);
  }
}

class SedimentBalanceTest : public SedimentTest {
 protected:
  // Sizes of (diameter, fall velocity, inflow kg/s), the bed shared equally.
  void run(std::initializer_list<std::array<double, 3>> sizes) {
    prepare(sizes);
    morphology();
  }
  // The case, set up for the sediment computation.
  void prepare(std::initializer_list<std::array<double, 3>> sizes) {
    const int L = int(sizes.size());
    restingBox(11, 4, 7, L, 1.0);
    uniformFlow(0.5);
    fillField(diff, 0.01);
    ManArray[0] = 50.0;
    int l = 1;
    for (const auto& s : sizes) {
      gsize[l] = s[0];
      fallvelo[l] = s[1];
      inflow[l] = s[2];
      for (int i = 0; i <= xnumber + 1; ++i)
        for (int j = 0; j <= ynumber + 1; ++j) bedgrain[l][i][j] = 1.0 / L;
      ++l;
    }
    for (int i = 0; i <= xnumber + 1; ++i)
      for (int j = 0; j <= ynumber + 1; ++j) bedshear[i][j] = 1.5;
    iter_morph = 5000;
    conv_morph = 1e-11;
    bedslope_corr();
    coeffe_setup();
    ASSERT_EQ(coeffe_setup2(), 0);
    ASSERT_EQ(suspinit(), 0);
  }
};

TEST_F(SedimentBalanceTest, Deposition) {
  run({{0.2e-3, 0.025, 5.0}});
  expectBalance(1e-6);
  EXPECT_GT(trapped[1], 1.0);
}

TEST_F(SedimentBalanceTest, Erosion) {
  run({{0.2e-3, 0.025, 0.05}});
  expectBalance(1e-6);
  EXPECT_LT(trapped[1], -1.0);
}

TEST_F(SedimentBalanceTest, TwoSizes) {
  run({{0.4e-3, 0.05, 2.0}, {0.1e-3, 0.008, 0.5}});
  expectBalance(1e-6);
}

// The model lock between two sediment iterations: a thread that asks for the
// model while the morphology step computes gets it when the iteration in
// hand ends, every time, all through the run.
TEST_F(SedimentBalanceTest, AThreadAskingForTheModelGetsItWhenTheIterationInHandEnds) {
  prepare({{0.2e-3, 0.025, 5.0}});
  iter_morph = 3000;  // long enough for a probe that the machine schedules late
  conv_morph = 0.0;  // every iteration runs
  // Each iteration but the last reports "Iter: <n>, resid.: ...".
  ModelLockProbe probe([](const char* message) {
    int iteration;
    return std::sscanf(message, "Iter: %d,", &iteration) == 1 ? iteration : -1;
  });
  probe.run(morphology);
  // With no test to meet, the run ends at its limit and says so.
  EXPECT_EQ(std::string(mc_message).rfind("Not converged, resid.: ", 0), 0u) << mc_message;
  EXPECT_LE(probe.worst, 1) << "iterations one request waited, in a run of " << iter_morph;
  EXPECT_GE(probe.turns, 10);  // the probe was served during the run, not only after it
}

class ChannelSedimentTest : public ChannelTest {
 protected:
  // The written case read, its flow computed to convergence and its
  // sediment set up and computed on it.
  void computeFlowAndSediment() {
    prepareWrittenCase();
    WaterSolve();
    ASSERT_TRUE(logHas("Solution converged"));
    bedslope_corr();
    coeffe_setup();
    ASSERT_EQ(coeffe_setup2(), 0);
    ASSERT_EQ(suspinit(), 0);
    morphology();
  }
};

TEST_F(ChannelSedimentTest, BalanceOnAComputedFlow) {
  std::string control = exampleFile("channel/control");
  writeFile("control", control + "F 4 0.5 3000 1e-8\nS 1 0.0002 0.025\nB 0 2 11 2 6\nI 1 5.0\n");
  writeFile("koordina", exampleFile("channel/koordina"));
  ASSERT_NO_FATAL_FAILURE(computeFlowAndSediment());
  expectBalance(1e-4);
}

// A straight channel in uniform flow, 400 m long, 1 m deep on a slope of
// 0.0005 (u* = 0.070 m/s), its banks frictionless (W 4 ... 0) so that every
// column is alike: fine sand (ws = 0.015 m/s) enters with the Rouse profile
// of its bed concentration and settles into the channel's own equilibrium.
// There no net flux crosses a level, ws c + diff dc/dz = 0, so the profile
// is c = c_bed exp(-integral of ws / diff dz) of the diffusivity the flow
// left; and with a Schmidt number of 1 that profile is Rouse's, its exponent
// ws / (kappa u*).
TEST_F(ChannelSedimentTest, AUniformChannelCarriesTheEquilibriumProfileOfItsDiffusivity) {
  ChannelCase c;
  c.nx = 41, c.ny = 4, c.nz = 13;
  c.length = 400, c.width = 3, c.slope = 0.0005;
  c.manning = 40, c.level = 1.0;
  c.discharge = 40 * std::sqrt(0.0005) * 3;  // Strickler at the normal depth of 1 m
  c.sections = "2 1 41";
  c.extra = "K 1 1000 9000\nK 3 0.8 0.8 0.8 0.3 0.7 0.7\nK 5 0 0 0 1 0 0\n"
            "W 4 2 0 2 2 41 2 13\nW 4 2 0 4 2 41 2 13\n"
            "F 4 0.5 3000 1e-7\nS 1 0.00015 0.015\nB 0 2 41 2 4\nI 1 -1.0\n";
  std::string control = c.control();
  control.replace(control.find("G 1 41 4 13 0"), 13, "G 1 41 4 13 1");
  writeFile("control", control);
  writeFile("koordina", c.koordina());
  ASSERT_NO_FATAL_FAILURE(computeFlowAndSediment());
  ASSERT_EQ(SedimentLimitReached, 0);

  const double ws = 0.015;
  for (int j = 2; j <= ynumber; ++j) {
    SCOPED_TRACE(cformat("line %d", j));
    const int i = 36;
    const double* c = conc[1][i][j];
    const double* d = diff[i][j];
    const double* dz = m_dist_z[i][j];
    double h = 0;
    for (int k = 2; k <= znumber; ++k) h += 2 * dz[k];
    EXPECT_NEAR(h, 1.0, 0.01);  // the normal depth
    // Settled: 60 m upstream the profile is the same.
    for (int k = 2; k <= znumber; ++k) EXPECT_NEAR(conc[1][i - 6][j][k], c[k], 0.01 * c[k]) << k;
    // ln(c / c_bed) against the integral, taken face by face with the
    // diffusivity interpolated to the face: the power-law scheme misses the
    // exponential by 0.3 % at the bed face, where ws dz / diff is 1.
    double integral = 0;
    for (int k = 3; k <= znumber; ++k) {
      const double face = (dz[k] * d[k - 1] + dz[k - 1] * d[k]) / (dz[k - 1] + dz[k]);
      integral += ws * (dz[k - 1] + dz[k]) / face;
      EXPECT_NEAR(std::log(c[k] / c[2]), -integral, 0.01) << k;
    }
    // Rouse's c / c_a = ((h - z) / z a / (h - a))^Z, with a the height of the
    // bed cell's centre, fitted by least squares in the logarithms.
    const double a = dz[2];
    double z = a, xy = 0, xx = 0;
    for (int k = 3; k <= znumber; ++k) {
      z += dz[k - 1] + dz[k];
      const double x = std::log((h - z) / z * a / (h - a)), y = std::log(c[k] / c[2]);
      xy += x * y;
      xx += x * x;
    }
    // The bed shear velocity of the flow, and the momentum balance's.
    const double ustar = std::sqrt(bedshear[i][j] / 1000.0);
    EXPECT_NEAR(ustar, std::sqrt(9.81 * h * 0.0005), 0.03 * ustar);
    const double rouse = ws / (0.4 * ustar);
    EXPECT_NEAR(xy / xx, rouse, 0.05 * rouse);
  }
}

// Stop rules of the iteration on a basin.
TEST_F(SettlingBasinTest, IterationLimits) {
  struct Case {
    const char* name;
    int iterations;
    bool feed;
    const char* lastReport;  // the last "Trap efficiency after" line, or null
    bool continuityWarning;
  } cases[] = {
      {"one iteration: a reporting pass and the continuity check", 1, true, "after 0 iter", true},
      {"nothing enters: stops after the first reporting pass", 500, false, "after 1 iter", false},
      {"no iterations", 0, true, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetModelState();
    std::remove(casePath("boogie").c_str());
    basin(10, 1.0);
    if (!c.feed)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) conc[1][1][j][k] = 0.0;
    iter_morph = c.iterations;
    conv_morph = 0.02;
    convergence = 1e-6;
    suspsed();
    EXPECT_EQ(convergence, 0.02);
    const std::string log = plainText(readFile("boogie"));
    const std::size_t last = log.rfind("Trap efficiency after ");
    if (c.lastReport) {
      ASSERT_NE(last, std::string::npos);
      EXPECT_EQ(log.substr(last + 16, 12), c.lastReport);
    } else {
      EXPECT_EQ(last, std::string::npos);
      EXPECT_EQ(conc[1][3][2][3], 0.0);
    }
    EXPECT_EQ(log.find("Warning, global continuity defect") != std::string::npos, c.continuityWarning);
  }
}

}  // namespace
