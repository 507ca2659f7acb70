// Every case opens in view: each graphics window, opened on the case as the
// main window opens it (with the case's own view settings of data sets P 2
// and P 3, or the home view chosen from the grid when it sets no P 2, and its
// initial flow), shows the case above the text band, inside its picture
// area and, in the map, clear of the bed-change legend; no drawn point lies
// beyond the 16-bit range.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flow/prepareCase.h"
#include "graphics/AnimateWindow.h"
#include "graphics/CrossWindow.h"
#include "graphics/GraphicsFrame.h"
#include "graphics/HomeView.h"
#include "graphics/LongWindow.h"
#include "graphics/MapWindow.h"
#include "graphics/ThreeWindow.h"
#include "model/flags.h"
#include "model/grid.h"
#include "model/settings.h"
#include "model/writeControl.h"
#include "platform/pmgui.h"
#include "platform/pmtest.h"
#include "support/testcase.h"

using namespace pm;

namespace {

// The text band lies below 0.21 H = 84; the case lies clearly above it.
constexpr double BandTop = 84, Clear = 5;
// The map's bed-change legend: its seven boxes from 0.82 W, 0.27 H, each
// 0.09 H high, and the labels right of them.
constexpr double LegendLeft = 574, LegendRight = 700, LegendLow = 108, LegendHigh = 380;

struct Kind {
  const char* name;
  GraphicsWindow* window;
  int* flag;
  void (*thread)();
  // The picture area starts above the text band; the 3-D bed window has none
  // and is drawn from its own view, not the home view.
  bool band;
  // The graph letter the window is opened with ('h': the map with its legend).
  char letter;
};

const Kind kinds[] = {
    {"map", &mapWindow, &gFlagMap, MapThread, true, 'h'},
    {"longitudinal profile", &longWindow, &gFlagLong, LongThread, true, 'g'},
    {"cross-section", &crossWindow, &gFlagCross, CrossThread, true, 'g'},
    {"3-D bed", &threeWindow, &gFlag3D, ThreeThread, false, 'h'},
    {"animation", &animateWindow, &gFlagAnim, AnimateThread, true, 'g'},
};

int flagOf(const Kind& k) {
  std::lock_guard<std::mutex> hold(flagLock);
  return *k.flag;
}

// The primitives of the case (not its texts, not the border) and how many
// of them lie wholly in the picture area; the legend's primitives (solid
// boxes) and how many case primitives reach into the legend's box; whether
// every point of the picture lies within the 16-bit range.
struct Seen {
  int drawn = 0, inside = 0, legend = 0, underLegend = 0;
  bool within16 = true;
  // The extent of the case primitives inside.
  double xlo = 1e9, xhi = -1e9, ylo = 1e9, yhi = -1e9;
};

// The frame (0, 4)..(980, 680) and the separator at y = 84.
bool onBorder(double x, double y) { return x == 0 || x == 980 || y == 4 || y == 84 || y == 680; }

Seen look(const Frame& f, bool band) {
  Seen s;
  const double ylow = band ? BandTop + Clear : 0;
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
      bool in = true, border = p.kind == Primitive::Polyline && p.color == CLR_BLACK;
      double xlo = 1e9, xhi = -1e9, ylo = 1e9, yhi = -1e9;
      pointsOf(p, [&](Point q) {
        const double x = item.transform.mapX(q.x, q.y), y = item.transform.mapY(q.x, q.y);
        if (x < -32768 || x > 32767 || y < -32768 || y > 32767) s.within16 = false;
        in = in && x >= 0 && x <= 980 && y >= ylow && y <= 680;
        border = border && onBorder(x, y);
        xlo = std::min(xlo, x), xhi = std::max(xhi, x), ylo = std::min(ylo, y), yhi = std::max(yhi, y);
      });
      if (p.kind == Primitive::Text || (band && border)) continue;
      if (p.kind == Primitive::Box) {
        ++s.legend;
        continue;
      }
      ++s.drawn;
      s.inside += in;
      s.underLegend += xhi > LegendLeft && xlo < LegendRight && yhi > LegendLow && ylo < LegendHigh;
      if (in) {
        s.xlo = std::min(s.xlo, xlo), s.xhi = std::max(s.xhi, xhi);
        s.ylo = std::min(s.ylo, ylo), s.yhi = std::max(s.yhi, yhi);
      }
    }
  };
  for (const FrameItem& item : f.items) add(item);
  for (const FrameItem& item : f.dynamics) add(item);
  return s;
}

class CaseViewTest : public CaseFolderTest {
 protected:
  // The minimal control of a new case, as the first start writes it (no
  // P 2, no P 3), for a channel 160 m long and 30 m wide of 161 x 31 x 11
  // grid lines on a flat bed, and its rectangular koordina.
  void makeNewChannel() {
    xnumber = 161, ynumber = 31, znumber = 11, lnumber = 1;
    ManningInit = 40, discharge = 30, level = 1;
    writeControlMin();
    std::string nodes;
    for (int i = 1; i <= 161; ++i)
      for (int j = 1; j <= 31; ++j) nodes += cformat("%d %d %lf %lf 0.0\n", i, j, i - 1.0, j - 1.0);
    writeFile("koordina", nodes);
  }
};

class ExampleViewTest : public CaseViewTest, public ::testing::WithParamInterface<const char*> {};

constexpr const char* NewChannel = "new-channel-without-P-2";

TEST_P(ExampleViewTest, EveryWindowShowsTheCaseInsideItsPicture) {
  const std::string name = GetParam(), without = "-without-P-2";
  if (name == NewChannel) {
    makeNewChannel();
  } else if (name.ends_with(without)) {
    // The example with its P 2 line taken out: the view chosen from its grid.
    copyExample(name.substr(0, name.size() - without.size()));
    std::istringstream in(readFile("control"));
    std::string control;
    for (std::string line; std::getline(in, line);)
      if (!line.starts_with("P 2")) control += line + "\n";
    writeFile("control", control);
  } else {
    copyExample(name);
  }
  {
    std::lock_guard model(modelLock);
    prepareCase();
    chooseHomeView();
  }
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    {
      std::lock_guard model(modelLock);
      graph = k.letter;
    }
    {
      std::lock_guard<std::mutex> hold(flagLock);
      *k.flag = 1;
    }
    startThread(k.thread);
    Hwnd client;
    ASSERT_TRUE(test::processEventsUntil([&] { return bool(client = test::clientWindow(k.window->className)); }));
    ASSERT_TRUE(test::waitIdle(client));
    FramePtr f;
    ASSERT_TRUE(test::processEventsUntil([&] { return (f = test::lastFrame(client)) && !f->items.empty(); }));
    const Seen s = look(*f, k.band);
    std::printf("%-15s %-21s %5d drawn, %5.1f %% inside, x %4.0f..%4.0f, y %4.0f..%4.0f\n", GetParam(), k.name,
                s.drawn, 100.0 * s.inside / s.drawn, s.xlo, s.xhi, s.ylo, s.yhi);
    EXPECT_GT(s.drawn, 20);
    EXPECT_TRUE(s.within16);
    if (k.band) {
      // Every line and cell of the case, the bed included, lies above the
      // band and inside the border.
      EXPECT_EQ(s.inside, s.drawn);
    } else {
      EXPECT_GE(s.inside, 0.9 * s.drawn);
    }
    if (k.window == &mapWindow) {
      EXPECT_EQ(s.legend, 7);
      EXPECT_EQ(s.underLegend, 0);
    }
    // Large enough to be read: the case spans a third of the width and more
    // than a few units in height.
    EXPECT_GT(s.xhi - s.xlo, 330);
    EXPECT_GT(s.yhi - s.ylo, 25);
    WinPostMsg(client, WM_CLOSE, 0, 0);
    ASSERT_TRUE(test::processEventsUntil([&] { return flagOf(k) == 0; }));
    k.window->client = {};
  }
}

// Write control writes the home view the case has, chosen or its own, so
// that control.new copied over control opens the windows as before; a case
// that sets P 2 keeps it exactly.
TEST_F(CaseViewTest, ControlNewKeepsTheHomeView) {
  auto prepared = [] {
    std::lock_guard model(modelLock);
    prepareCase();
    chooseHomeView();
    return std::vector<double>{xscale, yscale, zscale, movex, movey};
  };
  for (const bool own : {true, false}) {
    SCOPED_TRACE(own ? "the channel's own P 2" : "a new case without P 2");
    resetModelState();
    if (own) copyExample("channel");
    else makeNewChannel();
    const std::vector<double> view = prepared();
    if (own) EXPECT_EQ(view, (std::vector<double>{0.76, 0.76, 3.5, 0.03, 0.53}));
    else EXPECT_NE(view, (std::vector<double>{1, 1, 1, 0, 0}));
    {
      std::lock_guard model(modelLock);
      writeControl();
    }
    writeFile("control", readFile("control.new"));
    resetModelState();
    EXPECT_EQ(prepared(), view);
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleViewTest,
                         ::testing::Values("basin", "bedrough", "channel", "culvert", "porous", "slope",
                                           "slope-sediment", "tjunction", NewChannel, "basin-without-P-2",
                                           "culvert-without-P-2", "slope-without-P-2", "tjunction-without-P-2"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
