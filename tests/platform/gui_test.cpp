// End to end under the offscreen platform: a window thread draws, the GUI
// thread shows the published picture, turns input into messages and saves
// pictures as SVG.
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QRect>
#include <QScreen>
#include <QSvgRenderer>
#include <QWidget>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/pmgpi.h"
#include "platform/pmgui.h"
#include "platform/pmres.h"
#include "graphics/drawn.h"
#include "support/guienv.h"
#include "support/testcase.h"
#include "knownpicture.h"
#include "testwindow.h"

using namespace pm;

namespace {

// The known picture, redrawn into the window's presentation space.
struct KnownPicture {
  // Static because proc is handed over as a plain function with no object behind it. All windows
  // using it would share this one space, so a test may have only one such window open at a time.
  static inline Hps ps = nullptr;
  static inline Hdc windowDc = nullptr;
  static void rebuild() { drawKnownPicture(ps); }
  // Borrows the window's presentation space to record the picture: untie it from the window, tie
  // it to a metafile context, replay the retained segments, then tie it back. Dynamic segments are
  // not drawn here, only the chain.
  static void save(const char* name) {
    Hdc meta = DevOpenMetafileDC(nullptr);
    GpiAssociate(ps, nullptr);
    GpiAssociate(ps, meta);
    GpiDrawChain(ps);
    GpiAssociate(ps, nullptr);
    // The window gets its space back before the file is written, so the next WM_PAINT draws on the
    // window again even when saving fails. Closing the metafile context is what yields the handle
    // to save.
    GpiAssociate(ps, windowDc);
    GpiSaveMetaFile(DevCloseDC(meta), name);
  }
  static std::optional<Mr> proc(Hwnd h, Msg msg, Mp mp1, Mp) {
    switch (msg) {
      case WM_CREATE:
        // The context comes first because the space is created already tied to it, and the picture
        // last because it is drawn into that space.
        windowDc = WinOpenWindowDC(h);
        ps = GpiCreatePS(nullptr, windowDc, PU_LOENGLISH, true);
        rebuild();
        return 0;
      case WM_PAINT:
        WinBeginPaint(h, ps, nullptr);
        // The order sets what lies on top: background, retained picture, then the dynamic segments
        // over it.
        GpiErase(ps);
        GpiDrawChain(ps);
        GpiDrawDynamics(ps);
        WinEndPaint(ps);
        return 0;
      case WM_TIMER:  // the particle moves 50 units right
        // Segment 131 is taken off at its old place before its transform changes, and drawn again
        // after. TRANSFORM_ADD builds on the transform it already has, so two ticks would move it
        // by 100, not 50. The retained picture is not redrawn.
        GpiRemoveDynamics(ps, 131, 131);
        GpiSetSegmentTransformMatrix(ps, 131, Matrix{1, 0, 0, 1, 50, 0}, TRANSFORM_ADD);
        GpiDrawDynamics(ps);
        return 0;
      case WM_COMMAND:
        // Command 100 saves into the test's folder; 101 names a folder that does not exist, to
        // bring about a failed save.
        if (SHORT1FROMMP(mp1) == 100) save("mapfile.met");
        if (SHORT1FROMMP(mp1) == 101) save("no-such-folder/mapfile.met");
        return 0;
      case WM_DESTROY:
        GpiDestroyPS(ps);
        return 0;
    }
    return std::nullopt;
  }
};

class GuiTest : public CaseFolderTest {
 protected:
  QWidget* viewOf(TestWindow& w) {
    QWidget* v = nullptr;
    // Waits for three things in turn: the widget exists, it is visible, and the window's thread
    // has published at least one frame. Without the last, a grab could catch an empty window. On a
    // timeout the result may be null, so callers assert on it.
    bool shown = test::processEventsUntil([&] {
      v = widgetOf(w.client);
      return v && v->isVisible() && test::publishCount(w.client) > 0;
    });
    EXPECT_TRUE(shown);
    return v;
  }
  // The widget's pixel at picture point (x, y).
  static QColor at(const QImage& img, int x, int y) { return img.pixelColor(x, flippedRow(y, img.height())); }
  static QImage grab(QWidget* v) {
    // Lets pending resizes and updates reach the widget first, so the grab shows its present
    // state.
    QCoreApplication::processEvents();
    return v->grab().toImage();
  }
};

TEST_F(GuiTest, ShowsThePublishedPictureWithLowerLeftOrigin) {
  TestWindow w(KnownPicture::proc);
  QWidget* v = viewOf(w);
  ASSERT_NE(v, nullptr);
  EXPECT_GE(v->width(), 980);
  EXPECT_GE(v->height(), 680);
  QImage img = grab(v);
  // Each point is given from the lower left corner. The two white points, 50 units away from a
  // coloured one, show that the shapes are in place and not merely that some colour is there.
  EXPECT_EQ(at(img, 200, 100), QColor(255, 0, 0));
  EXPECT_EQ(at(img, 450, 250), QColor(0, 0, 255));
  EXPECT_EQ(at(img, 600, 100), QColor(0, 255, 0));
  EXPECT_EQ(at(img, 200, 150), QColor(255, 255, 255));
  EXPECT_EQ(at(img, 650, 100), QColor(255, 255, 255));
  w.close();
}

TEST_F(GuiTest, DynamicSegmentMovesByItsTransformWithoutARebuild) {
  // Switched on before the window exists, so that its timer runs on test time, and off again at
  // the end because the setting outlasts the test.
  test::useTestClock(true);
  TestWindow w([](Hwnd h, Msg msg, Mp mp1, Mp mp2) -> std::optional<Mr> {
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == 501) WinStartTimer(nullptr, h, 800, 100);
    return KnownPicture::proc(h, msg, mp1, mp2);
  });
  QWidget* v = viewOf(w);
  ASSERT_NE(v, nullptr);
  WinPostMsg(w.client, WM_COMMAND, 501, 0);
  // The timer is started by the posted command. If the clock moved on before that command was
  // handled, the 100 ms would pass with no timer to fire.
  ASSERT_TRUE(w.idle());
  std::uint64_t before = test::publishCount(w.client);
  test::advanceClock(100);
  ASSERT_TRUE(w.idle());
  ASSERT_GT(test::publishCount(w.client), before);
  FramePtr f = test::lastFrame(w.client);
  ASSERT_EQ(f->dynamics.size(), 1u);
  // m31 is the shift in x. One tick adds 50 to a segment that has not moved yet; the pixel checks
  // below see the same step as green going from x = 600 to x = 650.
  EXPECT_EQ(f->dynamics[0].transform.m31, 50);
  QImage img = grab(v);
  EXPECT_EQ(at(img, 650, 100), QColor(0, 255, 0));
  EXPECT_EQ(at(img, 600, 100), QColor(255, 255, 255));
  EXPECT_EQ(at(img, 200, 100), QColor(255, 0, 0));  // the retained picture stays
  w.close();
  test::useTestClock(false);
}

TEST_F(GuiTest, RepaintsTheLastPictureWhileItsThreadWaits) {
  // Declared before the window and so destroyed after it, because the window's procedure holds a
  // reference to it.
  Gate gate;
  TestWindow w([&](Hwnd h, Msg msg, Mp mp1, Mp mp2) -> std::optional<Mr> {
    if (msg == 999) {
      gate.wait();
      return 0;
    }
    return KnownPicture::proc(h, msg, mp1, mp2);
  });
  QWidget* v = viewOf(w);
  ASSERT_NE(v, nullptr);
  WinPostMsg(w.client, 999, 0, 0);
  // Goes on only when the thread really stands in the gate. From here on it can draw nothing, so
  // what the grab shows must come from the last published frame.
  ASSERT_TRUE(test::processEventsUntil([&] { return gate.waiting(); }));
  QWidget* top = v->window();
  top->resize(top->width() + 40, top->height() + 30);  // a resize asks the thread for nothing it must do now
  QImage img = grab(v);
  EXPECT_EQ(at(img, 200, 100), QColor(255, 0, 0));
  EXPECT_EQ(at(img, 450, 250), QColor(0, 0, 255));
  // Opened before the close: a thread held in the gate could not handle the close message.
  gate.open();
  w.close();
}

TEST_F(GuiTest, MenuFromResourceIdAndMouseAndCloseBecomeMessages) {
  std::string error;
  ASSERT_TRUE(addResources(R"(
MENU 9015
  SUBMENU 699 "~Graph"
    ITEM 701 "~Velocity"
    SUBMENU 699 "~L-val concentraton"
      ITEM 705 "~Sum"
    END
  END
  ITEM 501 "~Run"
END
)",
                           error))
      << error;
  TestWindow w(nullptr, 9015, " Map Graphics ");
  QWidget* v = nullptr;
  // Waits for visibility alone, not for a published frame as viewOf() does.
  ASSERT_TRUE(test::processEventsUntil([&] { return (v = widgetOf(w.client)) && v->isVisible(); }));
  auto* frame = qobject_cast<QMainWindow*>(v->window());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->windowTitle(), " Map Graphics ");
  QStringList bar;
  for (QAction* a : frame->menuBar()->actions()) bar << a->text();
  // The resource's ~ mnemonic mark becomes Qt's &. Only the two top entries belong to the bar;
  // nested items hang in their own menus.
  EXPECT_EQ(bar, (QStringList{"&Graph", "&Run"}));
  QAction* sum = nullptr;
  // Searches the whole frame, because "~Sum" lies two submenus deep and is not among the bar's own
  // actions.
  for (QAction* a : frame->findChildren<QAction*>())
    if (a->text() == "&Sum") sum = a;
  ASSERT_NE(sum, nullptr);
  sum->trigger();
  frame->menuBar()->actions()[1]->trigger();

  // A press 10 pels right of and 20 up from the lower left corner.
  QPointF local(10, v->height() - 1 - 20);
  QMouseEvent press(QEvent::MouseButtonPress, local, v->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(v, &press);
  // Lets both commands and the press be handled before the close, so that none of them is lost
  // from the log.
  ASSERT_TRUE(w.idle());
  frame->close();  // the user closes: WM_CLOSE to the window thread
  w.join();
  EXPECT_TRUE(test::processEventsUntil([&] { return widgetOf(w.frame) == nullptr; }));

  auto log = w.log();
  std::vector<unsigned> commands;
  for (const Logged& l : log)
    if (l.msg == WM_COMMAND) commands.push_back(SHORT1FROMMP(l.mp1));
  EXPECT_EQ(commands, (std::vector<unsigned>{705, 501}));
  auto press1 = std::find_if(log.begin(), log.end(), [](const Logged& l) { return l.msg == WM_BUTTON1DOWN; });
  ASSERT_NE(press1, log.end());
  // A mouse message packs its point into mp1, with x in the low half and y in the high half.
  EXPECT_EQ(SHORT1FROMMP(press1->mp1), 10u);
  EXPECT_EQ(SHORT2FROMMP(press1->mp1), 20u);
  EXPECT_EQ(w.messages().back(), WM_DESTROY);
}

// A red line along picture row 0 (a bank at y = 0) and a blue one at row
// 200: both are seen, and a press on a pel of either comes back as the
// picture point that was drawn there.
TEST_F(GuiTest, PressOnADrawnPelGivesThePointDrawnThere) {
  TestWindow w([](Hwnd h, Msg msg, Mp, Mp) -> std::optional<Mr> {
    // Static so that the space made in WM_CREATE is still there for the later messages; each
    // message is a separate call of the lambda.
    static Hps ps = nullptr;
    if (msg == WM_CREATE) {
      ps = GpiCreatePS(nullptr, WinOpenWindowDC(h), PU_LOENGLISH, true);
      // In retain mode the calls below are only stored in segment 1. They become visible when
      // WM_PAINT replays the chain.
      GpiSetDrawingMode(ps, DM_RETAIN);
      GpiOpenSegment(ps, 1);
      GpiSetColor(ps, CLR_RED);
      GpiMove(ps, {100, 0});
      GpiLine(ps, {300, 0});
      GpiSetColor(ps, CLR_BLUE);
      GpiMove(ps, {500, 200});
      GpiLine(ps, {600, 200});
      GpiCloseSegment(ps);
      return 0;
    }
    if (msg == WM_PAINT) {
      WinBeginPaint(h, ps, nullptr);
      GpiErase(ps);
      GpiDrawChain(ps);
      WinEndPaint(ps);
      return 0;
    }
    if (msg == WM_DESTROY) GpiDestroyPS(ps);
    return std::nullopt;
  });
  QWidget* v = viewOf(w);
  ASSERT_NE(v, nullptr);
  QImage img = grab(v);
  // Returns image rows counted from the top, unlike at(), because the same numbers serve below as
  // widget coordinates for the presses.
  auto rowsOf = [&](int column, QColor color) {
    std::vector<int> rows;
    for (int r = 0; r < img.height(); ++r)
      if (img.pixelColor(column, r) == color) rows.push_back(r);
    return rows;
  };
  const std::vector<int> red = rowsOf(200, QColor(255, 0, 0)), blue = rowsOf(550, QColor(0, 0, 255));
  EXPECT_EQ(red, std::vector<int>{img.height() - 1});  // the bottom row of the window
  ASSERT_EQ(blue.size(), 1u);
  // Presses where the lines were actually found instead of at computed places. Columns 200 and 550
  // lie inside the red line, x 100 to 300, and the blue one, x 500 to 600.
  for (auto [column, row] : {std::pair{200, img.height() - 1}, std::pair{550, blue[0]}}) {
    QPointF local(column, row);
    QMouseEvent press(QEvent::MouseButtonPress, local, v->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v, &press);
  }
  ASSERT_TRUE(w.idle());
  std::vector<std::pair<unsigned, unsigned>> pressed;
  for (const Logged& l : w.log())
    if (l.msg == WM_BUTTON1DOWN) pressed.emplace_back(SHORT1FROMMP(l.mp1), SHORT2FROMMP(l.mp1));
  EXPECT_EQ(pressed, (std::vector<std::pair<unsigned, unsigned>>{{200, 0}, {550, 200}}));
  w.close();
}

TEST_F(GuiTest, SavedPictureIsValidSvgHoldingItsTexts) {
  // Guards saved, which the callback fills while this thread keeps polling its size.
  std::mutex m;
  std::vector<std::pair<std::string, bool>> saved;
  test::onMetafileSaved([&](const std::string& path, bool ok) {
    std::lock_guard<std::mutex> hold(m);
    saved.emplace_back(path, ok);
  });
  // Plain text that no SVG reader accepts, so the validity check below fails unless the save
  // replaces the old file.
  writeFile("mapfile.met", "an older picture");
  TestWindow w(KnownPicture::proc);
  ASSERT_NE(viewOf(w), nullptr);
  WinPostMsg(w.client, WM_COMMAND, 100, 0);
  WinPostMsg(w.client, WM_COMMAND, 101, 0);
  // Waits for both reports, the failed one included. They are expected in the order of the
  // commands: saved[0] for 100, saved[1] for 101.
  ASSERT_TRUE(test::processEventsUntil([&] {
    std::lock_guard<std::mutex> hold(m);
    return saved.size() == 2;
  }));
  w.close();
  // The callback refers to locals of this test, so it must be gone before they are.
  test::onMetafileSaved(nullptr);

  EXPECT_TRUE(saved[0].second);
  EXPECT_FALSE(saved[1].second);  // no such folder: reported, nothing written
  QSvgRenderer svg(QString::fromStdString(folder + "/mapfile.met"));
  EXPECT_TRUE(svg.isValid());
  std::string text = readFile("mapfile.met");
  EXPECT_NE(text.find("<text"), std::string::npos);
  EXPECT_NE(text.find("Test Title"), std::string::npos);
  EXPECT_NE(text.find("KVORA  QWD/QWF - ZAV"), std::string::npos);
}

// The saved picture, drawn by Qt's own SVG renderer at its page size, shows
// what the window shows: the line on the same row, the hatched square
// hatched in its colour, the dense box filled.
TEST_F(GuiTest, SavedPictureLooksAsTheWindow) {
  TestWindow w(KnownPicture::proc);
  QWidget* v = viewOf(w);
  ASSERT_NE(v, nullptr);
  const QImage screen = grab(v);
  ASSERT_TRUE(test::savedPicture([&] { WinPostMsg(w.client, WM_COMMAND, 100, 0); }));
  w.close();
  QSvgRenderer svg(QString::fromStdString(folder + "/mapfile.met"));
  ASSERT_TRUE(svg.isValid());
  EXPECT_EQ(svg.viewBox(), QRect(0, 0, 980, 680));
  QImage page(980, 680, QImage::Format_RGB32);
  // A new QImage holds undefined pixels, and the background checks below count on white.
  page.fill(Qt::white);
  {
    // The inner block ends the painter before the page is read.
    QPainter p(&page);
    svg.render(&p);
  }
  EXPECT_EQ(at(page, 200, 100), QColor(255, 0, 0));
  // The rows just above and below are white, so the line is one pel thick and on exactly the right
  // row.
  EXPECT_EQ(at(page, 200, 101), QColor(255, 255, 255));
  EXPECT_EQ(at(page, 200, 99), QColor(255, 255, 255));
  // The share of the square's pels that are not background, and of those
  // the ones in which green dominates.
  struct Share {
    double inked = 0, green = 0;
  };
  // Upper bounds are left out: 705 to 795 by 305 to 395 gives 90 x 90 = 8100 pels.
  auto share = [&](const QImage& img, int x0, int y0, int x1, int y1) {
    int n = 0, inked = 0, green = 0;
    for (int x = x0; x < x1; ++x)
      for (int y = y0; y < y1; ++y, ++n) {
        const QColor c = at(img, x, y);
        if (c == QColor(255, 255, 255)) continue;
        ++inked;
        // Green must lead both other channels by more than 60, which lets softened edges count:
        // (100, 200, 100) does, (150, 200, 150) does not.
        if (c.green() > c.red() + 60 && c.green() > c.blue() + 60) ++green;
      }
    // With no inked pel the green share is 0 rather than a division by zero.
    return Share{double(inked) / n, inked ? double(green) / inked : 0};
  };
  const Share onScreen = share(screen, 705, 305, 795, 395), saved = share(page, 705, 305, 795, 395);
  EXPECT_GT(onScreen.inked, 0.08);
  // At least 8 percent of the square inked rules out an empty one, and less than half rules out a
  // solid fill. The exact share may differ from the screen by up to 0.15, since two renderers draw
  // the hatching.
  EXPECT_GT(saved.inked, 0.08);
  EXPECT_LT(saved.inked, 0.5);  // hatched, not filled
  EXPECT_GT(saved.green, 0.9);
  EXPECT_NEAR(saved.inked, onScreen.inked, 0.15);
  // The dense box: nearly every pel in its colour.
  int pink = 0;
  for (int x = 705; x < 795; ++x)
    for (int y = 455; y < 545; ++y) pink += at(page, x, y) == QColor(255, 0, 255);
  // That is 7290 of 8100 pels; the rest is left for edges and small gaps.
  EXPECT_GT(pink, 90 * 90 * 9 / 10);
}

// The main thread's own window: its loop runs the GUI's events while it
// waits, so posts from other threads and the menu reach it at once.
std::vector<Logged> mainLog;
// Needs no lock around mainLog, as the procedure runs on the thread that reads it. The default
// procedure's answer to WM_CLOSE is what ends the message loop in the test.
Mr mainProc(Hwnd h, Msg msg, Mp mp1, Mp mp2) {
  mainLog.push_back(Logged{msg, mp1, mp2});
  return WinDefWindowProc(h, msg, mp1, mp2);
}

TEST_F(GuiTest, TheGuiThreadRunsItsOwnWindowBehindTheSameCalls) {
  std::string error;
  ASSERT_TRUE(addResources("MENU 9096\n  ITEM 5632 \"~Help\"\nEND\n", error)) << error;
  mainLog.clear();
  Hab hab = WinInitialize();
  Hmq hmq = WinCreateMsgQueue(hab);
  WinRegisterClass(hab, "Client Window", mainProc, CS_SIZEREDRAW);
  Hwnd client;
  Hwnd frame = WinCreateStdWindow("Client Window", " KVORA 1.2 ", 0xC3F, 9096, &client);
  ASSERT_TRUE(frame);
  QWidget* v = widgetOf(client);  // made at once on this thread
  ASSERT_NE(v, nullptr);
  WinSetWindowPos(frame, 30, 300, 400, 60);
  EXPECT_EQ(v->window()->width(), 400);
  auto* main = qobject_cast<QMainWindow*>(v->window());
  // Triggered before the other thread starts, so the command is sure to stand ahead of 999 and
  // WM_CLOSE in the order checked below.
  main->menuBar()->actions()[0]->trigger();
  std::thread other([client] {
    WinPostMsg(client, 999, 0, 0);
    WinPostMsg(client, WM_CLOSE, 0, 0);
  });
  Qmsg q;
  while (WinGetMsg(hab, q)) WinDispatchMsg(hab, q);
  // The thread is joined after the loop: its WM_CLOSE is what lets the loop end, and its messages
  // are handled while the loop runs.
  other.join();
  // Taken down in reverse order of creation. The window goes first, while its queue still exists,
  // and sends the WM_DESTROY expected as the last entry.
  WinDestroyWindow(frame);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  std::vector<Msg> got;
  for (const Logged& l : mainLog)
    if (l.msg != WM_PAINT) got.push_back(l.msg);  // the first paint comes when the queue is empty
  EXPECT_EQ(got, (std::vector<Msg>{WM_CREATE, WM_COMMAND, 999, WM_CLOSE, WM_DESTROY}));
  // Indexes the unfiltered log. That works because the command was queued before the loop began,
  // and the first paint waits for an empty queue.
  EXPECT_EQ(SHORT1FROMMP(mainLog[1].mp1), 5632u);
}

// On a 1024 x 768 screen the main window (400 x 60 at 30, 408 from the top
// left) and the results monitor (at 4, 620) keep their left parts, with the
// main window's first menus, clear of every new window; the windows cascade
// by one step each and stay inside the screen with their frames, the first
// as tall as its picture. On a large screen a window is as large as its
// picture asks.
TEST(ShellPosition, WindowsCascadeInsideTheScreenClearOfTheMainWindow) {
  const QRect small(0, 0, 1024, 768);
  const QSize wanted(980, 699);
  const QRect first = shellPosition(small, 0, wanted);
  EXPECT_EQ(first.height(), wanted.height());
  for (int slot = 0; slot <= ShellSlots; ++slot) {
    SCOPED_TRACE(slot);
    const QRect place = shellPosition(small, slot, wanted);
    const int step = (slot % ShellSlots) * ShellStep;
    EXPECT_EQ(place.topLeft(), first.topLeft() + QPoint(step, step));
    EXPECT_GE(place.left(), 30 + 90);  // "File" and "Input Editor" of the main window
    EXPECT_GE(place.left(), 4 + 90);   // the monitor's first column
    EXPECT_LE(place.right() + 8, small.right());
    EXPECT_LE(place.bottom() + 32, small.bottom());
    EXPECT_GE(place.width(), 700);  // the picture's frame across
    EXPECT_GE(place.height(), 600);
  }
  EXPECT_EQ(shellPosition(QRect(0, 0, 1920, 1080), 2, wanted).size(), wanted);
  EXPECT_EQ(shellPosition(QRect(0, 0, 1920, 1080), 2, wanted).topLeft(), QPoint(240 + 48, 48));
}

// A window that would cover the main window's menus (on a 1024 x 768 screen
// they end at column 357) starts right of them and cascades downward only,
// keeping the whole menu bar and the monitor in reach; where the screen
// leaves too little width right of the menus, the cascade stays as it is.
TEST(ShellPosition, WindowsKeepTheMainWindowsMenusInReach) {
  const QRect small(0, 0, 1024, 768);
  const QSize wanted(980, 699);
  for (int slot = 0; slot <= ShellSlots; ++slot) {
    SCOPED_TRACE(slot);
    const QRect place = shellPosition(small, slot, wanted, 357);
    const int step = (slot % ShellSlots) * ShellStep;
    EXPECT_EQ(place.topLeft(), QPoint(357 + ShellMenuGap, step));
    EXPECT_EQ(place.width(), 1024 - 365 - 8);
    EXPECT_EQ(place.height(), shellPosition(small, slot, wanted).height());
  }
  EXPECT_EQ(shellPosition(small, 1, wanted, 500), shellPosition(small, 1, wanted));
  // On a large screen the window keeps its whole size right of the menus.
  EXPECT_EQ(shellPosition(QRect(0, 0, 1920, 1080), 3, wanted, 357), QRect(QPoint(365, 72), wanted));
}

// Windows made one after another take the free places of the cascade; a
// window that its owner places itself (the main window) frees its place, and
// so does a closed one.
TEST_F(GuiTest, NewWindowsTakeTheFreePlacesOfTheCascade) {
  // The windows of earlier tests, closed on their own threads, give their
  // places back once the GUI has seen them go.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Hab hab = WinInitialize();
  Hmq hmq = WinCreateMsgQueue(hab);
  WinRegisterClass(hab, "Cascade Window", [](Hwnd h, Msg m, Mp a, Mp b) { return WinDefWindowProc(h, m, a, b); },
                   CS_SIZEREDRAW);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  auto open = [](Hwnd& client) { return WinCreateStdWindow("Cascade Window", " Cascade ", 0xC3F, 0, &client); };
  auto at = [](Hwnd client) { return widgetOf(client)->window()->pos(); };
  Hwnd c[5];
  Hwnd main = open(c[0]);
  WinSetWindowPos(main, 30, 300, 400, 60);
  Hwnd first = open(c[1]), second = open(c[2]);
  const QSize wanted = widgetOf(c[1])->window()->size();
  EXPECT_EQ(at(c[1]), shellPosition(screen, 0, wanted).topLeft());
  EXPECT_EQ(at(c[2]), shellPosition(screen, 1, wanted).topLeft());
  EXPECT_EQ(at(c[2]) - at(c[1]), QPoint(ShellStep, ShellStep));
  EXPECT_GE(wanted.width(), 980);  // the test screen has room for the whole picture
  WinDestroyWindow(first);
  Hwnd third = open(c[3]), fourth = open(c[4]);
  EXPECT_EQ(at(c[3]), shellPosition(screen, 0, wanted).topLeft());
  EXPECT_EQ(at(c[4]), shellPosition(screen, 2, wanted).topLeft());
  for (Hwnd f : {main, second, third, fourth}) WinDestroyWindow(f);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
}

TEST(GuiStart, NumbersStayInTheCLocale) {
  // A null second argument only asks for the locale. QApplication can take the locale over from
  // the environment on Unix, and a decimal comma would then turn up in every number that printf
  // writes.
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  char s[16];
  std::snprintf(s, sizeof s, "%.2f", 1.5);
  EXPECT_STREQ(s, "1.50");
}

}  // namespace
