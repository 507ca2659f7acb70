// The map window on the prepared straight channel (11 by 6 nodes, 10 m by
// 2 m, flat bed, 2 m of water): the picture against hand-placed points, the
// graph letters, the colour classes, the two-point zoom and the bed-change
// commands.
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>
#include <QWidget>

#include <gtest/gtest.h>

#include "flow/prepareCase.h"
#include "graphics/GraphicsFrame.h"
#include "graphics/MapWindow.h"
#include "graphics/drawn.h"
#include "model/flags.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/kyalloc.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/tables.h"
#include "platform/pmgui.h"
#include "platform/pmtest.h"
#include "support/testcase.h"

using namespace pm;

namespace {

using Line = std::pair<Point, Point>;

bool has(const std::vector<Line>& lines, Line l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); }

// A text as drawn with a count of characters: cut, or padded with blanks.
std::string fit(std::string text, std::size_t count) {
  text.resize(count, ' ');
  return text;
}

class MapTest : public CaseFolderTest {
 protected:
  void SetUp() override {
    CaseFolderTest::SetUp();
    copyExample("channel");
    prepareCase();
    ASSERT_EQ(xnumber, 11);
    ASSERT_EQ(ynumber, 6);
    vgscale = cgscale = dgscale = 1;
    MouseScale = 1;
    xscale = yscale = 1;
    movex = movey = 0;
    FlagPlotVertical = 0;
    m_xscale = m_yscale = 1;
    m_movex = m_movey = 0;
    var_mult_scale = 1;
    mapColorMapKind = 1;
    xnode = ynode = znode = 2;
    lnode = 0;
    graph = 'g';
  }

  // The map drawn into a segment of a presentation space of its own. With
  // the largest coordinates 100 m and 10 m, s = min(700/100, 400/10) = 7.
  DisplayList drawn() { return test::drawn(mapPicture); }
  static std::vector<long> areaColors(const DisplayList& list) {
    std::vector<long> out;
    for (const Primitive& p : list.prims)
      if (p.kind == Primitive::Area) out.push_back(p.color);
    return out;
  }
  static std::vector<std::string> textsIn(const DisplayList& list, long color) {
    std::vector<std::string> out;
    for (const Primitive& p : list.prims)
      if (p.kind == Primitive::Text && p.color == color) out.push_back(list.texts[p.text]);
    return out;
  }
};

TEST_F(MapTest, GridNodesBoundaryAndWallsAtTheirPicturePoints) {
  WallI[5][3][2] = 1;  // wall on the cell's i-1 side: node (4, 2) to (4, 3)
  DisplayList list = drawn();
  auto black = picture::lines(list, CLR_BLACK);
  // Cell (3, 3): P3 = (20 m, 2 m), then P0 (10, 2), P1 (10, 4), P2 (20, 4).
  EXPECT_TRUE(has(black, {{140, 14}, {70, 14}}));
  EXPECT_TRUE(has(black, {{70, 14}, {70, 28}}));
  EXPECT_TRUE(has(black, {{70, 28}, {140, 28}}));
  EXPECT_TRUE(has(black, {{140, 28}, {140, 14}}));
  auto blue = picture::lines(list, CLR_BLUE);
  EXPECT_TRUE(has(blue, {{0, 0}, {0, 14}}));        // inflow side, cell (2, 2)
  EXPECT_TRUE(has(blue, {{700, 70}, {700, 56}}));   // outflow side, cell (11, 6)
  EXPECT_TRUE(has(blue, {{0, 0}, {70, 0}}));        // bank j = 1
  EXPECT_TRUE(has(blue, {{630, 70}, {700, 70}}));   // bank j = 6
  EXPECT_EQ(blue.size(), 2u * 5 + 2u * 10);
  // Red: the walls of the two banks (one per cell) and the one set here.
  auto red = picture::lines(list, CLR_RED);
  EXPECT_TRUE(has(red, {{210, 14}, {210, 28}}));
  EXPECT_TRUE(has(red, {{0, 0}, {70, 0}}));
  EXPECT_EQ(red.size(), 2u * 10 + 1);

  // Moved left by half the frame: nodes left of 50 m lie outside the clip
  // window and their items are skipped.
  m_movex = -0.5;
  blue = picture::lines(drawn(), CLR_BLUE);
  EXPECT_FALSE(has(blue, {{-350, 0}, {-350, 14}}));
  EXPECT_TRUE(has(blue, {{350, 70}, {350, 56}}));
  // The outflow side; the bank j = 1 of cells 7 to 11 (P0 from 50 m on) and
  // the bank j = 6 of cells 6 to 11 (P2 from 50 m on).
  EXPECT_EQ(blue.size(), 5u + 5u + 6u);
}

TEST_F(MapTest, VelocityArrowsFollowTheScaleOfTheLargestComponent) {
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int j = 0; j <= ynumber + 1; ++j) xvel[i][j][2] = 0.5, yvel[i][j][2] = 0;
  xvel[4][3][2] = 0.6;
  yvel[4][3][2] = -0.8;  // vmax = 0.8
  graph = 'V';
  // Cell (4, 3): corners at 20 and 30 m, 2 and 4 m, centre (175, 21).
  // F = 350 / 12; the vector (F 0.6 / 0.8, -F) = (21.875, -29.17).
  auto green = picture::lines(drawn(), CLR_GREEN);
  EXPECT_TRUE(has(green, {{175, 21}, {196, -8}}));
  // A cell with (0.5, 0): 18.23 units along x, centre of cell (2, 2) (35, 7).
  EXPECT_TRUE(has(green, {{35, 7}, {53, 7}}));
  EXPECT_EQ(green.size(), 3u * 50);  // every arrow with its two barbs

  var_mult_scale = 2;  // VarEnlarge lengthens the arrows
  green = picture::lines(drawn(), CLR_GREEN);
  EXPECT_TRUE(has(green, {{175, 21}, {218, -37}}));
}

TEST_F(MapTest, GraphLettersChooseTheQuantityAndItsInfoLine) {
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int j = 0; j <= ynumber + 1; ++j) {
      Pres[i][j][2] = 10.0 * (i - 6);  // pmax = 50, bars of F v / 12.5
      kinen[i][j][2] = 0.01;
      diff[i][j][2] = 0.02;
      conc[0][i][j][2] = 1e-4;
      intBedSediment[i][j] = 12;
    }
  kinen[4][3][2] = 0.03;  // three times the value of cell (3, 3)
  xvel[2][2][2] = 0.3, yvel[2][2][2] = 0.4;
  struct Case {
    char letter;
    std::string info;  // empty: no info line
  };
  const Case cases[] = {
      {'V', fit("Velocity(2,2,2)= 0.5000 m/s           ", 35)},
      {'c', fit("Conc.(0,2,2,2)=1.000000e-04       ", 35)},
      {'d', fit("Diffusivity(2,2,2) = 0.02000          ", 30)},
      {'p', fit("Pressure(2,2,2) =  -40.00          ", 30)},
      {'e', fit("k(2,2,2) = 1.000000e-02           ", 30)},
      {'g', fit("Grid                         ", 30)},
      {'h', fit("Bed level changes            ", 30)},
      {'z', fit("Bed levels                     ", 30)},
      {'b', fit("Dominant grain size no.       ", 30)},
      {'s', ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    graph = c.letter;
    DisplayList list = drawn();
    auto texts = textsIn(list, CLR_BLACK);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Map");
    EXPECT_EQ(texts[1], "   minimal straight channel   ");
    EXPECT_EQ(texts[2], "KVORA  QWD/QWF - ZAV");
    EXPECT_EQ(texts.size() == 4 ? texts[3] : "", c.info);
    auto green = picture::lines(list, CLR_GREEN);
    auto pink = picture::lines(list, CLR_PINK);
    if (c.letter == 'e') {
      EXPECT_TRUE(has(green, {{175, 21}, {183, 108}}));  // F 3 = 87.5, leaning 8.75
    }
    if (c.letter == 'd' || c.letter == 'c') {
      EXPECT_EQ(green.size(), 50u);
    }
    if (c.letter == 'p') {
      // Cell (8, 2): +20 up in green; cell (3, 2): -30 down in pink.
      EXPECT_TRUE(has(green, {{455, 7}, {459, 53}}));
      EXPECT_TRUE(has(pink, {{105, 7}, {98, -62}}));
    }
    if (c.letter == 's') {
      EXPECT_EQ(textsIn(list, CLR_GREEN), std::vector<std::string>(50, "1"));
    }
    if (c.letter == 'b') {
      EXPECT_EQ(textsIn(list, CLR_GREEN), std::vector<std::string>(50, "1"));
    }
    if (c.letter == 'h' || c.letter == 'z') {
      EXPECT_EQ(areaColors(list).size(), 50u);
    }
  }
}

TEST_F(MapTest, TurnedTextsRunDownTheLeftSide) {
  FlagPlotVertical = 1;
  DisplayList list = drawn();
  const Primitive* map = nullptr;
  for (const Primitive& p : list.prims)
    if (p.kind == Primitive::Text && list.texts[p.text] == "Map") map = &p;
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(list.points[map->first], (Point{70, 660}));
  EXPECT_EQ(map->angle.x, 0);
  EXPECT_EQ(map->angle.y, -1);
  ASSERT_GE(map->font, 0);
  EXPECT_EQ(list.fonts[map->font].faceName, "Courier");
  EXPECT_TRUE(has(picture::lines(list, CLR_BLACK), {{98, 4}, {98, 680}}));
}

TEST_F(MapTest, BedChangeAndDepthColourClasses) {
  graph = 'h';
  const double values[] = {-1.5, -1.0, -0.5, -0.05, 0.0, 0.05, 0.5, 1.0, 1.0000001};
  const long colors[] = {CLR_BLACK, CLR_BLACK, CLR_GREEN, CLR_BLUE, CLR_CYAN, CLR_YELLOW, CLR_PINK, CLR_PINK, CLR_RED};
  std::vector<long> expected;
  int n = 0;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j, ++n) {
      BedMove[i][j] = values[n % 9];
      expected.push_back(colors[n % 9]);
    }
  DisplayList list = drawn();
  EXPECT_EQ(areaColors(list), expected);
  EXPECT_EQ(textsIn(list, CLR_RED).back(), "Increase");
  graph = 'z';  // 2 m of water everywhere
  EXPECT_EQ(areaColors(drawn()), std::vector<long>(50, CLR_RED));
}

TEST_F(MapTest, HabitatClassesFromThePreferenceCurve) {
  Bio[1] = BioCurve{};
  Bio[1].count = 3;
  const double limit[] = {0.1, 0.5, 1.0}, pref[] = {-0.5, 0.8, 0.0};
  std::copy(limit, limit + 3, Bio[1].limit);
  std::copy(pref, pref + 3, Bio[1].preference);
  struct Case {
    double speed;
    long color;
  };
  // Below every limit the first class is taken.
  const Case cases[] = {{0.05, CLR_RED}, {0.3, CLR_RED}, {0.5, CLR_RED}, {0.7, CLR_BLUE}, {2.0, CLR_YELLOW}};
  std::vector<long> expected;
  int n = 0;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j, ++n) {
      xvel[i][j][2] = cases[n % 5].speed;
      yvel[i][j][2] = 0;
      expected.push_back(cases[n % 5].color);
    }
  graph = 'f';
  mapColorMapKind = 1;
  DisplayList list = drawn();
  EXPECT_EQ(areaColors(list), expected);
  EXPECT_EQ(textsIn(list, CLR_BLACK)[3], " Velocity                     ");

  // Depth (2 m) on curve 2.
  Bio[2] = BioCurve{};
  Bio[2].count = 2;
  Bio[2].limit[1] = 1.5;
  Bio[2].preference[1] = -0.3;
  mapColorMapKind = 2;
  EXPECT_EQ(areaColors(drawn()), std::vector<long>(50, CLR_RED));
  Bio[1] = Bio[2] = BioCurve{};
}

// A colour map whose curve control does not give (no H data set, as in every
// example; the turbulence at the surface has none at all) fills no cell and
// says so on the info line, after the info line's own 30 characters.
TEST_F(MapTest, ColourMapWithoutItsCurveSaysSoAndFillsNothing) {
  for (int k = 0; k < 5; ++k) Bio[k] = BioCurve{};
  graph = 'f';
  struct Case {
    int kind;
    const char* info;
    const char* note;
  };
  const Case cases[] = {
      {1, " Velocity", "  no habitat curve H 1 in control"},
      {2, " Depth", "  no habitat curve H 2 in control"},
      {3, " Substrate", "  no habitat curve H 3 in control"},
      {4, " Bed shear stress", "  no habitat curve H 4 in control"},
      {5, " Turb. at surface", "  no habitat curve for the turbulence at the surface"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    mapColorMapKind = c.kind;
    const DisplayList list = drawn();
    EXPECT_TRUE(areaColors(list).empty());
    EXPECT_EQ(textsIn(list, CLR_BLACK)[3], fit(c.info, 30) + c.note);
    // The grid's boundary lines are drawn as with any letter.
    EXPECT_EQ(picture::lines(list, CLR_BLUE).size(), 2u * 5 + 2u * 10);
  }
  // With the curve H 1 the velocity map has its classes again and no note.
  Bio[1].count = 1;
  Bio[1].preference[0] = 0.5;
  mapColorMapKind = 1;
  const DisplayList list = drawn();
  EXPECT_EQ(areaColors(list), std::vector<long>(50, CLR_BLUE));
  EXPECT_EQ(textsIn(list, CLR_BLACK)[3], fit(" Velocity", 30));
  Bio[1] = BioCurve{};
}

// The T-junction: the side block (cross-sections 22 to 27, from 2 m below
// the right bank downward) joins the bank between x = 12 and 40 m.
TEST_F(MapTest, JointCellsCloseOnTheMainBlocksBank) {
  resetModelState();
  copyExample("tjunction");
  prepareCase();
  ASSERT_EQ(MBNo, 1);
  ASSERT_EQ(Pi1MultiBlock[22][2][0], 8);
  m_movey = 0.5;  // the bank at 200 units
  // s = 700 / 40: cell (22, 2) from P3 = node (22, 1) at (12 m, -2 m) to
  // P0 = node (7, 1) at (12 m, 0) and P1 = node (8, 1) at (14 m, 0) on the bank.
  auto black = picture::lines(drawn(), CLR_BLACK);
  EXPECT_TRUE(has(black, {{210, 165}, {210, 200}}));
  EXPECT_TRUE(has(black, {{210, 200}, {245, 200}}));
  EXPECT_TRUE(has(black, {{245, 200}, {245, 165}}));
}

TEST_F(MapTest, WithoutPlanCoordinatesTheProgramEnds) {
  EXPECT_EXIT(
      {
        Yc = nullptr;
        drawn();
      },
      ::testing::ExitedWithCode(256 - 3), "");
}

// --- the window ---

class MapWindowTest : public MapTest {
 protected:
  void TearDown() override {
    if (open_) close();
    {
      std::lock_guard<std::mutex> hold(flagLock);
      gFlagInit = gFlagFlow = 0;
    }
    MapTest::TearDown();
  }
  void open() {
    {
      std::lock_guard<std::mutex> hold(flagLock);
      gFlagMap = 1;
    }
    startThread(MapThread);
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return (client = test::clientWindow(mapWindow.className)) && test::lastFrame(client); }));
    open_ = true;
    ASSERT_TRUE(test::waitIdle(client));
  }
  void close() {
    open_ = false;
    WinPostMsg(client, WM_CLOSE, 0, 0);
    ASSERT_TRUE(test::processEventsUntil([] {
      std::lock_guard<std::mutex> hold(flagLock);
      return gFlagMap == 0;
    }));
    mapWindow.client = {};
  }
  void post(Msg msg, Mp mp1) {
    WinPostMsg(client, msg, mp1, 0);
    ASSERT_TRUE(test::waitIdle(client));
  }
  void command(unsigned id) { post(WM_COMMAND, MPFROMSHORT(id)); }
  void click(unsigned x, unsigned y) { post(WM_BUTTON1DOWN, MPFROM2SHORT(x, y)); }
  std::vector<Line> shownLines(long color) {
    FramePtr f = test::lastFrame(client);
    return f && !f->items.empty() ? picture::lines(*f->items[0].list, color) : std::vector<Line>{};
  }
  std::shared_ptr<const DisplayList> retained() { return picture::segment(mapWindow.hps, 132)->list; }
  static std::vector<double> bedLevels() {
    std::vector<double> v;
    for (int i = 0; i <= xnumber + 1; ++i)
      for (int j = 0; j <= ynumber + 1; ++j)
        for (int k = 0; k <= znumber + 1; ++k) v.push_back(zval[i][j][k]);
    return v;
  }

  Hwnd client;
  bool open_ = false;
};

TEST_F(MapWindowTest, TwoPointZoomMakesTheBoxTheFrameWidth) {
  m_xscale = 3;  // the thread takes the home view
  open();
  EXPECT_EQ(m_xscale, 1);
  click(315, 15);  // no zoom asked for: ignored
  command(418);
  auto before = retained();
  click(315, 15);
  click(315, 15);  // the same point: D = 0, still waiting for the second corner
  EXPECT_EQ(retained(), before);
  EXPECT_EQ(m_xscale, 1);
  // 70 apart across and 20 up (counted 40): D = 70, f = 10, midpoint (350, 25).
  click(385, 35);
  EXPECT_EQ(m_xscale, 10);
  EXPECT_EQ(m_yscale, 10);
  EXPECT_EQ(m_movex, -4.5);
  EXPECT_EQ(m_movey, -0.5625);
  EXPECT_EQ((std::vector<int>{P2i1, P2j1, P2i2, P2j2, P2im, P2jm}), (std::vector<int>{315, 15, 385, 35, 350, 25}));
  // Node (a, b) now at (70 X - 3150, 70 Y - 225): cell (7, 4) from (350, 55).
  EXPECT_TRUE(has(shownLines(CLR_BLACK), {{1050, 55}, {350, 55}}));
  click(100, 100);  // the zoom is over
  EXPECT_EQ(m_xscale, 10);
  command(409);  // Back
  EXPECT_EQ(m_xscale, 1);
  EXPECT_EQ(m_movex, 0);
  EXPECT_TRUE(has(shownLines(CLR_BLACK), {{140, 14}, {70, 14}}));
}

TEST_F(MapWindowTest, LettersAndColourMapCommandsRebuild) {
  open();
  struct Case {
    unsigned id;
    char letter;
    int kind;
  };
  for (Case c : {Case{930, 's', 1}, Case{931, 'b', 1}, Case{935, 'h', 1}, Case{943, 'f', 3}, Case{945, 'f', 5},
                 Case{701, 'V', 5}}) {
    SCOPED_TRACE(c.id);
    auto before = retained();
    command(c.id);
    EXPECT_EQ(graph, c.letter);
    EXPECT_EQ(mapColorMapKind, c.kind);
    EXPECT_NE(retained(), before);
  }
  close();
  open();  // a new window starts with kind 1
  EXPECT_EQ(mapColorMapKind, 1);
}

TEST_F(MapWindowTest, BedChangeAppliedAndTakenBackUnlessAFlowRuns) {
  test::MessageBoxRecorder recorder;
  MessageBoxHandler* gui = setMessageBoxHandler(&recorder);
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) bedlevchange[i][j][0] = 0.01 * i;
  FlagBedChangePending = 1;
  const std::vector<double> original = bedLevels();
  {
    std::lock_guard<std::mutex> hold(flagLock);
    gFlagInit = 1;
    gFlagFlow = 1;
  }
  open();
  auto shown = retained();
  command(134);
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_EQ(recorder.boxes()[0].text, "The model you are trying to start is currently blocked by another process");
  EXPECT_TRUE(bedLevels() == original);
  {
    std::lock_guard<std::mutex> hold(flagLock);
    gFlagFlow = 0;
  }
  command(134);
  EXPECT_FALSE(bedLevels() == original);
  EXPECT_GT(zval[6][3][1], original[(6 * (ynumber + 2) + 3) * (znumber + 2) + 1]);
  EXPECT_EQ(retained(), shown);  // the former grid until the next rebuild
  command(135);
  EXPECT_TRUE(bedLevels() == original);  // exactly
  EXPECT_EQ(recorder.boxes().size(), 1u);
  EXPECT_EQ(retained(), shown);
  setMessageBoxHandler(gui);
}

// The map's texts stand in the saved picture, drawn one page unit to a pel,
// where they stand on the screen, as high and as wide: the file names the
// face the screen drew them in (its typewriter face) so that every renderer
// finds it, at the size the screen draws with, in the file's own units. A
// renderer that drew them in another face (its default face for a name it
// cannot read) would give them other widths whatever fonts the machine has.
TEST_F(MapWindowTest, SavedTextsAreAsLargeAsOnTheScreen) {
  movey = 0.5;  // the channel 200 units up, clear of the band
  open();
  QWidget* view = nullptr;
  ASSERT_TRUE(test::processEventsUntil([&] { return (view = widgetOf(client)) && view->isVisible(); }));
  const QImage screen = view->grab().toImage();
  ASSERT_TRUE(test::savedPicture([&] { command(100); }));
  close();
  const std::string svg = readFile("mapfile.met");
  // One face for the renderers that read no list of families, and the face
  // with the generic family for those that do, at one size.
  std::smatch font;
  ASSERT_TRUE(std::regex_search(svg, font,
                                std::regex("style=\"font: ([0-9.]+)px '([^']+)', monospace\" "
                                           "font-family=\"([^\"]+)\" font-size=\"([0-9.]+)\"[^>]*>Map</text>")))
      << svg;
  EXPECT_EQ(font[3], font[2]);
  EXPECT_EQ(font[4], font[1]);
  const QImage saved = test::savedPage(folder + "/mapfile.met");
  ASSERT_FALSE(saved.isNull());
  // The dark pels of a text in a box of the picture, rows counted upward.
  auto inked = [](const QImage& img, QRect area) {
    QRect box;
    for (int x = area.left(); x <= area.right(); ++x)
      for (int y = area.top(); y <= area.bottom(); ++y)
        if (img.pixelColor(x, flippedRow(y, img.height())).lightness() < 128) box |= QRect(x, y, 1, 1);
    return box;
  };
  // "Map" at (21, 60), from the foot of its p to the top of its M, and the
  // banner's 20 characters at (21, 12).
  for (const QRect area : {QRect(15, 48, 51, 33), QRect(15, 6, 300, 23)}) {
    const QRect onScreen = inked(screen, area), inFile = inked(saved, area);
    ASSERT_GE(onScreen.height(), 8);
    EXPECT_NEAR(inFile.left(), onScreen.left(), 1);
    EXPECT_NEAR(inFile.top(), onScreen.top(), 1);
    EXPECT_NEAR(inFile.width(), onScreen.width(), 1) << "on screen " << onScreen.width() << " pels wide";
    EXPECT_NEAR(inFile.height(), onScreen.height(), 1) << "on screen " << onScreen.height() << " pels high";
  }
}

}  // namespace

// Opened on level 30 of a grid of 6 levels: the map shows the top level, 6,
// and its first picture's info line says what became of the choice.
TEST_F(MapWindowTest, LevelBeyondTheGridIsShownAsTheTopLevelAndSaidSo) {
  graph = 'V';
  znode = 30;
  open();
  EXPECT_EQ(znode, 6);
  std::vector<std::string> texts = picture::texts(*retained());
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(texts[3].substr(0, 16), "Velocity(2,2,6)=");
  EXPECT_EQ(texts[3].substr(35), "  k 30 beyond the grid: 6");
  command(1704);
  texts = picture::texts(*retained());
  EXPECT_EQ(texts[3], "Grid" + std::string(26, ' '));
  close();
}
