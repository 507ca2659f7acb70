// Morphology step on hand cases: the rates, the time step and the bed change
// it leaves for the grid, the reservoir acceleration with its smoothing and
// push-on, and the stops.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "model/coefficients.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/status.h"
#include "model/tables.h"
#include "sediment/bedchange.h"
#include "sediment/morphology.h"
#include "sediment/sediment_fixture.h"

namespace {

class MorphologyTest : public SedimentTest {
 protected:
  // 3 x 3 columns of 1 m2, `depth` deep (half depth 0.5 m for 1 m), flow of
  // 0.5 m/s along +i; the iteration does nothing (iter_morph 0), so each bed
  // cell deposits what `deposit` gives it (m3/s): it receives that from the
  // cell above it (c3 = 1) and passes nothing on.
  void columns(const std::function<double(int, int)>& deposit, double depth = 1.0) {
    restingBox(4, 4, 5, 1, depth);
    uniformFlow(0.5);
    iter_morph = 0;
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j) {
        at[1][i][j][2] = deposit(i, j);
        conc[1][i][j][3] = 1.0;
      }
  }
  std::string log() const { return plainText(readFile("boogie")); }
  bool logHas(const std::string& s) const { return log().find(s) != std::string::npos; }
  static double volume() {
    double v = 0;
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j) v += BedMove[i][j] * m_armap[i][j];
    return v;
  }
};

double everywhere(int, int) { return 1e-6; }

// E = 1e-6 m3/s on 1 m2 with ConvCoef 0.3: 3.33333e-6 m/s; half depth 0.5 m
// and MaxBedChange 0.1 give 15000 s and 0.05 m in every column, the first
// column in i-then-j order limiting. The change is waiting for the grid.
TEST_F(MorphologyTest, TimeStepAndBedChange) {
  columns(everywhere);
  morphology();
  EXPECT_NEAR(stime, 15000.0, 1e-9);
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      EXPECT_NEAR(bedlevchange[i][j][1], 1e-6 / 0.3, 1e-20);
      EXPECT_NEAR(bedlevchange[i][j][0], 0.05, 1e-15);
      EXPECT_EQ(BedMove[i][j], bedlevchange[i][j][0]);
    }
  EXPECT_EQ(FlagBedChangePending, 1);
  EXPECT_TRUE(logHas("Max bedlevchange = 0.050000 meter\nfor i= 2 j=2 \nTime step: 15000.000000 seconds\n"));
  EXPECT_TRUE(logHas("BedMove(4,4) = 5.000000e-02 meters\n"));
  EXPECT_TRUE(logHas("Have written conres file \nTotal change in bed levels: 4.500000e-01 qubic meters\n"));
  EXPECT_EQ(std::string(mc_message), "Sediment calculation finished");
  EXPECT_EQ(std::string(mc_v2), "Max timestep 15000.000000 sec.");
  // conres holds the field the step ended with: a line per cell, the sum first.
  const std::string conres = readFile("conres");
  EXPECT_EQ(conres.rfind("Concentrations in volume fractions.\r\n", 0), 0u);
  EXPECT_NE(conres.find("\r\n3 3 3 1.000000e+00 1.000000e+00 \r\n"), std::string::npos);
  EXPECT_EQ(linesOf(conres).size(), 3u + 5u * 5u * 4u);
}

// The computed change moves the bed, and taking it back gives the grid back
// exactly.
TEST_F(MorphologyTest, AppliedChangeCanBeUndone) {
  columns(everywhere);
  std::vector<double> before;
  for (int i = 1; i <= xnumber; ++i)
    for (int j = 1; j <= ynumber; ++j)
      for (int k = 1; k <= znumber; ++k) before.push_back(zval[i][j][k]);
  morphology();
  bedchange();
  EXPECT_NEAR(zval[2][2][1], 0.05, 1e-15);  // an inner node: the mean of its cells' 0.05
  EXPECT_EQ(FlagBedChangePending, 0);
  nbedchange();
  std::size_t n = 0;
  for (int i = 1; i <= xnumber; ++i)
    for (int j = 1; j <= ynumber; ++j)
      for (int k = 1; k <= znumber; ++k) ASSERT_EQ(zval[i][j][k], before[n++]) << i << j << k;
}

// Without an active column no step is limited: 1e20 s and the warning.
TEST_F(MorphologyTest, NoActiveColumn) {
  columns(everywhere);
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int j = 0; j <= ynumber + 1; ++j) OBlok[i][j][2] = 0;
  morphology();
  EXPECT_EQ(stime, 1e20);
  EXPECT_EQ(bedlevchange[3][3][0], 0.0);
  EXPECT_TRUE(logHas("Warning: Maximum bedlevel change not reached\n"));
}

struct FillCase {
  const char* name;
  std::function<double(int, int)> deposit;
  double fillPart, fillCriteria, depth;
  int smear, push, rowAverage;
  std::vector<std::array<double, 3>> expected;  // i, j, BedMove
  double volume;                                // sum of BedMove A afterwards
  double stime;
};

double centre(int i, int j) { return i == 3 && j == 3 ? 1e-6 : 0.0; }
double lastSection(int i, int j) { return i == 4 && j == 3 ? 1e-6 : 0.0; }
double firstSection(int i, int j) { return i == 2 ? (4 - j) * 1e-6 : 0.0; }
double none(int, int) { return 0.0; }
// Column (2, 2) erodes as fast as the others deposit.
double oneEroding(int i, int j) { return i == 2 && j == 2 ? -1e-6 : 1e-6; }
constexpr double kStretch = 0.9 / 0.35;  // FillPart 0.1 of 9 m3 over the 8 x 0.05 - 0.05 m3 deposited

// Reservoir filling. The single deposit of 0.05 m leaves 0.95 m of water;
// with FillCriteria 0.97 its 0.02 m excess is smoothed (q = 0.125 X to each
// neighbour: 0.0025 in the forward sweep, 0.00125 in the backward one) or
// pushed on with the flow, never lost inside the grid; over the outlet it
// leaves the computed bed. A column already shallower than FillCriteria
// without deposit stays as it is. Deposits below FillPart of the reservoir
// volume (9 m3) are stretched to it; the first section is averaged by area.
// (No deposit anywhere: the step is 0.15 x 0.1 / 1e-20 s long and moves nothing.)
TEST_F(MorphologyTest, ReservoirFilling) {
  const FillCase cases[] = {
      {"smoothing", centre, 1e-9, 0.97, 1.0, 1, 0, 0,
       {{3, 3, 0.035}, {2, 3, 0.00375}, {4, 3, 0.00375}, {3, 2, 0.00375}, {3, 4, 0.00375}}, 0.05, 15000},
      {"push-on", centre, 1e-9, 0.97, 1.0, 0, 10, 0, {{3, 3, 0.03}, {4, 3, 0.02}}, 0.05, 15000},
      {"push-on over the outlet", lastSection, 1e-9, 0.97, 1.0, 0, 10, 0, {{4, 3, 0.03}}, 0.03, 15000},
      {"shallow column without deposit", none, 1e-9, 1.0, 0.3, 2, 10, 1, {{3, 3, 0.0}, {2, 2, 0.0}}, 0.0, 1.5e18},
      {"scaled to the fill share", everywhere, 0.1, 0.0, 1.0, 0, 0, 0, {{3, 3, 0.1}, {2, 2, 0.1}}, 0.9, 30000},
      {"first section averaged", firstSection, 1e-9, 0.0, 1.0, 0, 0, 1,
       {{2, 2, 0.025}, {2, 3, 0.025}, {2, 4, 0.025}}, 0.075, 7500},
      // The deposits are stretched; the eroding column keeps to the 0.05 m
      // the time step was chosen for.
      {"eroding column kept to its limit", oneEroding, 0.1, 0.0, 1.0, 0, 0, 0,
       {{2, 2, -0.05}, {3, 3, 0.05 * kStretch}, {4, 4, 0.05 * kStretch}}, 0.4 * kStretch - 0.05, 15000 * kStretch},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.name);
    resetModelState();
    columns(c.deposit, c.depth);
    FillPart = c.fillPart;
    FillCriteria = c.fillCriteria;
    ADSmearNo = c.smear;
    ADConvNo = c.push;
    ADFlag = c.rowAverage;
    ADSmearLim = 1.0;
    morphology();
    for (const auto& e : c.expected)
      EXPECT_NEAR(BedMove[int(e[0])][int(e[1])], e[2], 1e-15) << e[0] << "," << e[1];
    EXPECT_NEAR(volume(), c.volume, 1e-15);
    EXPECT_NEAR(stime, c.stime, 1e-9 * c.stime);
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j) {
        EXPECT_TRUE(std::isfinite(BedMove[i][j]));
        EXPECT_EQ(bedlevchange[i][j][0], BedMove[i][j]);
      }
  }
  EXPECT_TRUE(logHas("BedMove and times have been scaled with factor 2.000000e+00,\n"));
  EXPECT_TRUE(logHas("Push-on carried 2.000000e-02 qubic meters out of the computed bed\n"));
  EXPECT_TRUE(logHas("No deposition in the reservoir"));
  EXPECT_TRUE(logHas("Erosion of 1 columns limited to the bed change of the time step (F 8)\n"));
}

// "Zero" initial composition empties the bed for the step; the copy keeps
// the composition it had.
TEST_F(MorphologyTest, ZeroInitialComposition) {
  columns(everywhere);
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int j = 0; j <= ynumber + 1; ++j) bedgrain[1][i][j] = 0.7;
  BedFlags[0] = 2;
  morphology();
  EXPECT_EQ(bedgrain[1][3][3], 0.0);
  EXPECT_EQ(BedGrainOriginal[1][3][3], 0.7);
  EXPECT_TRUE(logHas("Bed concentration flags: 2 0 0 0 0 0\n"));
}

// With debugging E the report is left out, the conres line and the total are not.
TEST_F(MorphologyTest, QuietReport) {
  columns(everywhere);
  debugging = 'E';
  morphology();
  EXPECT_FALSE(logHas("BedMove("));
  EXPECT_FALSE(logHas("Time step:"));
  EXPECT_TRUE(logHas("Have written conres file \nTotal change in bed levels: 4.500000e-01 qubic meters\n"));
  EXPECT_EQ(std::string(mc_message), "TimeStep: 15000.000000 sec.");
}

TEST_F(MorphologyTest, Stops) {
  struct Case {
    const char* name;
    std::function<void()> set;
    const char* message;
  } cases[] = {
      {"too many sizes", [] { lnumber = 20; }, "Error- Increase nsm in okymorp and recompile\n"},
      {"blocked cells with side blocks", [] { MBNo = OutBlockNo = 1; },
       "Error, Outblocking of elements can not be done for Multi-Block domain\n"},
      {"no solids share in the deposit", [] { ConvCoef = 0.0; }, "Error for F 26 in control"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetModelState();
    std::remove(casePath("boogie").c_str());
    columns(everywhere);
    c.set();
    EXPECT_EXIT(morphology(), ::testing::ExitedWithCode(1), "");
    EXPECT_TRUE(logHas(c.message));
    MBNo = 0;
  }
}

}  // namespace
