// The case reader on small hand-made cases: exit codes, node levels, grid
// doubling, the second pass and the example channel.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <regex>
#include <string>

#include "model/flowfields.h"
#include "model/grid.h"
#include "model/kread.h"
#include "model/kyalloc.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/status.h"
#include "model/tables.h"
#include "support/testcase.h"

namespace {

// A free-surface box grid: x = 10 (i - 1), y = 2 (j - 1), bed from `bed`.
std::string boxNodes(int nx, int ny, const std::function<double(int, int)>& bed = {}, int skipLast = 0) {
  std::string s;
  int count = 0;
  for (int i = 1; i <= nx; ++i)
    for (int j = 1; j <= ny; ++j) {
      if (++count > nx * ny - skipLast) return s;
      s += std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(10.0 * (i - 1)) + " " +
           std::to_string(2.0 * (j - 1)) + " " + std::to_string(bed ? bed(i, j) : 0.0) + "\n";
    }
  return s;
}

const char* const SmallControl =
    "T small box\n"
    "G 1 5 4 5 0\n"
    "G 3 0 25 50 75 100\n"
    "W 1 40 10 2.0\n"
    "W 2 2 1 5\n"
    "K 2 0 1\n"
    "F 2 W                   \n";

class Kread : public CaseFolderTest {
 protected:
  void read() {
    scanG1();
    kread();
  }
  bool logHas(const std::string& text) const { return readFile("boogie").find(text) != std::string::npos; }
};

struct Failure {
  const char* name;
  std::string control, koordina;
  int code;
  const char* logged;
};

// The text of a file under examples/.
std::string exampleText(const std::string& relative) {
  std::ifstream in(examplePath(relative), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(Kread, InputErrorsEndTheProgramWithTheirCodes) {
  const std::string nodes = boxNodes(5, 4);
  // The T-junction's main block (sections 2..21) leaves by its last section
  // through the joint face of record 3; its side block (22..27) is joined
  // with its first section to main sections 8..12 of the right bank.
  const std::string tjunction = exampleText("tjunction/control"), tjunctionNodes = exampleText("tjunction/koordina");
  const std::string basin = exampleText("basin/control"), basinNodes = exampleText("basin/koordina");
  const Failure rows[] = {
      {"no control", "", nodes, 252, "Error, cannot open file 'control'\r\n"},
      {"no koordina", SmallControl, "", 252, "Error, cannot open file 'koordina'\r\n"},
      {"one node short", SmallControl, boxNodes(5, 4, {}, 1), 255,
       "Error in reading koordina file\r\nHave only read 19 coordinates in koordina file\r\n"
       "Necessary coordinates: 20\r\n"},
      {"i = 500 ends the nodes", SmallControl, "500 1 0 0 0\n" + nodes, 255, "Have only read 0 coordinates"},
      {"a record that is no node", SmallControl, "1 1 0 0 0\n1 2 0 x 0\n" + nodes, 255,
       "Record 2 of koordina does not convert: reading of nodes stops\r\n"},
      {"bad G 7", std::string(SmallControl) + "G 7 3 1 2 4 2 5 0 0 10 0 0 0\n", nodes, 255,
       "Input error for G 7 in control\r\nError = -10\r\n"},
      {"doubling an even count", std::string(SmallControl) + "G 1 6 4 5 0\nF 7 D      \n", boxNodes(3, 4), 255,
       "needs an odd number of grid lines"},
      {"doubled file too short", std::string(SmallControl) + "F 7 D      \n", boxNodes(2, 4), 255,
       "Necessary coordinates: 12\r\n"},
      {"SIMPLEC with velocity relaxation 1", std::string(SmallControl) + "K 9 C\nK 3 1.0 1 1 0.2 0.5 0.5\n", nodes,
       1, "Input error for K 3 in control\r\nSIMPLEC (K 9) needs a relaxation factor below 1 for the velocities, "
          "not 1.000000\r\n"},
      {"SIMPLEC with velocity relaxation 1.5", std::string(SmallControl) + "K 3 1.5 1 1 0.2 0.5 0.5\nK 9 N\n", nodes,
       1, "not 1.500000\r\n"},
      {"surface moved without a reference node", std::string(SmallControl) + "K 1 300 50\n", nodes, 1,
       "Error for G 6 in control: the reference point of the surface elevation, i=0 j=0, is not a grid node "
       "1..5, 1..4\r\n"},
      // Without a G 1 that was taken the grid has no size at all.
      {"G 1 with a word for a number", "G 1 11 six 6 1\n", nodes, 1, "Data set G 1 in control skipped: a value does not convert\r\nInput error for G 1 in control"},
      // The data sets checked against the grid come after it: the fault is G 1's.
      {"a word in G 1 of a whole case", std::regex_replace(SmallControl, std::regex("G 1 5 4 5"), "G 1 5 4 five"),
       nodes, 1, "Data set G 1 in control skipped: a value does not convert\r\nInput error for G 1 in control"},
      {"levels without a G 1", "G 3 0 25 50 75 100\nW 1 40 10 2.0\n", nodes, 1, " In kread \r\n\r\nInput error for G 1 in control"},
      {"a control of plain text", "Dear aunt, this is a letter.\n", nodes, 1, "Input error for G 1 in control"},
      // Boxes that would close the faces the flow of a side-block grid takes.
      {"a box over the main block's outlet", tjunction + "G 13 1 20 21 2 6 2 6\n", tjunctionNodes, 1,
       "Input error for G 13 in control\r\nBlocked-out box 1 (type 1, i 20-21, j 2-6, k 2-6) covers cells behind the "
       "faces of G 7 record 3: it would close faces through which the flow leaves\r\n"},
      {"a box under part of the main block's outlet", tjunction + "G 13 1 21 21 2 6 2 3\n", tjunctionNodes, 1,
       "Blocked-out box 1 (type 1, i 21-21, j 2-6, k 2-3) covers cells behind the faces of G 7 record 3"},
      {"a box on the side block's first section", tjunction + "G 13 1 22 22 2 3 2 6\n", tjunctionNodes, 1,
       "Blocked-out box 1 (type 1, i 22-22, j 2-3, k 2-6) lies on the first section of side block 1 (i = 22), "
       "which is joined to the main block's bank: it would close the joint\r\n"},
      {"a box on the bank cells joined to the side block", tjunction + "G 13 0 8 9 2 2 2 6\n", tjunctionNodes, 1,
       "Blocked-out box 1 (type 0, i 8-9, j 2-2, k 2-6) covers the bank cells of the main block (i 8-12, j = 2) "
       "that side block 1 is joined to: it would close the joint\r\n"},
      {"blocked columns over the basin's outlet", basin + "G 2 30 31 2 11\n", basinNodes, 1,
       "Input error for G 2 in control\r\nThe blocked columns of G 2 (i 30-31, j 2-11) lie on the outlet section "
       "(i = 31)"},
  };
  for (const Failure& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(folder + "/control");
    std::filesystem::remove(folder + "/koordina");
    if (!row.control.empty()) writeFile("control", row.control);
    if (!row.koordina.empty()) writeFile("koordina", row.koordina);
    EXPECT_EXIT(read(), ::testing::ExitedWithCode(row.code), "");
    EXPECT_TRUE(logHas(row.logged)) << readFile("boogie");
  }
}

// SIMPLEC runs with a velocity factor below 1, or one the solver replaces by
// 0.8 (2 or more); SIMPLE takes any factor.
// The log opens for the first pass but not for the allocation: no array is
// created, and the reader ends the program as for a failed allocation (-3),
// its own line about it lost with the log.
TEST_F(Kread, ALogThatCannotBeOpenedForTheArraysEndsTheProgram) {
  writeFile("control", SmallControl);
  writeFile("koordina", boxNodes(5, 4));
  {
    LogCannotBeAppended noLog;
    EXPECT_EXIT(read(), ::testing::ExitedWithCode(256 - 3), "");
  }
  const std::string log = readFile("boogie");
  EXPECT_NE(log.find(" In kread \r\n\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("TurbulenceModel = 0\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find(" In initial - arrays"), std::string::npos) << log;
  EXPECT_EQ(log.find("Could not allocate enough memory"), std::string::npos) << log;

  // A lack of memory at the same step ends the program alike, and says so.
  kyallocBlock = [](std::size_t, std::size_t) -> void* { return nullptr; };
  EXPECT_EXIT(read(), ::testing::ExitedWithCode(256 - 3), "");
  kyallocBlock = [](std::size_t n, std::size_t size) { return std::calloc(n, size); };
  EXPECT_NE(readFile("boogie").find("byte when out of memory\r\nCould not allocate enough memory"), std::string::npos)
      << readFile("boogie");
}

TEST_F(Kread, SimplecAcceptsTheVelocityRelaxationFactorsThatDoNotDivideByZero) {
  const char* const cases[] = {"K 9 C\nK 3 0.99 1 1 0.2 0.5 0.5\n", "K 9 C\nK 3 2.0 1 1 0.2 0.5 0.5\n",
                               "K 9 C\nK 3 0.01 1 1 0.2 0.5 0.5\n", "K 9 Y\nK 3 1.0 1 1 0.2 0.5 0.5\n"};
  for (const char* extra : cases) {
    SCOPED_TRACE(extra);
    resetModelState();
    writeFile("control", std::string(SmallControl) + extra);
    writeFile("koordina", boxNodes(5, 4));
    read();
    EXPECT_EQ(xnumber, 5);
  }
}

// The reference node is needed only where the iteration moves a free surface.
TEST_F(Kread, ReferenceNodeIsNeededOnlyWhereTheSurfaceIsMoved) {
  std::string conduit;
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 4; ++j) conduit += std::to_string(i) + " " + std::to_string(j) + " 0 0 -1.0 3.0\n";
  const struct {
    const char* extra;
    bool roof;
  } cases[] = {{"K 1 300 301\n", false},
               {"K 1 300 0\n", false},
               {"K 1 300 50\nK 2 0 0\n", true},
               {"K 1 300 50\nG 6 5 2 5 1.0 100\n", false},
               {"K 1 300 50\nG 6 1 4 5 1.0 100\n", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    resetModelState();
    writeFile("control", std::string(SmallControl) + c.extra);
    writeFile("koordina", c.roof ? conduit : boxNodes(5, 4));
    read();
    EXPECT_EQ(xnumber, 5);
  }
}

TEST_F(Kread, NodeLevelsFollowTheLevelTableAndTheRunningTop) {
  writeFile("control", SmallControl);
  // The bed of node (2, 2), the 6th record, reaches above level - 0.01.
  writeFile("koordina", boxNodes(5, 4, [](int i, int j) { return i == 2 && j == 2 ? 2.5 : 0.1 * (5 - i); }));
  read();
  EXPECT_EQ(xval[3][4], 20.0);
  EXPECT_EQ(yval[3][4], 6.0);
  // Records 1..5 keep the top at the level of W 1.
  EXPECT_DOUBLE_EQ(zval[1][1][1], 0.4);
  EXPECT_DOUBLE_EQ(zval[1][1][3], 0.4 + (2.0 - 0.4) * 0.5);
  EXPECT_DOUBLE_EQ(zval[2][1][5], 2.0);
  // From record 6 on the top is 2.51, also for later, lower beds.
  EXPECT_DOUBLE_EQ(zval[2][2][5], 2.51);
  EXPECT_DOUBLE_EQ(zval[2][2][1], 2.5);
  EXPECT_DOUBLE_EQ(zval[5][4][5], 2.51);
  EXPECT_DOUBLE_EQ(zval[5][4][2], 0.0 + 2.51 * 0.25);
  // Plan coordinates per level copy the nodes; no flow field yet.
  EXPECT_EQ(Xc[4][3][2], xval[4][3]);
  EXPECT_EQ(Yc[4][3][5], yval[4][3]);
  EXPECT_EQ(FlagInitialized, 0);
  EXPECT_EQ(bedshear[xnumber + 1][ynumber + 1], -2.0);
  EXPECT_EQ(MutBlock[1][1], 1);
  EXPECT_EQ(ManArray[0], 40.0);
  EXPECT_EQ(ManArray[xnumber], 40.0);
  EXPECT_STREQ(mc_message, " Have read data file    ");
}

TEST_F(Kread, ClosedConduitRecordsGiveTheRoof) {
  writeFile("control", std::string(SmallControl) + "K 2 1 0\n");
  std::string nodes;
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 4; ++j) nodes += std::to_string(i) + " " + std::to_string(j) + " 0 0 -1.0 3.0\n";
  writeFile("koordina", nodes);
  read();
  EXPECT_DOUBLE_EQ(zval[3][2][1], -1.0);
  EXPECT_DOUBLE_EQ(zval[3][2][2], 0.0);
  EXPECT_DOUBLE_EQ(zval[3][2][5], 3.0);
}

TEST_F(Kread, GridDoublingFillsTheSkippedSectionsAndLines) {
  // 9 x 7 grid lines from a file of 5 x 4 nodes.
  writeFile("control", std::string(SmallControl) + "G 1 9 7 5 0\nF 7 DJ     \n");
  writeFile("koordina", boxNodes(5, 4, [](int i, int j) { return 0.1 * i + 0.01 * j; }));
  read();
  // Read node (ii, jj) lands at (2 ii - 1, 2 jj - 1).
  EXPECT_DOUBLE_EQ(xval[9][7], 40.0);
  EXPECT_DOUBLE_EQ(yval[9][7], 6.0);
  EXPECT_DOUBLE_EQ(zval[5][3][1], 0.3 + 0.02);
  // Between them the means.
  EXPECT_DOUBLE_EQ(xval[8][7], 35.0);
  EXPECT_DOUBLE_EQ(yval[9][6], 5.0);
  EXPECT_DOUBLE_EQ(xval[4][4], 15.0);
  EXPECT_DOUBLE_EQ(yval[4][4], 3.0);
  EXPECT_DOUBLE_EQ(zval[4][4][1], 0.5 * (0.2 + 0.3) + 0.5 * (0.02 + 0.03));
}

TEST_F(Kread, LfAndCrLfControlFilesReadAlike) {
  std::string control = std::string(SmallControl) + "F 7 XP\nK 1 50 9000\n";
  writeFile("koordina", boxNodes(5, 4));
  writeFile("control", control);
  writeFile("XCYC", "");
  read();
  const std::string runLf(run, 20), optionsLf(options + 1, 8), titleLf(Title);
  const int itersLf = iterGlobalMax, xcycLf = FlagXCYC;
  resetModelState();
  std::string crlf;
  for (char c : control) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  writeFile("control", crlf);
  read();
  EXPECT_EQ(std::string(run, 20), runLf);
  EXPECT_EQ(std::string(options + 1, 8), optionsLf);
  EXPECT_EQ(std::string(Title), titleLf);
  EXPECT_EQ(iterGlobalMax, itersLf);
  EXPECT_EQ(FlagXCYC, xcycLf);
  // The short F 7 line ends at its line end, and K 1 is read.
  EXPECT_EQ(std::string(options + 1, 8), " XP     ");
  EXPECT_EQ(iterGlobalMax, 50);
  EXPECT_EQ(std::string(run, 2), " W");
}

TEST_F(Kread, SecondPassReadsBedSamplesAndSectionManningNumbers) {
  writeFile("koordina", boxNodes(5, 4));
  writeFile("control",
            "T x\nB 1 2 3 2 3\n"
            "G 1 5 4 5 2\nG 3 0 25 50 75 100\nW 1 40 10 2.0\nW 2 2 1 5\nK 2 0 1\n"
            "N 0 1 0.5\nN 0 2 0.5\nN 1 1 0.2\nN 1 2 0.8\n"
            "W 5 2 3 25 4 30\n");
  read();
  // The B after the short title was read in the second pass.
  EXPECT_EQ(intBedSediment[2][2], 1);
  EXPECT_EQ(intBedSediment[3][3], 1);
  EXPECT_EQ(intBedSediment[4][3], 0);
  EXPECT_DOUBLE_EQ(bedgrain[2][3][2], 0.8);
  EXPECT_EQ(ManArray[2], 40.0);
  EXPECT_EQ(ManArray[3], 25.0);
  EXPECT_EQ(ManArray[4], 30.0);
}

TEST_F(Kread, DataSetsBeyondTheSecondPassBoundAreNotAppliedAndTheLogSaysSo) {
  writeFile("koordina", boxNodes(5, 4));
  writeFile("control", std::string(SmallControl) + std::string(10050, 'x') + "\nW 5 1 3 25\n");
  read();
  EXPECT_EQ(ManArray[3], 40.0);
  EXPECT_TRUE(logHas("Warning: only the first 10000 characters of control were scanned in this pass\r\n"));
}

// A data set skipped because a value does not convert says so in one line;
// words that merely start with a data-set letter say nothing.
TEST_F(Kread, SkippedDataSetsAndZDataSetsAreLogged) {
  writeFile("koordina", boxNodes(5, 4));
  writeFile("control", std::string(SmallControl) +
                           "K 1 500.0 9000\nSizes follow\nN 0 x 1\nI 0 .\nW 5 2 3 40 x\nBed B 1 x\n"
                           "Z 2 3 2 3 0 10 30 60 100\nZone of the dam\nF 8 0.2\n");
  read();
  EXPECT_EQ(iterGlobalMax, 10);
  EXPECT_EQ(ManArray[3], 40.0);
  EXPECT_EQ(MaxBedChange, 0.2);
  const std::string log = readFile("boogie");
  for (const char* line : {"Data set K 1 in control skipped: a value does not convert\r\n",
                           "Data set N in control skipped: a value does not convert\r\n",
                           "Data set I in control skipped: a value does not convert\r\n",
                           "Data set W 5 in control skipped: a value does not convert\r\n",
                           "Data set B in control skipped: a value does not convert\r\n",
                           "Z data set in control not applied: the levels of G 3 stand\r\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << line;
  }
  EXPECT_EQ(log.find("Data set S "), std::string::npos);
}

// CR CR LF ends a line like CR LF: a raw field ends at it, and both passes
// go on with the next line.
TEST_F(Kread, CrBeforeCrLfEndsTheRawFields) {
  writeFile("koordina", boxNodes(5, 4));
  writeFile("control", "T x\r\r\nG 1 5 4 5 0\r\r\nG 3 0 25 50 75 100\r\r\nW 1 40 10 2.0\r\r\n"
                       "W 2 2 1 5\r\r\nF 2 WIS\r\r\nK 1 777 9000\r\r\nF 7 P\r\r\nW 5 1 3 30\r\r\nF 8 0.3\r\n");
  read();
  EXPECT_EQ(std::string(run, 20), " WIS" + std::string(16, ' '));
  EXPECT_EQ(std::string(options + 1, 8), " P" + std::string(6, ' '));
  EXPECT_EQ(iterGlobalMax, 777);
  EXPECT_EQ(ManArray[3], 30.0);  // the second pass read W 5 after F 7
  EXPECT_EQ(MaxBedChange, 0.3);
  EXPECT_EQ(znumber, 5);
}

// Beside the joint, behind the side block's first section and short of the
// basin's outlet nothing closes a face that the flow takes.
TEST_F(Kread, BoxesAndColumnsClearOfTheFlowsFacesAreTaken) {
  writeFile("koordina", exampleText("tjunction/koordina"));
  writeFile("control", exampleText("tjunction/control") + "G 13 2 13 15 2 3 2 3\nG 13 1 23 26 3 4 2 6\n"
                                                          "G 13 3 19 20 3 5 3 4\n");
  read();
  EXPECT_EQ(OutBlockNo, 3);
  resetModelState();
  writeFile("koordina", exampleText("basin/koordina"));
  writeFile("control", exampleText("basin/control") + "G 2 29 30 2 11\n");
  read();
  EXPECT_EQ(iblok2, 30);
}

TEST_F(Kread, ExampleChannelReads) {
  copyExample("channel");
  read();
  EXPECT_EQ(xnumber, 11);
  EXPECT_EQ(ynumber, 6);
  EXPECT_EQ(znumber, 6);
  EXPECT_EQ(std::string(run, 2), " W");
  EXPECT_STREQ(Title, "   minimal straight channel ");
  EXPECT_EQ(discharge, 10.0);
  // Flat bed at 0, water level 2.0: levels at 0, 20, 40 ... 100 % of the depth.
  for (int k = 1; k <= 6; ++k) EXPECT_DOUBLE_EQ(zval[7][3][k], 0.4 * (k - 1));
  EXPECT_DOUBLE_EQ(xval[11][6], 100.0);
  EXPECT_DOUBLE_EQ(yval[11][6], 10.0);
  for (int i = 0; i <= xnumber; ++i) EXPECT_EQ(ISkjotMB[i], 0);
  EXPECT_TRUE(logHas("Have allocated"));
}

}  // namespace
