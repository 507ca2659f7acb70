// Bed-cell rules on a hand-built bed cell, and the bed composition update.
#include <cmath>
#include <functional>

#include "model/coefficients.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "sediment/bedcell.h"
#include "sediment/sediment_fixture.h"

namespace {

class BedCellTest : public SedimentTest {
 protected:
  // Bed cell (2, 2) of a 2 x 2 x 4 cell box, 0.2 m cells (so the
  // extrapolation is 2 c3 - c4), with
  //   own coefficients an 1, ae 1, at 2 toward c(j+1) 0.2, c(i-1) 0.1, c3 0.3:
  //     In = 0.9, S = 4, In/S = 0.225;
  //   the neighbours' coefficients toward it ae(i+1) 2, ab(3) 1: Out = 3, In/Out = 0.3;
  //   c4 0.1, a largest boundary value Ml 0.4 (at i = 1, j = 3).
  void cell(double cb) {
    restingBox(3, 3, 6, 1, 1.0);
    an[2][2][2] = 1;
    ae[2][2][2] = 1;
    at[1][2][2][2] = 2;
    ae[3][2][2] = 2;
    ab[1][2][2][3] = 1;
    double*** c = conc[1];
    c[2][3][2] = 0.2;
    c[1][2][2] = 0.1;
    c[1][3][2] = 0.4;
    c[2][2][3] = 0.3;
    c[2][2][4] = 0.1;
    c[2][2][0] = cb;
    bedgrain[1][2][2] = 1.0;
  }
  double rules() {
    bedcell_prepare();
    bedcell_rules(1);
    return conc[1][2][2][2];
  }
};

TEST_F(BedCellTest, RulesInTheirOrder) {
  struct Case {
    const char* name;
    double cb;
    int flags[6];
    bool blocked;
    double expected;
  } cases[] = {
      {"default: what the flow brings", 0.15, {0, 0, 0, 0, 0, 0}, false, 0.225},
      {"default: at least the equilibrium value", 0.27, {0, 0, 0, 0, 0, 0}, false, 0.27},
      {"first order: at least the cell above", 0.15, {0, 0, 1, 0, 0, 0}, false, 0.3},
      // (1 - 0.5) 0.225 + 0.5 (2 0.3 - 0.1) = 0.3625
      {"second-order extrapolation", 0.15, {0, 0, 2, 0, 0, 0}, false, 0.3625},
      {"no erosion: where E = 0", 0.35, {0, 0, 0, 1, 0, 0}, false, 0.3},
      {"no erosion below it: unchanged", 0.15, {0, 0, 0, 1, 0, 0}, false, 0.225},
      {"under the inflow value", 0.5, {0, 0, 0, 0, 1, 0}, false, 0.4},
      // max(0.3, 0.5 0.35 + 0.5 0.5) = 0.425, limited to [cb, Ml]; 3 and 4 inert.
      {"extrapolated equilibrium", 0.35, {0, 0, 0, 1, 1, 1}, false, 0.4},
      // A blocked cell keeps its value under rule 1, rule 2 still applies.
      {"blocked cell", 0.15, {0, 0, 1, 0, 0, 0}, true, 0.3},
      {"blocked cell, default", 0.15, {0, 0, 0, 0, 0, 0}, true, 0.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetModelState();
    cell(c.cb);
    for (int n = 0; n < 6; ++n) BedFlags[n] = c.flags[n];
    conc[1][2][2][2] = 0.05;
    if (c.blocked) OBlok[2][2][2] = 0;
    EXPECT_NEAR(rules(), c.expected, 1e-15);
  }
  // No erosion leaves the cell exactly in balance with the bed (the other
  // bed cells blocked, so that they keep the values the cell sees).
  resetModelState();
  cell(0.35);
  BedFlags[3] = 1;
  OBlok[2][3][2] = OBlok[3][2][2] = OBlok[3][3][2] = 0;
  rules();
  EXPECT_NEAR(bedExchange(1, 2, 2, false).deposition(), 0.0, 1e-15);
}

// A cell without coefficients takes the equilibrium value; where nothing can
// leave it, no-erosion has nothing to limit. No infinity, no NaN.
TEST_F(BedCellTest, DegenerateCoefficients) {
  restingBox(3, 3, 6, 1, 1.0);
  conc[1][2][2][0] = 0.2;
  bedgrain[1][2][2] = 1.0;
  BedFlags[3] = 1;
  EXPECT_EQ(rules(), 0.2);
  at[1][2][2][2] = 1.0;
  conc[1][2][2][3] = 0.5;
  EXPECT_EQ(rules(), 0.5);
}

class BedCompositionTest : public BedCellTest {
 protected:
  // Bed cell (2, 2) with two sizes: size l receives in[l] from the cell above
  // (c3 = 1) and sends out[l] c on (c = 1) up again; the bed 50/50.
  void column(double in1, double out1, double in2, double out2) {
    restingBox(3, 3, 6, 2, 1.0);
    const double in[] = {0, in1, in2}, out[] = {0, out1, out2};
    for (int l = 1; l <= 2; ++l) {
      at[l][2][2][2] = in[l];
      ab[l][2][2][3] = out[l];
      conc[l][2][2][3] = 1.0;
      conc[l][2][2][2] = 1.0;
      for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) bedgrain[l][i][j] = BedGrainOriginal[l][i][j] = 0.5;
    }
  }
};

// One size gains what the other loses: the mean exchange is 0 and the
// fractions settle at f_l / sum f, f = In / (Out c): 1.25 and 0.8 give
// 1.25 / 2.05. A change test by the sign would stop after the first pass,
// where the two changes cancel (at 0.5738).
TEST_F(BedCompositionTest, ErosionAndDepositionSettle) {
  column(1.0, 0.8, 0.8, 1.0);
  BedFlags[1] = 2;
  TextFile log("boogie", TextFile::Append);
  bedcell_composition(log);
  log.close();
  EXPECT_NEAR(bedgrain[1][2][2], 1.25 / 2.05, 2e-4);
  EXPECT_NEAR(bedgrain[1][2][2] + bedgrain[2][2][2], 1.0, 1e-12);
  EXPECT_EQ(readFile("boogie").find("Non-convergence"), std::string::npos);
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j)
      for (int l = 1; l <= 2; ++l) {
        EXPECT_GE(bedgrain[l][i][j], 0.0);
        EXPECT_TRUE(std::isfinite(bedgrain[l][i][j]));
      }
}

// By deposition: the depositing size mixes the deposit's composition (all of
// it) half and half into its share; the column adds up to 1: 0.75 / 1.25.
TEST_F(BedCompositionTest, DepositionKeepsTheColumnWhole) {
  column(1.0, 0.5, 0.5, 0.5);
  BedFlags[1] = 1;
  TextFile log("boogie", TextFile::Append);
  bedcell_composition(log);
  EXPECT_NEAR(bedgrain[1][2][2], 0.6, 1e-15);
  EXPECT_NEAR(bedgrain[2][2][2], 0.4, 1e-15);
  // Columns without deposition keep their composition.
  EXPECT_EQ(bedgrain[1][3][3], 0.5);
  EXPECT_EQ(bedgrain[2][3][3], 0.5);
}

}  // namespace
