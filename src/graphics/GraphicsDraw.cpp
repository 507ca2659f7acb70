/*
 * Turns fractions, vectors and values into the primitives that the graphics windows share. The
 * routines draw into the presentation space they are given and leave its colour and current
 * position changed, so a caller sets its own before drawing on. Only drawInfoLine reads shared
 * text, which it copies before drawing.
 */
#include "graphics/GraphicsDraw.h"

#include <cstring>
#include <string>
#include <mutex>

#include "graphics/GraphicsFrame.h"
#include "model/status.h"

using namespace pm;

int fracW(double f) { return unitTrunc(f * PictureW); }
int fracH(double f) { return unitTrunc(f * PictureH); }

void drawArrow(Hps ps, Point s, Point e) {
  GpiMove(ps, s);
  GpiLine(ps, e);
  // A and B start as the vector turned a quarter to either side of the tip. From (0,0) to (80,0),
  // A goes (80,80), (40,40), (20,20), (50,10), and B ends at (50,-10).
  Point a{e.x + (s.y - e.y), e.y + (e.x - s.x)};
  Point b{e.x + (e.y - s.y), e.y + (s.x - e.x)};
  auto halfway = [](Point& p, Point q) {
    p.x = (p.x + q.x) / 2;
    p.y = (p.y + q.y) / 2;
  };
  for (Point* p : {&a, &b}) {
    halfway(*p, s);
    halfway(*p, s);
    halfway(*p, e);
  }
  GpiLine(ps, a);
  GpiMove(ps, b);
  GpiLine(ps, e);
}

long sevenClassColor(double v, double a, double b, double c) {
  long color = CLR_BLACK;
  // The last test that holds wins, so the order must stay ascending. With thresholds 3, 2, 1, a
  // value of 2.5 ends pink; exactly 3 is also pink, as the tests are strict.
  if (v > -a) color = CLR_GREEN;
  if (v > -b) color = CLR_BLUE;
  if (v > -c) color = CLR_CYAN;
  if (v > c) color = CLR_YELLOW;
  if (v > b) color = CLR_PINK;
  if (v > a) color = CLR_RED;
  return color;
}

void drawColorLegend(Hps ps, double bottom, const char* const labels[7]) {
  static const long classes[7] = {CLR_BLACK, CLR_GREEN, CLR_BLUE, CLR_CYAN, CLR_YELLOW, CLR_PINK, CLR_RED};
  GpiSetPattern(ps, PATSYM_SOLID);
  GpiSetColor(ps, classes[0]);
  const int step = fracH(0.09);
  for (int n = 0; n < 7; ++n) {
    const int low = fracH(bottom) + n * step, top = low + step;
    GpiMove(ps, {fracW(0.82), low});
    GpiBox(ps, DRO_FILL, {fracW(0.86), top});
    // Changing colour between box and label gives the label the colour of the next box, which is
    // then filled without setting it again.
    if (n < 6) GpiSetColor(ps, classes[n + 1]);
    GpiCharStringAt(ps, {fracW(0.86), top}, static_cast<long>(std::strlen(labels[n])), labels[n]);
  }
}

void drawInfoLine(Hps ps, Point at, long count, const char* note) {
  char line[StatusTextSize];
  {
    // The lock covers just the copy, so drawing never holds up a writer of the status text.
    std::lock_guard<std::mutex> status(statusLock);
    std::memcpy(line, mc_v3, sizeof line);
  }
  line[StatusTextSize - 1] = 0;
  const bool own = note && note[0];
  if (!own && !nodeLimitNote[0]) {
    GpiCharStringAt(ps, at, count, line);
    return;
  }
  // The notes follow the info line's own characters on the same line.
  std::string text(line, strnlen(line, static_cast<std::size_t>(count)));
  // Padding to `count` fixes where the notes begin: at 35, a 33-character text gets two blanks.
  text.resize(static_cast<std::size_t>(count), ' ');
  if (own) text += note;
  text += nodeLimitNote;
  GpiCharStringAt(ps, at, static_cast<long>(text.size()), text.c_str());
}

void drawBorder(Hps ps, bool turned) {
  GpiSetColor(ps, CLR_BLACK);
  const int left = 0, right = fracW(1.4), low = fracH(0.01), high = fracH(1.7);
  const Point frame[] = {{left, high}, {right, high}, {right, low}, {left, low}};
  GpiMove(ps, {left, low});
  GpiPolyLine(ps, 4, frame);
  if (turned) {
    GpiMove(ps, {fracW(0.14), low});
    GpiLine(ps, {fracW(0.14), high});
  } else {
    const Point separator[] = {{right, fracH(0.21)}, {right, low}};
    GpiMove(ps, {left, fracH(0.21)});
    GpiPolyLine(ps, 2, separator);
  }
}
