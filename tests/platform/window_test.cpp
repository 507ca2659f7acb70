// Window threads: the life of a window, the order of its messages, timers,
// posting from other threads, painting into a published frame.
#include <atomic>

#include <gtest/gtest.h>

#include "platform/pmgpi.h"
#include "support/guienv.h"
#include "testwindow.h"

using namespace pm;

namespace {

using Msgs = std::vector<Msg>;

TEST(WindowThread, CreatePaintCommandsCloseThenDestroy) {
  TestWindow w;
  ASSERT_TRUE(w.frame);
  ASSERT_TRUE(w.client);
  ASSERT_TRUE(w.idle());
  WinPostMsg(w.client, WM_COMMAND, MPFROM2SHORT(1704, 0), 0);
  WinPostMsg(w.frame, 999, 0, 0);  // a message to the frame goes to its client
  ASSERT_TRUE(w.idle());
  w.close();
  // WM_CREATE during creation, then the first paint (a new window is
  // invalid), the posted messages, WM_CLOSE ends the loop, WM_DESTROY follows.
  EXPECT_EQ(w.messages(), (Msgs{WM_CREATE, WM_PAINT, WM_COMMAND, 999, WM_CLOSE, LoopEnded, WM_DESTROY}));
  EXPECT_EQ(SHORT1FROMMP(w.log()[2].mp1), 1704u);
  EXPECT_FALSE(WinIsWindow(w.client));
  EXPECT_FALSE(WinIsWindow(w.frame));
  EXPECT_FALSE(WinPostMsg(w.client, 999, 0, 0));
}

TEST(WindowThread, ARebuildRequestRunsBeforeThePaint) {
  // What a command does: invalidate, post the rebuild; the paint comes last.
  TestWindow w([](Hwnd h, Msg msg, Mp, Mp) -> std::optional<Mr> {
    if (msg != 1000) return std::nullopt;
    WinInvalidateRect(h);
    WinPostMsg(h, 999, 0, 0);
    WinPostMsg(h, 998, 0, 0);
    return 0;
  });
  ASSERT_TRUE(w.idle());
  WinPostMsg(w.client, 1000, 0, 0);
  ASSERT_TRUE(w.idle());
  w.close();
  EXPECT_EQ(w.messages(), (Msgs{WM_CREATE, WM_PAINT, 1000, 999, 998, WM_PAINT, WM_CLOSE, LoopEnded, WM_DESTROY}));
}

TEST(WindowThread, TimerTicksCoalesceAndStopWithTheWindow) {
  test::useTestClock(true);
  TestWindow w([](Hwnd h, Msg msg, Mp mp1, Mp) -> std::optional<Mr> {
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == 957) WinStartTimer(nullptr, h, 982, 5000);
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == 958) WinStopTimer(nullptr, h, 982);
    return std::nullopt;
  });
  WinPostMsg(w.client, WM_COMMAND, 957, 0);
  ASSERT_TRUE(w.idle());
  test::advanceClock(4999);
  ASSERT_TRUE(w.idle());
  EXPECT_EQ(w.count(WM_TIMER), 0);
  test::advanceClock(1);
  ASSERT_TRUE(w.idle());
  EXPECT_EQ(w.count(WM_TIMER), 1);
  EXPECT_EQ(w.log().back().mp1, 982u);
  test::advanceClock(100000);  // a thread that fell behind gets one tick
  ASSERT_TRUE(w.idle());
  EXPECT_EQ(w.count(WM_TIMER), 2);
  WinPostMsg(w.client, WM_COMMAND, 958, 0);
  ASSERT_TRUE(w.idle());
  test::advanceClock(100000);
  ASSERT_TRUE(w.idle());
  EXPECT_EQ(w.count(WM_TIMER), 2);
  w.close();
  test::useTestClock(false);
}

TEST(WindowThread, PostingNeverWaitsForABusyWindowThread) {
  // The window thread waits (as for the model lock) while four threads post.
  Gate gate;
  TestWindow w([&](Hwnd, Msg msg, Mp, Mp) -> std::optional<Mr> {
    if (msg == 999) gate.wait();
    return std::nullopt;
  });
  WinPostMsg(w.client, 999, 0, 0);
  std::vector<std::thread> posters;
  for (unsigned t = 0; t < 4; ++t)
    posters.emplace_back([&, t] {
      for (unsigned k = 0; k < 250; ++k) WinPostMsg(w.client, 2000 + t, k, 0);
    });
  for (auto& p : posters) p.join();  // all returned while the window waits
  gate.open();
  ASSERT_TRUE(w.idle());
  w.close();
  // Each poster's messages arrive complete and in its order.
  std::vector<Mp> next(4, 0);
  for (const Logged& l : w.log()) {
    if (l.msg < 2000 || l.msg > 2003) continue;
    EXPECT_EQ(l.mp1, next[l.msg - 2000]);
    ++next[l.msg - 2000];
  }
  EXPECT_EQ(next, (std::vector<Mp>{250, 250, 250, 250}));
}

// A window as the graphics windows build it: a retained segment drawn at
// creation and on 999, replayed on every paint.
struct PictureWindow {
  static inline Hps ps = nullptr;
  static inline Matrix view;
  static void rebuild() {
    GpiSetDrawingMode(ps, DM_RETAIN);
    GpiOpenSegment(ps, 132);
    GpiSetColor(ps, CLR_RED);
    GpiMove(ps, {100, 100});
    GpiLine(ps, {300, 100});
    GpiCharStringAt(ps, {21, 12}, 20, "KVORA  QWD/QWF - ZAV");
    GpiCloseSegment(ps);
    GpiSetDrawingMode(ps, DM_DRAW);
  }
  static std::optional<Mr> proc(Hwnd h, Msg msg, Mp mp1, Mp) {
    switch (msg) {
      case WM_CREATE:
        ps = GpiCreatePS(nullptr, WinOpenWindowDC(h), PU_LOENGLISH, true);
        rebuild();
        return 0;
      case WM_PAINT:
        WinBeginPaint(h, ps, nullptr);
        GpiErase(ps);
        GpiDrawChain(ps);
        WinEndPaint(ps);
        return 0;
      case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == 402) {  // a view change: repaint, no rebuild
          GpiSetDefaultViewMatrix(ps, view, TRANSFORM_ADD);
          WinInvalidateRect(h);
        }
        return 0;
      case WM_DESTROY:
        GpiDestroyPS(ps);
        ps = nullptr;
        return 0;
    }
    return std::nullopt;
  }
};

TEST(WindowThread, PaintPublishesTheChainWithTheViewMatrix) {
  TestWindow w(PictureWindow::proc);
  ASSERT_TRUE(w.idle());
  FramePtr f = test::lastFrame(w.frame);
  ASSERT_TRUE(f);
  ASSERT_EQ(f->items.size(), 1u);
  EXPECT_EQ(f->items[0].segment, 132);
  EXPECT_EQ(picture::texts(*f->items[0].list), (std::vector<std::string>{"KVORA  QWD/QWF - ZAV"}));
  EXPECT_TRUE(f->items[0].transform.isIdentity());

  PictureWindow::view = Matrix{1.3125, 0, 0, 1.3125, 0, 0};
  std::uint64_t before = test::publishCount(w.client);
  WinPostMsg(w.client, WM_COMMAND, 402, 0);
  ASSERT_TRUE(w.idle());
  EXPECT_EQ(test::publishCount(w.client), before + 1);
  FramePtr g = test::lastFrame(w.client);
  EXPECT_EQ(g->items[0].list, f->items[0].list);  // the same segment, not a copy
  EXPECT_EQ(g->items[0].transform.m11, 1.3125);
  w.close();
}

TEST(WindowThread, ImmediatePaintAndATransientTextOverIt) {
  // As the grid editor draws: straight into the paint, and a "Hit" text
  // outside the paint that the next paint removes.
  TestWindow w([](Hwnd h, Msg msg, Mp, Mp) -> std::optional<Mr> {
    if (msg == WM_PAINT) {
      Hps ps = WinBeginPaint(h, nullptr, nullptr);
      GpiErase(ps);
      GpiSetColor(ps, CLR_BLUE);
      GpiMove(ps, {10, 10});
      GpiLine(ps, {90, 10});
      GpiSetMarker(ps, MARKSYM_SQUARE);
      GpiMarker(ps, {50, 50});
      WinEndPaint(ps);
      return 0;
    }
    if (msg == 999) {
      Hps ps = WinGetPS(h);
      GpiCharStringAt(ps, {100, 10}, 9, "Hit  3  4");
      WinReleasePS(ps);
      return 0;
    }
    return std::nullopt;
  });
  ASSERT_TRUE(w.idle());
  FramePtr painted = test::lastFrame(w.client);
  ASSERT_EQ(painted->items.size(), 1u);
  const DisplayList& l = *painted->items[0].list;
  ASSERT_EQ(l.prims.size(), 2u);
  EXPECT_EQ(picture::lines(l, CLR_BLUE).size(), 1u);
  EXPECT_EQ(l.prims[1].kind, Primitive::Marker);
  EXPECT_EQ(l.prims[1].symbol, MARKSYM_SQUARE);

  WinPostMsg(w.client, 999, 0, 0);
  ASSERT_TRUE(w.idle());
  FramePtr hit = test::lastFrame(w.client);
  ASSERT_EQ(hit->items.size(), 2u);
  EXPECT_EQ(hit->items[0].list, painted->items[0].list);
  EXPECT_EQ(picture::texts(*hit->items[1].list), (std::vector<std::string>{"Hit  3  4"}));

  WinInvalidateRect(w.client);
  ASSERT_TRUE(w.idle());
  EXPECT_EQ(test::lastFrame(w.client)->items.size(), 1u);
  w.close();
}

TEST(WindowThread, MessageBoxFromAWindowThreadIsRecorded) {
  test::MessageBoxRecorder recorder;
  MessageBoxHandler* gui = setMessageBoxHandler(&recorder);
  TestWindow w([](Hwnd h, Msg msg, Mp, Mp) -> std::optional<Mr> {
    if (msg == 999)
      WinMessageBox(HWND_DESKTOP, h, "The model you are trying to start is currently blocked by another process",
                    "Information message", 0, MB_OK | MB_ERROR);
    return std::nullopt;
  });
  WinPostMsg(w.client, 999, 0, 0);
  ASSERT_TRUE(w.idle());
  w.close();
  auto boxes = recorder.boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, w.client);
  EXPECT_EQ(boxes[0].caption, "Information message");
  EXPECT_EQ(boxes[0].text, "The model you are trying to start is currently blocked by another process");
  EXPECT_TRUE(boxes[0].style & MB_ERROR);
  setMessageBoxHandler(gui);
}

}  // namespace
