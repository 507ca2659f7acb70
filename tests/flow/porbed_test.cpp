// Porous bed layer: reading `POROSITY`, the layer made from a high bed
// roughness, the walk down a column (transition cell, drag, fixed k and
// epsilon) with hand values, and the fatal errors.
#include <cmath>
#include <cstdio>
#include <string>

#include "flow/flowphysics.h"
#include "flow/porbed.h"
#include "model/files.h"

namespace {

class PorousBedTest : public FlowPhysicsTest {
 protected:
  void SetUp() override {
    FlowPhysicsTest::SetUp();
    FlagBedPoros = 1;  // before the arrays are made, so that the layer arrays exist
  }
};

const double Ln30 = std::log(30.0);

struct Layer {
  double level[4], porosity[4];
};

std::string record(int i, int j, const Layer& l) {
  return cformat("P %d %d %lf %lf %lf %lf %lf %lf %lf %lf\r\n", i, j, l.level[0], l.level[1], l.level[2], l.level[3],
                 l.porosity[0], l.porosity[1], l.porosity[2], l.porosity[3]);
}

// 2 x 2 columns of 1 m x 1 m, 1 m deep in ten cells of 0.1 m: the top face of
// cell k lies at bed + 0.1 (k - 1). Bed roughness 0.01 m.
void columnGrid(double bed = 0.0) {
  boxGrid(3, 3, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 1.0, 1.0, 1.0, bed);
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int j = 0; j <= ynumber + 1; ++j) Xks[i][j] = 0.01;
}

void runPorous(int equation, int iteration = 1) {
  Equation = equation;
  Iter = iteration;
  extra_source();
}

void expectLayer(int i, int j, const Layer& l, double tolerance = 1e-12) {
  for (int n = 0; n < 4; ++n) {
    EXPECT_NEAR(LevPorosBed[i][j][n], l.level[n], tolerance) << i << "," << j << " level " << n;
    EXPECT_NEAR(PorosityBed[i][j][n], l.porosity[n], tolerance) << i << "," << j << " porosity " << n;
  }
}

// A column that the file does not list has no layer: its levels lie at its bed.
void expectNoLayer(int i, int j, double bed) {
  for (int n = 0; n < 4; ++n) EXPECT_DOUBLE_EQ(LevPorosBed[i][j][n], bed) << i << "," << j;
}

TEST_F(PorousBedTest, ReadsTheRecordsOfTheFile) {
  columnGrid();
  const Layer good{{0.0, 0.15, 0.25, 0.35}, {0.1, 0.5, 1.2, 0.9}};
  // The porosity-file tool writes the name in lower case.
  writeFile("porosity", "Porous layer of the fill\r\n" + record(2, 2, good) + record(1, 2, good) +
                            record(2, 4, good) + "P 3 2 0.0 0.1 x 0.3 0.4 0.5 0.6 0.7\r\n");
  clearEquation();
  runPorous(1);
  // 0.1 is raised to MinPorosity; 1.2 is reported and kept.
  expectLayer(2, 2, {{0.0, 0.15, 0.25, 0.35}, {0.35, 0.5, 1.2, 0.9}});
  expectNoLayer(3, 2, 0.0);  // its record does not convert whole
  expectNoLayer(2, 3, 0.0);
  expectNoLayer(3, 3, 0.0);
  const std::string log = logText();
  EXPECT_TRUE(contains(log, "Error, PorosityBed(2,2,2)=1.200000\n")) << log;
  EXPECT_TRUE(contains(log, "Have read porosity file\n"));
  EXPECT_TRUE(contains(log, "Warning,  in porosity values, i,j,k=2 2 3\nValues : 9.000000e-01 < 1.200000e+00\n"));
  EXPECT_FALSE(contains(log, "PorosityBed(2,2,0)"));  // raised, but in range
}

// A record per column, as the tool writes them: all of a 500-column grid.
TEST_F(PorousBedTest, ReadsAFileOfEveryColumn) {
  boxGrid(26, 21, {0, 50, 100}, 1.0, 1.0, 1.0);
  auto layerOf = [](int i, int j) {
    const double b = -0.01 * i - 0.001 * j;
    return Layer{{b, b + 0.1, b + 0.2, b + 0.3}, {0.4, 0.6, 0.8, 1.0}};
  };
  std::string text;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) text += record(i, j, layerOf(i, j));
  ASSERT_GT(text.size(), 30000u);
  writeFile("POROSITY", text);
  runPorous(1);
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) expectLayer(i, j, layerOf(i, j), 1e-6);
}

// One column with its layer's top between two cell faces, u, v, w = 0.5, 0.2,
// 0.1 and k = 0.02: the cell whose top face is the first below the layer's top
// gets the wall friction, the cells below it the drag and the fixed k, and
// all three the fixed epsilon.
TEST_F(PorousBedTest, WalkDownAColumn) {
  columnGrid();
  writeFile("POROSITY", record(2, 2, {{0.0, 0.15, 0.25, 0.35}, {0.35, 0.5, 0.7, 0.9}}));
  fillField(xvel, 0.5);
  fillField(yvel, 0.2);
  fillField(zvel, 0.1);
  fillField(kinen, 0.02);
  const double V = 0.1, h = 0.1, kappa = 0.4;

  clearEquation();
  runPorous(1);
  // Transition cell k = 4 (top face 0.3): friction, no source.
  EXPECT_NEAR(wap[2][2][4], 31.62 * kappa * std::sqrt(300 * 0.02) * 1.0 / Ln30, 1e-12);
  EXPECT_EQ(source[2][2][4], 0.0);
  // Inside: porosity at the top face, grain size from the level above it.
  struct Inside {
    int k;
    double porosity, grain;
  } inside[] = {{3, 0.6, 0.25}, {2, 0.45, 0.15}};
  for (const Inside& c : inside) {
    const double F = (1 - c.porosity) / std::pow(c.porosity, 3);
    const double drag = 3000 * F * V * 0.5 / c.grain;
    EXPECT_NEAR(wap[2][2][c.k], 2 * drag, 1e-4 * drag) << c.k;    // RelaxPorosity 2
    EXPECT_NEAR(source[2][2][c.k], drag * 0.5, 1e-4 * drag) << c.k;
  }
  for (int k = 5; k <= znumber; ++k) EXPECT_EQ(wap[2][2][k], 0.0) << k;
  for (int i = 2; i <= 3; ++i)
    for (int j = 2; j <= 3; ++j) {
      if (i == 2 && j == 2) continue;
      for (int k = 2; k <= znumber; ++k) EXPECT_EQ(wap[i][j][k], 0.0) << i << "," << j << "," << k;
    }

  clearEquation();
  runPorous(5, 2);
  const double tau = 31.62 * std::sqrt(300 * 0.02) * kappa / Ln30;
  EXPECT_NEAR(wap[2][2][4], 164.3 * std::sqrt(0.02) * (Ln30 / kappa) * V / h, 1e-10);
  EXPECT_NEAR(source[2][2][4], tau * 0.3 * V / h, 1e-12);
  for (int k : {2, 3}) EXPECT_DOUBLE_EQ(source[2][2][k] / wap[2][2][k], 0.02) << k;
  for (int k = 5; k <= znumber; ++k) EXPECT_EQ(wap[2][2][k], 0.0) << k;

  clearEquation();
  runPorous(6, 2);
  for (int k : {2, 3, 4}) EXPECT_NEAR(source[2][2][k] / wap[2][2][k], 0.011619, 1e-6) << k;
  for (int k = 5; k <= znumber; ++k) EXPECT_EQ(wap[2][2][k], 0.0) << k;

  // Equation 4 gets nothing.
  clearEquation();
  runPorous(4, 2);
  for (int k = 2; k <= znumber; ++k) EXPECT_EQ(wap[2][2][k], 0.0);
}

TEST_F(PorousBedTest, LayerAboveTheTopCellOrBelowEveryCell) {
  columnGrid();
  writeFile("POROSITY", record(2, 2, {{0.0, 0.5, 1.0, 1.5}, {0.4, 0.6, 0.8, 1.0}}) +
                            record(3, 3, {{-0.5, -0.4, -0.3, -0.2}, {0.4, 0.6, 0.8, 1.0}}));
  fillField(xvel, 0.5);
  fillField(kinen, 0.02);
  clearEquation();
  runPorous(1);
  // Every cell of (2, 2) has the drag (source = drag u, wap = 2 drag), none the friction alone.
  for (int k = 2; k <= znumber; ++k) {
    EXPECT_GT(source[2][2][k], 0.0) << k;
    EXPECT_NEAR(wap[2][2][k] * 0.5, 2 * source[2][2][k], 1e-9 * source[2][2][k]) << k;
  }
  for (int e : {1, 5, 6}) {
    clearEquation();
    runPorous(e, 2);
    for (int k = 2; k <= znumber; ++k) EXPECT_EQ(wap[3][3][k], 0.0) << e << " " << k;
  }
}

// The drag factor (1 - n) / n^3 at a uniform porosity, and its split between
// wap and source.
TEST_F(PorousBedTest, DragOfThePorosity) {
  struct Case {
    double porosity, relax, F;
  } cases[] = {
      {1.0, 2.0, 0.0}, {0.35, 2.0, 15.1603}, {0.35, 1.0, 15.1603}, {1.2, 2.0, 0.0},  // above 1: open water
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.porosity << " relax " << c.relax);
    resetModelState();
    columnGrid();
    RelaxPorosity = c.relax;
    const double n = c.porosity;
    writeFile("POROSITY", record(2, 2, {{0.0, 0.3, 0.6, 0.95}, {n, n, n, n}}));
    fillField(xvel, -0.4);
    fillField(kinen, 0.01);
    clearEquation();
    runPorous(1);
    // Cell k = 2: grain size 0.3 (the level above its top face), volume 0.1.
    const double drag = 3000 * c.F * 0.1 * 0.4 / 0.3;
    EXPECT_NEAR(wap[2][2][2], c.relax * drag, 1e-4 * drag + 1e-12);
    EXPECT_NEAR(wap[2][2][2] * -0.4 - source[2][2][2], drag * -0.4, 1e-4 * drag + 1e-12);
  }
}

// A bed roughness higher than the first cell (0.4 m) becomes a layer of its
// height, from the bottom of the file's layer or, in a column the file does
// not list, from the bed; the wall law keeps the first cell's height. On a bed
// at -2 m a column without a record has no drag.
TEST_F(PorousBedTest, RoughnessHigherThanTheFirstCellBecomesALayer) {
  boxGrid(3, 3, {0, 20, 60, 100}, 1.0, 1.0, 2.0, -2.0);
  auto resetRoughness = [] {
    Xks[2][2] = 0.5;  // listed, thin layer: rebuilt
    Xks[3][2] = 0.5;  // unlisted: a layer at the bed
    Xks[2][3] = 0.01;  // unlisted, low roughness: no layer
    Xks[3][3] = 0.5;  // listed, thick layer: kept
  };
  resetRoughness();
  writeFile("POROSITY", record(2, 2, {{-2.0, -1.95, -1.9, -1.8}, {0.35, 0.5, 0.7, 1.0}}) +
                            record(3, 3, {{-2.0, -1.8, -1.6, -1.4}, {0.35, 0.5, 0.7, 1.0}}));
  fillField(xvel, 0.5);
  fillField(kinen, 0.01);
  clearEquation();
  runPorous(1);
  EXPECT_DOUBLE_EQ(Xks[2][2], 0.4);
  EXPECT_DOUBLE_EQ(Xks[3][2], 0.4);
  EXPECT_DOUBLE_EQ(Xks[2][3], 0.01);
  EXPECT_DOUBLE_EQ(Xks[3][3], 0.4);
  expectLayer(2, 2, {{-2.0, -2.0 + 0.165, -2.0 + 0.335, -1.5}, {0.35, 0.5, 0.8, 1.0}});
  expectLayer(3, 2, {{-2.0, -2.0 + 0.165, -2.0 + 0.335, -1.5}, {0.35, 0.5, 0.8, 1.0}});
  expectNoLayer(2, 3, -2.0);
  expectLayer(3, 3, {{-2.0, -1.8, -1.6, -1.4}, {0.35, 0.5, 0.7, 1.0}});
  for (int k = 2; k <= znumber; ++k) EXPECT_EQ(wap[2][3][k], 0.0) << k;
  EXPECT_GT(wap[3][2][2], 0.0);  // the first cell's top face (-1.6) lies below the new layer's top

  // A second run (the solver set-up resets the roughness) gives the same layers and terms.
  const double first = wap[2][2][2], firstSource = source[2][2][2];
  resetRoughness();
  clearEquation();
  runPorous(1);
  expectLayer(2, 2, {{-2.0, -2.0 + 0.165, -2.0 + 0.335, -1.5}, {0.35, 0.5, 0.8, 1.0}});
  expectNoLayer(2, 3, -2.0);
  EXPECT_EQ(wap[2][2][2], first);
  EXPECT_EQ(source[2][2][2], firstSource);
}

TEST_F(PorousBedTest, FatalErrors) {
  struct Case {
    const char* name;
    int option;
    const char* file;  // POROSITY text, or null for none
    int code;
    const char* message;
  } cases[] = {
      {"no option P", 0, "P 2 2 0 0.1 0.2 0.3 0.4 0.6 0.8 1.0\n", 256 - 6,
       "Error, bed porosity attempted calcualted when\nF 7 data set not marked by P\n"},
      {"no file", 1, nullptr, 256 - 7, "Error, cannot open file 'POROSITY' "},
      {"levels falling", 1, "P 3 2 0 0.2 0.1 0.3 0.4 0.6 0.8 1.0\n", 256 - 3,
       "Error in levels of porosity, i,j,k=3 2 2\nValues : 1.000000e-01 < 2.000000e-01\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetModelState();
    columnGrid();
    writeFile("boogie", "");
    if (c.file) writeFile("POROSITY", c.file);
    FlagBedPoros = c.option;
    EXPECT_EXIT(runPorous(1), testing::ExitedWithCode(c.code), "");
    const std::string log = logText();
    EXPECT_TRUE(contains(log, c.message)) << log;
    EXPECT_EQ(contains(log, "End of kyfree - arrays\n"), c.code == 256 - 3) << log;
    std::remove(casePath("POROSITY").c_str());
  }
}

}  // namespace
