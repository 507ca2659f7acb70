// The grid's dialogs: what they show, what OK stores, what a bad field or
// Cancel keeps, and the 199 attractions of the W 7 table.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/flags.h"
#include "model/grid.h"
#include "model/tables.h"
#include "platform/pmdlg.h"
#include "platform/pmtest.h"
#include "shell/editdialogs.h"
#include "support/testcase.h"

namespace {

using pm::Hwnd;
using Texts = std::vector<std::pair<int, std::string>>;

// The ids of the three buttons. Escape ends a dialog with pm::DID_CANCEL instead, so the tests try
// it as a case of its own.
constexpr int OK = 3779, CANCEL = 3778, HELP = 3777;

// One run of a dialog: the texts typed and the button that ends it.
struct ScriptedCase {
  // Printed with a failed check to tell which case it was.
  const char* name;
  Texts texts;
  int button;
};

class EditDialogsTest : public ::testing::Test {
 protected:
  // The reset comes first, so that it cannot undo the grid size set after it. xnumber and ynumber
  // differ, so a limit taken from the wrong direction shows up.
  void SetUp() override {
    resetModelState();
    previous_ = pm::setDialogRunner(&script_);
    xnumber = 12;
    ynumber = 8;
    AttractNo = 0;
    idial = jdial = 0;
    xdial = ydial = zdial = 0.0;
  }
  // The global runner must not keep pointing to script_, which dies with the fixture.
  void TearDown() override {
    pm::setDialogRunner(previous_);
    AttractNo = 0;
  }
  // The one dialog run so far was of the template and showed these texts.
  void expectShown(int resId, const Texts& expected) {
    // A copy that may be changed, as the lookup with [] below can insert an item. The ASSERT
    // leaves only this helper; the calling test goes on.
    auto runs = script_.runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].resId, resId);
    for (const auto& [item, text] : expected) EXPECT_EQ(runs[0].shown[item], text) << "item " << item;
  }
  void addAttraction(int i, int j, int type, double strength, double decay) {
    // The table counts from 1: AttractNo is raised first and is then the index of the last entry.
    Attract[++AttractNo] = {i, j, type, strength, decay};
  }

  pm::test::ScriptedDialogRunner script_;
  pm::DialogRunner* previous_ = nullptr;
};

// Geometry input

TEST_F(EditDialogsTest, GeometryInputShowsItsStartTextsAndOkStoresLengthAndWidth) {
  // The blanks around 250.5 do no harm, as the number is read past them.
  script_.pushValues({{5203, " 250.5 "}, {5204, "40"}}, OK);
  channel_set(pm::NULLHANDLE);
  expectShown(2001, {{5203, " 10.0 "},
                     {5204, " 5.0 "},
                     {2011, "Channel length (meters)"},
                     {2012, "Channel width (meters)"}});
  EXPECT_DOUBLE_EQ(xdial, 250.5);
  EXPECT_DOUBLE_EQ(ydial, 40.0);
}

TEST_F(EditDialogsTest, GeometryInputReadsTenCharactersAndKeepsWhatIsNoNumber) {
  // The second row traced: 7 blanks and "12." make up the 10 characters, so the .5 is lost and 12
  // is stored.
  struct Case {
    const char* length;
    double expected;
  } cases[] = {
      {"12345678901234", 1234567890.0},  // only the first 10 characters
      {"       12.5", 12.0},              // blanks count among the 10
      {"abc", 3.0},                       // no number: kept
      {"", 3.0},
      {"nan", 3.0},                       // no finite number: kept
      {"inf", 3.0},
      {"7.25m", 7.25},                    // %lf stops at the unit
  };
  for (const Case& c : cases) {
    // Both values are set again for each row, because the rows with no number expect the old 3.0.
    // The width is always typed as "x" and so always stays 4.0, whatever the length does.
    xdial = 3.0;
    ydial = 4.0;
    script_.pushValues({{5203, c.length}, {5204, "x"}}, OK);
    channel_set(pm::NULLHANDLE);
    EXPECT_DOUBLE_EQ(xdial, c.expected) << c.length;
    EXPECT_DOUBLE_EQ(ydial, 4.0) << c.length;
  }
}

TEST_F(EditDialogsTest, GeometryInputClosedWithEscapeReadsNothing) {
  script_.pushValues({{5203, "100"}, {5204, "20"}}, pm::DID_CANCEL);
  channel_set(pm::NULLHANDLE);
  EXPECT_EQ(xdial, 0.0);  // the caller shows it again
  EXPECT_EQ(ydial, 0.0);
}

// Input of koordinates

TEST_F(EditDialogsTest, CoordinatesShowTheNodeInItsFormatAndOkStoresEverything) {
  idial = 3;
  jdial = 4;
  xdial = 12.5;
  ydial = -3.25;
  // Six decimals go in and four are shown: 101.123456 appears as 101.1235, rounded, in a field 9
  // wide with a blank behind it.
  zdial = 101.123456;
  script_.pushValues({{5201, "5"}, {5202, "8"}, {5203, "1.5"}, {5204, "2.5"}, {5205, "99.75"}}, OK);
  EXPECT_EQ(coor_set(pm::NULLHANDLE), 1);
  expectShown(5200, {{5201, "3"},
                     {5202, "4"},
                     {5203, "  12.5000 "},
                     {5204, "  -3.2500 "},
                     {5205, " 101.1235 "},
                     {5211, "i-line"},
                     {5213, "x-coordinate "}});
  EXPECT_EQ(idial, 5);
  EXPECT_EQ(jdial, 8);
  EXPECT_DOUBLE_EQ(xdial, 1.5);
  EXPECT_DOUBLE_EQ(ydial, 2.5);
  EXPECT_DOUBLE_EQ(zdial, 99.75);
}

TEST_F(EditDialogsTest, CoordinatesBringTheNodeIntoTheGridBeforeShowingIt) {
  // Each index is limited by its own direction: (0, -4) becomes (1, 1) and (13, 9) becomes (12,
  // 8), while nodes on the edge stay as they are.
  struct Case {
    int i, j, shownI, shownJ;
  } cases[] = {{0, -4, 1, 1}, {1, 1, 1, 1}, {13, 9, 12, 8}, {12, 8, 12, 8}};
  for (const Case& c : cases) {
    idial = c.i;
    jdial = c.j;
    script_.push([](Hwnd) { return CANCEL; });
    EXPECT_EQ(coor_set(pm::NULLHANDLE), 0);
    // The runs add up over the loop, so the last one belongs to this case.
    auto runs = script_.runs();
    EXPECT_EQ(runs.back().shown[5201], std::to_string(c.shownI)) << c.i;
    EXPECT_EQ(runs.back().shown[5202], std::to_string(c.shownJ)) << c.j;
  }
}

TEST_F(EditDialogsTest, CoordinatesOutsideTheGridOrNotOkReturnZeroAndKeepTheValues) {
  // The first three rows type a good x of 77 beside a node just outside the grid. The node refuses
  // the whole set, so x keeps its 5.0.
  const ScriptedCase cases[] = {
      {"j-line ynumber + 1", {{5202, "9"}, {5203, "77"}}, OK},
      {"i-line 0", {{5201, "0"}, {5203, "77"}}, OK},
      {"i-line xnumber + 1", {{5201, "13"}, {5203, "77"}}, OK},
      {"cancel", {{5203, "77"}}, CANCEL},
      {"help", {{5203, "77"}}, HELP},
      {"escape", {{5203, "77"}}, pm::DID_CANCEL},
  };
  for (const ScriptedCase& c : cases) {
    idial = 2;
    jdial = 3;
    xdial = 5.0;
    script_.pushValues(c.texts, c.button);
    EXPECT_EQ(coor_set(pm::NULLHANDLE), 0) << c.name;
    EXPECT_DOUBLE_EQ(xdial, 5.0) << c.name;
  }
}

TEST_F(EditDialogsTest, CoordinatesFieldThatIsNoNumberKeepsItsValue) {
  idial = 2;
  jdial = 3;
  xdial = 5.0;
  ydial = 6.0;
  zdial = 7.0;
  // Unlike a node outside the grid, text that is no number does not refuse the set: i, j and x
  // keep their values, y and z are stored and the result is 1.
  script_.pushValues({{5201, "i"}, {5203, "east"}, {5204, "123456789012"}, {5205, "-0.5"}}, OK);
  EXPECT_EQ(coor_set(pm::NULLHANDLE), 1);
  EXPECT_EQ(idial, 2);
  EXPECT_EQ(jdial, 3);
  EXPECT_DOUBLE_EQ(xdial, 5.0);
  EXPECT_DOUBLE_EQ(ydial, 1234567890.0);
  EXPECT_DOUBLE_EQ(zdial, -0.5);
}

// Definitions

TEST_F(EditDialogsTest, DefinitionsShowLabelsAndStartValuesAndOkAppendsAnAttraction) {
  // No attraction exists for this node and type, so the dialog starts with 1.0 for both values and
  // OK adds an entry.
  script_.pushValues({{1102, "2.5"}, {1103, "0.75"}}, OK);
  attractset(pm::NULLHANDLE, 4, 5, 2);
  expectShown(9001, {{1110, "I value"},
                     {1111, "J value"},
                     {1112, "Prop. Attr."},
                     {1113, "SQ. Attr"},
                     {1100, "4"},
                     {1101, "5"},
                     {1102, " 1.0 "},
                     {1103, " 1.0 "}});
  ASSERT_EQ(AttractNo, 1);
  EXPECT_EQ(Attract[1].i, 4);
  EXPECT_EQ(Attract[1].j, 5);
  EXPECT_EQ(Attract[1].type, 2);
  EXPECT_DOUBLE_EQ(Attract[1].strength, 2.5);
  EXPECT_DOUBLE_EQ(Attract[1].decay, 0.75);
}

TEST_F(EditDialogsTest, DefinitionsEditTheLastAttractionOfTheSameNodeAndType) {
  // Two entries match node (4, 5) and type 1; the later one, index 3, must be shown and replaced.
  // The entry between them has the right node but another type.
  addAttraction(4, 5, 1, 3.0, 2.0);
  addAttraction(4, 5, 0, -12.25, 0.5);  // same node, other type
  addAttraction(4, 5, 1, 7.0, 9.0);     // the last of node and type
  // j is changed from 5 to 6 as well: the entry found at the start is the one rewritten, even
  // though its node no longer matches the one the dialog was opened for.
  script_.pushValues({{1101, "6"}, {1102, "-20"}}, OK);
  attractset(pm::NULLHANDLE, 4, 5, 1);
  expectShown(9001, {{1102, " 7.0 "}, {1103, " 9.0 "}});
  ASSERT_EQ(AttractNo, 3);  // replaced, not added
  EXPECT_EQ(Attract[3].j, 6);
  EXPECT_DOUBLE_EQ(Attract[3].strength, -20.0);
  EXPECT_DOUBLE_EQ(Attract[3].decay, 9.0);
  EXPECT_DOUBLE_EQ(Attract[1].strength, 3.0);
  EXPECT_DOUBLE_EQ(Attract[2].strength, -12.25);
}

TEST_F(EditDialogsTest, DefinitionsReadSevenCharactersInSinglePrecision) {
  script_.pushValues({{1102, "0.12345678"}, {1103, "   12.75"}}, OK);
  attractset(pm::NULLHANDLE, 2, 2, 0);
  ASSERT_EQ(AttractNo, 1);
  // The first 7 characters are "0.12345". The cast is needed because the single precision value,
  // widened, is not the double 0.12345.
  EXPECT_EQ(Attract[1].strength, static_cast<double>(0.12345f));
  EXPECT_EQ(Attract[1].decay, static_cast<double>(12.7f));  // "   12.7"
}

TEST_F(EditDialogsTest, DefinitionsOutOfRangeOrCancelStoreNothing) {
  // The limits themselves are refused: a decay of 0 or 1000 and a strength of 1000 or -1000. The
  // node must lie in the grid, here 12 by 8.
  const ScriptedCase cases[] = {
      {"decay 0", {{1103, "0"}}, OK},
      {"decay 1000", {{1103, "1000"}}, OK},
      {"strength 1000", {{1102, "1000"}}, OK},
      {"strength -1000", {{1102, "-1000"}}, OK},
      {"i 0", {{1100, "0"}}, OK},
      {"i xnumber + 1", {{1100, "13"}}, OK},
      {"j ynumber + 1", {{1101, "9"}}, OK},
      {"cancel", {{1102, "5"}}, CANCEL},
      {"help", {{1102, "5"}}, HELP},
      {"escape", {{1102, "5"}}, pm::DID_CANCEL},
  };
  addAttraction(3, 3, 2, 4.0, 5.0);
  for (const ScriptedCase& c : cases) {
    // Type 2 finds the attraction added above, so a wrong store would change it; type 3 finds
    // none, so a wrong store would raise AttractNo to 2.
    for (int type : {2, 3}) {  // an edit and a new one
      script_.pushValues(c.texts, c.button);
      attractset(pm::NULLHANDLE, 3, 3, type);
      EXPECT_EQ(AttractNo, 1) << c.name;
      EXPECT_EQ(Attract[1].i, 3) << c.name;
      EXPECT_DOUBLE_EQ(Attract[1].strength, 4.0) << c.name;
      EXPECT_DOUBLE_EQ(Attract[1].decay, 5.0) << c.name;
    }
  }
}

TEST_F(EditDialogsTest, DefinitionsLimitsBringTheNodeIntoTheGridAndTakeJUpToYnumber) {
  // ynumber is far above xnumber, so that a j of 17 would be refused if it were checked against
  // the wrong limit.
  xnumber = 5;
  ynumber = 30;
  // Nothing is typed, so OK stores the node as it was shown, after it was brought into the grid.
  script_.pushValues({}, OK);
  attractset(pm::NULLHANDLE, 0, 99, 3);  // shown as node (1, 30)
  script_.pushValues({{1101, "17"}}, OK);  // j above xnumber, below ynumber
  attractset(pm::NULLHANDLE, 9, 2, 0);
  ASSERT_EQ(AttractNo, 2);
  EXPECT_EQ(Attract[1].i, 1);
  EXPECT_EQ(Attract[1].j, 30);
  EXPECT_EQ(Attract[2].i, 5);
  EXPECT_EQ(Attract[2].j, 17);
}

TEST_F(EditDialogsTest, TheHundredNinetyNinthAttractionIsTheLastAdded) {
  // The filler entries are all of node (2, 2) and type 0, so none matches the nodes used below and
  // the next OK must add one.
  for (int n = 1; n <= 198; n++) addAttraction(2, 2, 0, 1.0, 1.0);
  script_.pushValues({{1102, "3"}}, OK);
  attractset(pm::NULLHANDLE, 4, 4, 1);
  ASSERT_EQ(AttractNo, 199);
  EXPECT_EQ(Attract[199].i, 4);
  EXPECT_DOUBLE_EQ(Attract[199].strength, 3.0);

  script_.pushValues({{1102, "5"}}, OK);
  // No entry matches node (6, 6), so this would be an addition; the full list stays as it is and
  // the last entry is not overwritten.
  attractset(pm::NULLHANDLE, 6, 6, 1);  // a 200th: not added
  EXPECT_EQ(AttractNo, 199);
  EXPECT_EQ(Attract[199].i, 4);

  script_.pushValues({{1102, "8"}}, OK);
  attractset(pm::NULLHANDLE, 4, 4, 1);  // a full list may still be edited
  EXPECT_EQ(AttractNo, 199);
  EXPECT_DOUBLE_EQ(Attract[199].strength, 8.0);
}

// The user may keep a dialog open as long as he likes: no lock is held
// meanwhile, so the computation goes on.
TEST_F(EditDialogsTest, NoDialogHoldsTheModelLockWhileTheUserTypes) {
  // The script passes on what it found through the button: OK if the lock was free, CANCEL if not.
  // CANCEL would store nothing, which the return value of coor_set and AttractNo would show.
  auto freeLock = [](Hwnd) {
    bool free = modelLock.try_lock();
    if (free) modelLock.unlock();
    return free ? OK : CANCEL;
  };
  // One scripted run for each of the two dialogs opened below.
  for (int n = 0; n < 2; n++) script_.push(freeLock);
  attractset(pm::NULLHANDLE, 2, 2, 0);
  idial = jdial = 2;
  EXPECT_EQ(coor_set(pm::NULLHANDLE), 1);
  EXPECT_EQ(AttractNo, 1);
}

}  // namespace
