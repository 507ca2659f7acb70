// The grid editor on the prepared straight channel (11 by 6 nodes, x = 0 to
// 100 m in steps of 10, y = 0 to 10 m in steps of 2): with the largest
// coordinates 100 and 10, s = min(700/100, 400/10) = 7, so node (i, j) sits at
// (70 (i-1), 14 (j-1)) with the home view of scale 1 and no move.
#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "flow/WaterSolve.h"
#include "flow/prepareCase.h"
#include "graphics/MapWindow.h"
#include "graphics/drawn.h"
#include "model/flags.h"
#include "model/grid.h"
#include "model/files.h"
#include "model/flowfields.h"
#include "model/settings.h"
#include "model/tables.h"
#include "platform/pmdlg.h"
#include "platform/pmgpi.h"
#include "platform/pmgui.h"
#include "platform/pmtest.h"
#include "platform/pmwin.h"
#include "shell/bedinter.h"
#include "shell/gridedit.h"
#include "shell/writekoor.h"
#include "support/testcase.h"

using namespace pm;

namespace {

using Line = std::pair<Point, Point>;

class GridEditTest : public CaseFolderTest {
 protected:
  void SetUp() override {
    CaseFolderTest::SetUp();
    for (const char* file : {"control", "koordina"})
      std::filesystem::copy_file(examplePath(std::string("channel/") + file), folder + "/" + file);
    prepareCase();
    ASSERT_EQ(xnumber, 11);
    ASSERT_EQ(ynumber, 6);
    FastNo = 0;
    AttractNo = 0;
    e_xscale = e_yscale = 1;
    e_movex = e_movey = 0;
    FlagNoMovePoint = 0;
    FlagHit = 0;
    iHit = jHit = 0;
    {
      std::lock_guard<std::mutex> lock(flagLock);
      FlagGridChange = 0;
    }
    picture();  // sets the drawing scale
    keepEditorBeds();  // as the editor does when it opens
  }
  void TearDown() override {
    FastNo = 0;
    AttractNo = 0;
    releaseEditMap();
    if (previousRunner || previousBoxes) {
      setDialogRunner(previousRunner);
      setMessageBoxHandler(previousBoxes);
    }
    CaseFolderTest::TearDown();
  }
  // Scripted dialogs and recorded boxes for the tests that use them.
  void scriptDialogs() {
    previousRunner = setDialogRunner(&script);
    previousBoxes = setMessageBoxHandler(&boxes);
  }
  test::ScriptedDialogRunner script;
  test::MessageBoxRecorder boxes;
  DialogRunner* previousRunner = nullptr;
  MessageBoxHandler* previousBoxes = nullptr;
  // Every node level of the grid, i, j, k in turn.
  static std::vector<double> levels() {
    std::vector<double> v;
    for (int i = 1; i <= xnumber; ++i)
      for (int j = 1; j <= ynumber; ++j)
        for (int k = 1; k <= znumber; ++k) v.push_back(zval[i][j][k]);
    return v;
  }
  static std::vector<double> planNodes() {
    std::vector<double> v;
    for (int i = 1; i <= xnumber; ++i)
      for (int j = 1; j <= ynumber; ++j) {
        v.push_back(xval[i][j]);
        v.push_back(yval[i][j]);
      }
    return v;
  }
  static DisplayList picture() { return test::drawn(editPicture); }
  static std::vector<Point> markers(const DisplayList& list, long color) {
    std::vector<Point> out;
    for (const Primitive& p : list.prims)
      if (p.kind == Primitive::Marker && p.color == color) out.push_back(list.points[p.first]);
    return out;
  }
};

TEST_F(GridEditTest, GridIsDrawnCellByCellAtTheScaledNodePositions) {
  const DisplayList list = picture();
  const auto lines = picture::lines(list);
  EXPECT_EQ(lines.size(), 10u * 5u * 4u);  // four sides of each of the 50 cells
  auto has = [&](Line l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  // Cell (2, 2): from node (2, 1) through (1, 1), (1, 2), (2, 2) back to (2, 1).
  EXPECT_TRUE(has({{70, 0}, {0, 0}}));
  EXPECT_TRUE(has({{0, 0}, {0, 14}}));
  EXPECT_TRUE(has({{0, 14}, {70, 14}}));
  EXPECT_TRUE(has({{70, 14}, {70, 0}}));
  // The far corner cell (11, 6).
  EXPECT_TRUE(has({{700, 70}, {700, 56}}));
  EXPECT_EQ(picture::texts(list).size(), 0u);

  // Point mode shows its text with the number of no-move points, which are
  // starred in blue; attractions get squares coloured by type.
  FastNo = 3;
  iFast[1] = 2, jFast[1] = 2;
  iFast[2] = 3, jFast[2] = 4;
  iFast[3] = 11, jFast[3] = 6;
  AttractNo = 2;
  Attract[1] = {5, 3, 0, 1.0, 1.0};
  Attract[2] = {6, 3, 3, 1.0, 1.0};
  FlagNoMovePoint = 1;
  const DisplayList marked = picture();
  EXPECT_EQ(picture::texts(marked), std::vector<std::string>{"Point mode,  3"});
  EXPECT_EQ(markers(marked, CLR_BLUE), (std::vector<Point>{{70, 14}, {140, 42}, {700, 70}}));
  EXPECT_EQ(markers(marked, CLR_RED), (std::vector<Point>{{280, 28}}));
  EXPECT_EQ(markers(marked, CLR_CYAN), (std::vector<Point>{{350, 28}}));
}

TEST_F(GridEditTest, PressWithinFiveUnitsPicksTheNodeAndTheDragMovesItByThePointerDistance) {
  struct Case {
    int px, py;
    bool picked;
  } cases[] = {{72, 15, true}, {74, 10, true}, {75, 14, false}, {70, 19, false}, {65, 14, false}};
  for (const Case& c : cases) {
    FlagHit = 0;
    editButtonDown(NULLHANDLE, c.px, c.py);
    EXPECT_EQ(FlagHit, c.picked ? 1 : 0) << c.px << "," << c.py;
    if (c.picked) {
      EXPECT_EQ(std::make_pair(iHit, jHit), std::make_pair(2, 2));
    }
  }

  // Press beside node (2, 2) at (10, 2), release 14 units right and 7 up:
  // 14 / 7 = 2 m and 7 / 7 = 1 m; the bed level stays.
  const double z = zval[2][2][1];
  editButtonDown(NULLHANDLE, 72, 15);
  editButtonUp(NULLHANDLE, 86, 22);
  EXPECT_DOUBLE_EQ(xval[2][2], 12.0);
  EXPECT_DOUBLE_EQ(yval[2][2], 3.0);
  EXPECT_DOUBLE_EQ(zval[2][2][1], z);
  EXPECT_EQ(FlagHit, 0);

  // A press that picks nothing is followed by a release that moves nothing.
  editButtonDown(NULLHANDLE, 300, 300);
  editButtonUp(NULLHANDLE, 330, 310);
  EXPECT_DOUBLE_EQ(xval[2][2], 12.0);
  EXPECT_DOUBLE_EQ(yval[2][2], 3.0);
}

TEST_F(GridEditTest, PointModeAddsNoMovePointsUpTo199) {
  editCommand(NULLHANDLE, 7105);
  ASSERT_EQ(FlagNoMovePoint, 1);
  editButtonDown(NULLHANDLE, 140, 28);  // node (3, 3)
  ASSERT_EQ(FastNo, 1);
  EXPECT_EQ(iFast[1], 3);
  EXPECT_EQ(jFast[1], 3);
  editButtonUp(NULLHANDLE, 200, 60);  // no drag in point mode
  EXPECT_DOUBLE_EQ(xval[3][3], 20.0);

  FastNo = 198;
  editButtonDown(NULLHANDLE, 210, 42);  // node (4, 4) becomes the 199th
  ASSERT_EQ(FastNo, 199);
  EXPECT_EQ(iFast[199], 4);
  editButtonDown(NULLHANDLE, 280, 56);  // a 200th is refused
  EXPECT_EQ(FastNo, 199);
  EXPECT_EQ(iFast[199], 4);

  editCommand(NULLHANDLE, 7106);  // delete the last
  EXPECT_EQ(FastNo, 198);
  editCommand(NULLHANDLE, 7105);
  EXPECT_EQ(FlagNoMovePoint, 0);
}

TEST_F(GridEditTest, ApplyChangesRaisesTheGridChangeRequest) {
  editCommand(NULLHANDLE, 7224);
  std::lock_guard<std::mutex> lock(flagLock);
  EXPECT_EQ(FlagGridChange, 1);
}

TEST_F(GridEditTest, AverageCommandRunsTheGeneratorOnTheGrid) {
  // A displaced interior node goes back onto the even grid that the mean of
  // its diagonal neighbours gives between the fixed boundary lines.
  xval[4][3] = 37.0;
  yval[4][3] = 7.5;
  editCommand(NULLHANDLE, 7206);
  EXPECT_NEAR(xval[4][3], 30.0, 1e-6);
  EXPECT_NEAR(yval[4][3], 4.0, 1e-6);
}

TEST_F(GridEditTest, TwoPointZoomKeepsTheMidpointInPlace) {
  editCommand(NULLHANDLE, 418);
  editButtonDown(NULLHANDLE, 100, 50);
  EXPECT_EQ(FlagNoMovePoint, 3);
  editButtonDown(NULLHANDLE, 100, 50);  // the same spot: still waiting
  EXPECT_EQ(FlagNoMovePoint, 3);
  EXPECT_DOUBLE_EQ(e_xscale, 1.0);
  editButtonDown(NULLHANDLE, 200, 60);  // r = max(100, 2 * 10) = 100, q = 7
  EXPECT_EQ(FlagNoMovePoint, 0);
  EXPECT_DOUBLE_EQ(e_xscale, 7.0);
  EXPECT_DOUBLE_EQ(e_yscale, 7.0);
  EXPECT_EQ(P2im, 150);
  EXPECT_EQ(P2jm, 55);
  EXPECT_NEAR(e_movex, -150.0 * 6 / 700, 1e-12);
  EXPECT_NEAR(e_movey, -55.0 * 6 / 400, 1e-12);
  picture();
  const Point mid = editScreenPoint(150.0 / 7, 55.0 / 7);
  EXPECT_NEAR(mid.x, 150, 1);
  EXPECT_NEAR(mid.y, 55, 1);
}

TEST_F(GridEditTest, MakeMapDrawsTheBedPointsInFiveLevelClasses) {
  std::string geo;
  for (int n = 0; n < 10; ++n)
    geo += "E " + std::to_string(10 * n + 5) + " 5 " + std::to_string(n) + "\n";
  writeFile("geodata", geo);
  testing::internal::CaptureStderr();
  editCommand(NULLHANDLE, 7222);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("NoGeo: 10\n"), std::string::npos);
  ASSERT_EQ(FlagMapRead, 1);
  // Levels 0..9, bounds 1.8, 3.6, 5.4, 7.2: two points in each class.
  const DisplayList list = picture();
  EXPECT_EQ(markers(list, CLR_RED), (std::vector<Point>{{35, 35}, {105, 35}}));
  for (long color : {CLR_PINK, CLR_YELLOW, CLR_GREEN, CLR_BLUE}) EXPECT_EQ(markers(list, color).size(), 2u);
}

TEST_F(GridEditTest, CoordinatesDialogEditsThePickedNodeOrReportsARefusal) {
  scriptDialogs();
  editButtonDown(NULLHANDLE, 140, 28);  // picks node (3, 3) at (20, 4)
  editButtonUp(NULLHANDLE, 140, 28);
  script.pushValues({{5203, "21.5"}, {5204, "4.25"}, {5205, "-0.5"}}, 3779);
  editCommand(NULLHANDLE, 7104);
  auto runs = script.runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].shown[5201], "3");
  EXPECT_EQ(runs[0].shown[5203], "  20.0000 ");
  EXPECT_DOUBLE_EQ(xval[3][3], 21.5);
  EXPECT_DOUBLE_EQ(yval[3][3], 4.25);
  EXPECT_DOUBLE_EQ(zval[3][3][1], -0.5);
  EXPECT_TRUE(boxes.boxes().empty());

  // Closed without OK the dialog changes nothing and says nothing; OK on a
  // node outside the grid is refused with the box.
  const auto plan = planNodes();
  const auto before = levels();
  const struct {
    const char* name;
    int button;
    const char* iLine;
    size_t boxes;
  } ends[] = {{"Cancel", 3778, "3", 0}, {"Help", 3777, "3", 0}, {"Escape", DID_CANCEL, "3", 0}, {"OK on i 0", 3779, "0", 1}};
  for (const auto& end : ends) {
    SCOPED_TRACE(end.name);
    script.pushValues({{5201, end.iLine}, {5203, "77"}}, end.button);
    editCommand(NULLHANDLE, 7104);
    EXPECT_EQ(planNodes(), plan);
    EXPECT_EQ(levels(), before);
    auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), end.boxes);
    if (end.boxes == 0) continue;
    EXPECT_EQ(shown[0].text, "You filled out something wrong in the dialog box");
    EXPECT_EQ(shown[0].caption, "Error message");
    EXPECT_EQ(shown[0].style, unsigned(MB_OK | MB_ERROR));
  }
}

TEST_F(GridEditTest, MakeMapWithoutGeodataReportsItAndReadsNothing) {
  test::MessageBoxRecorder boxes;
  MessageBoxHandler* previous = setMessageBoxHandler(&boxes);
  editCommand(NULLHANDLE, 7222);
  setMessageBoxHandler(previous);
  auto shown = boxes.boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Could not open 'geodata' file");
  EXPECT_EQ(shown[0].caption, "Error message");
  EXPECT_EQ(FlagMapRead, 0);
}

// The editor as the main menu opens it: its own thread, the grid shown, a
// node dragged with posted mouse messages, and the busy flag cleared when the
// user closes it.
TEST_F(GridEditTest, WindowShowsTheGridTakesTheMouseAndClearsItsFlagOnClose) {
  xscale = yscale = 1;
  movex = movey = 0;
  {
    std::lock_guard<std::mutex> lock(flagLock);
    gFlagEdit = 1;
  }
  startThread(EditThread);
  Hwnd client;
  ASSERT_TRUE(
      test::processEventsUntil([&] { return (client = test::clientWindow("Edit Graphics")) && test::lastFrame(client); }));
  ASSERT_TRUE(test::waitIdle(client));
  QWidget* v = nullptr;
  ASSERT_TRUE(test::processEventsUntil([&] { return (v = widgetOf(client)) && v->isVisible(); }));
  auto* frame = qobject_cast<QMainWindow*>(v->window());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->windowTitle(), " Input Editor ");
  QStringList bar;
  for (QAction* a : frame->menuBar()->actions()) bar << a->text();
  EXPECT_EQ(bar, (QStringList{"&Utilities", "&Define", "&Generate", "&Move", "&Scale", "&Help"}));
  FramePtr f = test::lastFrame(client);
  std::size_t lines = 0;
  for (const FrameItem& item : f->items) lines += picture::lines(*item.list).size();
  EXPECT_EQ(lines, 200u);

  WinPostMsg(client, WM_BUTTON1DOWN, MPFROM2SHORT(72, 15), 0);
  ASSERT_TRUE(test::waitIdle(client));
  std::vector<std::string> texts;
  for (const FrameItem& item : test::lastFrame(client)->items)
    for (const std::string& t : picture::texts(*item.list)) texts.push_back(t);
  EXPECT_EQ(texts, std::vector<std::string>{"Hit  2  2"});
  WinPostMsg(client, WM_BUTTON1UP, MPFROM2SHORT(86, 22), 0);
  ASSERT_TRUE(test::waitIdle(client));
  {
    std::lock_guard lock(modelLock);
    EXPECT_DOUBLE_EQ(xval[2][2], 12.0);
    EXPECT_DOUBLE_EQ(yval[2][2], 3.0);
  }

  WinPostMsg(client, WM_CLOSE, 0, 0);
  ASSERT_TRUE(test::processEventsUntil([] {
    std::lock_guard<std::mutex> lock(flagLock);
    return gFlagEdit == 0;
  }));
}

// Survey files with 30-character records: the map reads the whole file as
// the bed interpolation does, every point with all its digits.
TEST_F(GridEditTest, MakeMapShowsEveryPointThatTheBedInterpolationUses) {
  std::string geo;
  char record[64];
  for (int n = 1; n <= 40; ++n) {
    std::snprintf(record, sizeof record, "E %9.4f %8.4f %8.4f\n", 2.0 * n + 0.5, 1.0 + 0.2 * n, -0.01 * n);
    ASSERT_EQ(std::string(record).size(), 30u);
    geo += record;
  }
  // The last record stands on node (11, 3) at x = 100, y = 4.
  geo += "E  100.0000   4.0000  -0.6516\n";
  writeFile("geodata", geo);
  testing::internal::CaptureStderr();
  editCommand(NULLHANDLE, 7222);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("NoGeo: 41\n"), std::string::npos);
  ASSERT_EQ(NoGeo, 41);
  EXPECT_EQ(zg[41], -0.6516f);
  EXPECT_EQ(xg[40], 80.5f);
  const DisplayList list = picture();
  size_t drawn = 0;
  for (long color : {CLR_RED, CLR_PINK, CLR_YELLOW, CLR_GREEN, CLR_BLUE}) drawn += markers(list, color).size();
  EXPECT_EQ(drawn, 41u);
  // The bed interpolation takes the same last point: node (11, 3) gets its level.
  BedInterThread();
  EXPECT_DOUBLE_EQ(zval[11][3][1], -0.6516);
}

// A fresh editor has picked nothing: the dialog shows node (1, 1) with its
// own values, OK without an edit changes no node, and an edit goes to node
// (1, 1). The grid stands far from the origin, so that no node of it is at
// (0, 0, 0) as the unused entries around it are.
TEST_F(GridEditTest, CoordinatesBeforeAnyPickShowAndKeepNodeOneOne) {
  scriptDialogs();
  for (int i = 1; i <= xnumber; ++i)
    for (int j = 1; j <= ynumber; ++j) {
      xval[i][j] += 6512.123456789;
      yval[i][j] -= 230.00004321;
      for (int k = 1; k <= znumber; ++k) zval[i][j][k] += 101.0123456;
    }
  const auto plan = planNodes();
  const auto before = levels();
  script.push([](Hwnd) { return 3779; });
  editCommand(NULLHANDLE, 7104);
  auto runs = script.runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].shown[5201], "1");
  EXPECT_EQ(runs[0].shown[5202], "1");
  EXPECT_EQ(runs[0].shown[5203], "6512.1235 ");
  EXPECT_EQ(runs[0].shown[5204], "-230.0000 ");
  EXPECT_EQ(runs[0].shown[5205], " 101.0123 ");
  EXPECT_EQ(planNodes(), plan);
  EXPECT_EQ(levels(), before);

  script.pushValues({{5205, "99.5"}}, 3779);
  editCommand(NULLHANDLE, 7104);
  auto expected = before;
  expected[0] = 99.5;  // node (1, 1) at level 1
  EXPECT_EQ(levels(), expected);
  EXPECT_EQ(planNodes(), plan);
  EXPECT_EQ(zval[0][0][1], 0.0);
  EXPECT_TRUE(boxes.boxes().empty());
}

// The computed flow, a bed node raised above the second grid level in the
// editor, Apply changes and the flow again: the edited column is laid out
// between its new bed and its kept surface by the level distribution, every
// other column stays as it was, and the flow converges on the new geometry.
TEST_F(GridEditTest, ApplyChangesAfterABedEditLaysOutTheColumnAndTheFlowConverges) {
  scriptDialogs();
  WaterSolve();
  ASSERT_NE(readFile("boogie").find("Solution converged"), std::string::npos);
  const double top = zval[5][3][znumber];
  ASSERT_GT(zval[5][3][2], 0.0);
  const double bed = std::round((zval[5][3][2] + 0.1) * 1e4) / 1e4;  // above level 2, as typed
  iHit = 5;
  jHit = 3;
  script.pushValues({{5205, cformat("%.4f", bed)}}, 3779);
  editCommand(NULLHANDLE, 7104);
  ASSERT_EQ(zval[5][3][1], bed);
  auto before = levels();
  editCommand(NULLHANDLE, 7224);
  {
    std::lock_guard lock(flagLock);
    EXPECT_EQ(FlagGridChange, 1);
  }
  EXPECT_TRUE(boxes.boxes().empty());
  for (int k = 1; k <= znumber; ++k) EXPECT_DOUBLE_EQ(zval[5][3][k], bed + zdistrib[k] * 0.01 * (top - bed)) << k;
  const auto after = levels();
  size_t moved = 0;
  for (size_t n = 0; n < after.size(); ++n) moved += after[n] != before[n];
  EXPECT_EQ(moved, size_t(znumber - 2));  // levels 2..n-1 of the one column

  writeFile("boogie", "");
  WaterSolve();
  const std::string log = readFile("boogie");
  EXPECT_EQ(log.find("Error in metric"), std::string::npos);
  EXPECT_NE(log.find("Solution converged"), std::string::npos);
  for (int k = 2; k <= znumber; ++k) EXPECT_GT(zval[5][3][k], zval[5][3][k - 1]);
}

// Beds raised to and above the surface: Apply changes applies nothing, the
// refused beds go back to those their columns were laid out for and the box
// says so, so that Write koordina writes no bed above the water; a valid edit
// stays and is applied by the next Apply changes.
TEST_F(GridEditTest, ApplyChangesRefusesABedAtOrAboveTheSurfaceAndSetsItBack) {
  scriptDialogs();
  const double top = zval[5][3][znumber], bed53 = zval[5][3][1], bed84 = zval[8][4][1];
  const double edited72 = zval[7][2][1] + 0.05;
  zval[7][2][1] = edited72;  // another edit, which must not be applied either
  zval[5][3][1] = top;  // a bed at the surface: the column has no depth left
  zval[8][4][1] = zval[8][4][znumber] + 0.5;
  auto expected = levels();
  expected[((5 - 1) * ynumber + (3 - 1)) * znumber] = bed53;
  expected[((8 - 1) * ynumber + (4 - 1)) * znumber] = bed84;
  editCommand(NULLHANDLE, 7224);
  {
    std::lock_guard lock(flagLock);
    EXPECT_EQ(FlagGridChange, 0);
  }
  EXPECT_EQ(levels(), expected);
  auto shown = boxes.boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Error message");
  EXPECT_EQ(shown[0].text, cformat("The bed of node i=5 j=3 (%.4f m) is at or above its water surface (%.4f m).\n"
                                   "It goes back to %.4f m, its bed at the last Apply changes (or when the editor "
                                   "opened).\n"
                                   "1 more node at or above its water surface goes back as well.\n"
                                   "The changes are not applied.",
                                   top, top, bed53));

  writekoor();
  const std::string written = readFile("koordina.new");
  EXPECT_NE(written.find(cformat("\r\n5 3 %lf %lf %lf\r\n", xval[5][3], yval[5][3], bed53)), std::string::npos);
  EXPECT_NE(written.find(cformat("\r\n8 4 %lf %lf %lf\r\n", xval[8][4], yval[8][4], bed84)), std::string::npos);

  editCommand(NULLHANDLE, 7224);
  {
    std::lock_guard lock(flagLock);
    EXPECT_EQ(FlagGridChange, 1);
  }
  EXPECT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(zval[7][2][1], edited72);
}

}  // namespace
