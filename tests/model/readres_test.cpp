// The result file read back: the writer's own file, the other record kinds,
// and the files that end the program.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "flow/sprintflow.h"
#include "flow/testgrid.h"
#include "model/flags.h"
#include "model/flowfields.h"
#include "model/readres.h"
#include "model/settings.h"
#include "model/status.h"

namespace {

class ReadResult : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    makeGrid(5, 4, 4);
    fillBox(2.0, 1.0, 1.5);
    Schmidt = 0.7;
    for (int i = 0; i <= xnumber + 1; ++i)
      for (int j = 0; j <= ynumber + 1; ++j) bedshear[i][j] = -2.0;
  }
  bool logHas(const std::string& text) const { return readFile("boogie").find(text) != std::string::npos; }
};

// Distinct values of both signs and of many magnitudes for field f of cell (i, j, k).
double pattern(int f, int i, int j, int k) {
  const double v = (1.0 + 0.1234567 * f) * (100 * i + 10 * j + k) * std::pow(10.0, (i + j + k + f) % 7 - 3);
  return (i + f) % 3 == 0 ? -v : v;
}

// The nine fields of the writer's record, in its order.
std::vector<double***> flowFields() { return {xvel, yvel, zvel, kinen, epsilon, flow1, flow2, flow3, Pres}; }

void fillFields(bool byPattern) {
  const std::vector<double***> fields = flowFields();
  for (int f = 0; f < 9; ++f)
    for (int i = 0; i <= xnumber + 1; ++i)
      for (int j = 0; j <= ynumber + 1; ++j)
        for (int k = 0; k <= znumber + 1; ++k) fields[f][i][j][k] = byPattern ? pattern(f, i, j, k) : 99.0;
}

TEST_F(ReadResult, TheWritersFileReadsBackWithDiffusivityAndBedShear) {
  fillFields(true);
  kinen[3][2][2] = 2.0;
  epsilon[3][2][2] = 0.5;
  const std::vector<double***> fields = flowFields();
  std::vector<double> written;
  for (int f = 0; f < 9; ++f)
    for (int i = 1; i <= xnumber + 1; ++i)
      for (int j = 1; j <= ynumber + 1; ++j)
        for (int k = 1; k <= znumber + 1; ++k) written.push_back(fields[f][i][j][k]);
  sprintflow();
  fillFields(false);
  gFlagRead = 1;
  FlagInitialized = 0;
  readres();
  std::size_t n = 0;
  for (int f = 0; f < 9; ++f)
    for (int i = 1; i <= xnumber + 1; ++i)
      for (int j = 1; j <= ynumber + 1; ++j)
        for (int k = 1; k <= znumber + 1; ++k, ++n)
          // Nine significant digits are written.
          ASSERT_NEAR(fields[f][i][j][k], written[n], 5e-9 * std::fabs(written[n])) << f << " " << i << j << k;
  // Cells outside the written range keep their values.
  EXPECT_EQ(xvel[0][1][1], 99.0);
  EXPECT_EQ(Pres[1][1][0], 99.0);
  // diff = 0.09 k^2 / (epsilon Schmidt): 0.09 * 4 / 0.35.
  EXPECT_NEAR(diff[3][2][2], 0.09 * 4 / 0.35, 1e-12);
  // Bed shear 300 k of the first cell above the bed for i 1..x+1, j 2..y.
  EXPECT_DOUBLE_EQ(bedshear[3][2], 600.0);
  for (int i = 1; i <= xnumber + 1; ++i)
    for (int j = 2; j <= ynumber; ++j) EXPECT_DOUBLE_EQ(bedshear[i][j], 300.0 * kinen[i][j][2]);
  EXPECT_EQ(bedshear[3][1], -2.0);
  EXPECT_EQ(bedshear[3][ynumber + 1], -2.0);
  EXPECT_EQ(bedshear[0][2], -2.0);
  EXPECT_EQ(FlagInitialized, 1);
  EXPECT_EQ(gFlagRead, 0);
  EXPECT_STREQ(mc_program, " Readres-reading results ");
  EXPECT_STREQ(mc_message, " Have finished reading 'result'");
  EXPECT_TRUE(logHas(" In readres \r\n\r\nHave read result file\r\n"));
}

TEST_F(ReadResult, RecordKindsAndTheRecordsThatAreSkipped) {
  fillFields(false);
  writeFile("result",
            "Results from KVORA - flow, iter = 5\n"
            "C 5 4 4\n"
            "A 2 2 2 1 2 3 4 5 6\n"
            "B 2 2 3 1 2 3 4 5 6 7 8\n"
            "E 3 2 2 1 2 3 4 5 6 7 8 9\n"
            "D 3 3 0 1 2 3 4 5 6 7 8 9\n"                 // k = 0: no cell
            "D 4 2 2 1 2 nan 4 5 6 7 8 9\n"               // a value that does not convert
            "D 7 2 2 1.5e+00 2 3 4 5 6 7 8 9\n"           // beyond x+1: the reals pass as text
            "S 1 1 5.0\nS 3 1 7.5\nS 3 2 9.0\nS 6 1 4.0\n");  // i 1 and x+1 are no shear columns
  bedshear[1][1] = -2.0;
  readres();
  // A: u v w p k e.
  EXPECT_EQ(xvel[2][2][2], 1.0);
  EXPECT_EQ(zvel[2][2][2], 3.0);
  EXPECT_EQ(Pres[2][2][2], 4.0);
  EXPECT_EQ(kinen[2][2][2], 5.0);
  EXPECT_EQ(epsilon[2][2][2], 6.0);
  EXPECT_NEAR(diff[2][2][2], 0.09 * 25 / (6 * 0.7), 1e-12);
  // B: u v w k e f1 f2 f3, the pressure kept.
  EXPECT_EQ(kinen[2][2][3], 4.0);
  EXPECT_EQ(flow3[2][2][3], 8.0);
  EXPECT_EQ(Pres[2][2][3], 99.0);
  // E: as the writer's D.
  EXPECT_EQ(kinen[3][2][2], 4.0);
  EXPECT_EQ(flow1[3][2][2], 6.0);
  EXPECT_EQ(Pres[3][2][2], 9.0);
  // Skipped whole.
  EXPECT_EQ(xvel[3][3][0], 99.0);
  EXPECT_EQ(xvel[4][2][2], 99.0);
  EXPECT_EQ(yvel[4][2][2], 99.0);
  EXPECT_EQ(diff[4][2][2], 0.0);
  // Shear records: i = 1 and i = x+1 skipped, j = 1 kept, j 2..y replaced by 300 k.
  EXPECT_EQ(bedshear[1][1], -2.0);
  EXPECT_EQ(bedshear[6][1], -2.0);
  EXPECT_EQ(bedshear[3][1], 7.5);
  EXPECT_DOUBLE_EQ(bedshear[3][2], 300.0 * kinen[3][2][2]);
  EXPECT_EQ(FlagInitialized, 1);
}

TEST_F(ReadResult, TheScanEndsAfterItsCharacterBound) {
  // 20 (x y z + x y) = 2000 characters examined by the scan; a record's own
  // numbers do not count.
  const std::string record = "A 2 2 2 1.25 2 3 4 5 6\n";
  for (int blanks : {1999, 2000}) {
    SCOPED_TRACE(blanks);
    xvel[2][2][2] = 0.0;
    xvel[3][2][2] = 0.0;
    writeFile("result", "A 3 2 2 1.25 2 3 4 5 6\n" + std::string(blanks - 2, ' ') + record);
    readres();
    EXPECT_EQ(xvel[3][2][2], 1.25);
    EXPECT_EQ(xvel[2][2][2], blanks < 2000 ? 1.25 : 0.0);
  }
}

TEST_F(ReadResult, AFileOfOtherGridSizesOrNoFileEndsTheProgram) {
  struct Row {
    const char* name;
    const char* text;  // null: no result file
    int code;
    const char* logged;
  };
  const Row rows[] = {
      {"one more section", "C 6 4 4\nD 2 2 2 1 2 3 4 5 6 7 8 9\n", 249, " Error in reading result file\r\n"},
      {"one line fewer", "C 5 3 4\n", 249, " Error in reading result file\r\n"},
      {"one level more", "C 5 4 5\n", 249, " Error in reading result file\r\n"},
      {"no result", nullptr, 253, " cannot open file 'result' "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(folder + "/result");
    std::filesystem::remove(folder + "/boogie");
    if (row.text) writeFile("result", row.text);
    EXPECT_EXIT(readres(), ::testing::ExitedWithCode(row.code), "");
    EXPECT_TRUE(logHas(row.logged)) << readFile("boogie");
  }
  // A log that cannot be opened ends it too.
  std::filesystem::remove(folder + "/boogie");
  std::filesystem::create_directory(folder + "/boogie");
  writeFile("result", "C 5 4 4\n");
  EXPECT_EXIT(readres(), ::testing::ExitedWithCode(253), "");
}

}  // namespace
