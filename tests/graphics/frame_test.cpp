// The graphics window frame with a window kind of the tests' own: a small
// map of the plan nodes, drawn into the 700 by 400 frame from the model
// arrays under the model lock.
#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "graphics/GraphicsDraw.h"
#include "graphics/GraphicsFrame.h"
#include "model/flags.h"
#include "model/grid.h"
#include "model/kyalloc.h"
#include "model/settings.h"
#include "platform/pmgui.h"
#include "platform/pmres.h"
#include "platform/pmtest.h"
#include "support/guienv.h"
#include "support/testcase.h"

using namespace pm;

namespace {

// --- the test window kind ---
double t_xscale, t_yscale, t_movex, t_movey, t_mult;
double* testMultiplier() { return &t_mult; }
// The view commands work on the t_ variables, which start from the shared view settings when the
// window opens, so xscale and yscale themselves stay as they are. VarEnlarge and VarShrink act on
// t_mult, which returns to 1 with Back and with every new window.
const GraphicsView testView{.scaleX = &t_xscale,
                            .scaleY = &t_yscale,
                            .moveX = &t_movex,
                            .moveY = &t_movey,
                            .homeX = &xscale,
                            .homeY = &yscale,
                            .multiplier = testMultiplier,
                            .varEnlarge = 2.1,
                            .varShrink = 0.5,
                            .backResetsMultiplier = true,
                            .multipliers = {&t_mult}};
Hab habTest;
int gFlagTest;

// Written by the window's thread while the test thread polls them, hence atomic. The counts are
// not reset between tests, so a test compares them with a value it took earlier.
std::atomic<int> pictures{0};
std::atomic<int> rebuildsAsked{0};
std::atomic<bool> pictureOnOwnThread{false};
std::atomic<int> nodeSeen{0};
std::thread::id testThread;
std::atomic<bool> bedChangeRan{false}, bedChangeLocked{false};

// Nodes (a, b) at (s xval, s yval) with s fitting the largest coordinate into
// 700 by 400, moved by the offsets; one red line from the origin to node (3, 3).
void testPicture(Hps ps) {
  // Starting at 0.1 keeps the divisions below away from zero when the coordinates are all zero.
  double xmax = 0.1, ymax = 0.1;
  for (int i = 1; i <= xnumber; ++i)
    for (int j = 1; j <= ynumber; ++j) {
      xmax = std::max(xmax, std::abs(xval[i][j]));
      ymax = std::max(ymax, std::abs(yval[i][j]));
    }
  // With the fixture's extent of 70 by 40 both quotients are 10, and the view scales then stretch
  // each axis on its own.
  const double s = std::min(700 / xmax, 400 / ymax), sx = s * t_xscale, sy = s * t_yscale;
  const Point origin{unitTrunc(700 * t_movex), unitTrunc(400 * t_movey)};
  GpiSetColor(ps, CLR_RED);
  GpiMove(ps, origin);
  // The offset is added before truncating, so Right moves the end from 350 to 350 + 0.16 x 700 =
  // 462.
  GpiLine(ps, {unitTrunc(sx * xval[3][3] + 700 * t_movex), unitTrunc(sy * yval[3][3] + 400 * t_movey)});
  GpiCharStringAt(ps, {21, 12}, 20, "KVORA  QWD/QWF - ZAV");
  nodeSeen = xnode;
  pictureOnOwnThread = std::this_thread::get_id() != testThread;
  // Counted last: a test that sees the count rise can rely on nodeSeen and pictureOnOwnThread
  // belonging to this same picture.
  ++pictures;
}

// Only counts the request. Returning false leaves the message to the frame, which then does the
// rebuild.
bool testMessage(Hwnd, Msg msg, Mp, Mp) {
  if (msg == WM_REBUILD) ++rebuildsAsked;
  return false;
}

void testBedChange() {
  // A failed try_lock shows that the lock is held while the change runs. If the lock is obtained
  // it has to be given back at once, or the next rebuild would wait for it forever.
  bedChangeLocked = !modelLock.try_lock();
  if (!bedChangeLocked) modelLock.unlock();
  bedChangeRan = true;
}

// Declared ahead because testWindow names both functions while their bodies refer to testWindow.
Command testCommand(Hwnd, unsigned id);
Mr ClientWinProcTest(Hwnd h, Msg m, Mp a, Mp b);

GraphicsWindow testWindow{.className = "Test Graphics",
                          .title = " Test Graphics ",
                          .menuId = 9101,
                          .proc = ClientWinProcTest,
                          .busyFlag = &gFlagTest,
                          .hab = &habTest,
                          .segment = 132,
                          .timerId = 982,
                          .metafile = "testfile.met",
                          .view = &testView,
                          .picture = testPicture,
                          .command = testCommand,
                          .message = testMessage};

Command testCommand(Hwnd, unsigned id) {
  // 134 is the one command this window handles itself; NotMine passes the others on to the frame.
  // Done asks for no rebuild, so a bed change leaves the picture count as it was.
  if (id != 134) return Command::NotMine;
  guardedBedChange(testWindow, testBedChange);
  return Command::Done;
}
Mr ClientWinProcTest(Hwnd h, Msg m, Mp a, Mp b) { return graphicsWindowProc(testWindow, h, m, a, b); }
void TestThread() { graphicsThread(testWindow); }

// The item ids are the command numbers the tests post. The tilde marks the mnemonic letter and
// shows up as an ampersand in the Qt menu bar. 962 is left out on purpose for the test that an id
// absent from the menu does nothing.
const char* testMenu = R"(
MENU 9101
  SUBMENU 116 "~Move"
    ITEM 408 "~Left"
    ITEM 403 "~Right"
    ITEM 404 "~Up"
    ITEM 405 "~Down"
  END
  SUBMENU 118 "~Scale"
    ITEM 402 "~Enlarge"
    ITEM 401 "~Shrink"
    ITEM 406 "Th~ick"
    ITEM 407 "~Thin"
    ITEM 416 "~Higher"
    ITEM 417 "~Lower"
    ITEM 409 "~Back"
    ITEM 414 "~VarEnlarge"
    ITEM 415 "V~arShrink"
  END
  SUBMENU 699 "~Graph"
    ITEM 701 "~Velocity"
    SUBMENU 908 "~X-val node"
      ITEM 960 "i~++"
      ITEM 921 "70"
    END
  END
  SUBMENU 950 "~Timer"
    ITEM 958 "~End"
    ITEM 957 "~Start"
    ITEM 951 "~2 S"
    ITEM 956 "100 S"
  END
  SUBMENU 100 "S~ystem"
    ITEM 100 "S~ave"
  END
END
)";

// The flag falls to 0 when the window has ended, which happens on another thread, so it is read
// under its lock.
int busyFlag() {
  std::lock_guard<std::mutex> hold(flagLock);
  return gFlagTest;
}

using Line = std::pair<Point, Point>;

// Gives each test a 4 by 4 by 4 grid and drives the window from outside: open, post commands,
// compare the picture, close. open, command and close each wait for the window's thread, so a test
// can look at the results straight afterwards.
class FrameTest : public CaseFolderTest {
 protected:
  void SetUp() override {
    CaseFolderTest::SetUp();
    // A static initialiser runs once per process, so the menu is added for the first test only and
    // later tests just check the remembered result.
    static bool added = [] {
      std::string error;
      bool ok = addResources(testMenu, error);
      EXPECT_TRUE(ok) << error;
      return ok;
    }();
    ASSERT_TRUE(added);
    testThread = std::this_thread::get_id();
    // The sizes have to be set before kyalloc, and the coordinates can be stored only after it.
    xnumber = ynumber = znumber = 4;
    lnumber = 1;
    ASSERT_EQ(kyalloc(), 0);
    // Plan extent 70 by 40 m: the scale is 10 units per metre.
    xval[4][4] = 70;
    yval[4][4] = 40;
    xval[3][3] = 35;
    yval[3][3] = 10;
    xscale = yscale = 1;
    movex = movey = 0;
    xnode = ynode = znode = 2;
    graph = 'g';
  }
  void TearDown() override {
    // A test that stopped at a failed assertion may leave its window open. It is closed before the
    // case is taken down, because its thread draws from the model arrays.
    if (open_) close();
    test::useTestClock(false);
    CaseFolderTest::TearDown();
  }

  // Opens the window as the main window does: busy flag set, then the thread.
  void open() {
    int before = pictures;
    {
      std::lock_guard<std::mutex> hold(flagLock);
      gFlagTest = 1;
    }
    startThread(TestThread);
    ASSERT_TRUE(test::processEventsUntil([&] { return pictures > before; }));
    client = testWindow.client;
    // Set before the next assertion, so that TearDown still closes the window if waiting for idle
    // fails.
    open_ = true;
    ASSERT_TRUE(test::waitIdle(client));
  }
  void close() {
    // Cleared first, so that TearDown does not try to close the window a second time when the wait
    // below fails.
    open_ = false;
    WinPostMsg(client, WM_CLOSE, 0, 0);
    ASSERT_TRUE(test::processEventsUntil([] { return busyFlag() == 0; }));
  }
  void command(unsigned id) {
    // Posted rather than called, so the command runs on the window's own thread. Waiting for idle
    // covers the rebuild it causes as well.
    WinPostMsg(client, WM_COMMAND, MPFROMSHORT(id), 0);
    ASSERT_TRUE(test::waitIdle(client));
  }
  // The red line of the picture the window shows now.
  Line shownLine() {
    FramePtr f = test::lastFrame(client);
    // Anything but one item with one red line gives an empty Line, which equals none of the
    // expected lines and so fails the comparison.
    if (!f || f->items.size() != 1) return {};
    auto lines = picture::lines(*f->items[0].list, CLR_RED);
    return lines.size() == 1 ? lines[0] : Line{};
  }

  Hwnd client;
  bool open_ = false;
};

TEST_F(FrameTest, OpensOnItsOwnThreadWithTitleMenuAndFirstPicture) {
  open();
  EXPECT_TRUE(pictureOnOwnThread);
  QWidget* v = nullptr;
  ASSERT_TRUE(test::processEventsUntil([&] { return (v = widgetOf(client)) && v->isVisible(); }));
  auto* frame = qobject_cast<QMainWindow*>(v->window());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->windowTitle(), " Test Graphics ");
  QStringList bar;
  for (QAction* a : frame->menuBar()->actions()) bar << a->text();
  EXPECT_EQ(bar, (QStringList{"&Move", "&Scale", "&Graph", "&Timer", "S&ystem"}));
  FramePtr f = test::lastFrame(client);
  ASSERT_TRUE(f);
  ASSERT_EQ(f->items.size(), 1u);
  EXPECT_EQ(f->items[0].segment, 132);
  // Node (3, 3) at 35 m, 10 m: 10 units per metre.
  EXPECT_EQ(shownLine(), (Line{{0, 0}, {350, 100}}));
  close();
  EXPECT_FALSE(WinIsWindow(client));
  EXPECT_EQ(testWindow.hps, nullptr);
}

TEST_F(FrameTest, ViewCommandsMoveAndScaleTheCopyAndRebuild) {
  struct Case {
    const char* name;
    std::vector<unsigned> commands;
    Line line;
  };
  const Case cases[] = {
      {"Right: 0.16 of 700", {403}, {{112, 0}, {462, 100}}},
      {"Up: 0.2 of 400", {404}, {{0, 80}, {350, 180}}},
      {"Down: 0.21 of 400", {405}, {{0, -84}, {350, 16}}},
      {"Enlarge: both scales x 1.2", {402}, {{0, 0}, {420, 120}}},
      {"Shrink: both scales / 1.25", {401}, {{0, 0}, {280, 80}}},
      {"Thick: the x scale only", {406}, {{0, 0}, {420, 100}}},
      {"Thin", {407}, {{0, 0}, {280, 100}}},
      {"Higher: the y scale x 1.25", {416}, {{0, 0}, {350, 125}}},
      {"Lower", {417}, {{0, 0}, {350, 80}}},
      {"Back after moving and scaling", {403, 402, 416, 409}, {{0, 0}, {350, 100}}},
      {"VarEnlarge changes no view", {414}, {{0, 0}, {350, 100}}},
      {"j++ is not on the menu: nothing", {962}, {{0, 0}, {350, 100}}},
  };
  // A new window for each case starts again from the home view, so no case depends on the one
  // before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    int before = pictures;
    for (unsigned id : c.commands) command(id);
    EXPECT_EQ(shownLine(), c.line);
    // Every command rebuilds once, even VarEnlarge, which leaves the line where it was. Back after
    // three others therefore counts four pictures, and the unknown 962 none.
    EXPECT_EQ(pictures - before, c.commands[0] == 962 ? 0 : static_cast<int>(c.commands.size()));
    close();
  }
}

TEST_F(FrameTest, StepsAreNotOpposites) {
  movex = 0.1;
  xscale = 2;
  open();
  command(408);
  command(403);
  // Left takes off 0.14 and Right adds 0.16, so the pair leaves 0.02.
  EXPECT_NEAR(t_movex, 0.1 + 0.02, 1e-15);
  command(404);
  command(405);
  // Up adds 0.2 and Down takes off 0.21.
  EXPECT_NEAR(t_movey, -0.01, 1e-15);
  command(402);
  command(401);
  // 1.2 / 1.25 = 0.96, so Enlarge followed by Shrink ends a little smaller than it began.
  EXPECT_NEAR(t_xscale, 2 * 0.96, 1e-15);
  command(414);
  command(414);
  EXPECT_NEAR(t_mult, 2.1 * 2.1, 1e-15);
  command(409);  // home view of the window's opening, multiplier back to 1
  EXPECT_EQ(t_movex, 0.1);
  EXPECT_EQ(t_xscale, 2);
  EXPECT_EQ(t_mult, 1);
  // Moves the multiplier off 1, so that the check after reopening cannot pass on a leftover value.
  command(415);
  close();
  open();  // a new window starts with its multipliers at 1
  EXPECT_EQ(t_mult, 1);
}

TEST_F(FrameTest, SharedSettingsChangeAndNodesStayInsideTheGrid) {
  open();
  command(701);
  EXPECT_EQ(graph, 'V');
  command(921);  // xnode := 70 on a grid of 4 cross-sections: the last one
  EXPECT_EQ(xnode, 4);
  // nodeSeen is what the rebuild read, so this shows that the node was already limited when the
  // picture was drawn.
  EXPECT_EQ(nodeSeen, 4);
  command(960);  // i++ beyond the last node
  EXPECT_EQ(nodeSeen, 4);
  close();
}

// The shared settings are read by every window's rebuild under the model
// lock, so a command changes them only under it: never while another
// window draws (or a computation holds the model).
TEST_F(FrameTest, SharedSettingsChangeOnlyUnderTheModelLock) {
  open();
  for (unsigned id : {701u, 960u}) {
    SCOPED_TRACE(id);
    std::unique_lock model(modelLock);  // another window rebuilds
    const char letter = graph;
    const int x = xnode;
    // Posted directly, since command() would wait for an idle window while this thread still holds
    // the lock it needs.
    WinPostMsg(client, WM_COMMAND, MPFROMSHORT(id), 0);
    while (modelLock.waiting() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The window's thread is now waiting for the model lock, so unchanged values show that the
    // command takes the lock before it writes.
    EXPECT_EQ(graph, letter);
    EXPECT_EQ(xnode, x);
    model.unlock();
    ASSERT_TRUE(test::waitIdle(client));
    std::lock_guard again(modelLock);
    // 701 sets the letter to V, and 960 steps xnode from 2 to 3, which is inside the grid of 4.
    EXPECT_TRUE(id == 701u ? graph == 'V' : xnode == x + 1);
  }
  close();
}

TEST_F(FrameTest, RebuildWaitsForTheModelLockWhileTheLastPictureIsShown) {
  open();
  QWidget* v = nullptr;
  ASSERT_TRUE(test::processEventsUntil([&] { return (v = widgetOf(client)) && v->isVisible(); }));
  int before = pictures, asked = rebuildsAsked;
  {
    std::lock_guard model(modelLock);  // a computation holds the model
    WinPostMsg(client, WM_COMMAND, MPFROMSHORT(402), 0);
    // Waits for the request and not for idle: the rebuild cannot finish as long as this thread
    // holds the model lock.
    ASSERT_TRUE(test::processEventsUntil([&] { return rebuildsAsked > asked; }));
    EXPECT_EQ(pictures, before);
    EXPECT_EQ(shownLine(), (Line{{0, 0}, {350, 100}}));
    // The window is repainted from the last picture meanwhile.
    QWidget* top = v->window();
    top->resize(top->width() + 40, top->height() + 30);
    QCoreApplication::processEvents();
    QImage img = v->grab().toImage();
    bool red = false;  // the line (0, 0)-(350, 100) passes (175, 50)
    // Drawing coordinates count upward from the bottom and image rows downward from the top, hence
    // the flipped row. Three rows allow for rounding in the painted line.
    for (int y = 49; y <= 51; ++y) red = red || img.pixelColor(175, flippedRow(y, img.height())) == QColor(255, 0, 0);
    EXPECT_TRUE(red);
  }
  ASSERT_TRUE(test::waitIdle(client));
  // Exactly one picture follows once the lock is free, drawn with both scales at 1.2: 350 x 1.2 =
  // 420 and 100 x 1.2 = 120.
  EXPECT_EQ(pictures, before + 1);
  EXPECT_EQ(shownLine(), (Line{{0, 0}, {420, 120}}));
  close();
}

TEST_F(FrameTest, TimerRebuildsAtItsIntervalAndEndsWithTheWindow) {
  test::useTestClock(true);
  open();
  // Moves the test clock on and returns how many pictures that caused. Steps of 1999 and 1 ms pin
  // the interval to exactly 2000.
  auto tick = [&](std::int64_t ms) {
    int before = pictures;
    test::advanceClock(ms);
    EXPECT_TRUE(test::waitIdle(client));
    return pictures - before;
  };
  command(951);  // 2 s
  EXPECT_EQ(tick(10000), 0);  // not started
  command(957);
  EXPECT_EQ(tick(1999), 0);
  EXPECT_EQ(tick(1), 1);
  command(956);  // 100 s, from the next Start
  EXPECT_EQ(tick(2000), 1);
  // End and then Start brings the 100 s into force, so 20 s pass without a picture and the next
  // one comes at exactly 100000 ms.
  command(958);
  EXPECT_EQ(tick(20000), 0);
  command(957);
  EXPECT_EQ(tick(99999), 0);
  EXPECT_EQ(tick(1), 1);
  close();
  // Reopened: the timer is stopped, the interval the one chosen last.
  open();
  EXPECT_EQ(tick(200000), 0);
  command(957);
  EXPECT_EQ(tick(99999), 0);
  EXPECT_EQ(tick(1), 1);
  close();
}

TEST_F(FrameTest, SaveWritesThePictureShownWithoutRebuilding) {
  std::mutex m;
  std::vector<bool> saved;
  // The handler and the waiting test share `saved`, so both take the mutex m.
  test::onMetafileSaved([&](const std::string&, bool ok) {
    std::lock_guard<std::mutex> hold(m);
    saved.push_back(ok);
  });
  auto waitSaved = [&](std::size_t n) {
    return test::processEventsUntil([&] {
      std::lock_guard<std::mutex> hold(m);
      return saved.size() == n;
    });
  };
  // An existing file of that name has to be replaced by the new picture.
  writeFile("testfile.met", "an older picture");
  open();
  int before = pictures;
  command(100);
  ASSERT_TRUE(waitSaved(1));
  EXPECT_TRUE(saved[0]);
  // Save writes the picture already held, so the count does not move.
  EXPECT_EQ(pictures, before);
  std::string svg = readFile("testfile.met");
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("KVORA  QWD/QWF - ZAV"), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  EXPECT_TRUE(testWindow.hmf);

  // A write that cannot complete leaves what is there.
  std::filesystem::remove(folder + "/testfile.met");
  // A directory with a file in it cannot be replaced by the metafile, which makes the write fail
  // on purpose. The file inside must survive.
  std::filesystem::create_directory(folder + "/testfile.met");
  writeFile("testfile.met/keep", "kept");
  command(100);
  ASSERT_TRUE(waitSaved(2));
  EXPECT_FALSE(saved[1]);
  EXPECT_EQ(readFile("testfile.met/keep"), "kept");
  close();
  // The handler holds references to m and saved, so it has to be removed before they go out of
  // scope.
  test::onMetafileSaved(nullptr);
}

TEST_F(FrameTest, BedChangeRunsUnderTheModelLockOnlyWhenNoTaskBlocksIt) {
  test::MessageBoxRecorder recorder;
  MessageBoxHandler* gui = setMessageBoxHandler(&recorder);
  const Hwnd mainWindow{4242};  // the box belongs to the main window, as every blocked box
  blockedBoxOwner = mainWindow;
  open();
  struct Case {
    int init, flow, sedim, read;
    bool runs;
  };
  // The change runs only with gFlagInit set and the three task flags clear. The first case lacks
  // the initialisation, the next three each have one task running, and the last one is free.
  for (Case c : {Case{0, 0, 0, 0, false}, Case{1, 1, 0, 0, false}, Case{1, 0, 1, 0, false}, Case{1, 0, 0, 1, false},
                 Case{1, 0, 0, 0, true}}) {
    SCOPED_TRACE(testing::Message() << c.init << c.flow << c.sedim << c.read);
    {
      std::lock_guard<std::mutex> hold(flagLock);
      gFlagInit = c.init, gFlagFlow = c.flow, gFlagSedim = c.sedim, gFlagRead = c.read;
    }
    // Cleared for each case, since a value left from an earlier run would hide a change that did
    // not happen.
    bedChangeRan = bedChangeLocked = false;
    std::size_t boxes = recorder.boxes().size();
    int before = pictures;
    command(134);
    EXPECT_EQ(bedChangeRan, c.runs);
    EXPECT_EQ(bedChangeLocked, c.runs);
    EXPECT_EQ(pictures, before);  // no rebuild
    auto shown = recorder.boxes();
    // The recorder keeps every box, so the count grows by one for a blocked case and stays the
    // same for the case that runs.
    ASSERT_EQ(shown.size(), boxes + (c.runs ? 0 : 1));
    if (!c.runs) {
      EXPECT_EQ(shown.back().text, "The model you are trying to start is currently blocked by another process");
      EXPECT_EQ(shown.back().caption, "Information message");
      EXPECT_TRUE(shown.back().style & MB_ERROR);
      EXPECT_EQ(shown.back().owner, mainWindow);
    }
  }
  close();
  blockedBoxOwner = NULLHANDLE;
  // The recorder is local to this test, so the earlier handler must be back before it is
  // destroyed.
  setMessageBoxHandler(gui);
  std::lock_guard<std::mutex> hold(flagLock);
  // These flags are shared by the whole program, and later tests expect no task to be running.
  gFlagInit = gFlagFlow = gFlagSedim = gFlagRead = 0;
}

}  // namespace

namespace {

// Compares only the top level of each menu, text and order included. Menu 17 has no timer, 18
// neither graph nor timer, and 499 has its own entries for particles, run and speed.
TEST(GraphicsMenus, TheFiveWindowsMenuBars) {
  struct Case {
    int id;
    std::vector<std::string> bar;
  };
  for (const Case& c : {Case{15, {"~Move", "~Scale", "~Graph", "~Timer", "S~ystem"}},
                        Case{16, {"~Move", "~Scale", "~Graph", "~Timer", "S~ystem"}},
                        Case{17, {"~Move", "~Scale", "~Graph", "S~ystem"}}, Case{18, {"~Move", "~Scale", "S~ystem"}},
                        Case{499, {"~Move", "~Scale", "~Particle", "~Run", "Sp~eed"}}}) {
    SCOPED_TRACE(c.id);
    auto menu = findMenu(c.id);
    ASSERT_TRUE(menu);
    std::vector<std::string> bar;
    for (const MenuItem& item : menu->items) bar.push_back(item.text);
    EXPECT_EQ(bar, c.bar);
  }
}

}  // namespace
