// Bed-concentration formulas against values computed by hand from the
// published forms, on one column of 10 equal cells, 1 m deep: bed shear
// 2 N/m2, d = 0.3 mm, w = 0.04 m/s, s = 2.65, Strickler 70.
//
// The transport letters are checked through the physics they stand for: the
// equilibrium suspended transport of the column, carried by the bed
// concentration, equals the formula's rate - in kg/(m s) for E, M, I and in
// ppm by weight of the flow for A, S, Y.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sediment/concformulas.h"
#include "sediment/sediment_fixture.h"

namespace {

// Hand values of the column (log-law velocity, Rouse profile).
constexpr double X = 0.07882587659719313;    // profile integral, m2/s
constexpr double W1 = 0.10446450756247522;   // first-cell height x surface velocity
constexpr double V = 0.9994901860489451;     // Strickler mean velocity
constexpr double H = 1.0;                    // depth
constexpr double S = 2.65;

class ConcFormulaTest : public SedimentTest {
 protected:
  // The column fixture on a 4 x 4 grid: every column alike.
  void column(double tau = 2.0, double d = 0.3e-3, double w = 0.04) {
    restingBox(4, 4, 11, 1, 1.0);
    ManArray[0] = 70.0;
    gsize[1] = d;
    fallvelo[1] = w;
    for (int i = 0; i <= xnumber + 1; ++i)
      for (int j = 0; j <= ynumber + 1; ++j) bedshear[i][j] = tau;
  }
  // Runs the letter's routine; the bed concentration, the same in every column.
  double compute(char letter) {
    SedimentFormula = letter;
    for (int i = 1; i <= xnumber + 1; ++i)
      for (int j = 2; j <= ynumber; ++j) conc[1][i][j][0] = -1.0;
    if (letter == 'R')
      concRijn();
    else
      concEngelund();
    const double c = conc[1][2][2][0];
    for (int i = 1; i <= xnumber + 1; ++i)
      for (int j = 2; j <= ynumber; ++j) EXPECT_EQ(conc[1][i][j][0], c) << i << " " << j;
    EXPECT_TRUE(std::isfinite(c));
    return c;
  }
};

// The transport per unit width that a bed concentration c carries over the
// column of profile integral `carrier`: in kg/(m s), and in ppm by weight of
// the water discharge V h.
double massRate(double c, double carrier) { return 1000.0 * S * c * carrier; }
double ppmRate(double c, double carrier) { return 1e6 * massRate(c, carrier) / (1000.0 * V * H); }

struct Letter {
  char letter;
  double rate;       // the formula's rate, by hand
  bool ppm;          // A, S, Y
  double carrier;    // X, or W1 for Einstein's bed load
};

const Letter letters[] = {
    {'E', 0.15062282272503702, false, X},  // Engelund-Hansen, kg/(m s)
    {'M', 0.09764634395147867, false, X},  // Meyer-Peter-Mueller
    {'I', 0.009129354532424035, false, W1},  // Einstein
    {'A', 245.58637879922256, true, X},    // Ackers-White, ppm
    {'S', 97.87195228798416, true, X},     // Shen-Hung
    {'Y', 89.67326124037245, true, X},     // Yang
};

TEST_F(ConcFormulaTest, VanRijnReferenceConcentration) {
  column();
  // tau_c = 0.228230, T = 7.76310, D* = 7.58109, a = 0.05 m.
  EXPECT_NEAR(compute('R'), 0.0010601711394888627, 1e-6 * 0.00106017);
}

TEST_F(ConcFormulaTest, ColumnTransportEqualsTheFormulasRate) {
  column();
  for (const Letter& l : letters) {
    SCOPED_TRACE(l.letter);
    const double c = compute(l.letter);
    const double carried = l.ppm ? ppmRate(c, l.carrier) : massRate(c, l.carrier);
    EXPECT_NEAR(carried, l.rate, 1e-6 * l.rate);
  }
}

// In consistent units the letters describe the same sediment: on the same
// flow the total-load and suspended-load formulas agree within a factor of
// 10 (the mass-rate letters were hundreds of times lower when all six were
// converted as if they gave ppm).
TEST_F(ConcFormulaTest, TransportLettersAgreeOnOneFlow) {
  column();
  std::vector<double> c;
  for (char letter : {'R', 'E', 'M', 'A', 'S', 'Y'}) c.push_back(compute(letter));
  const auto [lo, hi] = std::minmax_element(c.begin(), c.end());
  EXPECT_GT(*lo, 0.0);
  EXPECT_LT(*hi / *lo, 10.0);
}

TEST_F(ConcFormulaTest, RouseNumberAboveTenUsesTheFirstCellOnly) {
  column(2.0, 0.3e-3, 1.0);  // Z = 55.9
  // X = u(a) 2 dz = 0.0709712 (Rouse factor 1 at the reference level);
  // W1 with the velocity at the top of the first cell.
  EXPECT_NEAR(massRate(compute('E'), 0.07097120253219162), 0.15062282272503702, 1e-6 * 0.1506);
  EXPECT_NEAR(massRate(compute('I'), 0.0787208236029134), 0.009129354532424035, 1e-6 * 0.00913);
  EXPECT_NEAR(ppmRate(compute('S'), 0.07097120253219162), 2.2775506253106896, 1e-6 * 2.2776);
}

TEST_F(ConcFormulaTest, MillimetreGrain) {
  column(2.0, 1e-3, 0.1);  // Dgr = 25.3, Re* = 44.7, Z = 5.59
  const double X1 = 0.07107057520794909;
  EXPECT_NEAR(compute('R'), 0.0002366966330048458, 1e-6 * 0.000237);
  EXPECT_NEAR(massRate(compute('M'), X1), 0.05711827540063342, 1e-6 * 0.0571);
  EXPECT_NEAR(ppmRate(compute('A'), X1), 133.687585814062, 1e-6 * 133.7);
  EXPECT_NEAR(ppmRate(compute('Y'), X1), 93.32281478378111, 1e-6 * 93.3);
}

// Option B: the column's own slope factor multiplies its critical shear
// stress; the other columns keep theirs.
TEST_F(ConcFormulaTest, BedSlopeFactorLowersTheCriticalShear) {
  column();
  FlagBedslopeCorrection = 1;
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int j = 0; j <= ynumber + 1; ++j) bedslope_correction[i][j] = 1.0;
  bedslope_correction[3][3] = 0.5;
  for (char letter : {'R', 'M'}) {
    SCOPED_TRACE(letter);
    SedimentFormula = letter;
    letter == 'R' ? concRijn() : concEngelund();
    const double slope = conc[1][3][3][0], flat = conc[1][2][2][0];
    if (letter == 'R') {
      EXPECT_NEAR(slope, 0.0032929314980771575, 1e-6 * 0.00329);
      EXPECT_NEAR(flat, 0.0010601711394888627, 1e-6 * 0.00106);
    } else {
      EXPECT_NEAR(massRate(slope, X), 0.10723034728316781, 1e-6 * 0.107);
      EXPECT_NEAR(massRate(flat, X), 0.09764634395147867, 1e-6 * 0.0976);
    }
  }
}

// Below the critical shear stress (0.228 N/m2) the threshold formulas give
// nothing; Engelund-Hansen has no threshold. No motion at all without shear:
// 0 for every letter, the -2.0 of a shear stress not yet computed included.
TEST_F(ConcFormulaTest, ThresholdsAndShearWithoutMotion) {
  column(0.2);
  for (char letter : {'R', 'M', 'I', 'A', 'S', 'Y'}) EXPECT_EQ(compute(letter), 0.0) << letter;
  EXPECT_GT(compute('E'), 0.0);
  for (double tau : {0.0, -2.0}) {
    column(tau);
    for (char letter : {'R', 'E', 'M', 'I', 'A', 'S', 'Y'}) EXPECT_EQ(compute(letter), 0.0) << letter << " " << tau;
  }
}

struct Guard {
  const char* name;
  char letter;
  double tau, d, w, s, M;
  const char* logged;  // a line the log must hold, or empty
};

// Values that would reach a root, logarithm or division: no trap, c = 0 and
// a log line. Yang at d = 0.1 mm below the pole of its critical velocity
// (Re* = 1.10 and 1.148), and at 1.20 where the velocity does not exceed it.
const Guard guards[] = {
    {"density_1", 'E', 2.0, 0.3e-3, 0.04, 1.0, 70, "relative density 1 not above 1"},
    {"density_1_R", 'R', 2.0, 0.3e-3, 0.04, 1.0, 70, "relative density 1 not above 1"},
    {"fall_velocity_0", 'S', 2.0, 0.3e-3, 0.0, 2.65, 70, "fall velocity 0 not positive"},
    {"diameter_0", 'R', 2.0, 0.0, 0.04, 2.65, 70, "diameter 0 or fall velocity"},
    {"Yang_Re_1.10", 'Y', 0.121, 0.1e-3, 0.007, 2.65, 70, "Yang's formula outside its range"},
    {"Yang_Re_1.148", 'Y', 0.1318, 0.1e-3, 0.007, 2.65, 70, "Yang's formula outside its range"},
    {"Yang_Re_1.20", 'Y', 0.144, 0.1e-3, 0.007, 2.65, 70, "Yang's formula outside its range"},
    // A column without velocity has no transport, so Einstein's guard is not met.
    {"Einstein_no_velocity", 'I', 2.0, 0.3e-3, 0.04, 2.65, 1.0, ""},
};

TEST_F(ConcFormulaTest, GuardedValuesGiveNoConcentration) {
  for (const Guard& g : guards) {
    SCOPED_TRACE(g.name);
    column(g.tau, g.d, g.w);
    density = g.s;
    ManArray[0] = g.M;
    writeFile("boogie", "");
    EXPECT_EQ(compute(g.letter), 0.0);
    if (*g.logged) {
      EXPECT_NE(readFile("boogie").find(g.logged), std::string::npos) << readFile("boogie");
    }
    resetModelState();
  }
}

TEST_F(ConcFormulaTest, AckersWhiteBelowItsRangeSaysSo) {
  column(2.0, 0.03e-3, 0.001);  // Dgr = 0.76
  writeFile("boogie", "");
  EXPECT_GT(compute('A'), 0.0);
  EXPECT_NE(readFile("boogie").find("Ackers/White formula not valid for this situation\r\n"), std::string::npos);
}

}  // namespace
