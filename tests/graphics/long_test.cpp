// The longitudinal-profile window: the section along a line of a prepared
// case with a velocity field and levels set by hand.
#include <filesystem>
#include <mutex>

#include <gtest/gtest.h>

#include "flow/prepareCase.h"
#include "graphics/GraphicsDraw.h"
#include "graphics/LongWindow.h"
#include "model/flags.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/status.h"
#include "graphics/drawn.h"
#include "platform/pmgui.h"
#include "platform/pmres.h"
#include "platform/pmtest.h"
#include "support/testcase.h"

using namespace pm;

namespace {

using Line = std::pair<Point, Point>;
using Lines = std::vector<Line>;

class LongPictureTest : public CaseFolderTest {
 protected:
  void prepare(const std::string& name) {
    copyExample(name);
    prepareCase();
    l_xscale = l_zscale = 1;
    l_movex = l_movey = 0;
    vl_mult_scale = cl_mult_scale = dl_mult_scale = kl_mult_scale = 1;
    vgscale = cgscale = dgscale = kgscale = 1;
    ynode = 3;
    xnode = znode = 2;
    lnode = 0;
    graph = 'g';
  }
  DisplayList draw() {
    Hps ps = GpiCreatePS(nullptr, nullptr, PU_LOENGLISH, false);
    GpiSetDrawingMode(ps, DM_RETAIN);
    GpiOpenSegment(ps, 120);
    longPicture(ps);
    GpiCloseSegment(ps);
    DisplayList list = *picture::segment(ps, 120)->list;
    GpiDestroyPS(ps);
    return list;
  }
};

// The channel (11 sections 10 m apart, flat bed at 0) with the levels of
// line 3 set to 0, 0.5, ..., 2.5 m: line length 100 m, depth 2.5 m, so the
// scale is min(400 / 2.5, 700 / 100) = 7 units per metre; with the vertical
// view scale 8 the levels lie at y = 0, 28, 56, 84, 112, 140. One Right puts
// the first section at x = 112, the others 70 units apart.
class ChannelSection : public LongPictureTest {
 protected:
  void SetUp() override {
    LongPictureTest::SetUp();
    prepare("channel");
    for (int i = 0; i <= xnumber + 1; ++i)
      for (int k = 1; k <= znumber; ++k) zval[i][3][k] = 0.5 * (k - 1);
    l_zscale = 8;
    l_movex = 0.16;
  }
  static int X(int i) { return 112 + 70 * (i - 1); }
  // Sets a field at every cell of line 3 (the extent all fields have).
  static void fill(double*** a, double v) {
    for (int i = 0; i <= xnumber + 1; ++i)
      for (int k = 0; k <= znumber + 1; ++k) a[i][3][k] = v;
  }
};

TEST_F(ChannelSection, DistancesBedSurfaceWallsAndOutlines) {
  DisplayList l = draw();
  for (int i = 1; i <= xnumber; ++i) EXPECT_EQ(xdistance[i], X(i)) << i;
  Lines blue;
  for (int i = 1; i < xnumber; ++i) blue.push_back({{X(i), 0}, {X(i + 1), 0}});  // bed under level 1
  Lines got = picture::lines(l, CLR_BLUE);
  ASSERT_EQ(got.size(), 20u);
  for (int i = 1; i < xnumber; ++i) {
    EXPECT_EQ(got[2 * (i - 1)], (Line{{X(i), 0}, {X(i + 1), 0}}));
    EXPECT_EQ(got[2 * (i - 1) + 1], (Line{{X(i), 140}, {X(i + 1), 140}}));  // the surface
  }
  // The bed is a wall (WallK = 1 in the cells above it): red over the blue.
  EXPECT_EQ(picture::lines(l, CLR_RED), blue);
  // 'g': 50 cell outlines, each Q3, Q0, Q1, Q2, Q3; then the border's six lines.
  Lines black = picture::lines(l, CLR_BLACK);
  ASSERT_EQ(black.size(), 50u * 4 + 6);
  EXPECT_EQ(Lines(black.begin(), black.begin() + 8),
            (Lines{{{112, 0}, {112, 28}}, {{112, 28}, {182, 28}}, {{182, 28}, {182, 0}}, {{182, 0}, {112, 0}},
                   {{112, 28}, {112, 56}}, {{112, 56}, {182, 56}}, {{182, 56}, {182, 28}}, {{182, 28}, {112, 28}}}));
}

TEST_F(ChannelSection, HomeOffsetHidesTheFirstColumnAndUpLiftsTheSection) {
  l_movex = 0;
  l_movey = 0.2;
  DisplayList l = draw();
  EXPECT_EQ(xdistance[1], 0);
  EXPECT_EQ(xdistance[2], 70);
  Lines blue = picture::lines(l, CLR_BLUE);
  ASSERT_EQ(blue.size(), 18u);
  EXPECT_EQ(blue[0], (Line{{70, 80}, {140, 80}}));
  EXPECT_EQ(blue[1], (Line{{70, 220}, {140, 220}}));
}

TEST_F(ChannelSection, VelocityArrowsAlongTheLine) {
  fill(xvel, 1.0);
  fill(yvel, 0.0);
  fill(zvel, 0.1);
  graph = 'V';
  // vs = 0.3 x 1 m/s, F = 350 / 11: the arrow is (F / 0.3, 0.1 F / 0.3) = (106.06, 10.61).
  struct Case {
    double mult;
    Line first;  // the shaft in the first column's lowest cell, centre (147, 14)
  };
  for (Case c : {Case{1.0, {{147, 14}, {253, 24}}}, Case{0.5, {{147, 14}, {359, 35}}}}) {
    SCOPED_TRACE(c.mult);
    vl_mult_scale = c.mult;
    DisplayList l = draw();
    Lines green = picture::lines(l, CLR_GREEN);
    ASSERT_EQ(green.size(), 50u * 3);  // one arrow (shaft and two barbs) per cell
    EXPECT_EQ(green[0], c.first);
    EXPECT_TRUE(picture::lines(l, CLR_BLACK).size() == 6u);  // no outlines, the border only
  }
  // Twice as wide: sections 1..7 start inside 1000 units and are drawn; the
  // seventh column's centre lies at 1022, past 950, so it has no arrows.
  vl_mult_scale = 1;
  l_xscale = 2;
  DisplayList l = draw();
  EXPECT_EQ(picture::lines(l, CLR_BLUE).size(), 14u);
  EXPECT_EQ(picture::lines(l, CLR_GREEN).size(), 6u * 5 * 3);
}

TEST_F(ChannelSection, ProfilesClosedThroughTopBaselineAndFirstPoint) {
  fill(xvel, 1.0);
  fill(yvel, 0.0);
  fill(kinen, 0.01);
  fill(diff, 0.02);
  fill(Pres, 5.0);
  fill(conc[0], 0.004);
  for (int i = 0; i <= xnumber + 1; ++i) kinen[i][3][znumber + 1] = 0.005, conc[0][i][3][znumber + 1] = 0.002;
  // Every quantity is its own maximum, so each profile stands F = 350 / 11 =
  // 31.8 units right of the column centre xm = 147 (x 178); the velocity's
  // divisor is 0.3 of its maximum (x 253). Cell centres at y = 14, 42, ... 126,
  // the surface at 140, the bed at 0.
  struct Case {
    char letter;
    double kmult;
    int x;         // the profile's points
    Lines closing; // from the last point
  };
  const Lines top162 = {{{178, 126}, {162, 140}}, {{162, 140}, {147, 140}}, {{147, 140}, {147, 0}},
                        {{147, 0}, {178, 0}},     {{178, 0}, {178, 14}}};
  const Case cases[] = {
      {'e', 1, 178, top162},  // k above the surface half the maximum: 147 + F / 2
      {'c', 1, 178, top162},
      // The top point of 'd' is on the centre line: the line to it has no length.
      {'d', 1, 178, {{{178, 126}, {147, 140}}, {{147, 140}, {147, 140}}, {{147, 140}, {147, 0}}, {{147, 0}, {178, 0}},
                     {{178, 0}, {178, 14}}}},
      {'p', 1, 178, {{{178, 126}, {178, 140}}, {{178, 140}, {147, 140}}, {{147, 140}, {147, 0}}, {{147, 0}, {178, 0}},
                     {{178, 0}, {178, 14}}}},
      {'v', 1, 253, {{{253, 126}, {253, 140}}, {{253, 140}, {147, 140}}, {{147, 140}, {147, 0}}, {{147, 0}, {253, 14}}}},
      {'e', 2, 162, {{{162, 126}, {154, 140}}, {{154, 140}, {147, 140}}, {{147, 140}, {147, 0}}, {{147, 0}, {162, 0}},
                     {{162, 0}, {162, 14}}}},  // a doubled multiplier halves the profile
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.letter << " " << c.kmult);
    graph = c.letter;
    kl_mult_scale = c.kmult;
    Lines green = picture::lines(draw(), CLR_GREEN);
    const std::size_t per = 4 + c.closing.size();
    ASSERT_EQ(green.size(), 10 * per);  // one profile at each of the 10 cross-sections 2..11
    Lines expect;
    for (int y = 14; y < 126; y += 28) expect.push_back({{c.x, y}, {c.x, y + 28}});
    expect.insert(expect.end(), c.closing.begin(), c.closing.end());
    EXPECT_EQ(Lines(green.begin(), green.begin() + per), expect);
  }
  for (char letter : {'h', 'g', 'z'}) {
    graph = letter;
    EXPECT_TRUE(picture::lines(draw(), CLR_GREEN).empty()) << letter;
  }
}

TEST_F(ChannelSection, XcycGeometryUsesThePlanXAndDrawsNoProfiles) {
  FlagXCYC = 1;
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int k = 1; k <= znumber; ++k) Xc[i][3][k] = 1 + 10.0 * (i - 1);
  xdistance[5] = -1;
  DisplayList l = draw();
  EXPECT_EQ(xdistance[5], -1);  // not written
  Lines black = picture::lines(l, CLR_BLACK);
  ASSERT_EQ(black.size(), 50u * 4 + 6);
  EXPECT_EQ(Lines(black.begin(), black.begin() + 4),
            (Lines{{{182, 0}, {182, 28}}, {{182, 28}, {112, 28}}, {{112, 28}, {112, 0}}, {{112, 0}, {182, 0}}}));

  graph = 'e';
  fill(kinen, 0.01);
  fill(xvel, 100.0);
  fill(zvel, 0.0);
  l = draw();
  // Green: the inlet and outlet sides (5 each) and one arrow per cell; the
  // arrow is sz u / 700 = 8 units long.
  Lines green = picture::lines(l, CLR_GREEN);
  EXPECT_EQ(green.size(), 10u + 50 * 3);
  EXPECT_EQ(green[0], (Line{{112, 28}, {112, 0}}));
  EXPECT_EQ(green[1], (Line{{147, 14}, {155, 14}}));
  EXPECT_EQ(picture::lines(l, CLR_BLUE).size(), 10u);  // the surface
  EXPECT_EQ(picture::lines(l, CLR_RED).size(), 10u);   // the bed wall
}

TEST_F(ChannelSection, TextsAndInfoLineByLetter) {
  fill(xvel, 1.0);
  fill(yvel, 0.0);
  fill(Pres, 12.5);
  fill(kinen, 0.01);
  fill(diff, 0.02);
  fill(conc[0], 0.001);
  struct Case {
    char letter;
    std::string info;
  };
  const Case cases[] = {
      {'V', "Velocity(2,3,2) =  1.0000 m/s      "}, {'c', "Concentration(0,2,3,2)=0.001000    "},
      {'d', "Diffusivity(2,3,2) = 0.02000       "}, {'p', "Pressure(2,3,2) =   12.50          "},
      {'e', "k(2,3,2) = 1.000000e-02            "}, {'g', "Grid                               "},
      {'h', "from another window                "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    statusText(mc_v3, "from another window");
    graph = c.letter;
    std::vector<std::string> texts = picture::texts(draw());
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "Longitudinal");
    EXPECT_EQ(texts[1].size(), 30u);
    EXPECT_EQ(texts[2], "KVORA  QWD/QWF - ZAV");
    EXPECT_EQ(texts[3], c.info);
  }
}

// The T-junction: 27 sections, the side block's first section 22 joined to
// bank node (9, 2) of the main block.
TEST_F(LongPictureTest, SideBlockGapAndEverySecondProfileOnALongGrid) {
  prepare("tjunction");
  ASSERT_EQ(Pi1MultiBlock[22][3][0], 9);
  l_movex = 0.16;
  graph = 'd';
  DisplayList l = draw();
  // Line length 40 m in the main block, 24.7 m to the side block's first
  // section, 10 m in the side block; the depth is no limit.
  // s = 700 / 74.74 = 9.366 units per metre; each 2 m step of 18.73 units is
  // truncated after it is added: 112 + 20 x 18 = 472.
  EXPECT_EQ(xdistance[2], 130);
  EXPECT_EQ(xdistance[21], 472);
  // The joint column runs from the bank node (16, 2) to (16, -2): 4 m, 37.46.
  EXPECT_EQ(xdistance[22], 509);
  // The side block's first column starts 30 units further right.
  EXPECT_EQ(xdistance[23], 509 + 30 + 18);
  Lines blue = picture::lines(l, CLR_BLUE);
  auto starts = [&](int x0, int x1) {
    for (const Line& b : blue)
      if (b.first.x == x0 && b.second.x == x1) return true;
    return false;
  };
  EXPECT_TRUE(starts(xdistance[21], xdistance[22]));
  EXPECT_TRUE(starts(xdistance[22] + 30, xdistance[23]));
  // Profiles at sections 2, 4, ..., 26, nine lines each.
  EXPECT_EQ(picture::lines(l, CLR_GREEN).size(), 13u * 9);
}

TEST_F(LongPictureTest, ALineWithoutLengthOrDepthStillDraws) {
  prepare("channel");
  for (int i = 0; i <= xnumber + 1; ++i) {
    xval[i][3] = yval[i][3] = 0;
    for (int k = 1; k <= znumber; ++k) zval[i][3][k] = 0;
  }
  l_movex = 0.16;
  DisplayList l = draw();
  for (int i = 1; i <= xnumber; ++i) EXPECT_EQ(xdistance[i], 112);
  EXPECT_EQ(picture::lines(l, CLR_BLUE).size(), 20u);
}

// The window itself, opened as the main window opens it.
class LongWindowTest : public LongPictureTest {
 protected:
  void SetUp() override {
    LongPictureTest::SetUp();
    prepare("channel");
    xscale = 1;
    zscale = 8;
    movex = 0.16;
    movey = 0;
  }
  void TearDown() override {
    if (client) close();
    test::useTestClock(false);
    LongPictureTest::TearDown();
  }
  void open() {
    longWindow.client = {};
    {
      std::lock_guard<std::mutex> hold(flagLock);
      gFlagLong = 1;
    }
    startThread(LongThread);
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return (client = test::clientWindow(longWindow.className)) && test::lastFrame(client); }));
    ASSERT_TRUE(test::waitIdle(client));
  }
  void close() {
    WinPostMsg(client, WM_CLOSE, 0, 0);
    client = {};
    ASSERT_TRUE(test::processEventsUntil([] {
      std::lock_guard<std::mutex> hold(flagLock);
      return gFlagLong == 0;
    }));
  }
  void command(unsigned id) {
    WinPostMsg(client, WM_COMMAND, MPFROMSHORT(id), 0);
    ASSERT_TRUE(test::waitIdle(client));
  }
  // The blue lines the window shows now.
  Lines shownBlue() {
    FramePtr f = test::lastFrame(client);
    if (!f || f->items.size() != 1 || f->items[0].segment != 120) return {};
    return picture::lines(*f->items[0].list, CLR_BLUE);
  }
  Hwnd client{};
};

TEST_F(LongWindowTest, ShowsTheSectionAndRebuildsAfterViewAndLineCommands) {
  for (int i = 1; i <= xnumber; ++i) zval[i][4][znumber] = 2.5;  // line 4 higher than line 3 (2.0 m)
  open();
  // The home view: first section at 700 x 0.16 = 112, 70 units apart.
  Lines blue = shownBlue();
  ASSERT_EQ(blue.size(), 20u);
  EXPECT_EQ(blue[0], (Line{{112, 0}, {182, 0}}));
  command(403);  // Right: 112 + 112
  EXPECT_EQ(shownBlue()[0], (Line{{224, 0}, {294, 0}}));
  command(409);  // Back to the home view
  EXPECT_EQ(shownBlue()[0], (Line{{112, 0}, {182, 0}}));
  EXPECT_EQ(shownBlue()[1].second.y, static_cast<int>(56 * zval[2][3][znumber]));
  command(962);  // j++: line 4, its surface at 56 x 2.5 (depth 2.5 m: still 7 units per metre)
  EXPECT_EQ(ynode, 4);
  EXPECT_EQ(shownBlue()[1], (Line{{112, 140}, {182, 140}}));
  test::useTestClock(true);
  command(957);  // the timer at its 5 s
  const std::uint64_t shown = test::publishCount(client);
  {
    std::lock_guard model(modelLock);
    xdistance[1] = -5;
  }
  test::advanceClock(5000);
  ASSERT_TRUE(test::waitIdle(client));
  EXPECT_GT(test::publishCount(client), shown);
  EXPECT_EQ(xdistance[1], 112);  // rebuilt
  command(958);
}

TEST_F(LongWindowTest, VarEnlargeAndVarShrinkActOnTheMultiplierOfTheLetter) {
  struct Case {
    unsigned letterCommand;  // 0: a letter no command sets
    char letter;
    double* multiplier;
  };
  const Case cases[] = {{701, 'V', &vl_mult_scale}, {0, 'v', &vl_mult_scale}, {700, 'c', &cl_mult_scale},
                        {702, 'd', &dl_mult_scale}, {703, 'e', &kl_mult_scale}, {1703, 'p', nullptr},
                        {1704, 'g', nullptr},       {0, 'h', nullptr}};
  double* all[] = {&vl_mult_scale, &cl_mult_scale, &dl_mult_scale, &kl_mult_scale};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    open();
    for (double* m : all) EXPECT_EQ(*m, 1.0);  // fresh with every window
    if (c.letterCommand) command(c.letterCommand);
    else graph = c.letter;
    EXPECT_EQ(graph, c.letter);
    command(414);
    command(414);
    command(415);
    command(409);  // Back keeps the multipliers
    for (double* m : all) EXPECT_EQ(*m, m == c.multiplier ? 0.5 * 0.5 * 2.1 : 1.0);
    close();
  }
}

TEST_F(LongWindowTest, SaveWritesLongfile) {
  open();
  ASSERT_TRUE(test::savedPicture([&] { command(100); }));
  const std::string svg = readFile("longfile.met");
  EXPECT_NE(svg.find("Longitudinal"), std::string::npos);
  EXPECT_NE(svg.find("KVORA  QWD/QWF - ZAV"), std::string::npos);
}

}  // namespace
