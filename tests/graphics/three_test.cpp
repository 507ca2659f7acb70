// The three-dimensional bed window on the straight channel with its bed
// raised to 1 m: the oblique projection of the bed nodes against hand values,
// the colour classes of the bed change, the view matrix commands, the
// rotation factors and the bed change applied and undone from the window.
#include <algorithm>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <vector>

#include <QImage>

#include <gtest/gtest.h>

#include "flow/prepareCase.h"
#include "graphics/ThreeWindow.h"
#include "model/flags.h"
#include "model/grid.h"
#include "model/kyalloc.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "graphics/drawn.h"
#include "platform/pmgui.h"
#include "platform/pmtest.h"
#include "support/testcase.h"

using namespace pm;

namespace {

struct Area {
  long color, pattern;
  std::vector<Point> ring;
};

std::vector<Area> areasOf(const DisplayList& list) {
  std::vector<Area> out;
  for (const Primitive& p : list.prims) {
    if (p.kind != Primitive::Area) continue;
    const Ring& r = list.rings[p.first];
    out.push_back({p.color, p.pattern, {list.points.begin() + r.first, list.points.begin() + r.first + r.count}});
  }
  return out;
}

int busy3D() {
  std::lock_guard<std::mutex> hold(flagLock);
  return gFlag3D;
}

class ThreeWindowTest : public CaseFolderTest {
 protected:
  void SetUp() override {
    CaseFolderTest::SetUp();
    // The channel (11 x 6 nodes, x 0..100 m, y 0..10 m) with its flat bed at
    // 1 m instead of 0 and the downstream water level 2 m above it.
    std::string control = slurp("channel/control"), koordina = slurp("channel/koordina");
    control = std::regex_replace(control, std::regex("W 1 40 10 2.0"), "W 1 40 10 3.0");
    koordina = std::regex_replace(koordina, std::regex(" 0\\.0\r?\n"), " 1.0\n");
    writeFile("control", control);
    writeFile("koordina", koordina);
    prepareCase();
    ASSERT_EQ(xnumber, 11);
    ASSERT_EQ(ynumber, 6);
    ASSERT_EQ(zval[3][4][1], 1.0);
    dref = zval[2][4][znumber] - zval[2][4][1];
    ASSERT_GT(dref, 1.9);
    horAdjust = vertAdjust = 1.0f;
    graph = 'g';
    std::lock_guard<std::mutex> hold(flagLock);
    gFlagInit = 1;
  }
  void TearDown() override {
    if (open_) close();
    {
      std::lock_guard<std::mutex> hold(flagLock);
      gFlagInit = gFlagFlow = 0;
    }
    horAdjust = vertAdjust = 1.0f;
    CaseFolderTest::TearDown();
  }
  static std::string slurp(const std::string& relative) {
    std::ifstream in(examplePath(relative), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Opens the window as the main window does: busy flag set, then the thread.
  void open() {
    {
      std::lock_guard<std::mutex> hold(flagLock);
      gFlag3D = 1;
    }
    startThread(ThreeThread);
    ASSERT_TRUE(test::processEventsUntil([&] { return bool(client = test::clientWindow(threeWindow.className)); }));
    open_ = true;
    ASSERT_TRUE(test::waitIdle(client));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown() != nullptr; }));
  }
  void close() {
    open_ = false;
    WinPostMsg(client, WM_CLOSE, 0, 0);
    ASSERT_TRUE(test::processEventsUntil([] { return busy3D() == 0; }));
    threeWindow.client = {};
  }
  void command(unsigned id) {
    WinPostMsg(client, WM_COMMAND, MPFROMSHORT(id), 0);
    ASSERT_TRUE(test::waitIdle(client));
  }
  // The picture the window shows now (its one segment), or null.
  const FrameItem* shown() {
    frame_ = test::lastFrame(client);
    return frame_ && frame_->items.size() == 1 && frame_->items[0].list ? &frame_->items[0] : nullptr;
  }
  // The filled bed cell (i, j), cells 2..xnumber by 2..ynumber, i outer.
  Area cell(int i, int j) {
    const FrameItem* item = shown();
    if (!item) return {};
    auto areas = areasOf(*item->list);
    std::size_t n = std::size_t(i - 2) * std::size_t(ynumber - 1) + std::size_t(j - 2);
    return n < areas.size() ? areas[n] : Area{};
  }
  // Corner (i, j) of cell (i, j): the second point after the start of its ring.
  Point node(int i, int j) {
    Area a = cell(i, j);
    return a.ring.size() == 5 ? a.ring[2] : Point{-1, -1};
  }

  double dref = 0;
  Hwnd client{};
  bool open_ = false;
  FramePtr frame_;
};

TEST_F(ThreeWindowTest, OpensWithTheBedInObliqueViewAndSetsTheBedChangeGraph) {
  open();
  EXPECT_EQ(graph, 'h');
  EXPECT_EQ(shown()->segment, 121);
  // Plan extents 100 m by 10 m, a flat bed: the relief of 1 % of 100 m.
  // Xs = 350 / (1.1 x 10 + 1e-5), Ys = 280 / (1.1 x 1 + 1e-5), Zs = 160 / (1.1 x 100 + 1e-5).
  EXPECT_NEAR(BcgiXscale, 31.81815, 1e-4);
  EXPECT_NEAR(BcgiYscale, 254.54314, 1e-4);
  EXPECT_NEAR(BcgiZscale, 1.4545454, 1e-6);
  // The flat bed at 1 m sits in the middle of the 1 m relief: origin 0.5 m.
  EXPECT_EQ(BcgiZorigin, 0.5);
  auto areas = areasOf(*shown()->list);
  ASSERT_EQ(areas.size(), 50u);  // 10 x 5 bed cells
  // Cell (2, 2): nodes (1, 1) at x 0, y 0; (1, 2) at y 2; (2, 2) at x 10, y 2; (2, 1).
  // X = trunc(Zs x + Xs y + 21), Y = trunc(Ys (z - 0.5) - Zs x + 145.4545 + 20),
  // clear of the window's left and lower edges by 0.03 W and 0.05 H:
  // (21, 292.73), (84.6, 292.73), (14.5 + 84.6, 292.73 - 14.5), (35.5, 278.2).
  const std::vector<Point> first{{21, 292}, {84, 292}, {99, 278}, {35, 278}, {21, 292}};
  EXPECT_EQ(areas[0].ring, first);
  for (const Area& a : areas) EXPECT_EQ(a.pattern, PATSYM_DIAG);
  // Node (3, 4), x 20, y 6: 29.0909 + 190.9089 + 21 = 240.9998 is cut to 240;
  // 272.7261 - 29.0909 + 20 = 263.6.
  EXPECT_EQ(node(3, 4), (Point{240, 263}));
  // Node (11, 6), x 100, y 10: 145.45 + 318.18 + 21, 272.73 - 145.45 + 20.
  EXPECT_EQ(node(11, 6), (Point{484, 147}));
  // The legend from 0.09 H: labels over the boxes, "Increase" over the red one.
  const std::vector<std::string> labels{" -5 %", " -1 %", " -0.5 %", " 0.5 %", " 1 %", " 5 %", "Increase"};
  EXPECT_EQ(picture::texts(*shown()->list), labels);
  close();
  EXPECT_FALSE(WinIsWindow(client));
}

TEST_F(ThreeWindowTest, CellsAreColouredByTheirChangeRelativeToTheReferenceDepth) {
  struct Case {
    double percent;
    long color;
  };
  const Case cases[] = {{3, CLR_PINK},    {6, CLR_RED},    {-3, CLR_GREEN}, {-6, CLR_BLACK},
                        {0.2, CLR_CYAN},  {-0.2, CLR_CYAN}, {0, CLR_CYAN},   {0.7, CLR_YELLOW},
                        {-0.7, CLR_BLUE}, {1.5, CLR_PINK}};
  const int n = static_cast<int>(std::size(cases));
  for (int c = 0; c < n; ++c) bedlevchange[2 + c][3][0] = cases[c].percent / 100 * dref;
  open();
  for (int c = 0; c < n; ++c) {
    SCOPED_TRACE(cases[c].percent);
    EXPECT_EQ(cell(2 + c, 3).color, cases[c].color);
  }
}

TEST_F(ThreeWindowTest, ViewCommandsChangeTheViewMatrixWithoutRebuilding) {
  struct Case {
    const char* name;
    std::vector<unsigned> commands;
    Matrix view;
  };
  const Case cases[] = {
      {"Enlarge twice", {402, 402}, {.m11 = 1.72265625, .m22 = 1.72265625}},
      {"Shrink after Enlarge is not 1", {402, 401}, {.m11 = 0.763916015625, .m22 = 0.763916015625}},
      {"Thick", {406}, {.m11 = 1.1875}},
      {"Thin", {407}, {.m11 = 0.58203125}},
      {"Left", {408}, {.m31 = -200}},
      {"Right", {403}, {.m31 = 200}},
      {"Up", {404}, {.m32 = 200}},
      {"Down", {405}, {.m32 = -200}},
      {"Enlarge then Right: the move is not scaled", {402, 403}, {.m11 = 1.3125, .m22 = 1.3125, .m31 = 200}},
      {"Higher and Lower do nothing", {416, 417}, {}},
      {"Back restores the identity", {402, 408, 404, 406, 409}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    auto before = shown()->list;
    for (unsigned id : c.commands) command(id);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown() && shown()->transform == c.view; }));
    EXPECT_EQ(shown()->list, before);  // the same retained picture
    EXPECT_EQ(GpiQueryDefaultViewMatrix(threeWindow.hps), c.view);
    close();
  }
}

TEST_F(ThreeWindowTest, RotationTurnsTheXAxisAndIsKeptBetweenWindows) {
  open();
  command(410);  // RotateLeft: h = 0.6, X = trunc(0.6 x 29.0909 + 190.9089 + 21) = 229
  EXPECT_EQ(node(3, 4), (Point{229, 263}));
  command(411);  // RotateRight: 0.6 x 1.5 in single precision
  EXPECT_EQ(horAdjust, 0.6f * 1.5f);
  EXPECT_NE(horAdjust, 1.0f);
  close();
  open();
  EXPECT_EQ(horAdjust, 0.6f * 1.5f);
  horAdjust = 1.0f;
  command(412);  // RotateUp: v = 0.6, Y = trunc(272.7261 - 0.6 x 29.0909 + 20) = 275
  EXPECT_EQ(node(3, 4), (Point{240, 275}));
  command(413);
  EXPECT_EQ(vertAdjust, 0.6f * 1.5f);
  // The projection scales stay those of the window's creation.
  EXPECT_NEAR(BcgiXscale, 31.81815, 1e-4);
}

TEST_F(ThreeWindowTest, BedChangeAppliesAndUndoesFromTheWindow) {
  test::MessageBoxRecorder recorder;
  MessageBoxHandler* gui = setMessageBoxHandler(&recorder);
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) bedlevchange[i][j][0] = 0.02;
  FlagBedChangePending = 1;
  std::vector<double> bed;
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int j = 0; j <= ynumber + 1; ++j)
      for (int k = 0; k <= znumber + 1; ++k) bed.push_back(zval[i][j][k]);
  auto same = [&] {
    std::size_t n = 0;
    for (int i = 0; i <= xnumber + 1; ++i)
      for (int j = 0; j <= ynumber + 1; ++j)
        for (int k = 0; k <= znumber + 1; ++k)
          if (zval[i][j][k] != bed[n++]) return false;
    return true;
  };
  open();
  const float xs = BcgiXscale, ys = BcgiYscale, zs = BcgiZscale;

  // Refused while a flow computation runs: nothing changes.
  {
    std::lock_guard<std::mutex> hold(flagLock);
    gFlagFlow = 1;
  }
  command(134);
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_EQ(recorder.boxes()[0].text, "The model you are trying to start is currently blocked by another process");
  EXPECT_TRUE(same());
  {
    std::lock_guard<std::mutex> hold(flagLock);
    gFlagFlow = 0;
  }

  command(134);  // BedchangeT+: the uniform 2 cm rise moves the inner node (3, 4) to 1.02 m
  EXPECT_NEAR(zval[3][4][1], 1.02, 1e-12);
  // Redrawn at the new bed with the scales of the creation:
  // 254.5431 x 0.52 - 29.0909 + 145.4545 + 20 = 268.7
  EXPECT_EQ(node(3, 4), (Point{240, 268}));
  EXPECT_EQ(BcgiXscale, xs);
  EXPECT_EQ(BcgiYscale, ys);
  EXPECT_EQ(BcgiZscale, zs);

  command(135);  // BedchangeT-: the bed exactly as before
  EXPECT_TRUE(same());
  EXPECT_EQ(node(3, 4), (Point{240, 263}));
  EXPECT_EQ(recorder.boxes().size(), 1u);
  close();
  setMessageBoxHandler(gui);
}

// Saved, and drawn again by Qt's own SVG renderer: the hatched bed cells
// show their hatch in the class colour, as on screen.
TEST_F(ThreeWindowTest, SaveWritesTheBedPictureWithItsHatchedCells) {
  bedlevchange[5][4][0] = 0.03 * dref;  // pink
  open();
  ASSERT_TRUE(test::savedPicture([&] { command(100); }));
  EXPECT_NE(readFile("bedfile.met").find("Increase"), std::string::npos);
  const std::vector<Point> ring = cell(5, 4).ring;
  close();
  const QImage page = test::savedPage(folder + "/bedfile.met");
  ASSERT_FALSE(page.isNull());
  // The pels around the cell's centre (a parallelogram some 14 by 63 units).
  ASSERT_EQ(ring.size(), 5u);
  const int cx = (ring[0].x + ring[1].x + ring[2].x + ring[3].x) / 4, cy = (ring[0].y + ring[1].y + ring[2].y + ring[3].y) / 4;
  int inked = 0, pink = 0;
  for (int x = cx - 4; x <= cx + 4; ++x)
    for (int y = cy - 4; y <= cy + 4; ++y) {
      const QColor c = page.pixelColor(x, flippedRow(y, page.height()));
      inked += c != QColor(255, 255, 255);
      pink += c.red() > 200 && c.blue() > 200 && c.green() < 150;
    }
  EXPECT_GT(inked, 5);
  EXPECT_LT(inked, 81);  // a hatch, not a fill
  EXPECT_GT(pink, 0);
}


// The channel's plan (11 x 6 nodes, 100 m by 10 m) on a bed falling 2 m
// along it, from 0 m, from -2 m (a bed below datum) and from 250 m (a bed
// high above it): the same picture, filling the frame's height and the
// width left of the legend, clear of the window's left and lower edges.
TEST_F(ThreeWindowTest, BedOfAnyDatumFillsThePicture) {
  std::vector<std::vector<Area>> pictures;
  for (double top : {0.0, -2.0, 250.0}) {
    SCOPED_TRACE(top);
    releaseArrays();
    xnumber = 11, ynumber = 6, znumber = 2, lnumber = 1;
    ASSERT_EQ(kyalloc(), 0);
    for (int i = 1; i <= xnumber; ++i)
      for (int j = 1; j <= ynumber; ++j) {
        xval[i][j] = 10.0 * (i - 1);
        yval[i][j] = 2.0 * (j - 1);
        zval[i][j][1] = top - 0.2 * (i - 1);
        zval[i][j][2] = zval[i][j][1] + 2;
      }
    open();
    // Xs = 350 / (1.1 x 10 + 1e-5), Ys = 280 / (1.1 x 2 + 1e-5), Zs = 160 / (1.1 x 100 + 1e-5).
    EXPECT_NEAR(BcgiXscale, 31.81815, 1e-4);
    EXPECT_NEAR(BcgiYscale, 127.27215, 1e-4);
    EXPECT_NEAR(BcgiZscale, 1.4545454, 1e-6);
    // Node (1, 1), upstream on the right bank at the top of the bed:
    // (21, 127.272 x 2 + 145.4545 + 20 = 419.999); node (11, 6) downstream on
    // the left bank, 2 m lower: (145.4545 + 318.1815 + 21, 20).
    EXPECT_EQ(cell(2, 2).ring[0], (Point{21, 419}));
    EXPECT_EQ(node(11, 6), (Point{484, 20}));
    int xlo = 1000, xhi = -1000, ylo = 1000, yhi = -1000;
    for (const Area& a : areasOf(*shown()->list))
      for (Point p : a.ring) xlo = std::min(xlo, p.x), xhi = std::max(xhi, p.x), ylo = std::min(ylo, p.y), yhi = std::max(yhi, p.y);
    EXPECT_EQ(xlo, 21);
    EXPECT_EQ(xhi, 484);
    EXPECT_EQ(ylo, 20);
    EXPECT_EQ(yhi, 419);
    pictures.push_back(areasOf(*shown()->list));
    close();
  }
  for (std::size_t n = 0; n < pictures[0].size(); ++n) {
    EXPECT_EQ(pictures[1][n].ring, pictures[0][n].ring);
    EXPECT_EQ(pictures[2][n].ring, pictures[0][n].ring);
  }
}

// A grid of three lines has no node column (2, 4): the reference depth is
// taken at (2, 3); a column without depth there classifies a change by its
// sign alone.
TEST_F(ThreeWindowTest, NarrowGridAndDryReferenceColumn) {
  releaseArrays();
  xnumber = 3, ynumber = 3, znumber = 2, lnumber = 1;
  ASSERT_EQ(kyalloc(), 0);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      xval[i][j] = 10.0 * (i - 1);
      yval[i][j] = 2.0 * (j - 1);
      zval[i][j][1] = 1.0;
      zval[i][j][2] = 3.0;
    }
  zval[2][4][2] = -99;  // outside the grid: must not be read
  const double change[] = {0.04, 0.001, -0.03};  // of 2 m: 2 %, 0.05 %, -1.5 %
  bedlevchange[2][2][0] = change[0], bedlevchange[2][3][0] = change[1], bedlevchange[3][2][0] = change[2];
  open();
  EXPECT_EQ(cell(2, 2).color, CLR_PINK);
  EXPECT_EQ(cell(2, 3).color, CLR_CYAN);
  EXPECT_EQ(cell(3, 2).color, CLR_GREEN);
  close();
  zval[2][3][2] = 1.0;  // no depth at the reference column
  bedlevchange[3][3][0] = 0;
  open();
  EXPECT_EQ(cell(2, 2).color, CLR_RED);
  EXPECT_EQ(cell(3, 2).color, CLR_BLACK);
  EXPECT_EQ(cell(3, 3).color, CLR_CYAN);
}

}  // namespace
