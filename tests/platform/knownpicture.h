// A picture of known primitives, in picture units: a red line (100, 100) to
// (300, 100), a solid blue box (400, 200)-(500, 300), a hatched green square
// (700, 300)-(800, 400), a dense pink box (700, 450)-(800, 550), the texts
// "Test Title" at (21, 60) and the banner at (21, 12), all in segment 132; a
// green particle disc of radius 5 at (600, 100) in the dynamic segment 131.
#pragma once

#include "platform/pmgpi.h"

inline void drawKnownPicture(pm::Hps ps) {
  using namespace pm;
  GpiSetDrawingMode(ps, DM_RETAIN);
  GpiOpenSegment(ps, 132);
  GpiSetColor(ps, CLR_RED);
  GpiMove(ps, {100, 100});
  GpiLine(ps, {300, 100});
  GpiSetPattern(ps, PATSYM_SOLID);
  GpiSetColor(ps, CLR_BLUE);
  GpiMove(ps, {400, 200});
  GpiBox(ps, DRO_FILL, {500, 300});
  GpiSetPattern(ps, PATSYM_DIAG);
  GpiSetColor(ps, CLR_GREEN);
  GpiBeginArea(ps);
  GpiMove(ps, {700, 300});
  const Point square[] = {{800, 300}, {800, 400}, {700, 400}, {700, 300}};
  GpiPolyLine(ps, 4, square);
  GpiEndArea(ps);
  GpiSetPattern(ps, PATSYM_DENSE1);
  GpiSetColor(ps, CLR_PINK);
  GpiMove(ps, {700, 450});
  GpiBox(ps, DRO_FILL, {800, 550});
  GpiSetColor(ps, -1);
  GpiCharStringAt(ps, {21, 60}, 30, "Test Title");
  GpiCharStringAt(ps, {21, 12}, 20, "KVORA  QWD/QWF - ZAV");
  GpiCloseSegment(ps);
  GpiSetInitialSegmentAttrs(ps, ATTR_DYNAMIC, true);
  GpiOpenSegment(ps, 131);
  GpiSetColor(ps, CLR_GREEN);
  GpiMove(ps, {600, 100});
  GpiFullArc(ps, DRO_OUTLINEFILL, 5);
  GpiCloseSegment(ps);
  GpiSetInitialSegmentAttrs(ps, ATTR_DYNAMIC, false);
  GpiSetDrawingMode(ps, DM_DRAW);
}
