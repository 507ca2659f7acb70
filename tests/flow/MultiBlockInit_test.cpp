// Link tables of side blocks: the tables on either bank, the consistency
// errors, and joints that would leave the grid.
#include <string>
#include <vector>

#include "flow/MultiBlockInit.h"
#include "flow/testgrid.h"

namespace {

using MultiBlockInitTest = GeometryTest;

// A side block starts at section skjot + 1. The sign of start picks the bank (positive right,
// negative left) and its absolute value is the first main section joined.
struct Block {
  int skjot, start;
};

// Fills the tables from index 1. Entries left from a longer earlier list stay behind MBNo.
void sideBlocks(const std::vector<Block>& blocks) {
  MBNo = 0;
  for (const Block& b : blocks) {
    ++MBNo;
    MBSkjot[MBNo] = b.skjot;
    MBStart[MBNo] = b.start;
  }
}

// What the boogie holds after the arrays were created.
std::string logAfterAllocation(const std::string& log) {
  // Skips to the text after the first blank line that follows the mark. If the mark or the blank
  // line is absent, the whole log is returned, so a failed comparison shows everything.
  const std::string mark = "Have allocated";
  std::size_t at = log.find(mark);
  at = log.find("\r\n\r\n", at);
  return at == std::string::npos ? log : log.substr(at + 4);
}

// With ynumber 6 the joint has five cell lines, j = 2..6, and so covers the five main sections
// 5..9. The side block begins at section 21.
TEST_F(MultiBlockInitTest, OneSideBlockOnEitherBank) {
  for (int s : {5, -5}) {
    SCOPED_TRACE(s);
    resetModelState();
    makeGrid(25, 6, 4);
    sideBlocks({{20, s}});
    MultiBlockInit();
    const int nx = xnumber, ny = ynumber;
    for (int i = 0; i <= nx + 1; ++i) {
      for (int j = 0; j <= ny + 1; ++j) {
        std::vector<int> expected = {0, 0, 0};
        if (i == 21 && j >= 2 && j <= ny) expected = s > 0 ? std::vector<int>{j + 3, 2, 3} : std::vector<int>{11 - j, 6, 5};
        EXPECT_EQ(std::vector<int>(Pi1MultiBlock[i][j], Pi1MultiBlock[i][j] + 3), expected) << i << "," << j;
      }
      const bool joined = i >= 5 && i <= 9;
      const int line = s > 0 ? i - 3 : 11 - i;  // the side line joined to section i
      std::vector<int> right = {0, 0}, left = {0, 0};
      (s > 0 ? right : left) = joined ? std::vector<int>{21, line} : std::vector<int>{0, 0};
      EXPECT_EQ(std::vector<int>(Pj1MultiBlock[i], Pj1MultiBlock[i] + 2), right) << i;
      EXPECT_EQ(std::vector<int>(Pj2MultiBlock[i], Pj2MultiBlock[i] + 2), left) << i;
    }
    for (int i = 2; i <= nx; ++i)
      for (int j = 2; j <= ny; ++j) {
        // MutBlock is 0 on both sides of the joint, in the joined bank cells of the main block and
        // across the side block's first section, and 1 in the other inner cells.
        const bool mainSide = i >= 5 && i <= 9 && j == (s > 0 ? 2 : ny);
        EXPECT_EQ(MutBlock[i][j], mainSide || i == 21 ? 0 : 1) << i << "," << j;
      }
  }
}

TEST_F(MultiBlockInitTest, LogsTheLinks) {
  makeGrid(25, 6, 4);
  sideBlocks({{20, 5}});
  MultiBlockInit();
  EXPECT_EQ(logAfterAllocation(readFile("boogie")),
            "Pj1MB(5)= 21 2\r\nPj1MB(6)= 21 3\r\nPj1MB(7)= 21 4\r\nPj1MB(8)= 21 5\r\nPj1MB(9)= 21 6\r\n"
            "Pi1MB(21,2)=5 2\r\nPi1MB(21,3)=6 2\r\nPi1MB(21,4)=7 2\r\nPi1MB(21,5)=8 2\r\nPi1MB(21,6)=9 2\r\n"
            "Have not found errors in Multi-block initiation\r\n");
}

// Links and MutBlock values already in the arrays must be reset even when there are no side
// blocks, so two stale entries are planted first.
TEST_F(MultiBlockInitTest, SingleBlockClearsTheLinks) {
  makeGrid(8, 5, 4);
  Pj1MultiBlock[3][0] = 7;  // left over
  MutBlock[3][2] = 0;
  MultiBlockInit();
  EXPECT_EQ(logAfterAllocation(readFile("boogie")), "Multi-block initiation of 0 blocks\r\n");
  for (int i = 2; i <= xnumber; ++i) {
    EXPECT_EQ(Pj1MultiBlock[i][0], 0);
    for (int j = 2; j <= ynumber; ++j) EXPECT_EQ(MutBlock[i][j], 1);
  }
}

TEST_F(MultiBlockInitTest, BothBanksOfOneSection) {
  makeGrid(25, 6, 4);
  sideBlocks({{15, 3}, {20, -3}});  // sections 3..7 on both banks
  MultiBlockInit();
  const std::string log = readFile("boogie");
  EXPECT_NE(log.find("Pj1MB(3)= 16 2\r\nPj2MB(3)= 21 6\r\nPj1MB(4)= 16 3\r\nPj2MB(4)= 21 5\r\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("Pi1MB(16,2)=3 2\r\n"), std::string::npos);
  EXPECT_NE(log.find("Pi1MB(21,2)=7 6\r\n"), std::string::npos);
  EXPECT_NE(log.find("Have not found errors in Multi-block initiation\r\n"), std::string::npos);
  for (int m = 3; m <= 7; ++m) {
    EXPECT_EQ(Pj1MultiBlock[m][0], 16);
    EXPECT_EQ(Pj2MultiBlock[m][0], 21);
  }
}

TEST_F(MultiBlockInitTest, JointsReachingTheLastMainSectionAreAccepted) {
  makeGrid(25, 6, 4);
  // The upper limit is inclusive: 17 + 5 - 1 = 21, which is MBSkjot itself.
  for (int s : {2, 17, -2, -17}) {  // sections 2..6 or 17..21 of the main block 2..21
    SCOPED_TRACE(s);
    sideBlocks({{21, s}});
    MultiBlockInit();
    EXPECT_EQ(Pi1MultiBlock[22][s > 0 ? 2 : 6][0], std::abs(s));
  }
}

struct Refusal {
  const char* name;
  std::vector<Block> blocks;
  const char* log;  // the log ends with it
};

TEST_F(MultiBlockInitTest, InconsistentJointsEndTheProgram) {
  // Overlaps count per bank: starts 3 and 5 cover 3..7 and 5..9 and collide in 5..7. Start 25 with
  // MBSkjot 20 breaks both the grid range and the main block's limit, and the range message is the
  // one expected.
  const Refusal cases[] = {
      {"overlap on the right bank", {{15, 3}, {20, 5}}, "Error, MB-6 indekser: 16 5 21 4 2"},
      {"overlap on the left bank", {{15, -3}, {20, -5}}, "Error, MB-7 indekser: 16 7 21 2 6"},
      {"two blocks behind one section", {{15, 3}, {15, 10}}, "Error, MB-1 indekser: 3 16 10 7 2 2"},
      {"joined beyond the last section", {{20, 25}},
       "Input error for W 3 in control\r\nSide block 1: MBStart 25 joins main sections 25 to 29, outside 2..25\r\n"},
      {"line 2 on section 0", {{20, 0}},
       "Input error for W 3 in control\r\nSide block 1: MBStart 0 joins main sections 0 to 4, outside 2..25\r\n"},
      {"right bank from the inflow row", {{20, 1}},
       "Input error for W 3 in control\r\nSide block 1: MBStart 1 joins main sections 1 to 5, outside 2..25\r\n"},
      {"left bank to the inflow row", {{20, -1}},
       "Input error for W 3 in control\r\nSide block 1: MBStart -1 joins main sections 1 to 5, outside 2..25\r\n"},
      {"second block out of range", {{15, 3}, {20, -22}},
       "Input error for W 3 in control\r\nSide block 2: MBStart -22 joins main sections 22 to 26, outside 2..25\r\n"},
      {"block without cells", {{25, 3}},
       "Input error for W 3 in control\r\nSide block 1: MBSkjot 25 leaves it no cells (xnumber 25)\r\n"},
      {"right bank onto another side block", {{15, 3}, {20, 14}},
       "Input error for W 3 in control\r\nSide block 2: MBStart 14 joins main sections 14 to 18, beyond the main "
       "block's last section 15 into side block 1\r\n"},
      {"left bank onto another side block", {{15, -3}, {20, -17}},
       "Input error for W 3 in control\r\nSide block 2: MBStart -17 joins main sections 17 to 21, beyond the main "
       "block's last section 15 into side block 1\r\n"},
      {"onto the block's own sections", {{12, 21}},
       "Input error for W 3 in control\r\nSide block 1: MBStart 21 joins main sections 21 to 25, beyond the main "
       "block's last section 12 into side block 1\r\n"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    resetModelState();
    // The log is a file in the case folder, so one left by the previous case could satisfy the
    // check of its tail.
    std::remove((folder + "/boogie").c_str());
    makeGrid(25, 6, 4);
    sideBlocks(c.blocks);
    // The call runs in a child process, which leaves this process's arrays as they were; the log
    // file is how the child's messages get back here.
    EXPECT_EXIT(MultiBlockInit(), testing::ExitedWithCode(1), "");
    const std::string log = readFile("boogie");
    const std::string tail = c.log;
    // A log shorter than the tail would make the unsigned difference below wrap round and substr
    // throw.
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
  }
}

}  // namespace
