// Bed change: the node update against hand values, exact undo, the change
// log and its replay.
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "flow/metric.h"
#include "flow/testgrid.h"
#include "model/status.h"
#include "sediment/bedchange.h"

namespace {

using BedChangeTest = GeometryTest;

// 4 x 4 nodes (3 x 3 cells) of 1 m, flat bed at 0, surface at 1 m, two sizes.
void flatCase() {
  makeGrid(4, 4, 4, 2);
  fillBox(1, 1, 1.0);
  // The rows outside the nodes are filled as well. The two fractions add up to 1 and come back as
  // 0.600 0.400 in the records of the change log.
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int j = 0; j <= ynumber + 1; ++j) {
      bedgrain[1][i][j] = 0.6;
      bedgrain[2][i][j] = 0.4;
    }
  // The cell areas and heights come from the nodes, so this has to follow every change made to
  // them by hand.
  metric();
}

// A computed change, as the morphology step leaves it.
void setChange(const std::function<double(int, int)>& change, double seconds = 3600) {
  // Index 0 of the last dimension holds the total over the sizes, the only part the node update is
  // tested on. The flag marks the change as new; without it bedchange() refuses to apply anything.
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) bedlevchange[i][j][0] = change(i, j);
  stime = seconds;
  FlagBedChangePending = 1;
}

// All levels in one row, outer rows included, with k running fastest. A test that walks the result
// by a counter must use the same loops.
std::vector<double> levels() {
  std::vector<double> v;
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int j = 0; j <= ynumber + 1; ++j)
      for (int k = 0; k <= znumber + 1; ++k) v.push_back(zval[i][j][k]);
  return v;
}

double bed(int i, int j) { return zval[i][j][1]; }

// Nodes on the rim of the grid, which have fewer than four cells around them and are subject to
// the bank margin.
bool boundaryNode(int i, int j) { return i == 1 || i == xnumber || j == 1 || j == ynumber; }

// Cell (i, j) lies between nodes i-1 and i, j-1 and j, so cell (3, 3) touches exactly the four
// interior nodes and gives each 0.1 / 4 = 0.025. The margin of 0.05 is a least rise of the
// boundary nodes, not an addition: with a uniform 0.1 they end at 0.1, not 0.15.
TEST_F(BedChangeTest, NodesTakeTheMeanOfTheirCells) {
  struct Case {
    const char* name;
    std::function<double(int, int)> change;
    double interior, boundary;
  } cases[] = {
      {"one cell deposits 0.1", [](int i, int j) { return i == 3 && j == 3 ? 0.1 : 0.0; }, 0.025, 0.05},
      {"no change: the bank margin alone", [](int, int) { return 0.0; }, 0.0, 0.05},
      {"uniform 0.1", [](int, int) { return 0.1; }, 0.1, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetModelState();
    flatCase();
    setChange(c.change);
    bedchange();
    for (int i = 1; i <= xnumber; ++i)
      for (int j = 1; j <= ynumber; ++j) {
        const double b = boundaryNode(i, j) ? c.boundary : c.interior;
        EXPECT_NEAR(bed(i, j), b, 1e-15) << i << "," << j;
        // The surface stays, the levels keep their share of the depth.
        for (int k = 1; k <= znumber; ++k)
          EXPECT_NEAR(zval[i][j][k], b + (1.0 - b) * (k - 1) / 3.0, 1e-15) << i << "," << j << "," << k;
      }
    // The geometry follows the moved grid.
    const double cellBed = 0.25 * (bed(3, 3) + bed(2, 3) + bed(3, 2) + bed(2, 2));
    // Half the height of one of the three cells over the depth: with the bed at 0.025 this is
    // 0.975 / 6 = 0.1625. The bed level distance of the next check is the same half height.
    EXPECT_NEAR(m_dist_z[3][3][2], (1.0 - cellBed) / 6, 1e-15);
    EXPECT_EQ(blevel[3][3], m_dist_z[3][3][2]);
  }
}

TEST_F(BedChangeTest, SmallCellsWeighMoreAtASharedNode) {
  makeGrid(4, 4, 4, 1);
  // Sections at x = 0, 1, 5, 6: the cells of section 3 are four times as large.
  const double xs[] = {0, 0, 1, 5, 6};
  fillNodes(1, 4, [&](int i, int j, double& x, double& y, double& b, double& top) {
    x = xs[i];
    y = j - 1.0;
    b = 0;
    top = 1;
  });
  metric();
  // Only the small cells of section 2 change. At node (2, 2) a plain mean would give 0.15 and
  // weights by area 0.06; the inverse root of the area gives 0.6 / 3 = 0.2.
  setChange([](int i, int) { return i == 2 ? 0.3 : 0.0; });
  bedchange();
  // Weights 1/sqrt(area): 1 for the small cells, 1/2 for the large ones.
  EXPECT_NEAR(bed(2, 2), (1 * 0.3 + 1 * 0.3) / (1 + 1 + 0.5 + 0.5), 1e-15);
  EXPECT_NEAR(bed(2, 3), 0.2, 1e-15);
}

TEST_F(BedChangeTest, UndoGivesBackTheBedAndLeavesTheLog) {
  flatCase();
  setChange([](int i, int j) { return 0.01 * i - 0.02 * j; });
  bedchange();
  const std::vector<double> afterFirst = levels();
  const std::string logAfterFirst = readFile("loggfil");
  // A second, different change, so that the undo has to return to the state between the two and
  // not to the flat start.
  setChange([](int i, int j) { return i == 3 && j == 3 ? 0.1 : 0.0; });
  bedchange();
  const std::string logAfterSecond = readFile("loggfil");
  EXPECT_NE(logAfterSecond, logAfterFirst);
  nbedchange();
  // Compared bit by bit: subtracting the change again could leave rounding errors, which this
  // would catch.
  EXPECT_TRUE(levels() == afterFirst);             // exactly
  EXPECT_EQ(readFile("loggfil"), logAfterSecond);  // the undo touches no file
  // The change taken back may be applied again, and gives the same bed.
  bedchange();
  const std::vector<double> reapplied = levels();
  nbedchange();
  bedchange();
  EXPECT_TRUE(levels() == reapplied);
}

TEST_F(BedChangeTest, UndoAfterTheSurfaceMovedKeepsTheNewSurface) {
  flatCase();
  const std::vector<double> original = levels();
  setChange([](int, int) { return 0.1; });
  bedchange();
  // The bed passed in is the present, already raised one, so only the surface of the column
  // differs from what bedchange() left.
  setNode(2, 2, xval[2][2], yval[2][2], zval[2][2][1], 1.2);  // a free-surface update lifts one column
  nbedchange();
  // That column gets its old bed back under its new surface ...
  for (int k = 1; k <= znumber; ++k) EXPECT_NEAR(zval[2][2][k], 1.2 * (k - 1) / 3.0, 1e-15);
  // ... every other one its old levels exactly.
  const std::vector<double> now = levels();
  // The counter follows the order of levels(); it advances in the loop header so that the skipped
  // column still counts.
  std::size_t n = 0;
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int j = 0; j <= ynumber + 1; ++j)
      for (int k = 0; k <= znumber + 1; ++k, ++n) {
        if (i == 2 && j == 2) continue;
        EXPECT_EQ(now[n], original[n]) << i << "," << j << "," << k;
      }
}

TEST_F(BedChangeTest, AChangeIsAppliedOnceAndUndoneOnce) {
  flatCase();
  const std::vector<double> original = levels();
  nbedchange();  // nothing applied yet
  EXPECT_TRUE(levels() == original);
  EXPECT_STREQ(mc_message, "No applied bed change to take back ");
  setChange([](int, int) { return 0.1; });
  bedchange();
  const std::vector<double> applied = levels();
  // Applying uses up the pending mark, so a repeated call must not add the same 0.1 twice.
  bedchange();  // no new morphology step
  EXPECT_TRUE(levels() == applied);
  EXPECT_STREQ(mc_message, "No new bed change to apply ");
  nbedchange();
  // Only one step can be taken back; the second call finds nothing applied and leaves the bed
  // alone.
  nbedchange();
  EXPECT_TRUE(levels() == original);
  EXPECT_STREQ(mc_message, "No applied bed change to take back ");
}

TEST_F(BedChangeTest, TheBankMarginNeverLiftsABedToTheSurface) {
  flatCase();
  setNode(1, 1, 0, 0, 0, 0.03);  // 3 cm of water at the corner node
  metric();
  setChange([](int, int) { return 0.0; });
  bedchange();
  // The full margin would put the bed at 0.05, above the surface at 0.03; it is held 0.01 below
  // the surface instead. The levels above must still rise strictly, or the cells would have no
  // height.
  EXPECT_NEAR(bed(1, 1), 0.03 - 0.01, 1e-15);
  for (int k = 2; k <= znumber; ++k) EXPECT_GT(zval[1][1][k], zval[1][1][k - 1]);
  EXPECT_NEAR(bed(2, 1), 0.05, 1e-15);  // deeper nodes take the whole margin
  EXPECT_NE(readFile("boogie").find("Bed change: 1 nodes held 0.01 m below the surface\r\n"), std::string::npos);
}

TEST_F(BedChangeTest, EachChangeAppendsASnapshot) {
  flatCase();
  setChange([](int i, int j) { return i == 2 && j == 3 ? 0.0125 : 0.0; }, 3600);
  bedchange();
  const std::string log = readFile("loggfil");
  // The header line and the blank line after it are 26 characters long with their CR LF ends.
  EXPECT_EQ(log.substr(0, 26), "T  3600.000000 seconds\r\n\r\n");
  // A record holds i, j, the change and the fraction of each size, with j running fastest.
  EXPECT_NE(log.find("a    2    2  0.000000 0.600 0.400 \r\na    2    3  0.012500 0.600 0.400 \r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.substr(log.size() - 7), " \r\n\r\n\r\n");
  std::size_t records = 0;
  for (std::size_t at = log.find("a "); at != std::string::npos; at = log.find("a ", at + 1)) ++records;
  // One record for each of the 3 x 3 cells, those without a change included.
  EXPECT_EQ(records, 9u);
}

TEST_F(BedChangeTest, ReplayingTheLogGivesTheBedOfTheChanges) {
  flatCase();
  setChange([](int i, int j) { return 0.0123456 * i - 0.0071 * j; }, 100);
  bedchange();
  setChange([](int i, int j) { return i == 3 ? 0.05 : -0.01 * j; }, 200);
  bedchange();
  setChange([](int, int) { return 0.2; }, 300);
  bedchange();
  const std::vector<double> direct = levels();
  // bed_logg() reads the saved copy, not the log that bedchange() appends to.
  std::filesystem::copy_file(folder + "/loggfil", folder + "/loggfil.pre");

  // The log holds changes, not levels, so the replay must start from the same flat bed.
  resetModelState();
  flatCase();
  bed_logg();
  metric();
  const std::vector<double> replayed = levels();
  ASSERT_EQ(replayed.size(), direct.size());
  // The log keeps six decimals. Only the first change has more, so the rounding stays within 5e-7
  // per cell.
  for (std::size_t n = 0; n < direct.size(); ++n) EXPECT_NEAR(replayed[n], direct[n], 1e-6) << n;
  // The time is that of the last snapshot, not the sum of the three.
  EXPECT_EQ(stime, 300);
  const std::string log = readFile("boogie");
  EXPECT_NE(log.find("\r\nLoggfile, time = 100.000000 \r\n\r\n"), std::string::npos);
  EXPECT_NE(log.find("Loggfile: 3 snapshots replayed\r\n"), std::string::npos);

  // A later re-initialisation does not replay the log again.
  bed_logg();
  EXPECT_TRUE(levels() == replayed);
}

TEST_F(BedChangeTest, CellsASnapshotDoesNotListTakeThePreviousChange) {
  flatCase();
  // Plain LF line ends are read too, although the log itself is written with CR LF.
  writeFile("loggfil.pre",
            "T  1.0 seconds\n\na    2    2  0.100000 0.600 0.400 \n\n\n"
            "T  2.0 seconds\n\na    4    4  0.100000 0.600 0.400 \n\n\n");
  bed_logg();
  metric();
  const std::vector<double> replayed = levels();
  resetModelState();
  flatCase();
  setChange([](int i, int j) { return i == 2 && j == 2 ? 0.1 : 0.0; });
  bedchange();
  // The second snapshot lists only (4, 4): (2, 2) keeps the change of the first.
  setChange([](int i, int j) { return (i == 4 && j == 4) || (i == 2 && j == 2) ? 0.1 : 0.0; });
  bedchange();
  const std::vector<double> direct = levels();
  for (std::size_t n = 0; n < direct.size(); ++n) EXPECT_NEAR(replayed[n], direct[n], 1e-15) << n;
}

TEST_F(BedChangeTest, MalformedLogsAreReadSafely) {
  struct Case {
    const char* name;
    std::string text;
    double corner;  // bed of node (1, 1) afterwards
    bool centreStays;
    const char* logLine;
  } cases[] = {
      {"records outside the grid and a cut record",
       "stray text\nT  10.0 seconds\n\na    0    3  0.5 0.5 0.5 \na  999    3  0.5 0.5 0.5 \n"
       "a    2    2  0.100000 0.500 0.500 \na    3    3  0.2",
       0.1, true, "Loggfile: 2 records outside the grid skipped\r\n"},
      {"no snapshot at all", "just some text without the letter\n", 0.0, true, "Loggfile: 0 snapshots replayed\r\n"},
      {"more snapshots than passes", [] {
         std::string s;
         for (int n = 0; n < 600; ++n) s += "T  1.0 seconds\n\n";
         return s;
       }(),
       1.0 - 0.01, false, "Loggfile replay stopped after 499 passes before the end of the file\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetModelState();
    FlagLoggfilReplayed = 0;
    // The log file is appended to, so a line left by the case before could satisfy the search
    // below.
    std::remove((folder + "/boogie").c_str());
    flatCase();
    writeFile("loggfil.pre", c.text);
    bed_logg();
    EXPECT_NEAR(bed(1, 1), c.corner, 1e-12);
    if (c.centreStays) {
      EXPECT_NEAR(bed(3, 3), 0, 1e-12);  // the cut record for cell (3, 3) stored nothing
    }
    EXPECT_NE(readFile("boogie").find(c.logLine), std::string::npos) << readFile("boogie");
  }
}

TEST_F(BedChangeTest, WithoutASavedLogNothingIsReplayed) {
  flatCase();
  const std::vector<double> original = levels();
  bed_logg();
  EXPECT_TRUE(levels() == original);
  EXPECT_STREQ(mc_message, "have not used 'loggfil.pre' ");
  EXPECT_NE(readFile("boogie").find("\r\nNo loggfile observed\r\n\r\n"), std::string::npos);
}

TEST_F(BedChangeTest, AChangeThatCannotBeLoggedIsNotApplied) {
  flatCase();
  // A directory of that name makes opening the log fail. The bed must then stay as it is, since a
  // change missing from the log would be lost in a replay.
  std::filesystem::create_directory(folder + "/loggfil");
  const std::vector<double> original = levels();
  setChange([](int, int) { return 0.1; });
  bedchange();
  EXPECT_TRUE(levels() == original);
  EXPECT_STREQ(mc_message, "cannot open file 'loggfil' ");
  EXPECT_EQ(FlagBedChangePending, 1);  // still there to be applied
}

}  // namespace
