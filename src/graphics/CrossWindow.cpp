/*
 * Draws the grid's vertical section at xnode and registers it with the shared graphics frame
 * through crossWindow and crossView. At window creation and at each rebuild the frame calls
 * crossPicture, which picks one of two drawings by FlagXCYC and then adds the texts. Both drawings
 * fit a scale to the section's extents, apply the view copies c_yscale to c_movey, and size their
 * arrows by arrowDivisor. They read the shared grid, wall and velocity arrays, so the model lock
 * must be held throughout.
 */
#include "graphics/CrossWindow.h"

#include <algorithm>
#include <cmath>

#include "graphics/GraphicsDraw.h"
#include "graphics/GraphicsFrame.h"
#include "graphics/HomeView.h"
#include "model/flags.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/settings.h"
#include "model/status.h"

using namespace pm;

Rect rclCross;

namespace {

// The cross-section's own constants are single-precision values.
constexpr double f32(float v) { return static_cast<double>(v); }

// Hands out the address, so that the frame's VarEnlarge and VarShrink change the value
// arrowDivisor reads at the next rebuild.
double* crossMultiplier() { return &v_mult_scale; }

// A grid far from the coordinates' origin: the section's own home view.
bool crossHome(double& across, double& up, double& moveX, double& moveY) {
  // On false the four references stay untouched, and the window opens with the case's home view
  // that graphicsThread has already filled in.
  SectionHome home;
  if (!sectionHomeView(home)) return false;
  across = home.yscale, up = home.zscale, moveX = home.movex, moveY = home.movey;
  return true;
}

const GraphicsView crossView{.scaleX = &c_yscale,
                             .scaleY = &c_zscale,
                             .moveX = &c_movex,
                             .moveY = &c_movey,
                             .homeX = &yscale,
                             .homeY = &zscale,
                             .ownHome = crossHome,
                             .singlePrecisionSteps = true,
                             .multiplier = crossMultiplier,
                             // The arrows are divided by the multiplied maximum,
                             // so VarEnlarge halves the divisor.
                             .varEnlarge = 0.5,
                             .varShrink = 2.1,
                             .backResetsMultiplier = false,
                             .multipliers = {&v_mult_scale}};

// Must run between the message loop and WinDestroyWindow, because the rectangle is read from the
// frame window itself.
void keepFrameRect(Hwnd frame) { WinQueryWindowRect(frame, &rclCross); }

}  // namespace

// With timerId, command and message left at their defaults, no tick rebuilds this picture and each
// menu command goes straight to the frame's shared ones.
GraphicsWindow crossWindow{.className = "Cross-section",
                           .title = " Cross-section ",
                           .menuId = 17,
                           .proc = ClientWinProcCross,
                           .busyFlag = &gFlagCross,
                           .hab = &habCross,
                           .segment = 133,
                           .metafile = "crosfil.met",
                           .view = &crossView,
                           .picture = crossPicture,
                           .afterLoop = keepFrameRect};

XcycSectionFrame xcycSectionFrame(int xn) {
  double zmin = 10000, dmax = 0, ymin = 10000, yrange = 0;
  for (int j = 1; j <= ynumber; ++j) zmin = std::min(zmin, zval[xn][j][1]);
  // Needs the finished zmin, hence a loop of its own. Bed levels 2.0 and 1.5 under a surface at
  // 4.0 give zmin 1.5 and dmax 2.5.
  for (int j = 1; j <= ynumber; ++j) dmax = std::max(dmax, zval[xn][j][znumber] - zmin);
  for (int j = 1; j <= ynumber; ++j)
    for (int k = 1; k <= znumber; ++k) ymin = std::min(ymin, Yc[xn][j][k]);
  for (int j = 1; j <= ynumber; ++j)
    for (int k = 1; k <= znumber; ++k) yrange = std::max(yrange, Yc[xn][j][k] - ymin);
  return {zmin, dmax, ymin, yrange};
}

namespace {

double planDistance(int i, int j1, int j2) {
  return std::hypot(xval[i][j2] - xval[i][j1], yval[i][j2] - yval[i][j1]);
}

void line(Hps ps, long color, Point a, Point b) {
  GpiSetColor(ps, color);
  GpiMove(ps, a);
  GpiLine(ps, b);
}

// The closed outline T0, T1, T2, T3 started at T3.
void outline(Hps ps, const Point t[4]) {
  const Point path[4] = {t[0], t[1], t[2], t[3]};
  GpiMove(ps, t[3]);
  GpiPolyLine(ps, 4, path);
}

// Green arrow of the vector (ax, ay) from the centre (cx, cy).
void velocityArrow(Hps ps, double cx, double cy, double ax, double ay) {
  GpiSetColor(ps, CLR_GREEN);
  drawArrow(ps, {unitTrunc(cx), unitTrunc(cy)}, {unitTrunc(cx + ax), unitTrunc(cy + ay)});
}

// The divisor of the arrows at section xn: 0.3 times the multiplier times
// the largest velocity component of the section (at least 0.0001).
double arrowDivisor(int xn) {
  // The floor keeps the divisor above zero in still water. The maximum is taken per section, so
  // arrow lengths compare within one picture but not between sections. A component equal to the
  // maximum is drawn F / 0.3 units long at multiplier 1: with ynumber 10, F is 35 and the arrow
  // about 117 units.
  double vmax = 0.0001;
  for (int j = 1; j <= ynumber; ++j)
    for (int k = 1; k <= znumber; ++k)
      vmax = std::max({vmax, std::abs(yvel[xn][j][k]), std::abs(zvel[xn][j][k]), std::abs(xvel[xn][j][k])});
  return 0.3 * v_mult_scale * vmax;
}

// Section across the flow with the distance along the section's node line
// as the horizontal axis.
void normalSection(Hps ps) {
  const int xn = xnode;
  double zmin = 10000;
  for (int j = 2; j <= ynumber; ++j) zmin = std::min(zmin, zval[xn][j][2]);
  const double depth = zval[xn][2][znumber] - zmin;
  const double width = planDistance(xn, 2, ynumber);
  const double sz0 = 0.7 * PictureH / depth, sy0 = 0.9 * PictureW / width;
  // A section without width or depth has no scale: only the texts are drawn.
  if (!(std::isfinite(sz0) && sz0 > 0 && std::isfinite(sy0) && sy0 > 0)) return;
  // The smaller scale makes the section fit both ways; c_zscale and c_yscale then stretch each
  // axis separately, so the view commands can exaggerate the height.
  const double s = std::min(sz0, sy0);
  const double sz = s * c_zscale, sy = s * c_yscale, F = 350.0 / ynumber;
  const double vmaxd = arrowDivisor(xn);
  const bool blockedSection = iblok1 > 1 && iblok1 <= xn && xn <= iblok2;

  auto level = [&](double z) { return unitTrunc(sz * (z - zmin) + 5.0 + PictureH * c_movey); };
  int x0 = unitTrunc(PictureW * c_movex + 5.0);
  for (int j = 1; j <= ynumber - 1; ++j) {
    // Each column starts at the already truncated right edge of the one before, so neighbouring
    // cells share the same edge without gaps.
    const int x1 = unitTrunc(x0 + sy * planDistance(xn, j, j + 1));
    // Corners run top left, top right, bottom right, bottom left. The lambda reads x0 and x1 by
    // reference, so x0 may move on only after the column's last cell.
    auto corners = [&](int k, Point r[4]) {
      r[0] = {x0, level(zval[xn][j][k + 1])};
      r[1] = {x1, level(zval[xn][j + 1][k + 1])};
      r[2] = {x1, level(zval[xn][j + 1][k])};
      r[3] = {x0, level(zval[xn][j][k])};
    };
    Point r[4];
    // The cell between node lines j and j + 1 carries the index j + 1, as in the wall and velocity
    // arrays below.
    if (blockedSection && jblok1 <= j + 1 && j + 1 <= jblok2) {
      GpiSetPattern(ps, PATSYM_DIAG);
      GpiSetColor(ps, CLR_RED);
      for (int k = 1; k <= znumber - 1; ++k) {
        corners(k, r);
        GpiBeginArea(ps);
        // Traced first as the boundary of the hatched area, then again after GpiEndArea as a line
        // of its own.
        outline(ps, r);
        GpiEndArea(ps);
        outline(ps, r);
      }
    } else {
      for (int k = 1; k <= znumber - 1; ++k) {
        corners(k, r);
        if (k == 1) line(ps, CLR_BLUE, r[3], r[2]);
        else if (k == znumber - 1) line(ps, CLR_BLUE, r[0], r[1]);
        // A value of 1 puts the wall on the cell's lower-index side (left or bottom), -1 on the
        // opposite side. Walls are drawn after the blue bed and surface lines and so cover them in
        // red.
        const int wj = WallJ[xn][j + 1][k + 1], wk = WallK[xn][j + 1][k + 1];
        if (wj == 1) line(ps, CLR_RED, r[3], r[0]);
        else if (wj == -1) line(ps, CLR_RED, r[2], r[1]);
        if (wk == 1) line(ps, CLR_RED, r[3], r[2]);
        else if (wk == -1) line(ps, CLR_RED, r[0], r[1]);
        if (graph == 'g') {
          GpiSetColor(ps, CLR_BLACK);
          outline(ps, r);
        } else {
          // The velocity across the section, in its plane, and the vertical.
          const double t = yvel[xn][j + 1][k + 1] * m_vec_x[xn][j + 1][0] -
                           xvel[xn][j + 1][k + 1] * m_vec_x[xn][j + 1][1];
          const double w = zvel[xn][j + 1][k + 1];
          velocityArrow(ps, (x0 + x1) / 2.0, (r[0].y + r[1].y + r[2].y + r[3].y) / 4.0, F * t / vmaxd,
                        F * w / vmaxd);
        }
      }
    }
    x0 = x1;
  }
}

// Section drawn from the XCYC node coordinates: plan y across, one scale
// for both axes.
void xcycSection(Hps ps) {
  // Without the XCYC coordinates there is nothing to place the nodes by.
  if (!Yc) return;
  const int xn = xnode;
  const XcycSectionFrame frame = xcycSectionFrame(xn);
  const double zmin = frame.zmin, dmax = frame.dmax, ymin = frame.ymin, yrange = frame.yrange;
  // M is the geometric mean of the scales that would fit the width and the depth, so either view
  // scale changes both axes by its square root. With both at 1, a yrange of 70 gives 9 and a dmax
  // of 2.8 gives 100, hence M = 30.
  const double M = std::sqrt((0.9 * PictureW * c_yscale / yrange) * (0.7 * PictureH * c_zscale / dmax));
  // A zero width or depth makes M infinite or NaN; the section is then left out and crossPicture
  // still draws the texts.
  if (!(std::isfinite(M) && M > 0)) return;
  const double F = 350.0 / ynumber;
  const double vmaxd = arrowDivisor(xn);

  auto node = [&](int b, int c) {
    return Point{unitTrunc(M * (Yc[xn][b][c] - ymin) + PictureW * c_movex),
                 unitTrunc(M * (zval[xn][b][c] - zmin) + PictureH * c_movey)};
  };
  for (int j = 2; j <= ynumber; ++j)
    for (int k = 2; k <= znumber; ++k) {
      // Here j and k are the cell's own indices, its upper node lines, and the corners run from
      // (j, k) to the lower j and then down. That order differs from normalSection, so t[1] to
      // t[2] is the lower-j side.
      const Point t[4] = {node(j, k), node(j - 1, k), node(j - 1, k - 1), node(j, k - 1)};
      if (graph == 'g') {
        GpiSetColor(ps, CLR_BLACK);
        outline(ps, t);
        continue;
      }
      const int wj = WallJ[xn][j][k], wk = WallK[xn][j][k];
      // A wall takes precedence on each side; without one, only the sides on the grid's edge get a
      // line, blue at the surface and green elsewhere.
      if (wj == 1) line(ps, CLR_RED, t[1], t[2]);
      else if (j == 2) line(ps, CLR_GREEN, t[1], t[2]);
      if (wj == -1) line(ps, CLR_RED, t[0], t[3]);
      else if (j == ynumber) line(ps, CLR_GREEN, t[0], t[3]);
      if (wk == 1) line(ps, CLR_RED, t[2], t[3]);
      else if (k == 2) line(ps, CLR_GREEN, t[2], t[3]);
      if (wk == -1) line(ps, CLR_RED, t[0], t[1]);
      else if (k == znumber) line(ps, CLR_BLUE, t[0], t[1]);
      const double cx = (t[0].x + t[1].x + t[2].x + t[3].x) / 4.0;
      const double cy = (t[0].y + t[1].y + t[2].y + t[3].y) / 4.0;
      // The horizontal axis is plan y, so yvel is used as it is, without projection on the
      // section's direction.
      velocityArrow(ps, cx, cy, F * yvel[xn][j][k] / vmaxd, F * zvel[xn][j][k] / vmaxd);
    }
}

// The window's name, the case title, the banner and the speed at the chosen
// node, then the border.
void texts(Hps ps) {
  GpiSetCharSet(ps, 0);
  GpiSetCharMode(ps, 2);
  GpiSetColor(ps, CLR_BLACK);
  GpiSetCharAngle(ps, Gradient{1, 0});
  // The single-precision fractions matter where units are truncated: 0.03f is slightly below 0.03,
  // so its product with 700 falls just short of 21.
  const int left = fracW(f32(0.03f));
  GpiCharStringAt(ps, {left, fracH(f32(0.15f))}, 13, "Cross-section");
  GpiCharStringAt(ps, {fracW(f32(0.4f)), fracH(f32(0.15f))}, 30, Title);
  GpiCharStringAt(ps, {left, fracH(f32(0.03f))}, 20, "KVORA  QWD/QWF - ZAV");
  const double t = yvel[xnode][ynode][znode] * m_vec_x[xnode][ynode][0] +
                   xvel[xnode][ynode][znode] * m_vec_x[xnode][ynode][1];
  const double w = zvel[xnode][ynode][znode];
  // Has to come before drawInfoLine, which copies its text from mc_v3.
  statusText(mc_v3, "Velocity(%d,%d,%d) = %7.4lf m/s    ", xnode, ynode, znode, std::sqrt(t * t + w * w));
  drawInfoLine(ps, {left, fracH(f32(0.09f))}, 35);
  show();
  drawBorder(ps, false);
}

}  // namespace

void crossPicture(Hps ps) {
  if (FlagXCYC != 0) xcycSection(ps);
  else normalSection(ps);
  // Runs after either drawing, even one that returned early for lack of a scale.
  texts(ps);
}

Mr ClientWinProcCross(Hwnd hwnd, Msg msg, Mp mp1, Mp mp2) {
  return graphicsWindowProc(crossWindow, hwnd, msg, mp1, mp2);
}

void CrossThread() { graphicsThread(crossWindow); }
