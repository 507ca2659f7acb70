// Every case opens in view: each graphics window, opened on the case as the
// main window opens it (with the case's own view settings of data sets P 2
// and P 3, or the home view chosen from the grid when it sets no P 2, and its
// initial flow), shows the case above the text band, inside its picture
// area and, in the map, clear of the bed-change legend, and so again after
// Back; no drawn point lies beyond the 16-bit range. So too for examples
// moved into map coordinates, far from the coordinates' origin.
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

// The check of one picture: every case primitive inside the picture area
// (for the map clear of the legend), readable, within the 16-bit range.
void expectInView(const Kind& k, const Frame& f, const char* when) {
  SCOPED_TRACE(when);
  const Seen s = look(f, k.band);
  std::printf("  %-21s %-8s %5d drawn, %5.1f %% inside, x %4.0f..%4.0f, y %4.0f..%4.0f\n", k.name, when, s.drawn,
              100.0 * s.inside / s.drawn, s.xlo, s.xhi, s.ylo, s.yhi);
  EXPECT_GT(s.drawn, 20);
  EXPECT_TRUE(s.within16);
  if (k.band) {
    // Every line and cell of the case, the bed included, lies above the
    // band and inside the border.
    EXPECT_EQ(s.inside, s.drawn);
  } else {
    // The 3-D bed window has no border: the bed lies within the picture
    // with a margin to its left and lower edges.
    EXPECT_EQ(s.inside, s.drawn);
    EXPECT_GE(s.xlo, 10);
    EXPECT_GE(s.ylo, 10);
  }
  if (k.window == &mapWindow) {
    EXPECT_EQ(s.legend, 7);
    EXPECT_EQ(s.underLegend, 0);
  }
  // Large enough to be read: the case spans a third of the width and more
  // than a few units in height.
  EXPECT_GT(s.xhi - s.xlo, 330);
  EXPECT_GT(s.yhi - s.ylo, 25);
}

// Every point the window shows, as drawn.
std::vector<std::pair<double, double>> shownPoints(const Frame& f) {
  std::vector<std::pair<double, double>> out;
  for (const std::vector<FrameItem>* items : {&f.items, &f.dynamics})
    for (const FrameItem& item : *items)
      if (item.list)
        for (Point q : item.list->points) out.emplace_back(item.transform.mapX(q.x, q.y), item.transform.mapY(q.x, q.y));
  return out;
}

class CaseViewTest : public CaseFolderTest {
 protected:
  void TearDown() override {
    sectionsApart = false;
    CaseFolderTest::TearDown();
  }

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

  // The control without its P 2 line.
  void dropHomeView() {
    std::istringstream in(readFile("control"));
    std::string control;
    for (std::string line; std::getline(in, line);)
      if (!line.starts_with("P 2")) control += line + "\n";
    writeFile("control", control);
  }

  // The case surveyed in map coordinates: x + 452000, y + 5230000 and the
  // bed and the water level + 310 m; its P 2, made for the grid at the
  // origin, is taken out.
  void moveToMapCoordinates() {
    dropHomeView();
    std::istringstream nodesIn(readFile("koordina"));
    std::string nodes;
    for (std::string line; std::getline(nodesIn, line);) {
      int i, j;
      double x, y, z;
      if (std::sscanf(line.c_str(), "%d %d %lf %lf %lf", &i, &j, &x, &y, &z) == 5)
        nodes += cformat("%d %d %.4f %.4f %.4f\n", i, j, x + 452000, y + 5230000, z + 310);
    }
    writeFile("koordina", nodes);
    std::istringstream controlIn(readFile("control"));
    std::string control;
    for (std::string line; std::getline(controlIn, line);) {
      double m, q, h;
      if (line.starts_with("W 1") && std::sscanf(line.c_str(), "W 1 %lf %lf %lf", &m, &q, &h) == 3)
        line = cformat("W 1 %g %g %g", m, q, h + 310);
      control += line + "\n";
    }
    writeFile("control", control);
  }

  void prepare() {
    std::lock_guard model(modelLock);
    prepareCase();
    chooseHomeView();
  }

  // Opens the window as the main window does and hands back its client.
  Hwnd open(const Kind& k) {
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
    EXPECT_TRUE(test::processEventsUntil([&] { return bool(client = test::clientWindow(k.window->className)); }));
    EXPECT_TRUE(test::waitIdle(client));
    return client;
  }

  static FramePtr shown(Hwnd client) {
    FramePtr f;
    EXPECT_TRUE(test::processEventsUntil([&] { return (f = test::lastFrame(client)) && !f->items.empty(); }));
    return f;
  }

  static void command(Hwnd client, unsigned id) {
    WinPostMsg(client, WM_COMMAND, MPFROMSHORT(id), 0);
    EXPECT_TRUE(test::waitIdle(client));
  }

  static void close(const Kind& k, Hwnd client) {
    WinPostMsg(client, WM_CLOSE, 0, 0);
    EXPECT_TRUE(test::processEventsUntil([&] { return flagOf(k) == 0; }));
    k.window->client = {};
  }
};

class ExampleViewTest : public CaseViewTest, public ::testing::WithParamInterface<const char*> {};

constexpr const char* NewChannel = "new-channel-without-P-2";

TEST_P(ExampleViewTest, EveryWindowShowsTheCaseInsideItsPicture) {
  const std::string name = GetParam(), without = "-without-P-2", surveyed = "-in-map-coordinates";
  if (name == NewChannel) {
    makeNewChannel();
  } else if (name.ends_with(without)) {
    // The example with its P 2 line taken out: the view chosen from its grid.
    copyExample(name.substr(0, name.size() - without.size()));
    dropHomeView();
  } else if (name.ends_with(surveyed)) {
    copyExample(name.substr(0, name.size() - surveyed.size()));
    moveToMapCoordinates();
  } else {
    copyExample(name);
  }
  prepare();
  std::printf("%s\n", GetParam());
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    const Hwnd client = open(k);
    ASSERT_TRUE(client);
    expectInView(k, *shown(client), "opened");
    // Moved and enlarged, then Back: the view the window opened with.
    for (unsigned id : {403u, 404u, 402u, 409u}) command(client, id);
    expectInView(k, *shown(client), "Back");
    close(k, client);
  }
}

// Write control writes the home view the case has, chosen or its own, so
// that control.new copied over control opens the windows as before; a case
// that sets P 2 keeps it exactly.
TEST_F(CaseViewTest, ControlNewKeepsTheHomeView) {
  auto prepared = [this] {
    prepare();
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

// Every window draws the title that data set T keeps: at most 28 characters
// of the line and a closing blank. The examples' titles are kept whole.
TEST_F(CaseViewTest, ExampleTitlesAreKeptWhole) {
  for (const char* name : {"basin", "bedrough", "channel", "culvert", "porous", "slope", "slope-sediment", "tjunction"}) {
    SCOPED_TRACE(name);
    resetModelState();
    copyExample(name);
    std::istringstream in(readFile("control"));
    std::string title;
    for (std::string line; std::getline(in, line);)
      if (line.starts_with("T ")) title = line.substr(1);
    ASSERT_FALSE(title.empty());
    prepare();
    EXPECT_EQ(std::string(Title), title + " ");
  }
}

// A reach in map coordinates: the home view serves the plan windows, the
// sections take their own. The P 2 that Write control writes, read back as
// control, opens every window on the same picture.
TEST_F(CaseViewTest, ControlNewOfAReachInMapCoordinatesReopensTheSameViews) {
  copyExample("channel");
  moveToMapCoordinates();
  auto pictures = [this] {
    prepare();
    EXPECT_TRUE(sectionsApart);
    std::vector<std::vector<std::pair<double, double>>> seen;
    for (const Kind& k : kinds) {
      const Hwnd client = open(k);
      seen.push_back(shownPoints(*shown(client)));
      close(k, client);
    }
    return seen;
  };
  const auto before = pictures();
  const std::vector<double> view{xscale, yscale, zscale, movex, movey};
  {
    std::lock_guard model(modelLock);
    writeControl();
  }
  const std::string written = readFile("control.new");
  EXPECT_NE(written.find("\r\nP 2 "), std::string::npos);
  writeFile("control", written);
  resetModelState();
  const auto after = pictures();
  EXPECT_EQ((std::vector<double>{xscale, yscale, zscale, movex, movey}), view);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t n = 0; n < before.size(); ++n) {
    SCOPED_TRACE(kinds[n].name);
    EXPECT_GT(before[n].size(), 20u);
    EXPECT_EQ(after[n], before[n]);
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleViewTest,
                         ::testing::Values("basin", "bedrough", "channel", "culvert", "porous", "slope",
                                           "slope-sediment", "tjunction", NewChannel, "basin-without-P-2",
                                           "culvert-without-P-2", "slope-without-P-2", "tjunction-without-P-2",
                                           "channel-in-map-coordinates", "tjunction-in-map-coordinates"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
