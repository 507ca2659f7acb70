#include "graphics/AnimateWindow.h"

#include <cmath>
#include <cstdint>
#include <mutex>

#include "graphics/GraphicsDraw.h"
#include "graphics/MapWindow.h"
#include "model/flags.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/settings.h"

using namespace pm;

double speed = 1.0;
double ParFallVel = 0.0;
double place[AnimParticles][3], placeorig[AnimParticles][3];
int kplace[AnimParticles][3], kplaceorig[AnimParticles][3];
double dXs[AnimParticles], dYs[AnimParticles], dZs[AnimParticles];
long segments[AnimParticles] = {AnimParticleSegment};
double midcor[3];
double tottime;
double animDt = 0.01;
Point animStart;
double animSx = 1, animSy = 1;

namespace {

const GraphicsView animView{.scaleX = &a_xscale,
                            .scaleY = &a_yscale,
                            .moveX = &a_movex,
                            .moveY = &a_movey,
                            .homeX = &xscale,
                            .homeY = &yscale};

// The picture point of plan node (a, b) at the top level.
Point topNode(int a, int b) {
  return PlanPoints{.kz = znumber, .sx = animSx, .sy = animSy, .movex = a_movex, .movey = a_movey}.node(a, b);
}

// The mean level of the eight corner nodes of cell (i, j, k); a side
// block's first cells have their upstream corners on the main block's bank.
double cellLevel(int i, int j, int k) {
  int node[4][2];
  cellCornerNodes(i, j, node);
  double z = 0;
  for (const auto& n : node) z += zval[n[0]][n[1]][k - 1] + zval[n[0]][n[1]][k];
  return z / 8;
}

// The plan centre of cell (i, j): the mean of its four corner nodes.
void cellCentre(int i, int j, double& x, double& y) {
  int node[4][2];
  cellCornerNodes(i, j, node);
  x = y = 0;
  for (const auto& n : node) x += xval[n[0]][n[1]], y += yval[n[0]][n[1]];
  x *= 0.25, y *= 0.25;
}

// The particle at the top cell (i, j, znumber), at the plan node (i, j).
void startAt(int i, int j) {
  kplace[0][0] = i;
  kplace[0][1] = j;
  kplace[0][2] = znumber;
  place[0][0] = Xc[i][j][znumber];
  place[0][1] = Yc[i][j][znumber];
  place[0][2] = cellLevel(i, j, znumber);
}

// The scales fit the largest absolute plan coordinate into the frame.
void gridScales() {
  double xmax = 0.1, ymax = 0.1;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      ymax = std::max(ymax, std::abs(yval[i][j]));
      xmax = std::max(xmax, std::abs(xval[i][j]));
    }
  const double s = std::min(700 / xmax, 400 / ymax);
  animSx = s * a_xscale;
  animSy = s * a_yscale;
}

void texts(Hps ps) {
  const bool turned = mapTextFont(ps);
  GpiCharStringAt(ps, textPoint(turned, 0.03, 0.15, 0.1, 1.65), 15, "Map - Animation");
  GpiCharStringAt(ps, textPoint(turned, 0.03, 0.09, 0.06, 1.65), 30, Title);
  GpiCharStringAt(ps, textPoint(turned, 0.03, 0.03, 0.02, 1.65), 20, "KVORA  QWD/QWF - ZAV");
}

// The time step: about a thirtieth of the time to cross the cell, shorter
// on finer grids, kept within 0.01..100 s (a degenerate cell, whose area
// gives no number, takes the shortest step).
double timeStep() {
  const int i = kplace[0][0], j = kplace[0][1], k = kplace[0][2];
  const double dt = std::sqrt(m_armap[i][j]) / (std::abs(xvel[i][j][k]) + std::abs(yvel[i][j][k]) + 1e-10) * 30 /
                    (std::sqrt(double(xnumber) * ynumber) + 5);
  if (!(dt >= 0.01)) return 0.01;
  return dt > 100 ? 100 : dt;
}

// The particle's column lies at a block joint: on a bank cell of the main
// block joined to a side block, or in a side block's first cells, which
// close on the main block's bank.
bool atJoint(int i, int j) {
  if (MBNo <= 0) return false;
  return (j == ynumber && Pj2MultiBlock[i][0] != 0) || (j == 2 && Pj1MultiBlock[i][0] != 0) ||
         Pi1MultiBlock[i][j][0] != 0;
}

// The cell whose centre is nearest to the particle, among the cells within
// two below and three above its cell in each direction, or over the whole
// plan when the particle's column lies at a block joint, so that it can pass
// from either block into the other.
void nearestCell() {
  const int i = kplace[0][0], j = kplace[0][1], k = kplace[0][2];
  int i1 = std::max(i - 2, 2), i2 = std::min(i + 3, xnumber);
  int j1 = std::max(j - 2, 2), j2 = std::min(j + 3, ynumber);
  const int k1 = std::max(k - 2, 2), k2 = std::min(k + 3, znumber);
  if (atJoint(i, j)) {
    i1 = 2, i2 = xnumber;
    j1 = 2, j2 = ynumber;
  }
  double best = 1e6;
  for (int a = i1; a <= i2; ++a)
    for (int b = j1; b <= j2; ++b) {
      cellCentre(a, b, midcor[0], midcor[1]);
      for (int c = k1; c <= k2; ++c) {
        midcor[2] = cellLevel(a, b, c);
        const double dx = place[0][0] - midcor[0], dy = place[0][1] - midcor[1], dz = place[0][2] - midcor[2];
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d < best) {
          best = d;
          kplace[0][0] = a;
          kplace[0][1] = b;
          kplace[0][2] = c;
        }
      }
    }
}

// Inflow or outflow section, an unjoined bank, a block joint section or
// below the bed.
bool mustRestart() {
  const int i = kplace[0][0], j = kplace[0][1];
  return i <= 2 || i >= xnumber || (j == 2 && Pj1MultiBlock[i][0] == 0) ||
         (j >= ynumber && Pj2MultiBlock[i][0] == 0) || i == MBSkjot[1] || i == MBSkjot[2] ||
         place[0][2] < zval[i][j][1];
}

void moveDisc(Hps ps, const Matrix& m, TransformOption option) {
  GpiRemoveDynamics(ps, segments[0], segments[0]);
  GpiSetSegmentTransformMatrix(ps, segments[0], m, option);
  GpiDrawDynamics(ps);
}

bool animateMessage(Hwnd, Msg msg, Mp mp1, Mp) {
  if (msg == WM_TIMER) {
    if (mp1 == AnimTimer) {
      std::lock_guard model(modelLock);
      animateStep(animateWindow.hps);
    }
    return true;
  }
  if (msg == WM_BUTTON1DOWN) {
    {
      std::lock_guard model(modelLock);
      animateClick(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
    }
    requestRebuild(animateWindow);
    return true;
  }
  return false;
}

Command animateCommand(Hwnd client, unsigned id) {
  static const double fall[] = {0, 0.008, 0.022, 0.072, 0.14, 0.25, 0.5};  // 506..512
  switch (id) {
    case 501:
      WinStartTimer(habAnim, client, AnimTimer, AnimInterval);
      return Command::Rebuild;
    case 520: speed *= 2; return Command::Done;
    case 521: speed *= 0.5; return Command::Done;
  }
  if (id >= 506 && id <= 512) {
    ParFallVel = fall[id - 506];
    return Command::Done;
  }
  return Command::NotMine;
}

}  // namespace

void animateSetUp(Hwnd) {
  startAt(xnode, ynode);
  gridScales();
  animStart = topNode(xnode, ynode);
}

void animatePicture(Hps ps) {
  tottime = 0;
  GpiSetDrawingMode(ps, DM_RETAIN);
  GpiOpenSegment(ps, AnimGridSegment);
  gridScales();
  if (graph != 'r') {
    const PlanPoints plan{.kz = znumber, .sx = animSx, .sy = animSy, .movex = a_movex, .movey = a_movey};
    GpiSetColor(ps, CLR_BLACK);
    Point p[4];
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j) {
        planCellCorners(plan, i, j, p);
        GpiMove(ps, p[3]);
        GpiPolyLine(ps, 4, p);
      }
  }
  texts(ps);
  GpiCloseSegment(ps);

  GpiSetInitialSegmentAttrs(ps, ATTR_DYNAMIC, true);
  animDt = timeStep();
  for (int c = 0; c < 3; ++c) {
    kplaceorig[0][c] = kplace[0][c];
    placeorig[0][c] = place[0][c];
  }
  segments[0] = AnimParticleSegment;
  GpiOpenSegment(ps, segments[0]);
  GpiSetColor(ps, CLR_GREEN);
  GpiMove(ps, animStart);
  GpiFullArc(ps, DRO_OUTLINEFILL, 5);
  GpiCloseSegment(ps);
  GpiSetInitialSegmentAttrs(ps, ATTR_DYNAMIC, false);
  GpiSetDrawingMode(ps, DM_DRAW);
}

void animateStep(Hps ps) {
  const int i = kplace[0][0], j = kplace[0][1], k = kplace[0][2];
  const double step = animDt * speed;
  const double dX = step * xvel[i][j][k];
  const double dY = step * yvel[i][j][k];
  const double fall = std::max(ParFallVel - diff[i][j][k], 0.0);
  const double dZ = step * (zvel[i][j][k] - fall);
  dXs[0] = dX;
  dYs[0] = dY;
  dZs[0] = dZ;
  place[0][0] += dX;
  place[0][1] += dY;
  place[0][2] += dZ;

  nearestCell();
  // Only the plan motion is shown, as a move of the disc's segment.
  if (kplace[0][2] >= 2)
    moveDisc(ps, Matrix{.m31 = double(unitTrunc(dX * animSx)), .m32 = double(unitTrunc(dY * animSy))}, TRANSFORM_ADD);
  if (mustRestart()) {
    moveDisc(ps, Matrix{}, TRANSFORM_REPLACE);
    for (int c = 0; c < 3; ++c) {
      kplace[0][c] = kplaceorig[0][c];
      place[0][c] = placeorig[0][c];
    }
  }
  tottime += step;
}

void animateClick(unsigned x, unsigned y) {
  const int px = unitTrunc(MouseScale * x), py = unitTrunc(MouseScale * y);
  int bi = kplace[0][0], bj = kplace[0][1];
  double best = 1000;
  for (int i = 1; i <= xnumber; ++i)
    for (int j = 1; j <= ynumber; ++j) {
      const Point n = topNode(i, j);
      const double dx = n.x - px, dy = n.y - py;
      const double d = std::sqrt(dx * dx + dy * dy);
      if (d < best) {
        best = d;
        bi = i;
        bj = j;
      }
    }
  startAt(bi, bj);
  animStart = {px, py};
}

GraphicsWindow animateWindow{.className = "Animation",
                             .title = " Animation window ",
                             .menuId = 499,
                             .proc = ClientWinProcAnimate,
                             .busyFlag = &gFlagAnim,
                             .hab = &habAnim,
                             .segment = AnimGridSegment,
                             .particleSegment = AnimParticleSegment,
                             .timerId = AnimTimer,
                             .view = &animView,
                             .setUp = animateSetUp,
                             .picture = animatePicture,
                             .ownSegments = true,
                             .command = animateCommand,
                             .message = animateMessage};

Mr ClientWinProcAnimate(Hwnd h, Msg m, Mp a, Mp b) { return graphicsWindowProc(animateWindow, h, m, a, b); }
void AnimateThread() { graphicsThread(animateWindow); }
