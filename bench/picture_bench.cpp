// Rebuild and drawing of a large picture: a map of a 200 x 40 grid with cell
// outlines, a colour map, velocity arrows, bars and wall lines, 100,000
// primitives in all, as a graphics window draws it into its retained segment.
//
//   BM_RebuildAndPublish  rebuild the segment and paint it: the frame the GUI
//                         thread draws is published (target: under 50 ms)
//   BM_Render             the GUI thread draws that frame offscreen into a
//                         980 x 680 image (target: under 50 ms)
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>

#include "platform/pmgpi.h"
#include "platform/pmgui.h"
#include "platform/pmtest.h"
#include "platform/pmwin.h"

using namespace pm;

namespace {

constexpr int NI = 201, NJ = 40;  // 200 x 40 cells
long primitives = 0;

Point node(int i, int j) {
  // A gently curved channel filling the 700 x 400 frame.
  double x = 3.4 * i + 6.0 * std::sin(j * 0.08), y = 9.5 * j + 8.0 * std::sin(i * 0.03);
  return Point{unitTrunc(x), unitTrunc(y)};
}

void line(Hps ps, Point a, Point b) {
  GpiMove(ps, a);
  GpiLine(ps, b);
  ++primitives;
}

// The arrowhead of the graphics windows: barbs 3/8 back from the tip.
void arrow(Hps ps, Point s, Point e) {
  Point a{e.x + (s.y - e.y), e.y + (e.x - s.x)}, b{e.x + (e.y - s.y), e.y + (s.x - e.x)};
  for (Point* p : {&a, &b}) {
    p->x = (p->x + s.x) / 2, p->y = (p->y + s.y) / 2;
    p->x = (p->x + s.x) / 2, p->y = (p->y + s.y) / 2;
    p->x = (p->x + e.x) / 2, p->y = (p->y + e.y) / 2;
  }
  GpiMove(ps, s);
  GpiLine(ps, e);
  GpiLine(ps, a);
  GpiMove(ps, b);
  GpiLine(ps, e);
  primitives += 3;
}

void rebuild(Hps ps) {
  primitives = 0;
  GpiDeleteSegment(ps, 132);
  GpiSetDrawingMode(ps, DM_RETAIN);
  GpiOpenSegment(ps, 132);
  for (int i = 2; i <= NI; ++i) {
    for (int j = 2; j <= NJ + 1; ++j) {
      Point p0 = node(i - 1, j - 1), p1 = node(i - 1, j), p2 = node(i, j), p3 = node(i, j - 1);
      GpiSetPattern(ps, PATSYM_DENSE1);
      GpiSetColor(ps, 1 + (i * 7 + j * 3) % 6);
      GpiBeginArea(ps);
      GpiMove(ps, p3);
      Point ring[] = {p0, p1, p2, p3};
      GpiPolyLine(ps, 4, ring);
      GpiEndArea(ps);
      ++primitives;
      GpiSetColor(ps, CLR_BLACK);
      GpiMove(ps, p3);
      for (Point p : ring) {
        GpiLine(ps, p);
        ++primitives;
      }
      GpiSetColor(ps, CLR_BLUE);
      line(ps, p0, p1);
      line(ps, p0, p3);
      GpiSetColor(ps, CLR_RED);
      line(ps, p2, p3);
      if ((i + j) % 2 == 0) line(ps, p1, p2);
      Point m{(p0.x + p1.x + p2.x + p3.x) / 4, (p0.y + p1.y + p2.y + p3.y) / 4};
      GpiSetColor(ps, CLR_GREEN);
      line(ps, m, Point{m.x + 1, m.y + 6});
      arrow(ps, m, Point{m.x + 4 + (j % 3), m.y + (i % 5) - 2});
    }
  }
  GpiSetColor(ps, CLR_BLACK);
  GpiCharStringAt(ps, {21, 60}, 3, "Map");
  GpiCloseSegment(ps);
  GpiSetDrawingMode(ps, DM_DRAW);
}

void paint(Hwnd client, Hps ps) {
  WinBeginPaint(client, ps, nullptr);
  GpiErase(ps);
  GpiDrawChain(ps);
  WinEndPaint(ps);
}

struct Window {
  Hwnd frame, client;
  Hps ps = nullptr;
  Window() {
    Hab hab = WinInitialize();
    WinCreateMsgQueue(hab);
    WinRegisterClass(hab, "Map Graphics", [](Hwnd h, Msg m, Mp a, Mp b) { return WinDefWindowProc(h, m, a, b); }, CS_SIZEREDRAW);
    frame = WinCreateStdWindow("Map Graphics", " Map Graphics ", 0xC3F, 0, &client);
    ps = GpiCreatePS(hab, WinOpenWindowDC(client), PU_LOENGLISH, true);
  }
};

Window& window() {
  static Window* w = new Window;
  return *w;
}

void BM_RebuildAndPublish(benchmark::State& state) {
  Window& w = window();
  for (auto _ : state) {
    rebuild(w.ps);
    paint(w.client, w.ps);
  }
  state.counters["primitives"] = static_cast<double>(primitives);
  state.counters["displayList"] = static_cast<double>(picture::segment(w.ps, 132)->list->prims.size());
}
BENCHMARK(BM_RebuildAndPublish)->Unit(benchmark::kMillisecond);

void BM_Render(benchmark::State& state) {
  Window& w = window();
  rebuild(w.ps);
  paint(w.client, w.ps);
  FramePtr frame = test::lastFrame(w.client);
  QImage image(980, 680, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&image);
    renderFrame(p, *frame, image.width(), image.height());
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["primitives"] = static_cast<double>(primitives);
}
BENCHMARK(BM_Render)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qtArgc = 1;
  pm::initGui(qtArgc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
