// The field arrays: which exist, their layout, and kyalloc's failure paths.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "model/coefficients.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/kyalloc.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/status.h"
#include "support/testcase.h"

namespace {

// Runs kyalloc against the model's global sizes and switches, then inspects the global array
// pointers, the return value and the log file boogie. The fixture gives each test the same small
// grid with the optional arrays switched off, and a test changes only what it is about before
// calling kyalloc. Failures are forced through the kyallocBlock hook, an unopenable log or extreme
// sizes.
class KyallocTest : public CaseFolderTest {
 protected:
  void SetUp() override {
    CaseFolderTest::SetUp();
    setSizes(7, 5, 6, 2);
    std::fill(sou, sou + 7, 0);
    SedimentScheme = 0;
    simple = 'Y';
    RelaxRhieChow = 1.0;
    FlagBedPoros = 0;
    MBNo = 1;
  }
  void TearDown() override {
    // The hook is global, so a test that put in failingAllocator and stopped early would otherwise
    // pass it on to the next one.
    kyallocBlock = [](std::size_t n, std::size_t s) { return std::calloc(n, s); };
    CaseFolderTest::TearDown();
  }
  static void setSizes(int x, int y, int z, int l) {
    xnumber = x;
    ynumber = y;
    znumber = z;
    lnumber = l;
  }
};

struct Conditional {
  const char* name;
  void (*set)();
  bool aee, catt, invAPC, invFlow, porous;
};

TEST_F(KyallocTest, ConditionalArraysExistExactlyWhenTheirSettingsHold) {
  const Conditional rows[] = {
      {"defaults", [] {}, false, false, false, false, false},
      {"second-order upwind for k", [] { sou[5] = 1; }, true, false, false, false, false},
      {"second-order upwind for the sediment", [] { SedimentScheme = 1; }, true, true, false, false, false},
      {"SIMPLEC", [] { simple = 'N'; }, false, false, true, false, false},
      {"negative Rhie-Chow factor", [] { RelaxRhieChow = -0.5; }, false, false, false, true, false},
      {"porous bed", [] { FlagBedPoros = 1; }, false, false, false, false, true},
  };
  for (const Conditional& row : rows) {
    SCOPED_TRACE(row.name);
    // kyalloc leaves existing arrays alone, so arrays from the previous row would hide a wrong
    // condition. SetUp then restores the settings, since each row changes just one.
    resetModelState();
    SetUp();
    row.set();
    ASSERT_EQ(kyalloc(), 0);
    EXPECT_EQ(aee != nullptr, row.aee);
    EXPECT_EQ(abb != nullptr, row.aee);
    EXPECT_EQ(catt != nullptr, row.catt);
    EXPECT_EQ(cabb != nullptr, row.catt);
    EXPECT_EQ(invAPC != nullptr, row.invAPC);
    EXPECT_EQ(invFlow != nullptr, row.invFlow);
    EXPECT_EQ(PorosityBed != nullptr, row.porous);
    EXPECT_EQ(LevPorosBed != nullptr, row.porous);
    // These two belong to no setting and must exist in every row.
    EXPECT_NE(invAP, nullptr);
    EXPECT_NE(conc, nullptr);
  }
}

TEST_F(KyallocTest, ArraysAreContiguousZeroFilledAndReachTheirLastIndex) {
  ASSERT_EQ(kyalloc(), 0);
  const int x = xnumber, y = ynumber, z = znumber, l = lnumber;
  // Last index fastest, one element block: the row after (i, j) follows at once.
  EXPECT_EQ(&xvel[2][3][0] + (z + 3), &xvel[2][4][0]);
  // With y = 5 and z = 6, [2][7][8] is the last element of plane 2, so the next address must start
  // plane 3.
  EXPECT_EQ(&xvel[2][y + 2][z + 2] + 1, &xvel[3][0][0]);
  EXPECT_EQ(&conc[1][x + 2][y + 2][z + 2] + 1, &conc[2][0][0][0]);
  // The last element of each extent is there (the sanitizer build checks the bounds).
  double* last[] = {&conc[l + 1][x + 2][y + 2][z + 2], &m_dist_z[x + 1][y + 1][z + 2],
                    &m_vec_z[x + 1][y + 1][z + 1][2], &bedlevchange[x + 1][y + 1][l],
                    &MBFlow[MBNo][6][y + 1][z + 1], &at[l][x + 1][y + 1][z + 1],
                    &pt[std::max({x, y, z}) + 2], &xval[x + 1][y + 1]};
  for (double* p : last) {
    EXPECT_EQ(*p, 0.0);
    *p = 1.0;
  }
  EXPECT_EQ(Pi1MultiBlock[x + 1][y + 1][2], 0);
  EXPECT_EQ(ISkjotMB[x + 1], 0);
  // Both names must hold the same address after allocation, so a write through one shows in the
  // other.
  EXPECT_EQ(f, fPressureCorrection);
}

TEST_F(KyallocTest, SecondCallAddsNewArraysAndLeavesExistingOnesAlone) {
  ASSERT_EQ(kyalloc(), 0);
  double*** u = xvel;
  xvel[3][2][4] = 1.5;
  conc[1][2][2][2] = 0.25;
  ASSERT_EQ(aee, nullptr);

  // Asks for arrays the first call had no reason to create: sou[1] brings aee, and simple 'C'
  // brings invAPC just as 'N' does.
  sou[1] = 1;
  simple = 'C';
  ASSERT_EQ(kyalloc(), 0);
  // An equal pointer rules out a new block, and the kept values below rule out a second zero fill.
  EXPECT_EQ(xvel, u);
  EXPECT_EQ(xvel[3][2][4], 1.5);
  EXPECT_EQ(conc[1][2][2][2], 0.25);
  ASSERT_NE(aee, nullptr);
  ASSERT_NE(invAPC, nullptr);
  EXPECT_EQ(aee[xnumber + 1][ynumber + 1][znumber + 1], 0.0);

  ASSERT_EQ(kyalloc(), 0);  // nothing left to create
  // The count covers the latest call only, not the total of the three.
  EXPECT_EQ(kyallocBytes, 0);
  std::string log = readFile("boogie");
  EXPECT_NE(log.find("Have allocated    0.00 Mbytes\r\n\r\n"), std::string::npos);
  EXPECT_NE(log.find(" In initial - arrays \r\n\r\nEnd of initial - arrays\r\n"), std::string::npos);
}

// Number of blocks failingAllocator still grants. A refused call lowers it too, so once used up it
// stays below zero and each further request fails.
int blocksLeft;
void* failingAllocator(std::size_t n, std::size_t s) { return blocksLeft-- > 0 ? std::calloc(n, s) : nullptr; }

TEST_F(KyallocTest, FailedAllocationKeepsEarlierArraysAndKyfreeReleasesThem) {
  blocksLeft = 5;  // xval and yval (2 blocks each), then only the element block of zval
  kyallocBlock = failingAllocator;
  EXPECT_EQ(kyalloc(), -1);
  EXPECT_NE(xval, nullptr);
  EXPECT_NE(yval, nullptr);
  // Its element block was granted but its pointer tables were not, so the half-built array must
  // not become visible.
  EXPECT_EQ(zval, nullptr);
  EXPECT_EQ(conc, nullptr);
  // Blocks obtained: two 2-D arrays of 9 x 7 doubles and their 9 pointers,
  // and the element block of zval (9 x 7 x 8 doubles).
  const long expected = 2 * (9 * 7 * 8 + 9 * 4) + 9 * 7 * 8 * 8;
  // The sum is 2 * (504 + 36) + 4032 = 5112 bytes. Pointers enter the logged figure at 4 bytes
  // each, whatever their size on the platform.
  EXPECT_NE(readFile("boogie").find("Allocated " + std::to_string(expected) + " byte when out of memory\r\n"),
            std::string::npos);
  kyallocBlock = [](std::size_t n, std::size_t s) { return std::calloc(n, s); };
  kyfree();
  EXPECT_EQ(xval, nullptr);
  EXPECT_EQ(yval, nullptr);
  EXPECT_NE(readFile("boogie").find("End of kyfree - arrays\r\n"), std::string::npos);
}

TEST_F(KyallocTest, WithoutItsLogCreatesNothingAndSaysSoInTheStatusText) {
  // Known texts set beforehand show which of the two kyalloc overwrites.
  statusText(mc_program, " In kread         ");
  statusText(mc_message, " Reading data file    ");
  int result;
  {
    // The block ends the lifetime of noLog, so the log can be opened again for the second call
    // below.
    LogCannotBeAppended noLog;
    result = kyalloc();
  }
  EXPECT_NE(result, 0);
  EXPECT_NE(result, -1);  // not taken for a lack of memory
  EXPECT_EQ(xval, nullptr);
  EXPECT_EQ(conc, nullptr);
  EXPECT_EQ(psc, nullptr);
  EXPECT_STREQ(mc_message, "cannot open file 'boogie'");
  EXPECT_STREQ(mc_program, " In kread         ");  // the allocation's own texts never came
  EXPECT_FALSE(fileExists("boogie"));

  // Once the log opens, the same call creates the arrays.
  EXPECT_EQ(kyalloc(), 0);
  EXPECT_NE(xval, nullptr);
  EXPECT_STREQ(mc_message, "Initiation of arrays o.k");
}

TEST_F(KyallocTest, SizesThatOverflowFailInsteadOfCorruptingMemory) {
  // One layer alone needs about 4e18 doubles, or 3.2e19 bytes, beyond the 1.8e19 a 64-bit size can
  // hold. A wrapped product could look like a small, valid request.
  setSizes(2000000000, 2000000000, 40, 0);
  EXPECT_EQ(kyalloc(), -1);
  EXPECT_EQ(zval, nullptr);
}

TEST_F(KyallocTest, LevelCountBeyondTheLevelTableEndsTheProgram) {
  // 97 is the largest level count accepted; 98 must end the program.
  setSizes(5, 5, 97, 0);
  EXPECT_EQ(kyalloc(), 0);
  resetModelState();
  setSizes(5, 5, 98, 0);
  // The exit happens in a child process, but the log it writes lies in the case folder and can be
  // read here afterwards.
  EXPECT_EXIT(kyalloc(), ::testing::ExitedWithCode(254), "");
  EXPECT_NE(readFile("boogie").find("Error - increase zdistrib array\r\n"), std::string::npos);
}

TEST_F(KyallocTest, SizeWarningsAreLoggedAndTheRunGoesOn) {
  // Unlike the level limit, this one only logs its line: kyalloc still returns 0.
  setSizes(298, 4, 4, 0);
  EXPECT_EQ(kyalloc(), 0);
  EXPECT_NE(readFile("boogie").find("Error - increase initarray index\r\n"), std::string::npos);
}

}  // namespace
