// Effective viscosity: model constants, Prandtl factors and the boundary layers.
#include <cmath>

#include "flow/GammaCalc.h"
#include "flow/testgrid.h"
#include "model/files.h"
#include "model/flowfields.h"
#include "model/settings.h"

namespace {

// Fills a small grid with uniform k and epsilon so that the viscosity GammaCalc() puts into gama
// can be worked out by hand; each test selects its case through the globals TurbulenceModel and
// Equation before the call.
class GammaCalcTest : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    makeGrid(5, 5, 5);
    for (int i = 0; i <= 7; ++i)
      for (int j = 0; j <= 7; ++j)
        for (int k = 0; k <= 7; ++k) {
          // With epsilon 0.001 this gives k^2 / eps = 0.0001 / 0.001 = 0.1.
          kinen[i][j][k] = 0.01;
          epsilon[i][j][k] = 0.001;
        }
  }
  // k runs to 6, one past the last inner cell, to take in the top layer.
  static bool inner(int i, int j, int k) { return i >= 2 && i <= 5 && j >= 2 && j <= 5 && k >= 2 && k <= 6; }
};

// gama = (0.001 + 1000 Cmu k^2 / eps) x factor in the inner cells and the
// top layer, 0.001 in the other boundary layers.
TEST_F(GammaCalcTest, ConstantsAndFactorsByModelAndEquation) {
  struct Row {
    int model, equation;
    double cm, factor;
  };
  for (const Row r : {Row{0, 1, 90, 1}, Row{0, 5, 90, 1}, Row{0, 6, 90, 0.7692}, Row{1, 1, 85, 1}, Row{1, 5, 85, 1.39},
                      Row{1, 6, 85, 1.39}, Row{3, 6, 90, 1}}) {
    SCOPED_TRACE(cformat("model %d equation %d", r.model, r.equation));
    TurbulenceModel = r.model;
    Equation = r.equation;
    GammaCalc();
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 6; ++j)
        for (int k = 1; k <= 6; ++k) {
          // For model 1, equation 5: (0.001 + 85 x 0.1) x 1.39 = 11.81639.
          const double expected = inner(i, j, k) ? (0.001 + r.cm * 0.1) * r.factor : 0.001;
          EXPECT_NEAR(gama[i][j][k], expected, 1e-12 * expected) << i << j << k;
        }
  }
  // The last row leaves this global at 3.
  TurbulenceModel = 0;
}

TEST_F(GammaCalcTest, NoTurbulenceAndNoDissipation) {
  TurbulenceModel = 0;
  Equation = 1;
  kinen[3][3][3] = 0;
  epsilon[4][4][4] = 0;
  GammaCalc();
  EXPECT_EQ(gama[3][3][3], 0.001);
  // Dividing by the zero epsilon would give infinity; the result must be huge but finite.
  EXPECT_TRUE(std::isfinite(gama[4][4][4]));
  EXPECT_GT(gama[4][4][4], 1e10);
}

}  // namespace
