// The settling basin of the examples computed as the runner does it: water
// flow, sediment set-up and one morphological step. The sediment balance of
// every size, the trap efficiencies, the time step and the reports of the
// suspended-sediment iteration.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "flow/WaterSolve.h"
#include "flow/prepareCase.h"
#include "model/files.h"
#include "model/kread.h"
#include "model/readres.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/status.h"
#include "model/writeControl.h"
#include "sediment/bedslope_corr.h"
#include "sediment/coeffe_setup.h"
#include "sediment/morphology.h"
#include "sediment/sediment_fixture.h"
#include "sediment/suspinit.h"
#include "support/testcase.h"

namespace {

class BasinTest : public CaseFolderTest {
 protected:
  // The basin with its control changed: each pair replaces the first match
  // of a pattern; `extra` is appended.
  void computeFlow(const std::string& extra = "",
                   std::initializer_list<std::pair<const char*, const char*>> replace = {}) {
    copyExample("basin");
    std::string control = readFile("control");
    for (const auto& [from, to] : replace) control = std::regex_replace(control, std::regex(from), to,
                                                                          std::regex_constants::format_first_only);
    writeFile("control", control + extra);
    prepareCase();
    WaterSolve();
    ASSERT_NE(readFile("boogie").find("Solution converged"), std::string::npos);
  }
  // Task letter I and S: the sediment set-up and one morphological step.
  void computeSediment() {
    bedslope_corr();
    coeffe_setup();
    ASSERT_EQ(coeffe_setup2(), 0);
    ASSERT_EQ(suspinit(), 0);
    morphology();
    ASSERT_NE(conc, nullptr);
  }
  std::string log() const { return plainText(readFile("boogie")); }
};

// A limit of iterations too small for the basin ends the iteration on a field
// that has not settled: the log and the status text say so, with the last
// residual. Run to its test, the iteration says nothing of the kind.
TEST_F(BasinTest, AnIterationStoppedAtItsLimitSaysSo) {
  computeFlow("", {{"F 4 0.5 2000 0.0001", "F 4 0.5 30 0.0001"}});
  computeSediment();
  EXPECT_EQ(SedimentLimitReached, 1);
  EXPECT_GT(SedimentResidual, 1e-4);
  const std::string cut = log();
  EXPECT_NE(cut.find(cformat("Sediment iteration not converged after 30 iterations: residual %e, limit %e\n",
                             SedimentResidual, 1e-4)),
            std::string::npos)
      << cut;
  EXPECT_EQ(std::string(mc_message), cformat("Not converged, resid.: %.3g", SedimentResidual));

  iter_morph = 2000;
  writeFile("boogie", "");
  computeSediment();
  EXPECT_EQ(SedimentLimitReached, 0);
  EXPECT_LT(SedimentResidual, 1e-4);
  EXPECT_EQ(log().find("not converged"), std::string::npos);
  EXPECT_EQ(log().find("blocked columns of G 2"), std::string::npos);
  EXPECT_STREQ(mc_message, "Sediment calculation finished");
  // The example's own figures.
  EXPECT_NEAR(trapped[3], 48.83, 0.005);
  EXPECT_NEAR(stime, 602.56, 0.05);

  // The debugging letter E keeps the report quiet, but not the failure.
  debugging = 'E';
  iter_morph = 30;
  computeSediment();
  EXPECT_EQ(SedimentLimitReached, 1);
  EXPECT_EQ(std::string(mc_message).rfind("Not converged, resid.: ", 0), 0u) << mc_message;
}

// The run strings " WIS" and " WRIS" carry the same sediment: the flow read
// back from its result gives the same trap efficiencies and time step as the
// flow just computed. The turbulent Schmidt number (F 12) acts after W: a
// larger one damps the mixing, so more of every size settles in a longer step.
TEST_F(BasinTest, ComputedAndReadFlowsTrapAlikeAndTheSchmidtNumberActs) {
  struct Run {
    double trapped[4], step;
  };
  const auto run = [&](const std::string& extra, bool readBack) {
    resetModelState();
    std::remove(casePath("result").c_str());
    computeFlow(extra);
    if (readBack) readres();
    computeSediment();
    Run r{{0, trapped[1], trapped[2], trapped[3]}, stime};
    return r;
  };
  const Run computed = run("", false), read = run("", true), schmidt = run("F 12 2.0\n", false);
  for (int l = 1; l <= 3; ++l) EXPECT_NEAR(read.trapped[l], computed.trapped[l], 1e-4) << l;
  EXPECT_NEAR(read.step, computed.step, 1e-5 * computed.step);
  EXPECT_NEAR(computed.step, 602.56, 0.05);
  for (int l = 2; l <= 3; ++l) EXPECT_GT(schmidt.trapped[l], computed.trapped[l] + 1.0) << l;
  EXPECT_GT(schmidt.step, 1.1 * computed.step);
}

// Sediment (kg/s) that the bed of the active columns takes up, from the
// bed-level rates of size l: E = r ConvCoef A.
double depositedKg(int l) {
  double d = 0.0;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j)
      if (OBlok[i][j][2] != 0 && kblok[i][j] != 0) d += bedlevchange[i][j][l] * ConvCoef * m_armap[i][j];
  return d * density * 1000.0;
}

// Written back by Write control after a run, the settings are the case as
// it was read (the run leaves the wall roughness it derived from the
// Strickler number and the sediment iteration's limit in the settings,
// neither of them the case's), and copied over control they compute the
// same trap efficiencies and time step.
TEST_F(BasinTest, ItsOwnControlNewGivesTheSameResult) {
  computeFlow();
  computeSediment();
  double original[4];
  for (int l = 1; l <= 3; ++l) original[l] = trapped[l];
  const double step = stime;
  writeControl();
  const std::string afterRun = readFile("control.new");
  EXPECT_NE(afterRun.find("B 0 2 31 2 11\r\n"), std::string::npos) << afterRun;

  resetModelState();
  copyExample("basin");
  scanG1();
  kread();
  writeControl();
  const std::string asRead = readFile("control.new");
  EXPECT_EQ(afterRun, asRead);

  resetModelState();
  writeFile("control", afterRun);
  std::remove(casePath("boogie").c_str());
  prepareCase();
  WaterSolve();
  computeSediment();
  for (int l = 1; l <= 3; ++l) {
    EXPECT_DOUBLE_EQ(bedgrain[l][20][6], l == 2 ? 0.4 : 0.3);
    EXPECT_NEAR(trapped[l], original[l], 1e-9) << l;
  }
  EXPECT_NEAR(stime, step, 1e-12 * step);
}

// A blocked box of columns (G 2) in the basin, where the water flow, which
// knows no such box, runs through it: the sediment sees walls around the box,
// so none enters it and none is lost there. What enters the basin leaves it
// or settles, size by size, and nothing settles inside the box.
TEST_F(BasinTest, BlockedColumnsNeitherTakeNorDestroySediment) {
  computeFlow("G 2 18 20 5 7\n", {{"F 4 0.5 2000 0.0001", "F 4 0.5 5000 0.00001"}});
  computeSediment();
  EXPECT_EQ(SedimentLimitReached, 0);
  const double toKg = density * 1000.0;
  for (int l = 1; l <= lnumber; ++l) {
    SCOPED_TRACE(cformat("size %d", l));
    const double in = inletFlux(l) * toKg, out = outletFlux(l) * toKg;
    EXPECT_NEAR(in, inflow[l], 1e-6 * inflow[l]);
    EXPECT_NEAR(in - out - depositedKg(l), 0.0, 1e-4 * in);
    EXPECT_GT(depositedKg(l), 0.0);
  }
  for (int i = 18; i <= 20; ++i)
    for (int j = 5; j <= 7; ++j) {
      EXPECT_EQ(BedMove[i][j], 0.0) << i << " " << j;
      for (int l = 1; l <= lnumber; ++l) EXPECT_EQ(bedlevchange[i][j][l], 0.0);
      for (int k = 3; k <= znumber; ++k) EXPECT_LT(conc[3][i][j][k], 1e-20);  // above the bed cell
    }
  // The flow runs into the box: one line says so.
  const std::string text = log();
  const std::string warning = "Warning: the water flow enters the blocked columns of G 2 (i 18-20, j 5-7): ";
  EXPECT_NE(text.find(warning), std::string::npos) << text;
  EXPECT_EQ(text.find(warning), text.rfind(warning));
}

// Filling the basin with at least 5 % of its volume in one step stretches
// the step some 38 times; the inlet channel, which erodes, keeps to the bed
// change the time step was chosen for (MaxBedChange of half its depth).
TEST_F(BasinTest, AcceleratedFillingDoesNotTearOutTheInlet) {
  computeFlow("F 23 0.05 0.5\n");
  computeSediment();
  const std::string text = log();
  const std::size_t scaled = text.find("BedMove and times have been scaled with factor ");
  ASSERT_NE(scaled, std::string::npos);
  EXPECT_GT(std::strtod(text.c_str() + scaled + 47, nullptr), 30.0);
  int eroding = 0;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      double hh = 0.0;
      for (int k = 2; k <= znumber; ++k) hh += m_dist_z[i][j][k];
      if (BedMove[i][j] < 0.0) ++eroding;
      EXPECT_GE(BedMove[i][j], -hh * MaxBedChange * (1 + 1e-12)) << i << " " << j;
    }
  EXPECT_GT(eroding, 0);
  const std::size_t limited = text.find("Erosion of ");
  ASSERT_NE(limited, std::string::npos) << text;
  const long count = std::strtol(text.c_str() + limited + 11, nullptr, 10);
  EXPECT_GE(count, 1);
  EXPECT_LE(count, eroding);
  EXPECT_EQ(text.find(" columns limited to the bed change of the time step (F 8)\n", limited),
            text.find(' ', limited + 11));
}

}  // namespace
