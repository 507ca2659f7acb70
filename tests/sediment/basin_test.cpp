// The settling basin of the examples computed as the runner does it: water
// flow, sediment set-up and one morphological step. The sediment balance of
// every size, the trap efficiencies, the time step and the reports of the
// suspended-sediment iteration.
#include <cmath>
#include <regex>
#include <string>

#include "flow/WaterSolve.h"
#include "flow/prepareCase.h"
#include "model/files.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/status.h"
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
  EXPECT_EQ(std::string(mc_message), cformat("Sediment not converged after 30 iterations, resid. %g",
                                             SedimentResidual));

  iter_morph = 2000;
  writeFile("boogie", "");
  computeSediment();
  EXPECT_EQ(SedimentLimitReached, 0);
  EXPECT_LT(SedimentResidual, 1e-4);
  EXPECT_EQ(log().find("not converged"), std::string::npos);
  EXPECT_STREQ(mc_message, "Sediment calculation finished");
  // The example's own figures.
  EXPECT_NEAR(trapped[3], 43.09, 0.005);
  EXPECT_NEAR(stime, 651.3, 0.05);

  // The debugging letter E keeps the report quiet, but not the failure.
  debugging = 'E';
  iter_morph = 30;
  computeSediment();
  EXPECT_EQ(SedimentLimitReached, 1);
  EXPECT_EQ(std::string(mc_message).rfind("Sediment not converged after 30 iterations", 0), 0u)
      << mc_message;
}

}  // namespace
