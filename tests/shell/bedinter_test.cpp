// Bed interpolation from the measured points of `geodata`: a plane recovered
// at every node, the exact-value, quadrant-pair and refinement rules with hand
// values, and the log `boogie.bed` of the failures.
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "flow/testgrid.h"
#include "model/files.h"
#include "model/flags.h"
#include "model/status.h"
#include "shell/bedinter.h"

namespace {

class BedInterTest : public GeometryTest {
 protected:
  // A grid of nx by ny nodes, node (i, j) at ((i - 1) dx, (j - 1) dy), with
  // every bed level at `bed` so that a node left untouched shows.
  void grid(int nx, int ny, double dx, double dy, double bed = -99.0) {
    makeGrid(nx, ny, 2);
    fillNodes(1, nx, [&](int i, int j, double& x, double& y, double& b, double& top) {
      x = (i - 1) * dx;
      y = (j - 1) * dy;
      b = bed;
      top = bed + 1.0;
    });
  }
  std::vector<std::string> log() const { return linesOf(readFile("boogie.bed")); }
  bool logged(const std::string& line) const {
    for (const std::string& l : log())
      if (l == line) return true;
    return false;
  }
};

struct Point {
  double x, y, z;
};

std::string records(const std::vector<Point>& points) {
  std::string text;
  for (const Point& p : points) text += cformat("E %.10g %.10g %.10g\r\n", p.x, p.y, p.z);
  return text;
}

double plane(double x, double y) { return 2.0 + 0.1 * x - 0.05 * y; }

// A strip of two node lines has no refined nodes: each node takes the mean of
// its two opposite-quadrant pairs. With the points at the centres of a lattice
// of the grid's cells around every node, the four nearest points lie at equal
// distances on the two diagonals, so the pairs give the plane exactly.
TEST_F(BedInterTest, RecoversAPlaneAtEveryNodeOfAStrip) {
  const double dx = 2.0, dy = 3.0;
  grid(4, 2, dx, dy);
  std::vector<Point> lattice;
  for (int a = -1; a <= 3; ++a)
    for (int b = -1; b <= 1; ++b) {
      const double x = (a + 0.5) * dx, y = (b + 0.5) * dy;
      lattice.push_back({x, y, plane(x, y)});
    }
  // Words with an 'E' make no point (a point at the origin would give node
  // (1, 1) its level exactly); the 'E' of an exponent is read with its number,
  // so the far record is point 1 and the lattice points follow as 2 to 16.
  writeFile("geodata", "Elevations of the bed, E x y z\r\nE 1.5E2 5E1 7.25\r\n" + records(lattice));
  bedinter();
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 2; ++j)
      EXPECT_NEAR(zval[i][j][1], plane((i - 1) * dx, (j - 1) * dy), 1e-12) << i << "," << j;
  EXPECT_DOUBLE_EQ(zval[2][2][2], -98.0);  // only the bed level changes
  const std::vector<std::string> lines = log();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "NoGeo: 20");  // every letter 'E' is counted
  EXPECT_EQ(lines[1], "NoGeo: 20");
  for (const std::string& l : lines) EXPECT_EQ(l.find("Internal"), std::string::npos) << l;
  // Node (1, 1) at the origin: Q1 (1, 1.5) is point 6, Q2 (-1, 1.5) point 3,
  // Q3 (-1, -1.5) point 2, Q4 (1, -1.5) point 5.
  EXPECT_TRUE(logged("First:      1      1      6      3      2      5")) << readFile("boogie.bed");
  EXPECT_STREQ(mc_message, "Finished bed interpolation");
}

// The refined node (2, 2) of a 3 x 3 grid of 1 m cells (search radius 2):
// the level from the means and lowest levels of the points within the radius.
TEST_F(BedInterTest, RefinesAnInnerNodeFromThePointsWithinItsRadius) {
  struct Case {
    const char* what;
    std::vector<Point> points;
    double level;
    bool scewed;
  } cases[] = {
      // One point on each side of the node on a line through it: the plane.
      // The points on the node's own lines (1.0, 1.8), (1.9, 1.0) and the
      // north-west one do not count.
      {"plane",
       {{1.3, 1.4, plane(1.3, 1.4)}, {0.7, 0.6, plane(0.7, 0.6)}, {0.5, 1.5, 40.0}, {1.0, 1.8, 50.0}, {1.9, 1.0, 60.0}},
       plane(1.0, 1.0),
       false},
      // North-east 1 and 3 (mean 2, lowest 1), south 5: (2 + 1 + 5 + 5) / 4.
      {"north-east and south", {{1.5, 1.5, 1.0}, {1.2, 1.9, 3.0}, {0.5, 0.5, 5.0}}, 3.25, false},
      // No north-east point: north-west 4 and 6 give 4.5, south 2 gives 2.
      {"scewed", {{0.5, 1.5, 4.0}, {0.2, 1.2, 6.0}, {1.5, 0.5, 2.0}}, 3.25, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    grid(3, 3, 1.0, 1.0);
    writeFile("geodata", records(c.points));
    bedinter();
    EXPECT_NEAR(zval[2][2][1], c.level, 1e-12);
    EXPECT_EQ(logged("Warning, using scewed value for i,j= 2 2"), c.scewed);
    resetModelState();
  }
  // The counts of the last case: none north-east, two north-west, one south.
  EXPECT_TRUE(logged("Internal:      2      2      0      2      1      0"));
}

TEST_F(BedInterTest, TakesTheLevelOfAPointAtTheNode) {
  grid(3, 3, 1.0, 1.0);
  // Both lie within 0.05 of node (2, 2); the south-east one (Q4) is taken
  // before the nearer south-west one (Q3).
  writeFile("geodata", records({{0.99, 0.99, 3.0}, {1.02, 0.97, 7.5}}));
  bedinter();
  EXPECT_EQ(zval[2][2][1], 7.5);
  EXPECT_TRUE(logged("Using exact value for 2 2: 7.500000"));
  EXPECT_FALSE(logged("Internal:      2      2      0      0      2      0"));  // no refinement after it
}

// Points only north-east and south-west of node (2, 2), beyond its radius:
// the weighted pair, and the refinement finds nothing.
TEST_F(BedInterTest, KeepsThePairValueWhenNoPointLiesWithinTheRadius) {
  grid(3, 3, 1.0, 1.0);
  writeFile("geodata", records({{4.0, 5.0, 10.0}, {-0.8, -1.4, 2.0}}));  // 5 m and 3 m away
  bedinter();
  // w = 3 / (3 + 5): (1 - w) 2 + w 10.
  EXPECT_NEAR(zval[2][2][1], 5.0, 1e-12);
  const std::vector<std::string> lines = log();
  bool found = false;
  for (std::size_t n = 0; n + 2 < lines.size(); ++n)
    if (lines[n] == "First:      2      2      1      0      2      0") {
      found = true;
      EXPECT_EQ(lines[n + 1], "Internal:      2      2      0      0      0      0");
      EXPECT_EQ(lines[n + 2], "Could not use internal intepolation for i,j=2 2");
    }
  EXPECT_TRUE(found) << readFile("boogie.bed");
}

// Without any point every node gets 0 with a warning; a point 10000 m or more
// away is never taken. Run on a thread of its own, as the grid editor does.
TEST_F(BedInterTest, GivesZeroAndAWarningToANodeWithoutPoints) {
  for (const std::string& text : {std::string("no points measured\r\n"), records({{20000.0, 20000.0, 5.0}})}) {
    SCOPED_TRACE(text);
    grid(2, 3, 1.0, 1.0);
    writeFile("geodata", text);
    std::thread(BedInterThread).join();
    int warnings = 0;
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(zval[i][j][1], 0.0);
        warnings += logged(cformat("Warning, null value first loop for i,j=%d %d", i, j));
      }
    EXPECT_EQ(warnings, 6);
    resetModelState();
  }
}

// The run lets the model go between two sections, so that the grid editor
// stays usable: a paint that asks for the model while a section is computed
// gets it when that section ends, not when the run is over.
TEST_F(BedInterTest, APaintAskingDuringASectionIsServedWhenTheSectionEnds) {
  grid(6, 4, 1.0, 1.0);
  writeFile("geodata", records({{0.5, 0.5, 1.0}, {4.5, 2.5, 2.0}, {2.5, 1.5, 3.0}}));
  std::unique_lock editor(modelLock);  // the editor draws while the run starts
  std::thread run(BedInterThread);
  while (modelLock.waiting() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::string seen;
  std::thread paint([&] {
    std::lock_guard model(modelLock);
    std::lock_guard status(statusLock);
    seen = mc_message;
  });
  while (modelLock.waiting() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  editor.unlock();  // the run goes first, the paint asked after it
  paint.join();
  run.join();
  EXPECT_EQ(seen, " calculating section 1 ");
  EXPECT_STREQ(mc_message, "Finished bed interpolation");
}

TEST_F(BedInterTest, StopsWithoutGeodataAndTruncatesItsLog) {
  grid(2, 2, 1.0, 1.0, 4.0);
  writeFile("boogie.bed", "an earlier run\r\n");
  bedinter();
  EXPECT_EQ(readFile("boogie.bed"), "Could not open file geodata\r\n");
  EXPECT_EQ(zval[1][1][1], 4.0);
}

int failingCall = 0, calls = 0;
void* failOnCall(std::size_t n, std::size_t s) { return ++calls == failingCall ? nullptr : std::calloc(n, s); }

TEST_F(BedInterTest, LogsTheBytesAllocatedBeforeAFailedRequest) {
  const BlockAllocator saved = kyallocBlock;
  // Three points: 8 (3 + 2) bytes per array.
  for (auto [call, bytes] : {std::pair{1, 0}, {2, 40}, {3, 80}}) {
    grid(2, 2, 1.0, 1.0, 4.0);
    writeFile("geodata", records({{0, 0, 1}, {1, 0, 2}, {0, 1, 3}}));
    calls = 0;
    failingCall = call;
    kyallocBlock = failOnCall;
    bedinter();
    kyallocBlock = saved;
    EXPECT_EQ(readFile("boogie.bed"), cformat("NoGeo: 3\r\nAllocated %d byte when out of memory\r\n", bytes));
    EXPECT_EQ(zval[1][1][1], 4.0);
    resetModelState();
  }
}

}  // namespace
