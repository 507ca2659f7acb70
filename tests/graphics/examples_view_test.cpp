// Every example opens in view: each graphics window, opened on the example
// as the main window opens it (with the example's own view settings of data
// sets P 2 and P 3 and its initial flow), shows the case inside its picture
// area, and no drawn point lies beyond the 16-bit range.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "flow/prepareCase.h"
#include "graphics/AnimateWindow.h"
#include "graphics/CrossWindow.h"
#include "graphics/GraphicsFrame.h"
#include "graphics/LongWindow.h"
#include "graphics/MapWindow.h"
#include "graphics/ThreeWindow.h"
#include "model/flags.h"
#include "model/settings.h"
#include "platform/pmgui.h"
#include "platform/pmtest.h"
#include "support/testcase.h"

using namespace pm;

namespace {

struct Kind {
  const char* name;
  GraphicsWindow* window;
  int* flag;
  void (*thread)();
  // The picture area: the window above the text area below the border, or
  // the whole window where there is no text area.
  int ylow;
};

const Kind kinds[] = {
    {"map", &mapWindow, &gFlagMap, MapThread, 84},
    {"longitudinal profile", &longWindow, &gFlagLong, LongThread, 84},
    {"cross-section", &crossWindow, &gFlagCross, CrossThread, 84},
    {"3-D bed", &threeWindow, &gFlag3D, ThreeThread, 0},
    {"animation", &animateWindow, &gFlagAnim, AnimateThread, 0},
};

int flagOf(const Kind& k) {
  std::lock_guard<std::mutex> hold(flagLock);
  return *k.flag;
}

// The primitives other than texts whose every point lies in the picture area,
// as a share of all such primitives, and whether every point of the picture
// lies within the 16-bit range.
struct Seen {
  int drawn = 0, inside = 0;
  bool within16 = true;
  // The extent of the primitives inside, the border left out.
  double xlo = 1e9, xhi = -1e9, ylo = 1e9, yhi = -1e9;
};

Seen look(const Frame& f, int ylow) {
  Seen s;
  auto add = [&](const FrameItem& item) {
    if (!item.list) return;
    const DisplayList& l = *item.list;
    auto pointsOf = [&](const Primitive& p, auto each) {
      if (p.kind == Primitive::Area) {
        for (std::uint32_t r = p.first; r < p.first + p.count; ++r)
          for (std::uint32_t k = 0; k < l.rings[r].count; ++k) each(l.points[l.rings[r].first + k]);
      } else {
        for (std::uint32_t k = 0; k < p.count; ++k) each(l.points[p.first + k]);
      }
    };
    for (const Primitive& p : l.prims) {
      bool in = true;
      double xlo = 1e9, xhi = -1e9, ylo = 1e9, yhi = -1e9;
      pointsOf(p, [&](Point q) {
        const double x = item.transform.mapX(q.x, q.y), y = item.transform.mapY(q.x, q.y);
        if (x < -32768 || x > 32767 || y < -32768 || y > 32767) s.within16 = false;
        in = in && x >= 0 && x <= 980 && y >= ylow && y <= 680;
        xlo = std::min(xlo, x), xhi = std::max(xhi, x), ylo = std::min(ylo, y), yhi = std::max(yhi, y);
      });
      if (p.kind == Primitive::Text) continue;
      ++s.drawn;
      s.inside += in;
      if (in && xhi - xlo < 900) {
        s.xlo = std::min(s.xlo, xlo), s.xhi = std::max(s.xhi, xhi);
        s.ylo = std::min(s.ylo, ylo), s.yhi = std::max(s.yhi, yhi);
      }
    }
  };
  for (const FrameItem& item : f.items) add(item);
  for (const FrameItem& item : f.dynamics) add(item);
  return s;
}

class ExampleViewTest : public CaseFolderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ExampleViewTest, EveryWindowShowsTheCaseInsideItsPicture) {
  copyExample(GetParam());
  {
    std::lock_guard model(modelLock);
    prepareCase();
  }
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    {
      std::lock_guard<std::mutex> hold(flagLock);
      *k.flag = 1;
    }
    startThread(k.thread);
    ASSERT_TRUE(test::processEventsUntil([&] { return k.window->client && WinIsWindow(k.window->client); }));
    const Hwnd client = k.window->client;
    ASSERT_TRUE(test::waitIdle(client));
    FramePtr f;
    ASSERT_TRUE(test::processEventsUntil([&] { return (f = test::lastFrame(client)) && !f->items.empty(); }));
    const Seen s = look(*f, k.ylow);
    std::printf("%-15s %-21s %5d drawn, %5.1f %% inside, x %4.0f..%4.0f, y %4.0f..%4.0f\n", GetParam(), k.name,
                s.drawn, 100.0 * s.inside / s.drawn, s.xlo, s.xhi, s.ylo, s.yhi);
    EXPECT_GT(s.drawn, 20);
    EXPECT_GE(s.inside, 0.9 * s.drawn);
    EXPECT_TRUE(s.within16);
    // Large enough to be read: the case spans a third of the width and more
    // than a few units in height.
    EXPECT_GT(s.xhi - s.xlo, 330);
    EXPECT_GT(s.yhi - s.ylo, 25);
    WinPostMsg(client, WM_CLOSE, 0, 0);
    ASSERT_TRUE(test::processEventsUntil([&] { return flagOf(k) == 0; }));
    k.window->client = {};
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleViewTest,
                         ::testing::Values("basin", "bedrough", "channel", "culvert", "porous", "slope",
                                           "slope-sediment", "tjunction"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
