// The cross-section window on the prepared straight channel (11 sections 10 m
// apart, node lines 2 m apart across a 10 m wide section, side walls at
// j = 2 and j = 6, the bed wall at k = 2) with hand levels and a hand
// velocity field: the section's lines, outlines and arrows at hand-computed
// picture coordinates, and the window's commands.
#include <atomic>
#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "flow/prepareCase.h"
#include "graphics/CrossWindow.h"
#include "graphics/GraphicsFrame.h"
#include "model/flags.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/settings.h"
#include "graphics/drawn.h"
#include "platform/pmgui.h"
#include "platform/pmres.h"
#include "platform/pmtest.h"
#include "support/testcase.h"

using namespace pm;

namespace {

using Line = std::pair<Point, Point>;
using Lines = std::vector<Line>;

struct Text {
  Point at;
  std::string text;
  long mode;
  bool operator==(const Text&) const = default;
};

std::vector<Text> textsOf(const DisplayList& list) {
  std::vector<Text> out;
  for (const Primitive& p : list.prims)
    if (p.kind == Primitive::Text) out.push_back({list.points[p.first], list.texts[p.text], p.charMode});
  return out;
}

// The red hatched areas: their first ring.
std::vector<std::vector<Point>> hatched(const DisplayList& list) {
  std::vector<std::vector<Point>> out;
  for (const Primitive& p : list.prims)
    if (p.kind == Primitive::Area && p.color == CLR_RED && p.pattern == PATSYM_DIAG) {
      const Ring& r = list.rings[p.first];
      out.emplace_back(list.points.begin() + r.first, list.points.begin() + r.first + r.count);
    }
  return out;
}

// Line pieces of one colour with a length (the arrows of still cells have none).
Lines drawnLines(const DisplayList& list, long color) {
  Lines out;
  for (const Line& l : picture::lines(list, color))
    if (l.first != l.second) out.push_back(l);
  return out;
}

bool has(const Lines& lines, Line l) {
  for (const Line& m : lines)
    if (m == l || m == Line{l.second, l.first}) return true;
  return false;
}

// Picture columns and levels of section 6 (levels 0.5 (k - 1) m): the
// scale is min(0.7 * 400 / 2, 0.9 * 700 / 8) = 78.75 units per metre, level
// 2 (0.5 m) at y = 5.
const int X6[] = {0, 5, 162, 319, 476, 633, 790};
const int Y6[] = {0, -34, 5, 44, 83, 123, 162};

class CrossTest : public CaseFolderTest {
 protected:
  void SetUp() override {
    CaseFolderTest::SetUp();
    for (const char* file : {"control", "koordina"}) {
      std::ifstream in(examplePath(std::string("channel/") + file), std::ios::binary);
      ASSERT_TRUE(in) << file;
      std::stringstream s;
      s << in.rdbuf();
      writeFile(file, s.str());
    }
    prepareCase();
    ASSERT_EQ(ynumber, 6);
    ASSERT_EQ(znumber, 6);
    // Section 6 is 2.5 m deep, section 7 1.25 m and section 2 5 m.
    levels(6, 0.5);
    levels(7, 0.25);
    levels(2, 1.0);
    // The main flow of 1 m/s downstream, and across the section one cell
    // (6, 3, 3) moving toward the left bank and down.
    for (int i = 0; i <= xnumber + 1; ++i)
      for (int j = 0; j <= ynumber + 1; ++j)
        for (int k = 0; k <= znumber + 1; ++k) {
          xvel[i][j][k] = 1.0;
          yvel[i][j][k] = zvel[i][j][k] = 0.0;
        }
    yvel[6][3][3] = 0.3;
    zvel[6][3][3] = -0.06;
    xnode = 6;
    ynode = znode = 3;
    graph = 'V';
    std::snprintf(Title, sizeof Title, "%-30s", "straight channel");
    // The home view of a case that sets none (the example sets its own).
    xscale = yscale = zscale = 1;
    movex = movey = 0;
    c_yscale = c_zscale = 1;
    c_movex = c_movey = 0;
    v_mult_scale = 1;
  }

  static void levels(int i, double dz) {
    for (int j = 0; j <= ynumber + 1; ++j)
      for (int k = 0; k <= znumber + 1; ++k) zval[i][j][k] = dz * (k - 1);
  }

  // The picture drawn into a segment of a presentation space of its own.
  static DisplayList drawn() {
    Hps ps = GpiCreatePS(nullptr, nullptr, PU_LOENGLISH, false);
    GpiSetDrawingMode(ps, DM_RETAIN);
    GpiOpenSegment(ps, 133);
    crossPicture(ps);
    GpiCloseSegment(ps);
    DisplayList list = *picture::segment(ps, 133)->list;
    GpiDestroyPS(ps);
    return list;
  }
};

TEST_F(CrossTest, BedSurfaceAndWallLinesAtTheSectionsScale) {
  const DisplayList list = drawn();
  const Lines blue = drawnLines(list, CLR_BLUE), red = drawnLines(list, CLR_RED);
  Lines bedAndSurface;
  for (int j = 1; j <= 5; ++j) {
    // The bed lies below the lowest node of level 2, drawn under y = 5.
    bedAndSurface.push_back({{X6[j], Y6[1]}, {X6[j + 1], Y6[1]}});
    bedAndSurface.push_back({{X6[j], Y6[6]}, {X6[j + 1], Y6[6]}});
  }
  EXPECT_EQ(blue.size(), bedAndSurface.size());
  for (const Line& l : bedAndSurface) EXPECT_TRUE(has(blue, l)) << l.first.x << "," << l.first.y;
  // Right-bank wall at x = 5, left-bank wall at x = 790, bed wall along the bed.
  for (int k = 1; k <= 5; ++k) {
    EXPECT_TRUE(has(red, {{X6[1], Y6[k]}, {X6[1], Y6[k + 1]}})) << k;
    EXPECT_TRUE(has(red, {{X6[6], Y6[k]}, {X6[6], Y6[k + 1]}})) << k;
    EXPECT_TRUE(has(red, {{X6[k], Y6[1]}, {X6[k + 1], Y6[1]}})) << k;
  }
  EXPECT_EQ(red.size(), 15u);
  EXPECT_TRUE(drawnLines(list, CLR_BLACK).size() == 6u) << "only the border besides the section";
}

TEST_F(CrossTest, GridLetterDrawsTheCellOutlinesAndNoArrows) {
  graph = 'g';
  const DisplayList list = drawn();
  EXPECT_TRUE(drawnLines(list, CLR_GREEN).empty());
  const Lines black = drawnLines(list, CLR_BLACK);
  // 25 cells of four sides, and the border's six pieces.
  EXPECT_EQ(black.size(), 25u * 4 + 6);
  for (int j = 1; j <= 5; ++j)
    for (int k = 1; k <= 5; ++k) {
      EXPECT_TRUE(has(black, {{X6[j], Y6[k]}, {X6[j], Y6[k + 1]}}));
      EXPECT_TRUE(has(black, {{X6[j], Y6[k + 1]}, {X6[j + 1], Y6[k + 1]}}));
    }
}

TEST_F(CrossTest, TransverseArrowsScaledByTheSectionMaximum) {
  struct Case {
    const char* name;
    char letter;
    double multiplier;
    Point end;
  };
  // Cell (6, 3, 3): column x 162..319, levels y 5..44, centre (240.5, 24.5).
  // F = 350 / 6; the largest component is the downstream 1 m/s, so the
  // divisor is 0.3 times the multiplier: the arrow is (58.33, -11.67) long,
  // four times that with the multiplier 0.25 (VarEnlarge twice).
  for (const Case& c : {Case{"velocity", 'V', 1.0, {298, 12}}, Case{"concentration letter", 'c', 1.0, {298, 12}},
                        Case{"bed change letter", 'h', 1.0, {298, 12}},
                        Case{"enlarged twice", 'V', 0.25, {473, -22}}}) {
    SCOPED_TRACE(c.name);
    graph = c.letter;
    v_mult_scale = c.multiplier;
    const Lines green = drawnLines(drawn(), CLR_GREEN);
    ASSERT_EQ(green.size(), 3u);
    EXPECT_EQ(green[0], (Line{{240, 24}, c.end}));
  }
  // The barbs of the first arrow by the arrowhead rule.
  v_mult_scale = 1.0;
  EXPECT_EQ(drawnLines(drawn(), CLR_GREEN),
            (Lines{{{240, 24}, {298, 12}}, {{298, 12}, {277, 23}}, {{274, 9}, {298, 12}}}));
}

TEST_F(CrossTest, AcrossIsMeasuredAlongTheSectionNotAlongY) {
  // A section turned by 90 degrees in plan: the velocity across it is -u.
  for (int j = 0; j <= ynumber + 1; ++j) {
    m_vec_x[6][j][0] = 0.0;
    m_vec_x[6][j][1] = 1.0;
  }
  for (int j = 0; j <= ynumber + 1; ++j)
    for (int k = 0; k <= znumber + 1; ++k) xvel[6][j][k] = 0.0;
  xvel[6][3][3] = -0.3;
  yvel[6][3][3] = 0.0;
  zvel[6][3][3] = 0.0;
  xvel[6][4][4] = 1.0;  // the maximum, and 1 m/s toward the right bank
  const Lines green = drawnLines(drawn(), CLR_GREEN);
  ASSERT_EQ(green.size(), 6u);
  EXPECT_EQ(green[0], (Line{{240, 24}, {298, 24}}));
  // Cell (6, 4, 4): centre (397.5, 63.5), across -1 m/s.
  EXPECT_EQ(green[3], (Line{{397, 63}, {203, 63}}));
}

TEST_F(CrossTest, BlockedColumnsHatchedWithoutArrowsOrLines) {
  iblok1 = 2;
  iblok2 = 8;
  jblok1 = 3;
  jblok2 = 3;  // the column of cells j = 3 (node lines 2 and 3)
  DisplayList list = drawn();
  auto areas = hatched(list);
  ASSERT_EQ(areas.size(), 5u);
  for (int k = 1; k <= 5; ++k) {
    // Started at R3, then R0, R1, R2, R3.
    std::vector<Point> ring{{X6[2], Y6[k]}, {X6[2], Y6[k + 1]}, {X6[3], Y6[k + 1]}, {X6[3], Y6[k]}, {X6[2], Y6[k]}};
    EXPECT_EQ(areas[k - 1], ring) << k;
  }
  EXPECT_TRUE(drawnLines(list, CLR_GREEN).empty()) << "the arrow of cell (6, 3, 3) is not drawn";
  const Lines blue = drawnLines(list, CLR_BLUE);
  EXPECT_EQ(blue.size(), 8u);
  EXPECT_FALSE(has(blue, {{X6[2], Y6[1]}, {X6[3], Y6[1]}}));
  // The outlines of the hatched cells are red as well.
  EXPECT_TRUE(has(drawnLines(list, CLR_RED), {{X6[2], Y6[3]}, {X6[3], Y6[3]}}));

  // Boxes starting at section 1 or 0 are not hatched.
  for (int first : {0, 1}) {
    iblok1 = first;
    EXPECT_TRUE(hatched(drawn()).empty()) << first;
  }
  // Nor sections outside the box.
  iblok1 = 7;
  EXPECT_TRUE(hatched(drawn()).empty());
}

TEST_F(CrossTest, ViewCopyMovesAndScalesTheSection) {
  c_movex = 0.1;   // 70 units right
  c_movey = -0.05; // 20 units down
  c_yscale = 2;    // across twice: 157.5 units per metre
  const Lines blue = drawnLines(drawn(), CLR_BLUE);
  // Columns from x = 75: 75 + 315 = 390; bed at trunc(-39.375 + 5 - 20) = -54.
  EXPECT_TRUE(has(blue, {{75, -54}, {390, -54}}));
  // Surface: trunc(157.5 + 5 - 20) = 142.
  EXPECT_TRUE(has(blue, {{75, 142}, {390, 142}}));
}

TEST_F(CrossTest, TextsInfoLineAndBorder) {
  const DisplayList list = drawn();
  const std::vector<Text> texts = textsOf(list);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], (Text{{20, 60}, "Cross-section", 2}));
  EXPECT_EQ(texts[1], (Text{{280, 60}, std::string("straight channel") + std::string(14, ' '), 2}));
  EXPECT_EQ(texts[2], (Text{{20, 11}, "KVORA  QWD/QWF - ZAV", 2}));
  // sqrt(0.3^2 + 0.06^2) at node (6, 3, 3), the 35 characters of the line.
  EXPECT_EQ(texts[3], (Text{{20, 36}, "Velocity(6,3,3) =  0.3059 m/s      ", 2}));
  const Lines black = drawnLines(list, CLR_BLACK);
  // The border with the separator of the text area (1.4 W truncates to 979).
  EXPECT_TRUE(has(black, {{0, 4}, {0, 680}}));
  EXPECT_TRUE(has(black, {{0, 84}, {979, 84}}));
}

TEST_F(CrossTest, XcycGeometryPlacesNodesByPlanYAndOneScale) {
  FlagXCYC = 1;
  for (int j = 0; j <= ynumber + 1; ++j)
    for (int k = 0; k <= znumber + 1; ++k) Yc[6][j][k] = 2.0 * (j - 1);
  // One scale sqrt((630 / 10) * (280 / 2.5)) = 84 for both axes, no margin:
  // node (b, c) at (168 (b - 1), 42 (c - 1)).
  auto node = [](int b, int c) { return Point{168 * (b - 1), 42 * (c - 1)}; };
  DisplayList list = drawn();
  const Lines red = drawnLines(list, CLR_RED), green = drawnLines(list, CLR_GREEN), blue = drawnLines(list, CLR_BLUE);
  for (int k = 2; k <= 6; ++k) {
    EXPECT_TRUE(has(red, {node(1, k), node(1, k - 1)})) << k;
    EXPECT_TRUE(has(red, {node(6, k), node(6, k - 1)})) << k;
  }
  for (int j = 2; j <= 6; ++j) {
    EXPECT_TRUE(has(red, {node(j - 1, 1), node(j, 1)})) << j;
    EXPECT_TRUE(has(blue, {node(j, 6), node(j - 1, 6)})) << j;
  }
  EXPECT_EQ(red.size(), 15u);
  EXPECT_EQ(blue.size(), 5u);
  // The arrow of cell (6, 3, 3), centre (252, 63): v and w themselves.
  ASSERT_EQ(green.size(), 3u);
  EXPECT_EQ(green[0], (Line{{252, 63}, {310, 51}}));
  EXPECT_TRUE(hatched(list).empty());

  graph = 'g';
  list = drawn();
  EXPECT_TRUE(drawnLines(list, CLR_RED).empty());
  EXPECT_TRUE(has(drawnLines(list, CLR_BLACK), {node(2, 2), node(3, 2)}));
}

TEST_F(CrossTest, DegenerateSectionDrawsOnlyTheTexts) {
  // A section of no width, of no depth, or of neither has no scale.
  struct Case {
    const char* name;
    bool noWidth, noDepth;
  };
  for (const Case& c : {Case{"no width", true, false}, Case{"no depth", false, true}, Case{"neither", true, true}}) {
    SCOPED_TRACE(c.name);
    levels(6, c.noDepth ? 0.0 : 0.5);
    for (int j = 0; j <= ynumber + 1; ++j) yval[6][j] = c.noWidth ? 0.0 : 2.0 * (j - 1);
    const DisplayList list = drawn();
    EXPECT_TRUE(drawnLines(list, CLR_BLUE).empty());
    EXPECT_TRUE(drawnLines(list, CLR_GREEN).empty());
    EXPECT_EQ(textsOf(list).size(), 4u);
  }
}

// --- the window ---

int crossFlag() {
  std::lock_guard<std::mutex> hold(flagLock);
  return gFlagCross;
}

class CrossWindowTest : public CrossTest {
 protected:
  void TearDown() override {
    if (client) close();
    test::useTestClock(false);
    CrossTest::TearDown();
  }
  // Opens the window as the main window does: busy flag set, then the thread.
  void open() {
    {
      std::lock_guard<std::mutex> hold(flagLock);
      gFlagCross = 1;
    }
    startThread(CrossThread);
    ASSERT_TRUE(test::processEventsUntil([&] { return bool(client = test::clientWindow(crossWindow.className)); }));
    ASSERT_TRUE(test::waitIdle(client));
    ASSERT_TRUE(test::processEventsUntil([&] { return test::lastFrame(client) != nullptr; }));
  }
  void close() {
    WinPostMsg(client, WM_CLOSE, 0, 0);
    ASSERT_TRUE(test::processEventsUntil([] { return crossFlag() == 0; }));
    client = {};
  }
  void command(unsigned id) {
    const auto before = test::publishCount(client);
    WinPostMsg(client, WM_COMMAND, MPFROMSHORT(id), 0);
    ASSERT_TRUE(test::waitIdle(client));
    ASSERT_TRUE(test::processEventsUntil([&] { return test::publishCount(client) > before; }));
  }
  // The lines of one colour in the picture the window shows now.
  Lines shown(long color) {
    FramePtr f = test::lastFrame(client);
    if (!f || f->items.size() != 1) return {};
    EXPECT_EQ(f->items[0].segment, 133);
    return drawnLines(*f->items[0].list, color);
  }
  Hwnd client{};
};

TEST_F(CrossWindowTest, NodeCommandsMoveTheSection) {
  open();
  EXPECT_TRUE(has(shown(CLR_BLUE), {{X6[1], Y6[6]}, {X6[2], Y6[6]}}));
  EXPECT_EQ(shown(CLR_GREEN).size(), 3u);
  // i++: section 7, 1.25 m deep, levels at 0.25 m: bed at trunc(-19.6875 + 5),
  // surface at trunc(78.75 + 5); no cross flow there.
  command(960);
  EXPECT_EQ(xnode, 7);
  EXPECT_TRUE(has(shown(CLR_BLUE), {{5, -14}, {162, -14}}));
  EXPECT_TRUE(has(shown(CLR_BLUE), {{5, 83}, {162, 83}}));
  EXPECT_TRUE(shown(CLR_GREEN).empty());
  // i--: back at section 6 and its arrow.
  command(961);
  EXPECT_EQ(xnode, 6);
  EXPECT_EQ(shown(CLR_GREEN).size(), 3u);
  // "2": section 2, 5 m deep; the depth sets the scale: 0.7 * 400 / 4 = 70.
  command(909);
  EXPECT_EQ(xnode, 2);
  EXPECT_TRUE(has(shown(CLR_BLUE), {{5, -65}, {145, -65}}));
  EXPECT_TRUE(has(shown(CLR_BLUE), {{565, 285}, {705, 285}}));
  // "70" lies beyond the 11 sections: the picture is drawn at the last
  // section line that bounds cells, 11, with its bed and surface, and the
  // info line says what became of the choice.
  levels(11, 0.5);
  command(921);
  EXPECT_EQ(xnode, xnumber);
  EXPECT_TRUE(has(shown(CLR_BLUE), {{X6[1], Y6[1]}, {X6[2], Y6[1]}}));
  EXPECT_TRUE(has(shown(CLR_BLUE), {{X6[1], Y6[6]}, {X6[2], Y6[6]}}));
  FramePtr f = test::lastFrame(client);
  ASSERT_TRUE(f && f->items.size() == 1);
  const std::vector<std::string> texts = picture::texts(*f->items[0].list);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[3].substr(0, 17), "Velocity(11,3,3) ");
  EXPECT_EQ(texts[3].substr(35), "  i 70 beyond the grid: 11");
  // The next picture at the same node has nothing to say.
  command(1704);
  f = test::lastFrame(client);
  EXPECT_EQ(picture::texts(*f->items[0].list)[3].size(), 35u);
}

// Back returns to the view the window opened with, offsets included, so that
// the bed comes back above the text band where the home view put it.
TEST_F(CrossWindowTest, ViewCommandsAndBackToTheOpeningView) {
  movex = 0.1;  // data set P 2 offsets
  movey = 0.05;
  yscale = 1;
  zscale = 1;
  open();
  // Opened with the P 2 offsets: 70 and 20 units.
  EXPECT_TRUE(has(shown(CLR_BLUE), {{75, -14}, {232, -14}}));
  command(402);  // Enlarge by the single-precision 1.2
  EXPECT_DOUBLE_EQ(c_yscale, double(1.2f));
  EXPECT_DOUBLE_EQ(c_zscale, double(1.2f));
  command(408);  // Left
  EXPECT_DOUBLE_EQ(c_movex, 0.1 - double(0.14f));
  command(409);  // Back: the scales and the offsets of P 2
  EXPECT_EQ(c_movex, 0.1);
  EXPECT_EQ(c_movey, 0.05);
  EXPECT_EQ(c_yscale, 1.0);
  EXPECT_TRUE(has(shown(CLR_BLUE), {{75, -14}, {232, -14}}));
  // VarEnlarge twice halves the divisor twice; Back keeps it.
  command(414);
  command(414);
  EXPECT_EQ(v_mult_scale, 0.25);
  command(409);
  EXPECT_EQ(v_mult_scale, 0.25);
  EXPECT_EQ(shown(CLR_GREEN).at(0), (Line{{310, 44}, {543, -2}}));
  command(415);
  EXPECT_EQ(v_mult_scale, 0.25 * 2.1);
  // Grid, then Velocity.
  command(1704);
  EXPECT_EQ(graph, 'g');
  EXPECT_TRUE(shown(CLR_GREEN).empty());
  command(701);
  EXPECT_EQ(graph, 'V');
  EXPECT_EQ(shown(CLR_GREEN).size(), 3u);
}

TEST_F(CrossWindowTest, ReopeningStartsWithAFreshMultiplierAndKeepsTheFrameRectangle) {
  open();
  command(414);
  EXPECT_EQ(v_mult_scale, 0.5);
  Rect shownRect;
  ASSERT_TRUE(WinQueryWindowRect(client, &shownRect));
  EXPECT_GT(shownRect.xRight, 0);
  EXPECT_GT(shownRect.yTop, 0);
  rclCross = Rect{-1, -1, -1, -1};
  close();
  EXPECT_EQ(rclCross.xLeft, 0);
  EXPECT_EQ(rclCross.yBottom, 0);
  EXPECT_EQ(rclCross.xRight, shownRect.xRight);
  EXPECT_EQ(rclCross.yTop, shownRect.yTop);
  EXPECT_EQ(crossWindow.hps, nullptr);
  open();
  EXPECT_EQ(v_mult_scale, 1.0);
  EXPECT_EQ(shown(CLR_GREEN).at(0), (Line{{240, 24}, {298, 12}}));
}

TEST_F(CrossWindowTest, SaveWritesTheShownPictureToCrosfil) {
  open();
  ASSERT_TRUE(test::savedPicture([&] {
    WinPostMsg(client, WM_COMMAND, MPFROMSHORT(100), 0);
    ASSERT_TRUE(test::waitIdle(client));
  }));
  EXPECT_TRUE(fileExists("crosfil.met"));
}

}  // namespace
