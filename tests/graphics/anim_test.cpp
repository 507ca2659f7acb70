// The particle animation window on the prepared straight channel (11 by 6 by
// 6 nodes, cells 10 m by 2 m, levels 0.4 m apart from the bed at 0 to the
// surface at 2 m) with a uniform velocity field set by hand: the particle's
// start, its steps with the time step and the settling velocity, the nearest
// cell, the restarts at the bed and at the ends of the grid, the click and
// the dynamic segment that holds the disc.
#include <cmath>
#include <filesystem>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "flow/WaterSolve.h"
#include "flow/prepareCase.h"
#include "graphics/AnimateWindow.h"
#include "graphics/GraphicsFrame.h"
#include "model/flags.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/settings.h"
#include "platform/pmgui.h"
#include "platform/pmtest.h"
#include "support/testcase.h"

using namespace pm;

namespace {

int busyAnim() {
  std::lock_guard<std::mutex> hold(flagLock);
  return gFlagAnim;
}

// The disc of a display list: centre and radius of its one arc.
struct Disc {
  Point centre{-1, -1};
  double radius = 0;
  long color = 0;
  int control = 0;
  int arcs = 0;
};
Disc discOf(const DisplayList& list) {
  Disc d;
  for (const Primitive& p : list.prims)
    if (p.kind == Primitive::Arc) {
      d = {list.points[p.first], p.radius, p.color, p.control, d.arcs + 1};
    }
  return d;
}

class AnimateTest : public CaseFolderTest {
 protected:
  void SetUp() override {
    CaseFolderTest::SetUp();
    copyExample("channel");
    prepareCase();
    ASSERT_EQ(xnumber, 11);
    ASSERT_EQ(ynumber, 6);
    ASSERT_EQ(znumber, 6);
    // Levels of exactly 0.4 m, the flow along the channel at 0.5 m/s.
    for (int i = 0; i <= xnumber + 1; ++i)
      for (int j = 0; j <= ynumber + 1; ++j) {
        for (int k = 0; k <= znumber + 1; ++k) zval[i][j][k] = 0.4 * (k - 1);
        for (int k = 0; k <= znumber + 2; ++k) xvel[i][j][k] = 0.5, yvel[i][j][k] = 0, zvel[i][j][k] = 0;
        for (int k = 0; k <= znumber + 1; ++k) diff[i][j][k] = 0;
      }
    ASSERT_DOUBLE_EQ(m_armap[5][4], 20.0);
    MouseScale = 1;
    xscale = yscale = 1;
    movex = movey = 0;
    a_xscale = a_yscale = 1;
    a_movex = a_movey = 0;
    FlagPlotVertical = 0;
    speed = 1;
    ParFallVel = 0;
    xnode = 5;
    ynode = 4;
    graph = 'g';
    ps = GpiCreatePS(nullptr, nullptr, PU_LOENGLISH, false);
  }
  void TearDown() override {
    GpiDestroyPS(ps);
    if (open_) close();
    test::useTestClock(false);
    speed = 1;
    ParFallVel = 0;
    CaseFolderTest::TearDown();
  }

  // Creation and first picture as the window makes them, into `ps`.
  void create() {
    animateSetUp({});
    animatePicture(ps);
  }
  const Segment* particle() const { return picture::segment(ps, AnimParticleSegment); }

  void open() {
    {
      std::lock_guard<std::mutex> hold(flagLock);
      gFlagAnim = 1;
    }
    startThread(AnimateThread);
    ASSERT_TRUE(test::processEventsUntil([&] { return bool(client = test::clientWindow(animateWindow.className)); }));
    open_ = true;
    ASSERT_TRUE(test::waitIdle(client));
  }
  void close() {
    open_ = false;
    WinPostMsg(client, WM_CLOSE, 0, 0);
    ASSERT_TRUE(test::processEventsUntil([] { return busyAnim() == 0; }));
    animateWindow.client = {};
  }
  void post(Msg msg, Mp mp1) {
    WinPostMsg(client, msg, mp1, 0);
    ASSERT_TRUE(test::waitIdle(client));
  }

  Hps ps = nullptr;
  Hwnd client{};
  bool open_ = false;
};

// sqrt(20 m2) / 0.5 m/s x 30 / (sqrt(11 x 6) + 5): a thirtieth of the time to
// cross the cell, scaled for the grid's size.
const double dtHand = std::sqrt(20.0) / (0.5 + 1e-10) * 30 / (std::sqrt(66.0) + 5);

TEST_F(AnimateTest, StartsAtTheTopCellOfTheChosenNodeAndDrawsGridTextsAndDisc) {
  create();
  EXPECT_EQ(kplace[0][0], 5);
  EXPECT_EQ(kplace[0][1], 4);
  EXPECT_EQ(kplace[0][2], 6);
  EXPECT_DOUBLE_EQ(place[0][0], 40);   // node (5, 4)
  EXPECT_DOUBLE_EQ(place[0][1], 6);
  EXPECT_DOUBLE_EQ(place[0][2], 1.8);  // between the levels 1.6 and 2.0
  EXPECT_NEAR(animDt, 20.4456, 1e-4);
  EXPECT_DOUBLE_EQ(animDt, dtHand);
  EXPECT_EQ(tottime, 0);
  EXPECT_EQ(kplaceorig[0][0], 5);
  EXPECT_DOUBLE_EQ(placeorig[0][2], 1.8);

  // The grid at 7 units per metre (700 / 100 m against 400 / 10 m).
  const Segment* grid = picture::segment(ps, AnimGridSegment);
  ASSERT_TRUE(grid && grid->list);
  EXPECT_FALSE(grid->dynamic);
  auto black = picture::lines(*grid->list, CLR_BLACK);
  EXPECT_EQ(black.size(), 4u * 50);
  using Line = std::pair<Point, Point>;
  EXPECT_NE(std::find(black.begin(), black.end(), Line{{140, 14}, {70, 14}}), black.end());  // cell (3, 3)
  EXPECT_EQ(picture::texts(*grid->list),
            (std::vector<std::string>{"Map - Animation", "   minimal straight channel   ", "KVORA  QWD/QWF - ZAV"}));

  // The disc: a green filled circle of radius 5 at the node's picture point,
  // alone in the dynamic segment.
  ASSERT_TRUE(particle() && particle()->list);
  EXPECT_TRUE(particle()->dynamic);
  Disc d = discOf(*particle()->list);
  EXPECT_EQ(d.arcs, 1);
  EXPECT_EQ(d.centre, (Point{280, 42}));
  EXPECT_EQ(d.radius, 5);
  EXPECT_EQ(d.color, CLR_GREEN);
  EXPECT_EQ(d.control, DRO_OUTLINEFILL);
  EXPECT_EQ(particle()->list->prims.size(), 1u);
  EXPECT_TRUE(particle()->transform.isIdentity());

  // Option V turns the texts to run down the left side; no border.
  FlagPlotVertical = 1;
  animatePicture(ps);
  const DisplayList& turned = *picture::segment(ps, AnimGridSegment)->list;
  std::vector<Point> at;
  for (const Primitive& p : turned.prims)
    if (p.kind == Primitive::Text) {
      EXPECT_EQ(p.angle.y, -1);
      at.push_back(turned.points[p.first]);
    }
  EXPECT_EQ(at, (std::vector<Point>{{70, 660}, {42, 660}, {14, 660}}));
  FlagPlotVertical = 0;

  // With 'r' only the texts and the disc.
  graph = 'r';
  animatePicture(ps);
  EXPECT_TRUE(picture::lines(*picture::segment(ps, AnimGridSegment)->list).empty());
  EXPECT_EQ(discOf(*particle()->list).arcs, 1);
}

TEST_F(AnimateTest, OneStepMovesByVelocityTimesStepAndSettlingLowersIt) {
  struct Case {
    const char* name;
    double fallVel, diffusivity, zVelocity, speedFactor;
    double z;  // after the step
    int k;     // the cell it is found in
  };
  const double dt = dtHand;
  const Case cases[] = {
      {"water particle", 0, 0, 0, 1, 1.8, 6},
      {"0.5 mm settles at 0.072 less the diffusivity 0.002", 0.072, 0.002, 0, 1, 1.8 - 0.07 * dt, 4},
      {"5.0 mm where the diffusivity exceeds 0.5 does not settle", 0.5, 0.6, 0, 1, 1.8, 6},
      {"rising water carries it up", 0, 0, 0.01, 1, 1.8 + 0.01 * dt, 6},
      {"Double three times: eight times the step", 0.008, 0, 0, 8, 1.8 - 8 * 0.008 * dt, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i <= xnumber + 1; ++i)
      for (int j = 0; j <= ynumber + 1; ++j)
        for (int k = 0; k <= znumber + 1; ++k) diff[i][j][k] = c.diffusivity, zvel[i][j][k] = c.zVelocity;
    ParFallVel = c.fallVel;
    speed = 1;
    create();
    speed = c.speedFactor;
    animateStep(ps);
    const double dx = c.speedFactor * dt * 0.5;
    EXPECT_DOUBLE_EQ(dXs[0], dx);
    EXPECT_EQ(dYs[0], 0);
    EXPECT_NEAR(place[0][0], 40 + dx, 1e-12);
    EXPECT_DOUBLE_EQ(place[0][1], 6);
    EXPECT_NEAR(place[0][2], c.z, 1e-12);
    EXPECT_NEAR(tottime, c.speedFactor * dt, 1e-12);
    // Nearest centre: x 50.22 lies nearer to 55 (cell 7) than 45; y 6 lies
    // halfway between the centres of lines 4 and 5, the first is kept; the
    // search reaches three cells up, so eight times the step ends at cell 8.
    EXPECT_EQ(kplace[0][0], c.speedFactor == 1 ? 7 : 8);
    EXPECT_EQ(kplace[0][1], 4);
    EXPECT_EQ(kplace[0][2], c.k);
    // The disc is moved by the plan step in picture units, cut to whole units.
    const Matrix m = particle()->transform;
    EXPECT_EQ(m.m31, std::trunc(dx * 7));
    EXPECT_EQ(m.m32, 0);
  }
}

TEST_F(AnimateTest, ReturnsToItsRestartPositionAtTheBedAndTheEndsOfTheGrid) {
  struct Case {
    const char* name;
    int xn;
    double u, fallVel;
  };
  const Case cases[] = {
      {"below the bed", 5, 0.5, 0.5},               // 1.8 - 10.2 m
      {"into the outflow section", 9, 0.5, 0},      // x 90.2: cell 11
      {"into the inflow section", 3, -0.5, 0},      // x 9.8: cell 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i <= xnumber + 1; ++i)
      for (int j = 0; j <= ynumber + 1; ++j)
        for (int k = 0; k <= znumber + 2; ++k) xvel[i][j][k] = c.u;
    xnode = c.xn;
    ParFallVel = c.fallVel;
    create();
    animateStep(ps);
    EXPECT_EQ(kplace[0][0], c.xn);
    EXPECT_EQ(kplace[0][1], 4);
    EXPECT_EQ(kplace[0][2], 6);
    EXPECT_DOUBLE_EQ(place[0][0], 10.0 * (c.xn - 1));
    EXPECT_DOUBLE_EQ(place[0][2], 1.8);
    EXPECT_NEAR(dXs[0], c.u * dtHand, 1e-12);  // the step was made
    EXPECT_TRUE(particle()->transform.isIdentity());  // the disc is back at S
  }
  // A particle inside the grid and above the bed goes on.
  xnode = 5;
  ParFallVel = 0;
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int j = 0; j <= ynumber + 1; ++j)
      for (int k = 0; k <= znumber + 2; ++k) xvel[i][j][k] = 0.5;
  create();
  animateStep(ps);
  EXPECT_EQ(kplace[0][0], 7);
  EXPECT_FALSE(particle()->transform.isIdentity());
}

TEST_F(AnimateTest, OnABankJoinedToASideBlockTheSearchCoversThePlan) {
  // Top cell of cross-section 3 on the bank j = 6, four times the step:
  // x 20 + 40.9 m lies nearest to the centre 65 m of cell 8, beyond the
  // three cells the search reaches from an open column.
  xnode = 3;
  ynode = 6;
  auto stepFromBank = [&] {
    create();
    speed = 4;
    animateStep(ps);
    speed = 1;
    return kplace[0][0];
  };
  MBNo = 1;
  for (int i = 0; i <= xnumber + 1; ++i) Pj2MultiBlock[i][0] = 1;
  EXPECT_EQ(stepFromBank(), 8);
  EXPECT_EQ(kplace[0][1], 6);
  EXPECT_FALSE(particle()->transform.isIdentity());  // a joined bank lets it go on
  for (int i = 0; i <= xnumber + 1; ++i) Pj2MultiBlock[i][0] = 0;
  // Unjoined: the search ends at cell 6, where the bank sends it back.
  EXPECT_EQ(stepFromBank(), 3);
  EXPECT_TRUE(particle()->transform.isIdentity());
  MBNo = 0;
}

TEST_F(AnimateTest, ClickStartsAtTheTopCellOfTheNearestNode) {
  create();
  // Node (8, 2) is drawn at (490, 14); the disc goes where the user clicked.
  animateClick(493, 10);
  EXPECT_EQ(kplace[0][0], 8);
  EXPECT_EQ(kplace[0][1], 2);
  EXPECT_EQ(kplace[0][2], 6);
  EXPECT_DOUBLE_EQ(place[0][0], 70);
  EXPECT_DOUBLE_EQ(place[0][1], 2);
  EXPECT_DOUBLE_EQ(place[0][2], 1.8);
  animatePicture(ps);
  EXPECT_EQ(discOf(*particle()->list).centre, (Point{493, 10}));
  EXPECT_EQ(kplaceorig[0][0], 8);

  // More than 1000 units from every node: the cell is kept, the particle put
  // back at the cell's node, the disc drawn at the click.
  place[0][0] = 77;
  animateClick(2000, 1500);
  EXPECT_EQ(kplace[0][0], 8);
  EXPECT_EQ(kplace[0][1], 2);
  EXPECT_DOUBLE_EQ(place[0][0], 70);
  EXPECT_EQ(animStart, (Point{2000, 1500}));

  // The pointer scale turns pels into picture units.
  MouseScale = 2;
  animateClick(140, 21);  // (280, 42): node (5, 4)
  EXPECT_EQ(kplace[0][0], 5);
  EXPECT_EQ(kplace[0][1], 4);
  EXPECT_EQ(animStart, (Point{280, 42}));
}

TEST_F(AnimateTest, WindowRunsTheParticleOnItsTimerAndRestartsAtAClick) {
  test::useTestClock(true);
  open();
  FramePtr f = test::lastFrame(client);
  ASSERT_TRUE(f);
  ASSERT_EQ(f->items.size(), 1u);
  EXPECT_EQ(f->items[0].segment, AnimGridSegment);
  ASSERT_EQ(f->dynamics.size(), 1u);
  EXPECT_EQ(f->dynamics[0].segment, AnimParticleSegment);
  EXPECT_EQ(discOf(*f->dynamics[0].list).centre, (Point{280, 42}));

  // No ticks before Run; then one per 100 ms.
  test::advanceClock(1000);
  ASSERT_TRUE(test::waitIdle(client));
  EXPECT_EQ(place[0][0], 40);
  post(WM_COMMAND, MPFROMSHORT(501));
  test::advanceClock(100);
  ASSERT_TRUE(test::waitIdle(client));
  {
    std::lock_guard model(modelLock);
    EXPECT_NEAR(place[0][0], 40 + 0.5 * dtHand, 1e-12);
  }
  f = test::lastFrame(client);
  ASSERT_TRUE(f && f->dynamics.size() == 1);
  EXPECT_EQ(f->dynamics[0].transform.m31, 71);  // 10.22 m x 7

  // Grain size and speed take effect at the next tick, without a rebuild.
  post(WM_COMMAND, MPFROMSHORT(509));
  post(WM_COMMAND, MPFROMSHORT(520));
  EXPECT_EQ(ParFallVel, 0.072);
  EXPECT_EQ(speed, 2);
  post(WM_COMMAND, MPFROMSHORT(521));
  EXPECT_EQ(speed, 1);

  // A click at node (8, 2) restarts the particle there and redraws the disc.
  post(WM_BUTTON1DOWN, MPFROM2SHORT(490, 14));
  {
    std::lock_guard model(modelLock);
    EXPECT_EQ(kplace[0][0], 8);
    EXPECT_EQ(kplaceorig[0][0], 8);
    EXPECT_DOUBLE_EQ(place[0][0], 70);
  }
  f = test::lastFrame(client);
  ASSERT_TRUE(f && f->dynamics.size() == 1);
  EXPECT_EQ(discOf(*f->dynamics[0].list).centre, (Point{490, 14}));
  EXPECT_TRUE(f->dynamics[0].transform.isIdentity());

  // A view command rebuilds the grid with the view copy.
  post(WM_COMMAND, MPFROMSHORT(402));
  EXPECT_DOUBLE_EQ(a_xscale, 1.2);
  close();
  EXPECT_FALSE(WinIsWindow(client));
}

}  // namespace

// Section "70" and line 40 on the 11 by 6 channel: the window starts the
// particle at the last node that bounds cells, (11, 6), and draws the disc
// there, not at the picture's origin.
TEST_F(AnimateTest, NodeChoicesBeyondTheGridStartAtTheLastNode) {
  xnode = 70;
  ynode = 40;
  open();
  EXPECT_EQ(xnode, 11);
  EXPECT_EQ(ynode, 6);
  FramePtr f = test::lastFrame(client);
  ASSERT_TRUE(f && f->dynamics.size() == 1);
  EXPECT_EQ(discOf(*f->dynamics[0].list).centre, (Point{700, 70}));
  std::lock_guard model(modelLock);
  EXPECT_EQ(kplace[0][0], 11);
  EXPECT_DOUBLE_EQ(place[0][0], 100);
  EXPECT_DOUBLE_EQ(place[0][1], 10);
}

// The T-junction with its computed flow: a particle released in the side
// channel (stored behind the main block, sections 22..27, running from the
// bank along -y) passes the joint into the main channel, is carried
// downstream, and comes back to its start at the main block's outlet
// section 21, never beyond a bank of the main channel (y 0..10 m).
class TributaryTest : public CaseFolderTest {
 protected:
  void SetUp() override {
    CaseFolderTest::SetUp();
    copyExample("tjunction");
    prepareCase();
    WaterSolve();
    ASSERT_EQ(xnumber, 27);
    ASSERT_EQ(MBSkjot[1], 21);
    a_xscale = a_yscale = 1;
    a_movex = a_movey = 0;
    speed = 1;
    ParFallVel = 0;
    graph = 'g';
    ps = GpiCreatePS(nullptr, nullptr, PU_LOENGLISH, false);
  }
  void TearDown() override {
    GpiDestroyPS(ps);
    speed = 1;
    CaseFolderTest::TearDown();
  }
  Hps ps = nullptr;
};

TEST_F(TributaryTest, ParticleFromTheSideChannelLeavesByTheMainOutlet) {
  for (double factor : {1.0, 0.5, 0.25}) {
    SCOPED_TRACE(factor);
    xnode = 25;  // the middle of the side channel, 6 m from the bank
    ynode = 4;
    animateSetUp({});
    animatePicture(ps);
    speed = factor;
    ASSERT_LT(place[0][1], -5);
    bool inMain = false;
    double x = 0, y = 0;
    int steps = 0;
    for (; steps < 2000; ++steps) {
      x = place[0][0] + animDt * speed * xvel[kplace[0][0]][kplace[0][1]][kplace[0][2]];
      y = place[0][1] + animDt * speed * yvel[kplace[0][0]][kplace[0][1]][kplace[0][2]];
      animateStep(ps);
      if (kplace[0][0] == kplaceorig[0][0] && place[0][0] == placeorig[0][0] && place[0][1] == placeorig[0][1]) break;
      if (kplace[0][0] <= MBSkjot[1]) {
        inMain = true;
        EXPECT_GE(place[0][1], 0) << "step " << steps;
        EXPECT_LE(place[0][1], 10) << "step " << steps;
      }
    }
    EXPECT_TRUE(inMain);
    EXPECT_LT(steps, 2000);
    // The last step ends at the outlet section, 38..40 m, inside the banks.
    EXPECT_GE(x, 37);
    EXPECT_GE(y, 0);
    EXPECT_LE(y, 10);
  }
}
