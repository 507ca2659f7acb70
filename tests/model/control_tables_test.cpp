// The table data sets of control, the second-pass data sets B and W 5, the
// bed-sample sums and the check of the inflow and outflow records.
#include <cctype>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <sys/stat.h>

#include "model/control.h"
#include "model/files.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/kyalloc.h"
#include "model/scanner.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/tables.h"
#include "support/testcase.h"

namespace {

using ::testing::ExitedWithCode;

// The log writes CR LF for every line end.
std::string crlf(const std::string& text) {
  std::string out;
  // Expected strings are written with bare line feeds, and this puts a carriage return before
  // each: "a\n" becomes "a\r\n". A string that already held CR LF would get a second CR.
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Reads one table data set (letter and number already taken) from `text`,
// with a fresh `boogie` as the log.
void readRecord(int letter, int number, const std::string& text) {
  // The log is local to the call, so it is gone by the time a test compares the contents of
  // `boogie`. Records from several calls still add up, because the tables and their counters are
  // globals.
  Log log(TextFile::Create);
  CharSource in = CharSource::fromText(text);
  readTableRecord(in, letter, number, log);
}

// Runs readB or readW5, handed in as a plain function pointer, on a text that starts after the
// letter and number. For W 5 the first value is therefore the count of pairs.
void readSecondPass(void (*reader)(CharSource&, TextFile&), const std::string& text) {
  Log log(TextFile::Create);
  CharSource in = CharSource::fromText(text);
  reader(in, log);
}

// Names a parametrised test after its row.
struct ByName {
  // Works for any row type with a `name` member. GoogleTest accepts only letters, digits and
  // underscores in a test name and wants the names of a suite to be unique, so "rule 2 side -4"
  // becomes "rule_2_side__4". Two names that differ only in a blank or a sign would collide.
  template <class Row> std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    std::string name;
    // The cast matters because std::isalnum is undefined for a negative char other than EOF.
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
  }
};

// A data set as it stands in control: "G 7", or the letter alone ("N").
std::string dataSet(int letter, int number) {
  std::string name(1, static_cast<char>(letter));
  // Number 0 marks the data sets that consist of a letter alone, such as N, S and I.
  return number == 0 ? name : name + " " + std::to_string(number);
}

// The tables are global and outlive a test.
void clearTables() {
  // The memsets rely on these being true arrays, since sizeof of a pointer would clear a few bytes
  // only. The record counters are not touched here; resetCaseTables sets those back.
  std::memset(IO, 0, sizeof IO);
  std::memset(MInit, 0, sizeof MInit);
  std::memset(VolSource, 0, sizeof VolSource);
  std::memset(SedSource, 0, sizeof SedSource);
  std::memset(OutBlock, 0, sizeof OutBlock);
  std::memset(DebugDump, 0, sizeof DebugDump);
  std::memset(MWall, 0, sizeof MWall);
  std::memset(Attract, 0, sizeof Attract);
  std::memset(iFast, 0, sizeof iFast);
  std::memset(jFast, 0, sizeof jFast);
  std::memset(Bio, 0, sizeof Bio);
  std::memset(SedimentSample, 0, sizeof SedimentSample);
  std::memset(gsize, 0, sizeof gsize);
  std::memset(fallvelo, 0, sizeof fallvelo);
  std::memset(inflow, 0, sizeof inflow);
}

// An 11 x 6 x 5 grid with two sediment sizes and fresh tables.
class ControlTables : public CaseFolderTest {
 protected:
  void SetUp() override {
    CaseFolderTest::SetUp();
    // The child of a death test must write its log into this test's folder,
    // so it is forked without a fresh start (these tests start no threads).
    GTEST_FLAG_SET(death_test_style, "fast");
    // The limits in the rows below follow from these sizes. A G 10 box, for example, is taken up
    // to i 11, j 7, k 6, one past each size, and i2 = 12 is refused.
    xnumber = 10;
    ynumber = 6;
    znumber = 5;
    lnumber = 2;
    // This must come before resetCaseTables, which puts 1.0 into SedimentSample[0][1]. In the
    // other order the memset would wipe that value, and the sample tests count on it.
    clearTables();
    resetCaseTables();
  }

  // The body ends the program with `code` after logging exactly `lines`; a
  // negative code -n is seen as 256 - n.
  void expectExit(const std::function<void()>& body, int code, const std::string& lines) {
    // The body runs in a forked child that starts with a copy of this process's globals. What it
    // changes in the tables is lost with it, but the log it writes stays in the case folder for
    // the comparison below. The empty pattern matches whatever goes to stderr.
    EXPECT_EXIT(body(), ExitedWithCode(code & 0xff), "");
    EXPECT_EQ(readFile("boogie"), crlf(lines));
  }
};

// ---------------------------------------------------------------------------
// checkIO

struct IOCase {
  const char* name;
  const char* record;  // the values of a G 7 data set
  // Goes into MBNo and decides which sides are valid. Side 11 is refused with 0 side blocks but
  // passes with 1, as 11 - 1 = 10; side 12 with 1 gives 11 and is refused.
  int mbNo;
  // Written without the first "Error in G 7" line, which the test adds. A record that breaks two
  // rules logs that line once per rule, so the row for rules 3 and 5 holds the second one itself.
  const char* lines;   // what checkIO logs ("" when the record passes)
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the row in a failure. It
// has to stay in the namespace of IOCase, or the row is printed as raw bytes.
void PrintTo(const IOCase& c, std::ostream* os) {
  *os << "G 7 " << c.record;
  if (c.mbNo == 0)
    *os << " without side blocks";
  else
    *os << " with " << c.mbNo << (c.mbNo == 1 ? " side block" : " side blocks");
}

// A face across i over j 2..6, k 2..5 on the 10 x 6 x 5 grid passes; each row
// breaks the rules named in its name.
const IOCase ioCases[] = {
    {"valid", "0 1 2 6 2 5 0 0 1.0 0 0 0", 0, ""},
    {"a1 equal to a2", "1 -1 4 4 2 5 1 1 1.0 0 0 0", 0, ""},
    {"rule 1 type", "2 1 2 6 2 5 0 0 1.0 0 0 0", 0, "type have to be 0 for inflow or 1 for outflow\n"},
    {"rule 2 side 0", "0 0 2 6 2 5 0 0 1.0 0 0 0", 0, "side have to range from -3 to +3, but not zero\nside: 0\n"},
    {"rule 2 side -4", "0 -4 2 6 2 5 0 0 1.0 0 0 0", 0, "side have to range from -3 to +3, but not zero\nside: -4\n"},
    {"rules 3 and 5 side 11 without side blocks", "0 11 2 6 2 5 0 0 1.0 0 0 0", 0,
     "side have to range from -3 to +3, when Multi-Block is not used\nside: 11\n"
     "Error in G 7: for wall no: 1\n"
     "side minus number of Multi-Blocks can not exceed 10\nside: 11 MBNo: 0\n"},
    {"side 11 with one side block", "0 11 2 6 2 5 0 0 1.0 0 0 0", 1, ""},
    {"rule 4 side 5", "0 5 2 6 2 5 0 0 1.0 0 0 0", 1, "side can never range from 4 to 10\nside: 5\n"},
    {"rule 5 side 12 with one side block", "0 12 2 6 2 5 0 0 1.0 0 0 0", 1,
     "side minus number of Multi-Blocks can not exceed 10\nside: 12 MBNo: 1\n"},
    {"rule 6 a1", "0 1 1 6 2 5 0 0 1.0 0 0 0", 0, "a1 and b1 have to b greater than 1\na1, b1: 1, 2\n"},
    {"rule 7 a1 above a2", "0 1 4 3 2 5 0 0 1.0 0 0 0", 0, "a2 have to be greater than a1\n"},
    {"rule 8 b1 above b2", "0 1 2 6 4 3 0 0 1.0 0 0 0", 0, "b2 have to be greater than b1\n"},
    {"rule 9", "0 3 2 11 2 6 0 0 1.0 0 0 0", 0, "a2(11) larger than xnumber(10)\na2, b2: 11, 6\n"},
    {"rule 10", "0 -3 2 10 2 7 0 0 1.0 0 0 0", 0, "b2(7) larger than ynumber(6)\na2, b2: 10, 7\n"},
    {"rule 11", "0 2 2 11 2 5 0 0 1.0 0 0 0", 0, "a2(11) larger than xnumber(10)\na2, b2: 11, 5\n"},
    {"rule 12", "0 -2 2 10 2 6 0 0 1.0 0 0 0", 0, "b2 (6) larger than znumber (5) \na2, b2: 10, 6\n"},
    {"rule 13", "0 1 2 7 2 5 0 0 1.0 0 0 0", 0, "a2(7) larger than ynumber(6)\na2, b2: 7, 5\n"},
    {"rule 14", "0 -1 2 6 2 6 0 0 1.0 0 0 0", 0, "b2(6) larger than znumber(5)\na2, b2: 6, 6\n"},
    {"side block a2", "0 11 2 11 2 5 0 0 1.0 0 0 0", 1, "a2(11) larger than ynumber(6)\na2, b2: 11, 5\n"},
    {"side block b2", "0 11 2 6 2 6 0 0 1.0 0 0 0", 1, "b2(6) larger than znumber(5)\na2, b2: 6, 6\n"},
    {"rule 15", "0 1 2 6 2 5 3 0 1.0 0 0 0", 0, "paralell must be 0,1 or 2\nparalell: 3\n"},
    {"rule 16", "0 1 2 6 2 5 0 2 1.0 0 0 0", 0, "update must be 0 or 1\nupdate: 2\n"},
    {"unit vector", "0 1 2 6 2 5 2 0 1.0 0.6 0.8 0", 0, ""},
    {"component above 1 left out", "0 1 2 6 2 5 2 0 1.0 0.6 1.5 0.8", 0, ""},
    {"rule 17", "0 1 2 6 2 5 2 0 1.0 0.6 0.6 0", 0,
     "Incorrect components for paralell equal 2\nIncorrect Unit = 7.200000e-01\n"},
};

// WithParamInterface adds GetParam to a fixture that is already a test class, so the table tests
// share the set-up of ControlTables with the plain ones.
class CheckIOTable : public ControlTables, public ::testing::WithParamInterface<IOCase> {};

TEST_P(CheckIOTable, LogsTheBrokenRules) {
  const IOCase& c = GetParam();
  // Set for each row, including the rows with 0, so that a count from the row before cannot change
  // which sides are valid.
  MBNo = c.mbNo;
  readRecord('G', 7, c.record);
  // Reading a G 7 record does not apply the rules: a record that breaks them is still stored and
  // counted, and checkIO judges it afterwards.
  ASSERT_EQ(IONo, 1);
  checkIO();
  const std::string lines = c.lines;
  if (lines.empty()) {
    EXPECT_EQ(IONo, 1);
    EXPECT_EQ(readFile("boogie"), "");
  } else {
    // checkIO does not end the program for a bad record. It reports the failure by setting the
    // record counter to -10, so IONo no longer tells how many records there are.
    EXPECT_EQ(IONo, -10);
    EXPECT_EQ(readFile("boogie"), crlf("Error in G 7: for wall no: 1\n" + lines));
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, CheckIOTable, ::testing::ValuesIn(ioCases), ByName());

TEST_F(ControlTables, CheckIOChecksEveryRecordAndAppends) {
  {
    // The block ends the life of this log before checkIO opens `boogie` on its own. checkIO has to
    // append to the file, which the line "earlier" at the top of the expected text shows.
    Log log(TextFile::Create);
    log.printf("earlier\n");
    CharSource in = CharSource::fromText(
        " 2 1 2 6 2 5 0 0 1.0 0 0 0 G 7 0 1 2 6 2 5 0 0 1.0 0 0 0 G 7 0 1 2 6 2 5 0 5 1.0 0 0 0");
    readTableRecord(in, 'G', 7, log);
    // The first record starts at its values. For the other two, the loop takes the blank, the
    // letter and the number by hand, as the scanner would have done before calling
    // readTableRecord.
    for (int n = 0; n < 2; ++n) {
      int number = 0;
      ASSERT_EQ(in.get(), ' ');
      ASSERT_EQ(in.get(), 'G');
      ASSERT_TRUE(in.readInt(number));
      readTableRecord(in, 'G', 7, log);
    }
  }
  ASSERT_EQ(IONo, 3);
  checkIO();
  EXPECT_EQ(IONo, -10);
  // Record 2 is valid and leaves no line, and the wall numbers 1 and 3 are positions in the table,
  // not a count of errors. The check goes on after the first bad record.
  EXPECT_EQ(readFile("boogie"), crlf("earlier\n"
                                     "Error in G 7: for wall no: 1\n"
                                     "type have to be 0 for inflow or 1 for outflow\n"
                                     "Error in G 7: for wall no: 3\n"
                                     "update must be 0 or 1\nupdate: 5\n"));
}

TEST_F(ControlTables, CheckIOWithoutLogEnds) {
  // A directory with the name of the log makes it impossible to open the file for writing,
  // whatever the user's permissions are.
  ASSERT_EQ(::mkdir((folder + "/boogie").c_str(), 0700), 0);
  // 253 is the low byte of -3. expectExit is not used here because there is no log to read back.
  EXPECT_EXIT(checkIO(), ExitedWithCode(253), "");
}

// ---------------------------------------------------------------------------
// Full tables

struct CapacityCase {
  const char* name;
  int letter, number;
  const char* record;
  // A pointer, since the rows are built before any test runs and the count has to be read after
  // the records are stored.
  int* counter;
  // The highest usable index: tables are filled from index 1, so 19 records occupy entries 1 to
  // 19.
  int capacity;
  // The status handed to exit. G 8 ends with -2, which the parent sees as 254; the other tables
  // end with 1.
  int code;
  const char* lines;
};

void PrintTo(const CapacityCase& c, std::ostream* os) {
  *os << c.capacity << " records of " << dataSet(c.letter, c.number) << " " << c.record << ", then one more";
}

const CapacityCase capacityCases[] = {
    {"G7", 'G', 7, "0 1 2 6 2 5 0 0 1.0 0 0 0", &IONo, 19, 1,
     "Input error for G 7 in control\nData sets must not exceed 19\n"},
    {"G8", 'G', 8, "2 3 2 3 2 3 1.0 0 0", &MInitNo, 19, -2, "Increase array for G 8 and recompile\n"},
    {"G10", 'G', 10, "2 3 2 3 2 3 5.0", &VolSourceNo, 19, 1,
     "Input error for G 10 in control\nData sets must not exceed 19\n"},
    {"G11", 'G', 11, "2 3 2 3 2 3 5.0 1.5", &VolSourceNo, 19, 1,
     "Input error for G 11 in control\nData sets must not exceed 19\n"},
    {"G12", 'G', 12, "1 0.1 0.2", &SedSourceNo, 19, 1,
     "Input error for G 12 in control\nData sets must not exceed 19\n"},
    {"G13", 'G', 13, "0 3 4 2 3 2 3", &OutBlockNo, 19, 1,
     "Input error for G 13 in control\nData sets must not exceed 19\n"},
    {"G14", 'G', 14, "1 2 2 2", &DebugDumpNo, 29, 1,
     "Input error for G 14 in control\nData sets must not exceed 29\n"},
    {"W4", 'W', 4, "1 0 2 1 3 1 3", &MWallNo, 29, 1, "Input error for W 4 in control\nMWallNo = 30, too large\n"},
    {"W6", 'W', 6, "1 1", &FastNo, 199, 1, "Error, too many W 6 data sets\n"},
    {"W7", 'W', 7, "0 1 1 1.0 0.5", &AttractNo, 199, 1, "Error, too many W 7 data sets\n"},
};

class FullTable : public ControlTables, public ::testing::WithParamInterface<CapacityCase> {};

TEST_P(FullTable, LastRecordStoredNextRejected) {
  const CapacityCase& c = GetParam();
  // Done in the test process, so reaching the next line already shows that the last free entry is
  // accepted without an exit.
  for (int n = 0; n < c.capacity; ++n) readRecord(c.letter, c.number, c.record);
  EXPECT_EQ(*c.counter, c.capacity);
  // The child inherits the full table, so it needs to read just one more record to hit the limit.
  expectExit([&] { readRecord(c.letter, c.number, c.record); }, c.code, c.lines);
}

INSTANTIATE_TEST_SUITE_P(Tables, FullTable, ::testing::ValuesIn(capacityCases),
                         ByName());

TEST_F(ControlTables, G10AndG11ShareTheirTable) {
  for (int n = 0; n < 10; ++n) readRecord('G', 10, "2 3 2 3 2 3 5.0");
  for (int n = 0; n < 9; ++n) readRecord('G', 11, "2 3 2 3 2 3 5.0 1.5");
  // 10 + 9 = 19 records fill the shared table. The message names the data set being read at that
  // moment, G 11, although more of the entries came from G 10.
  expectExit([] { readRecord('G', 11, "2 3 2 3 2 3 5.0 1.5"); }, 1,
             "Input error for G 11 in control\nData sets must not exceed 19\n");
}

// ---------------------------------------------------------------------------
// Records and their fields

TEST_F(ControlTables, RecordsStoreTheirFields) {
  // Neighbouring fields have different values, so two that were stored in swapped order would fail
  // the test.
  readRecord('G', 7, "1 -2 3 4 2 5 2 1 -2.5 0.6 0.8 0");
  const IORecord& io = IO[1];
  EXPECT_EQ(io.type, 1);
  EXPECT_EQ(io.side, -2);
  EXPECT_EQ(io.a1, 3);
  EXPECT_EQ(io.a2, 4);
  EXPECT_EQ(io.b1, 2);
  EXPECT_EQ(io.b2, 5);
  EXPECT_EQ(io.paralell, 2);
  EXPECT_EQ(io.update, 1);
  EXPECT_DOUBLE_EQ(io.discharge, -2.5);
  EXPECT_DOUBLE_EQ(io.x, 0.6);
  EXPECT_DOUBLE_EQ(io.y, 0.8);
  EXPECT_DOUBLE_EQ(io.z, 0.0);

  readRecord('G', 8, "-1 30 2 3 4 5 0.5 -0.1 0.2");  // boxes are clipped later, not here
  EXPECT_EQ(MInit[1].i1, -1);
  EXPECT_EQ(MInit[1].i2, 30);
  EXPECT_DOUBLE_EQ(MInit[1].w, 0.2);

  // This box reaches one past each grid size (11, 7, 6), the largest extent it can have.
  readRecord('G', 10, "2 11 2 7 2 6 5.0");
  readRecord('G', 11, "3 4 3 4 3 4 7.0 1.5");
  EXPECT_EQ(VolSourceNo, 2);
  EXPECT_EQ(VolSource[1].i2, 11);
  EXPECT_DOUBLE_EQ(VolSource[1].coefficient, 5.0);
  // G 10 has no factor in its record and gets 2.0, while G 11 reads it as its last value. Both end
  // up in the same table, in the order they were read.
  EXPECT_DOUBLE_EQ(VolSource[1].factor, 2.0);
  EXPECT_DOUBLE_EQ(VolSource[2].factor, 1.5);

  // With lnumber = 2 the values 0.25 and 1.0 are taken and 0.7 is left in the text, so
  // concentration[3] keeps the zero from clearTables. Block 9 and concentration 1.0 are both
  // accepted; the rejected rows further down use 10 and 1.5.
  readRecord('G', 12, "9 0.25 1.0 0.7");  // reads lnumber concentrations
  EXPECT_EQ(SedSource[1].block, 9);
  EXPECT_DOUBLE_EQ(SedSource[1].concentration[1], 0.25);
  EXPECT_DOUBLE_EQ(SedSource[1].concentration[2], 1.0);
  EXPECT_DOUBLE_EQ(SedSource[1].concentration[3], 0.0);

  readRecord('G', 13, "3 3 9 2 7 2 6");  // the widest box: sections 3 to 9 of 10
  EXPECT_EQ(OutBlock[1].type, 3);
  EXPECT_EQ(OutBlock[1].i1, 3);
  EXPECT_EQ(OutBlock[1].i2, 9);
  EXPECT_EQ(OutBlock[1].k2, 6);

  readRecord('G', 14, "6 10 6 5");  // the last inner cell
  EXPECT_EQ(DebugDump[1].equation, 6);
  EXPECT_EQ(DebugDump[1].k, 5);

  // For dir 3 the node counts levels, and a and b run along i and j. The values sit at the grid
  // sizes: node 5, a2 = 10, b2 = 6. What a and b are measured against changes with dir, as the
  // rejected W 4 rows show.
  readRecord('W', 4, "3 -1 5 1 10 1 6");
  EXPECT_EQ(MWall[1].dir, 3);
  EXPECT_EQ(MWall[1].posneg, -1);
  EXPECT_EQ(MWall[1].node, 5);
  EXPECT_EQ(MWall[1].b2, 6);

  // Index 0 is a valid node for W 6, while -1 and xnumber + 1 = 11 are refused.
  readRecord('W', 6, "10 0");
  EXPECT_EQ(iFast[1], 10);
  EXPECT_EQ(jFast[1], 0);

  readRecord('W', 7, "3 10 6 2.5 0.1");  // type comes first in the file
  EXPECT_EQ(Attract[1].type, 3);
  EXPECT_EQ(Attract[1].i, 10);
  EXPECT_EQ(Attract[1].j, 6);
  EXPECT_DOUBLE_EQ(Attract[1].strength, 2.5);
  EXPECT_DOUBLE_EQ(Attract[1].decay, 0.1);
}

TEST_F(ControlTables, HabitatCurveReadsItsOwnCurve) {
  // The count 2 announces two pairs of limit and preference. The curve is chosen by the data set
  // number, but its points are stored from index 0. The H 4 that follows in the text is left for
  // the scanner, so curve 4 stays empty.
  readRecord('H', 3, "2 0.1 0.2 0.3 0.4 H 4 1 5 6");
  EXPECT_EQ(Bio[3].count, 2);
  EXPECT_DOUBLE_EQ(Bio[3].limit[0], 0.1);
  EXPECT_DOUBLE_EQ(Bio[3].preference[0], 0.2);
  EXPECT_DOUBLE_EQ(Bio[3].limit[1], 0.3);
  EXPECT_DOUBLE_EQ(Bio[3].preference[1], 0.4);
  EXPECT_EQ(Bio[4].count, 0);
  // A curve of no points is a valid record, unlike a negative count or one above 20.
  readRecord('H', 1, "0");
  EXPECT_EQ(Bio[1].count, 0);
}

TEST_F(ControlTables, SedimentDataSets) {
  readRecord('N', 0, "3 2 19.0");  // the value range ends at 19.0
  EXPECT_DOUBLE_EQ(SedimentSample[3][2], 19.0);
  EXPECT_EQ(SampleNo, 3);
  readRecord('N', 0, "1 1 0.5");
  EXPECT_EQ(SampleNo, 3);  // the highest sample number stays
  readRecord('S', 0, "3 0.002 0.05");  // up to lnumber + 1
  EXPECT_DOUBLE_EQ(gsize[3], 0.002);
  EXPECT_DOUBLE_EQ(fallvelo[3], 0.05);
  readRecord('I', 0, "2 12.5");
  EXPECT_DOUBLE_EQ(inflow[2], 12.5);
}

TEST_F(ControlTables, ResetClearsCountersAndKeepsHabitatCurves) {
  readRecord('G', 7, "0 1 2 6 2 5 0 0 1.0 0 0 0");
  readRecord('W', 6, "1 1");
  readRecord('N', 4, "4 1 0.5");
  readRecord('H', 2, "1 1.0 2.0");
  // Overwritten on purpose: the 1.0 checked below can then come only from resetCaseTables and not
  // from SetUp.
  SedimentSample[0][1] = 0.0;
  resetCaseTables();
  EXPECT_EQ(IONo, 0);
  EXPECT_EQ(FastNo, 0);
  EXPECT_EQ(SampleNo, 0);
  EXPECT_DOUBLE_EQ(SedimentSample[0][1], 1.0);
  // Habitat curves outlive the reset, so a test that needs them empty depends on clearTables.
  EXPECT_EQ(Bio[2].count, 1);
}

// A record cut short stores nothing, and scanning goes on at the character
// that stopped the conversion.
struct ShortCase {
  const char* name;
  int letter, number;
  const char* text;
};

void PrintTo(const ShortCase& c, std::ostream* os) { *os << dataSet(c.letter, c.number) << " " << c.text; }

// In each row an x stands where a number is due, after some values that do convert. In G 12, for
// example, the block and the first concentration have been read by then, yet neither may reach the
// table.
const ShortCase shortCases[] = {
    {"G7", 'G', 7, "0 1 2 6 2 5 0 0 1.0 0 x 0"},
    {"G12", 'G', 12, "1 0.5 x"},
    {"W4", 'W', 4, "1 0 2 1 3 x 3"},
    {"W7", 'W', 7, "0 1 1 1.0 x"},
    {"H1", 'H', 1, "2 1 2 3 x"},
    {"N", 'N', 0, "0 1 x"},
    {"S", 'S', 0, "1 0.001 x"},
};

class ShortRecord : public ControlTables, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortRecord, StoresNothing) {
  const ShortCase& c = GetParam();
  {
    Log log(TextFile::Create);
    CharSource in = CharSource::fromText(c.text);
    readTableRecord(in, c.letter, c.number, log);
    // The character that stopped the conversion must still be in the source, or the scanner would
    // lose the start of a following data set.
    EXPECT_EQ(in.peek(), 'x');
  }
  // One sum serves for the rows of different tables, as a stored record would raise one of these
  // counters above 0.
  EXPECT_EQ(IONo + SedSourceNo + MWallNo + AttractNo, 0);
  EXPECT_EQ(SedSource[1].concentration[1], 0.0);
  EXPECT_EQ(Bio[1].count, 0);
  EXPECT_EQ(Bio[1].limit[0], 0.0);
  // The N row aims at this very entry, which must keep the 1.0 from the reset.
  EXPECT_DOUBLE_EQ(SedimentSample[0][1], 1.0);
  EXPECT_EQ(gsize[1], 0.0);
  EXPECT_EQ(readFile("boogie"), "");
}

INSTANTIATE_TEST_SUITE_P(Records, ShortRecord, ::testing::ValuesIn(shortCases),
                         ByName());

// ---------------------------------------------------------------------------
// Rejected records

struct RejectCase {
  const char* name;
  int letter, number;
  const char* text;
  // Compared character for character, so whether a message ends with a line end is part of what is
  // checked.
  const char* lines;
};

void PrintTo(const RejectCase& c, std::ostream* os) { *os << dataSet(c.letter, c.number) << " " << c.text; }

// Some rows stop right after the bad value, such as 21 alone for H 2 or 3 alone for I. They are
// rejected rather than dropped as cut short, which shows that the range is checked before the rest
// is read. In the W 4 messages, A stands with lower bounds, order and the node, and B with upper
// bounds: a2 = 7 is too large for dir 1 on a grid with ynumber 6.
const RejectCase rejectCases[] = {
    {"G10_i2", 'G', 10, "2 12 2 3 2 3 5.0", "Input error for G 10 in control"},
    {"G11_k1", 'G', 11, "2 3 2 3 1 3 5.0 1.0", "Input error for G 11 in control"},
    {"G12_block", 'G', 12, "10 0.1 0.2", "Input error for G 12, first parameter, in control"},
    {"G12_concentration", 'G', 12, "1 0.1 1.5", "Input error for G 12, concentration, in control"},
    {"G13_type", 'G', 13, "4 2 3 2 3 2 3", "Input error for G 13 in control"},
    {"G13_j2", 'G', 13, "0 3 4 2 8 2 3", "Input error for G 13 in control"},
    {"G14_equation", 'G', 14, "7 2 2 2", "Input error for G 14 in control"},
    {"G14_i", 'G', 14, "1 12 2 2", "Input error for G 14 in control"},
    {"G14_boundary_cell", 'G', 14, "1 11 2 2", "Input error for G 14 in control"},
    {"G14_k", 'G', 14, "1 2 2 1", "Input error for G 14 in control"},
    {"H2_count_21", 'H', 2, "21", "Input error for H 2 in control\nData points must not exceed 20\n"},
    {"H1_negative_count", 'H', 1, "-1", "Input error for H 1 in control\nData points must not exceed 20\n"},
    {"W4_dir", 'W', 4, "4 0 2 1 3 1 3", "Input error for W 4 in control\nMWall(1).dir = 4\n"},
    {"W4_posneg", 'W', 4, "1 2 2 1 3 1 3", "Input error for W 4 in control\nMWall(1).posneg = 2\n"},
    {"W4_a2_below_a1", 'W', 4, "1 0 2 3 2 1 3", "Input error for W 4 in control\nA-MWall(1)\n"},
    {"W4_b1", 'W', 4, "1 0 2 1 3 0 3", "Input error for W 4 in control\nA-MWall(1)\n"},
    {"W4_node", 'W', 4, "1 0 11 1 3 1 3", "Input error for W 4 in control\nA-MWall(1).node = 11\n"},
    {"W4_node_dir3", 'W', 4, "3 0 6 1 3 1 3", "Input error for W 4 in control\nA-MWall(1).node = 6\n"},
    {"W4_a2_dir1", 'W', 4, "1 0 2 1 7 1 3", "Input error for W 4 in control\nB-MWall(1)\n"},
    {"W4_b2_dir2", 'W', 4, "2 0 2 1 10 1 6", "Input error for W 4 in control\nB-MWall(1)\n"},
    {"W6_i", 'W', 6, "11 1",
     "Input error for W 6 in control\nW 6 data set no 1: node i = 11, j = 1 outside the grid\n"},
    {"W6_j", 'W', 6, "1 -1",
     "Input error for W 6 in control\nW 6 data set no 1: node i = 1, j = -1 outside the grid\n"},
    // checked before the reals, which are missing here
    {"W7_type", 'W', 7, "4 1 1",
     "Input error for W 7 in control\nW 7 data set no 1: type = 4, node i = 1, j = 1 out of range\n"},
    {"W7_j", 'W', 7, "0 1 7 1.0 1.0",
     "Input error for W 7 in control\nW 7 data set no 1: type = 0, node i = 1, j = 7 out of range\n"},
    {"N_sample_25", 'N', 0, "25 1 0.5", "Input error for N in control"},
    {"N_size_20", 'N', 0, "1 20 0.5", "Input error for N in control"},
    {"N_value", 'N', 0, "1 1 19.5", "Input error for N in control"},
    {"S_size", 'S', 0, "4 0.001 0.01", "Input error for S in control"},
    {"S_value", 'S', 0, "1 -0.001 0.01", "Input error for S in control"},
    {"S_zero_size", 'S', 0, "1 0 0.01", "Input error for S in control"},
    {"S_zero_fall_velocity", 'S', 0, "1 0.001 0", "Input error for S in control"},
    {"I_size_before_the_real", 'I', 0, "3", "Input error for I in control"},
};

class RejectedRecord : public ControlTables, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(RejectedRecord, EndsWithItsMessage) {
  const RejectCase& c = GetParam();
  expectExit([&] { readRecord(c.letter, c.number, c.text); }, 1, c.lines);
}

INSTANTIATE_TEST_SUITE_P(Records, RejectedRecord, ::testing::ValuesIn(rejectCases),
                         ByName());

// ---------------------------------------------------------------------------
// Blocked-out boxes over the faces the flow enters or leaves by

struct BoxCase {
  const char* name;
  const char* box;      // the values of a G 13 data set
  const char* records;  // G 7 data sets, "" for none
  // The sense is reversed in the global: true here means FlagInZero = 0.
  bool optionC;         // default inflow and outflow set to zero
  const char* lines;    // what the check logs before exit 1, "" when the box is taken
};

void PrintTo(const BoxCase& c, std::ostream* os) {
  *os << "G 13 " << c.box << (*c.records ? " with G 7 records" : " without G 7 records") << (c.optionC ? ", C" : "");
}

// The 10 x 6 x 5 grid: inflow over the upper levels k 4..5 of the inlet, outflow
// over the whole outlet.
const char* const upperInflow = "0 1 2 6 4 5 0 0 1.0 0 0 0 G 7 1 -1 2 6 2 5 0 1 1.0 0 0 0";

// While the default flow is on, a box that starts at i = 2 or reaches i = 10 is refused. With
// option C just the faces of the G 7 records count. The inflow covers k 4 to 5, so a box over k 2
// to 3 passes beneath it, while one over k 2 to 4 shares level 4 and is refused. For the inflow
// through the surface, the box is refused because it holds the top cell under that face.
const BoxCase boxCases[] = {
    {"inlet_type0", "0 2 3 3 4 2 3", "", false,
     "Input error for G 13 in control\nBlocked-out box 1 (type 0, i 2-3, j 3-4, k 2-3) lies on the first section of "
     "cells (i = 2): it would close the open faces of the grid's upstream end\n"},
    {"inlet_type1", "1 2 2 2 6 2 5", "", false,
     "Input error for G 13 in control\nBlocked-out box 1 (type 1, i 2-2, j 2-6, k 2-5) lies on the first section of "
     "cells (i = 2): it would close the open faces of the grid's upstream end\n"},
    {"inlet_type3", "3 2 5 3 4 3 4", "", false,
     "Input error for G 13 in control\nBlocked-out box 1 (type 3, i 2-5, j 3-4, k 3-4) lies on the first section of "
     "cells (i = 2): it would close the open faces of the grid's upstream end\n"},
    {"outlet_layer_type0", "0 8 11 3 4 2 5", "", false,
     "Input error for G 13 in control\nBlocked-out box 1 (type 0, i 8-11, j 3-4, k 2-5) reaches the last section of "
     "cells (i = 10): it would close the open faces of the grid's downstream end\n"},
    {"last_section_type2", "2 10 10 3 4 2 3", "", false,
     "Input error for G 13 in control\nBlocked-out box 1 (type 2, i 10-10, j 3-4, k 2-3) reaches the last section of "
     "cells (i = 10): it would close the open faces of the grid's downstream end\n"},
    {"inner_box", "3 3 9 2 6 2 4", "", false, ""},
    // Records without option C leave the default inflow through the whole inlet.
    {"records_without_C", "2 2 5 2 6 2 3", upperInflow, false,
     "Input error for G 13 in control\nBlocked-out box 1 (type 2, i 2-5, j 2-6, k 2-3) lies on the first section of "
     "cells (i = 2): it would close the open faces of the grid's upstream end\n"},
    // A step: the box under the inflow, which enters above it.
    {"step_under_the_inflow", "2 2 5 2 6 2 3", upperInflow, true, ""},
    {"box_behind_the_inflow", "2 2 5 2 6 2 4", upperInflow, true,
     "Input error for G 13 in control\nBlocked-out box 1 (type 2, i 2-5, j 2-6, k 2-4) covers cells behind the faces "
     "of G 7 record 1: it would close faces through which the flow enters\n"},
    {"box_before_the_outflow", "0 9 10 4 4 5 5", upperInflow, true,
     "Input error for G 13 in control\nBlocked-out box 1 (type 0, i 9-10, j 4-4, k 5-5) covers cells behind the "
     "faces of G 7 record 2: it would close faces through which the flow leaves\n"},
    {"box_under_a_surface_inflow", "0 4 5 3 4 4 5", "0 -3 4 4 3 3 0 0 0.1 0 0 0", true,
     "Input error for G 13 in control\nBlocked-out box 1 (type 0, i 4-5, j 3-4, k 4-5) covers cells behind the "
     "faces of G 7 record 1: it would close faces through which the flow enters\n"},
};

class BlockedBoxTable : public ControlTables, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BlockedBoxTable, RefusesBoxesOverOpenFaces) {
  const BoxCase& c = GetParam();
  readRecord('G', 13, c.box);
  std::string records = c.records;
  // Splits the row into single records for readRecord. The separator " G 7 " is five characters
  // long, so next + 5 is the first value of the next record. At the last record find returns npos,
  // substr takes the rest, and the emptied string ends the loop.
  while (!records.empty()) {
    const std::size_t next = records.find(" G 7 ");
    readRecord('G', 7, records.substr(0, next));
    records = next == std::string::npos ? "" : records.substr(next + 5);
  }
  FlagInZero = c.optionC ? 0 : 1;
  // Opens a log of its own and captures nothing, so the same check can run in the child or in this
  // process.
  auto check = [] {
    Log log(TextFile::Create);
    checkBlockedBoxes(log);
  };
  if (*c.lines) {
    expectExit(check, 1, c.lines);
  } else {
    // Runs in the test process itself, so an exit on a box that should be taken would end the
    // whole test program instead of failing one test.
    check();
    EXPECT_EQ(OutBlockNo, 1);
  }
  // The flag is a global, so the default of 1 is put back for the tests that follow.
  FlagInZero = 1;
}

INSTANTIATE_TEST_SUITE_P(Boxes, BlockedBoxTable, ::testing::ValuesIn(boxCases), ByName());

TEST_F(ControlTables, ManySizesWarnOnG12) {
  lnumber = 11;
  // Eleven concentrations are given for eleven sizes. The tenth, 0.3, is the last one stored; 0.9
  // is beyond the table. The record still counts, as this is a warning and not an exit.
  readRecord('G', 12, "2 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.3 0.9");
  EXPECT_EQ(SedSourceNo, 1);
  EXPECT_DOUBLE_EQ(SedSource[1].concentration[10], 0.3);
  EXPECT_EQ(readFile("boogie"), crlf("Warning, only the first 10 sediment sizes\n"
                                     "are read on G 12 data sets\n"
                                     "To avvoid this, recompiliation is necessary\n\n"));
}

// ---------------------------------------------------------------------------
// Sample sums

void checkSums() {
  // Takes no arguments, so that it can be called directly or passed to expectExit as the body. A
  // wrong sum ends the program inside checkSampleSums.
  Log log(TextFile::Create);
  checkSampleSums(log);
}

TEST_F(ControlTables, SampleSums) {
  lnumber = 0;  // a flow-only case has no fractions
  checkSums();
  lnumber = 1;  // sample 0 is all of size 1
  checkSums();
  lnumber = 2;
  readRecord('N', 0, "0 1 0.5");
  // The sum is 1.00009, so the check has to allow for small rounding in the given fractions.
  readRecord('N', 0, "0 2 0.50009");
  checkSums();
  EXPECT_EQ(readFile("boogie"), "");
}

TEST_F(ControlTables, SampleSumsFail) {
  // Size 1 of sample 0 keeps its 1.0.
  readRecord('N', 0, "0 2 1.0");
  // The 1.0 from the reset plus the 1.0 just read gives the logged 2.0. The exit code -4 is seen
  // as 252.
  expectExit(checkSums, -4, "Error, N - data sets : Sum of fractions = 2.000000e+00\n");

  // The samples were read in this process and only the check ran in the child, so the tables still
  // hold them and must be emptied before the next case.
  clearTables();
  resetCaseTables();
  readRecord('N', 0, "0 1 5");
  expectExit(checkSums, -4, "Error, N - data sets : Sum of fractions = 5.000000e+00\n");

  // Sample 2 given, sample 1 left empty.
  clearTables();
  resetCaseTables();
  readRecord('N', 0, "2 1 0.5");
  readRecord('N', 0, "2 2 0.5");
  // The highest sample number is 2, so sample 1 is checked as well, though it was not given.
  // Samples 0 (1.0 from the reset) and 2 (0.5 + 0.5) are in order; the sum of 0 is that of sample
  // 1.
  expectExit(checkSums, -4, "Error, N - data sets : Sum of fractions = 0.000000e+00\n");
}

// ---------------------------------------------------------------------------
// Second-pass data sets

class SecondPass : public ControlTables {
 protected:
  void SetUp() override {
    ControlTables::SetUp();
    // Allocates the field arrays from the grid sizes, so the base SetUp must have set these first.
    // If it fails, the ASSERT leaves SetUp and GoogleTest skips the test body, which would
    // otherwise use arrays that do not exist.
    ASSERT_EQ(kyalloc(), 0);
    // Covers the border as well, sections 0 to 11 and columns 0 to 7. The -1 can be neither a
    // sample number nor a fraction, so an untouched column is easy to tell from a written one.
    for (int i = 0; i <= xnumber + 1; ++i) {
      ManArray[i] = 50.0;
      for (int j = 0; j <= ynumber + 1; ++j) {
        intBedSediment[i][j] = -1;
        for (int l = 0; l <= lnumber; ++l) bedgrain[l][i][j] = -1.0;
      }
    }
    // Samples 0 and 3 get different fractions, so a box filled from the wrong sample shows. This
    // also replaces the 1.0 that the reset gave sample 0.
    SedimentSample[0][1] = 0.3;
    SedimentSample[0][2] = 0.7;
    SedimentSample[3][1] = 0.9;
    SedimentSample[3][2] = 0.1;
  }

  // The columns (i1..i2, j1..j2) hold sample n, all others are untouched.
  void expectBed(int n, int i1, int i2, int j1, int j2) {
    // Walks over the border columns too, so a write outside the box is found wherever it lands.
    for (int i = 0; i <= xnumber + 1; ++i)
      for (int j = 0; j <= ynumber + 1; ++j) {
        const bool inside = i >= i1 && i <= i2 && j >= j1 && j <= j2;
        SCOPED_TRACE(testing::Message() << "i " << i << " j " << j);
        EXPECT_EQ(intBedSediment[i][j], inside ? n : -1);
        // Sizes count from 1; entry 0 must keep its mark even inside the box.
        EXPECT_EQ(bedgrain[0][i][j], -1.0);
        EXPECT_EQ(bedgrain[1][i][j], inside ? SedimentSample[n][1] : -1.0);
        EXPECT_EQ(bedgrain[2][i][j], inside ? SedimentSample[n][2] : -1.0);
      }
  }
};

TEST_F(SecondPass, BSetsTheBoxFromTheSample) {
  // The values are sample, i1, i2, j1, j2. The range j 0 to 7 shows that a box may include both
  // border columns.
  readSecondPass(readB, "3 3 4 0 7");
  expectBed(3, 3, 4, 0, 7);
}

TEST_F(SecondPass, BWithSampleZeroCoversTheWholeBed) {
  readSecondPass(readB, "0 3 4 3 4");
  // Sample 0 ignores the given box 3 to 4 and fills the inner cells, i 2 to 10 and j 2 to 6,
  // leaving the border columns alone.
  expectBed(0, 2, xnumber, 2, ynumber);
}

TEST_F(SecondPass, BWithoutSizesSetsNothing) {
  // Lowered after kyalloc, so the arrays exist and can be checked for being left alone.
  lnumber = 0;
  readSecondPass(readB, "3 3 4 3 4");
  EXPECT_EQ(intBedSediment[3][3], -1);
}

TEST_F(SecondPass, BRejected) {
  // The limits are tight: j2 = 8 is refused here, while 7 is taken in the test of the box above.
  const char* boxes[] = {
      "0 0 0 0 0",   // sample 0 still has its box checked
      "20 2 3 2 3",  // sample number
      "1 2 12 2 3",  // i2 beyond the arrays
      "1 -1 3 2 3",  // i1 beyond the arrays
      "1 2 3 2 8",   // j2 beyond the arrays
      "1 4 3 2 3",   // i1 above i2
      "1 11 11 2 3", // i1 above xnumber
      "1 2 3 4 3",   // j1 above j2
  };
  for (const char* box : boxes) {
    SCOPED_TRACE(box);
    expectExit([&] { readSecondPass(readB, box); }, 1, "Input error for B in control");
  }
}

TEST_F(SecondPass, W5SetsSingleSections) {
  // Three pairs of section and value follow the count. Section 0, on the border, is valid, and
  // section 4 is not in the list and keeps the 50 from SetUp.
  readSecondPass(readW5, "3 0 20 3 40 10 180");
  EXPECT_EQ(ManArray[0], 20.0);
  EXPECT_EQ(ManArray[3], 40.0);
  EXPECT_EQ(ManArray[10], 180.0);
  EXPECT_EQ(ManArray[4], 50.0);
  // A list cut short changes nothing.
  readSecondPass(readW5, "2 4 30 5 x");
  // The pair 4 30 was complete, but the second pair was not. The values may therefore be stored
  // only after the whole list has been read.
  EXPECT_EQ(ManArray[4], 50.0);
}

TEST_F(SecondPass, W5Rejected) {
  // The index is checked before its M is read.
  expectExit([] { readSecondPass(readW5, "2 3 40 11"); }, 1, "Input error for W 5 in control, wrong integer index");
  expectExit([] { readSecondPass(readW5, "1 3 0.5"); }, 1,
             "Input error for W 5 in control, i=3\nManning's factor outside allowable range\n");
}

}  // namespace
