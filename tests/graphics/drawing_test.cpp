// The drawing routines shared by the graphics windows, drawn into a retained
// segment of a presentation space without a window.
#include <cmath>
#include <cstring>
#include <mutex>

#include <gtest/gtest.h>

#include "graphics/GraphicsDraw.h"
#include "graphics/drawn.h"
#include "model/status.h"

using namespace pm;

namespace {

using Line = std::pair<Point, Point>;
using Lines = std::vector<Line>;

using test::drawn;

// For a shaft 80 units long the barb ends lie 3/8 x 80 = 30 behind the tip and 80 / 8 = 10 to each
// side, at (50, 10) and (50, -10). The first barb runs away from the tip and the second back into
// it, and the comparison keeps that order.
TEST(Arrow, BarbsThreeEighthsBackAndOneEighthAside) {
  EXPECT_EQ(picture::lines(drawn([](Hps ps) { drawArrow(ps, {0, 0}, {80, 0}); })),
            (Lines{{{0, 0}, {80, 0}}, {{80, 0}, {50, 10}}, {{50, -10}, {80, 0}}}));
  // Each halving truncates toward zero: (-1 + 0) / 2 = 0 and (-5) / 2 = -2.
  EXPECT_EQ(picture::lines(drawn([](Hps ps) { drawArrow(ps, {0, 0}, {-5, -3}); })),
            (Lines{{{0, 0}, {-5, -3}}, {{-5, -3}, {-2, -2}}, {{-3, -1}, {-5, -3}}}));
}

// A value equal to a threshold belongs to the class below it on both sides of zero: -1.0 is still
// black and 1.0 still pink, while 1.0000001 is red. NaN, which compares false with every
// threshold, must come out black.
TEST(SevenClassColor, ClassesByThreshold) {
  struct Case {
    double v;
    long color;
  };
  // The map's thresholds in metres.
  for (Case c : {Case{-1.5, CLR_BLACK}, {-1.0, CLR_BLACK}, {-0.5, CLR_GREEN}, {-0.1, CLR_GREEN}, {-0.05, CLR_BLUE},
                 {-0.01, CLR_BLUE}, {0.0, CLR_CYAN}, {0.01, CLR_CYAN}, {0.05, CLR_YELLOW}, {0.5, CLR_PINK},
                 {1.0, CLR_PINK}, {1.0000001, CLR_RED}, {std::nan(""), CLR_BLACK}}) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(sevenClassColor(c.v, 1, 0.1, 0.01), c.color);
  }
  // The three-dimensional bed's, relative to the depth.
  EXPECT_EQ(sevenClassColor(0.03, 0.05, 0.01, 0.005), CLR_PINK);
  EXPECT_EQ(sevenClassColor(0.06, 0.05, 0.01, 0.005), CLR_RED);
  EXPECT_EQ(sevenClassColor(-0.03, 0.05, 0.01, 0.005), CLR_GREEN);
  EXPECT_EQ(sevenClassColor(-0.06, 0.05, 0.01, 0.005), CLR_BLACK);
  // 0.004 lies within the smallest threshold, 0.005, so it counts as no change.
  EXPECT_EQ(sevenClassColor(0.004, 0.05, 0.01, 0.005), CLR_CYAN);
}

TEST(ColorLegend, SevenBoxesUpwardWithTheLowerThresholdOfEachClass) {
  static const char* const labels[7] = {" -5 %", " -1 %", " -0.5 %", " 0.5 %", " 1 %", " 5 %", "Increase"};
  DisplayList l = drawn([](Hps ps) { drawColorLegend(ps, 0.09, labels); });
  const long colors[7] = {CLR_BLACK, CLR_GREEN, CLR_BLUE, CLR_CYAN, CLR_YELLOW, CLR_PINK, CLR_RED};
  // Box and label alternate, so seven classes give 14 primitives. The loop indexes up to 13 and
  // must not run on a shorter list.
  ASSERT_EQ(l.prims.size(), 14u);
  for (int n = 0; n < 7; ++n) {
    SCOPED_TRACE(n);
    const Primitive& box = l.prims[2 * n];
    const Primitive& label = l.prims[2 * n + 1];
    ASSERT_EQ(box.kind, Primitive::Box);
    EXPECT_EQ(box.color, colors[n]);
    EXPECT_EQ(box.pattern, PATSYM_SOLID);
    EXPECT_EQ(l.points[box.first], (Point{574, 36 + 36 * n}));
    EXPECT_EQ(l.points[box.first + 1], (Point{602, 72 + 36 * n}));
    ASSERT_EQ(label.kind, Primitive::Text);
    // Each label stands at the top right corner of its box, on the border to the next class, so it
    // takes colour n + 1. The last label has no class above it and keeps red.
    EXPECT_EQ(label.color, colors[std::min(n + 1, 6)]);  // in the colour of the class it opens
    EXPECT_EQ(l.points[label.first], (Point{602, 72 + 36 * n}));
    EXPECT_EQ(l.texts[label.text], labels[n]);
  }
}

TEST(InfoLineAndBorder, DrawnInBlackAroundTheTextArea) {
  statusText(mc_v3, "Grid                         ");
  // Red is set first so that the black lines expected below prove that the border chooses its own
  // colour. drawInfoLine gets no text: it writes the status text set above, filled to 35
  // characters.
  DisplayList l = drawn([](Hps ps) {
    GpiSetColor(ps, CLR_RED);
    drawInfoLine(ps, {21, 36}, 35);
    drawBorder(ps, false);
  });
  EXPECT_EQ(picture::texts(l), (std::vector<std::string>{"Grid" + std::string(31, ' ')}));
  // 1.4 x 700 is 979.99... in binary, cut to 979.
  EXPECT_EQ(picture::lines(l, CLR_BLACK),
            (Lines{{{0, 4}, {0, 680}}, {{0, 680}, {979, 680}}, {{979, 680}, {979, 4}}, {{979, 4}, {0, 4}},
                   {{0, 84}, {979, 84}}, {{979, 84}, {979, 4}}}));
  Lines turned = picture::lines(drawn([](Hps ps) { drawBorder(ps, true); }));
  ASSERT_EQ(turned.size(), 5u);
  // The turned border has one line fewer, and its last line is a vertical at x = 98 = 0.14 x 700.
  EXPECT_EQ(turned.back(), (Line{{98, 4}, {98, 680}}));
}

}  // namespace
