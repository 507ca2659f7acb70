/*
 * Draws the longitudinal profile, a vertical section through the grid along line ynode, with bed,
 * water surface and walls, plus the quantity chosen by the letter in graph. Each redraw starts
 * with longPicture, which has measure collect the scales and divisors in a Section and then takes
 * one of two paths. With FlagXCYC equal to 1, xcycCells places the cells by their plan x.
 * Otherwise normalColumns lays the columns out by distance and leaves their edges in xdistance,
 * which profiles reads afterwards, so that order must stay. The texts come last, and longWindow
 * hands the picture and its view to the shared window code.
 */
#include "graphics/LongWindow.h"

#include <algorithm>
#include <cmath>

#include "graphics/GraphicsDraw.h"
#include "graphics/HomeView.h"
#include "model/flags.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/status.h"

using namespace pm;

namespace {

// VarEnlarge and VarShrink act on the multiplier of the quantity drawn.
double* letterMultiplier() {
  // The result points at the global itself, so a change through it shows at the next measure. Both
  // velocity letters share one multiplier; pressure, grid and other letters have none and give
  // null.
  switch (graph) {
    case 'V':
    case 'v': return &vl_mult_scale;
    case 'c': return &cl_mult_scale;
    case 'd': return &dl_mult_scale;
    case 'e': return &kl_mult_scale;
  }
  return nullptr;
}

// A grid far from the coordinates' origin: the profile's own home view.
bool longHome(double& along, double& up, double& moveX, double& moveY) {
  // The window's vertical axis is elevation, so zscale goes to up and the cross-section's yscale
  // is not used. On false the four outputs are left untouched.
  SectionHome home;
  if (!sectionHomeView(home)) return false;
  along = home.xscale, up = home.zscale, moveX = home.movex, moveY = home.movey;
  return true;
}

// The multipliers end up in the divisors vs, cmax, dmaxd and kmax, so a smaller multiplier draws
// longer arrows and wider profiles; hence the enlarging factor is below 1 and the shrinking one
// above it.
const GraphicsView longView{.scaleX = &l_xscale,
                            .scaleY = &l_zscale,
                            .moveX = &l_movex,
                            .moveY = &l_movey,
                            .homeX = &xscale,
                            .homeY = &zscale,
                            .ownHome = longHome,
                            .multiplier = letterMultiplier,
                            .varEnlarge = 0.5,
                            .varShrink = 2.1,
                            .multipliers = {&vl_mult_scale, &cl_mult_scale, &dl_mult_scale, &kl_mult_scale}};

double planDistance(int a, int b, int c, int d) { return std::hypot(xval[c][d] - xval[a][b], yval[c][d] - yval[a][b]); }

void line(Hps ps, long color, Point from, Point to) {
  GpiSetColor(ps, color);
  GpiMove(ps, from);
  GpiLine(ps, to);
}

// What one rebuild computes before it draws.
struct Section {
  int yn = 2;
  // zmin is the lowest level-1 node of the line, drawn at height liftY. sx and sz are picture
  // units per metre, and F is the unit of length for arrows and profiles.
  double zmin = 10000, sx = 1, sz = 1, F = 1;
  // Divisors for the drawn quantities, each with its multiplier already applied, except pmax,
  // which has none.
  double vs = 1, kmax = 1, pmax = 1, dmaxd = 1, cmax = 1;
  int step = 1;
  double liftY = 0; // 400 l_movey

  int y(double z) const { return unitTrunc(sz * (z - zmin) + liftY); }
};

Section measure() {
  Section s;
  const int yn = s.yn = ynode;
  // zmin must be complete before the next loop, which measures the depth from it.
  for (int i = 1; i <= xnumber; ++i) s.zmin = std::min(s.zmin, zval[i][yn][1]);
  double dmax = 0, length = 0;
  for (int i = 1; i <= xnumber; ++i) dmax = std::max(dmax, zval[i][yn][znumber] - s.zmin);
  for (int i = 1; i < xnumber; ++i) length += planDistance(i, yn, i + 1, yn);
  // A line without depth or length leaves its quotient out of the scale; with
  // neither, one unit per metre.
  double scale = 1;
  // The tighter of the two fits wins, so the line fits the 700 by 400 frame before the view scales
  // act. A reach 4 m deep and 1400 m long gives min(100, 0.5) = 0.5 units per metre: 700 wide but
  // only 2 high, which l_zscale then stretches.
  if (dmax > 0 && length > 0) scale = std::min(400 / dmax, 700 / length);
  else if (dmax > 0) scale = 400 / dmax;
  else if (length > 0) scale = 700 / length;
  s.sz = scale * l_zscale;
  s.sx = scale * l_xscale;
  // Half the mean column width of a 700 unit picture: 35 sections give F = 10.
  s.F = 350.0 / xnumber;

  // The starting values are floors that keep the divisors above zero in still water or an empty
  // field, as long as the multipliers are positive.
  double vmax = 0.01, kmax = 1e-7, pmax = 0.001, dmaxd = 1e-6;
  for (int i = 2; i <= xnumber; ++i)
    for (int k = 2; k <= znumber; ++k) {
      vmax = std::max({vmax, std::abs(xvel[i][yn][k]), std::abs(yvel[i][yn][k])});
      kmax = std::max(kmax, kinen[i][yn][k]);
      pmax = std::max(pmax, std::abs(Pres[i][yn][k]));
      dmaxd = std::max(dmaxd, diff[i][yn][k]);
    }
  // A velocity component equal to the maximum is thus drawn F / 0.3, about 3.3 F, long when
  // vgscale and the multiplier are 1.
  vmax *= 0.3;
  s.step = xnumber <= 25 ? 1 : 2;
  s.dmaxd = dmaxd * dl_mult_scale;
  s.kmax = kmax * kl_mult_scale;
  s.pmax = pmax;
  s.cmax = 1e-8 * cl_mult_scale;
  // The concentration is scanned only for its own letter, as no other letter divides by cmax. The
  // multiplier is inside the maximum, so cmax scales with it as the other divisors do.
  if (graph == 'c')
    for (int i = 2; i <= xnumber; ++i)
      for (int k = 2; k <= znumber; ++k) s.cmax = std::max(s.cmax, cl_mult_scale * conc[lnode][i][yn][k]);
  s.vs = vl_mult_scale * vmax;
  s.liftY = 400 * l_movey;
  return s;
}

// The section along the line with the x axis the distance along it: the
// columns between successive cross-sections, their bed, surface and wall
// lines and, by letter, outlines or arrows. A side block's first column
// starts from the bank node it joins, 30 units right of the previous column.
void normalColumns(Hps ps, const Section& s) {
  const int yn = s.yn;
  int x = unitTrunc(700 * l_movex);
  xdistance[1] = x;
  for (int i = 1; i < xnumber; ++i) {
    const int im = Pi1MultiBlock[i + 1][yn][0], jm = Pi1MultiBlock[i + 1][yn][1];
    // A zero in the link table means no joint: the column then starts at the previous section of
    // the same line.
    const int li = im != 0 ? im : i, lj = im != 0 ? jm : yn;
    const int next = unitTrunc(x + s.sx * planDistance(li, lj, i + 1, yn));
    // Stored before the visibility test, because profiles needs the edges of the columns skipped
    // here too.
    xdistance[i + 1] = next;
    if (x > 0 && x < 1000) {
      for (int k = 1; k < znumber; ++k) {
        // Corners run q0 upper left, q1 upper right, q2 lower right, q3 lower left. xcycCells
        // numbers its corners differently.
        const Point q0{x, s.y(zval[li][lj][k + 1])}, q1{next, s.y(zval[i + 1][yn][k + 1])};
        const Point q2{next, s.y(zval[i + 1][yn][k])}, q3{x, s.y(zval[li][lj][k])};
        if (k == 1) line(ps, CLR_BLUE, q3, q2);
        else if (k == znumber - 1) line(ps, CLR_BLUE, q0, q1);
        // A cell's values are stored under its higher indices, so the cell between nodes i and i +
        // 1, k and k + 1 is read at (i + 1, k + 1).
        const int wi = WallI[i + 1][yn][k + 1], wk = WallK[i + 1][yn][k + 1];
        // The sign tells the side: WallI 1 is the left edge and -1 the right, WallK 1 the bottom
        // and -1 the top.
        if (wi == 1) line(ps, CLR_RED, q3, q0);
        else if (wi == -1) line(ps, CLR_RED, q2, q1);
        if (wk == 1) line(ps, CLR_RED, q3, q2);
        else if (wk == -1) line(ps, CLR_RED, q0, q1);
        if (graph == 'g') {
          GpiSetColor(ps, CLR_BLACK);
          // The polyline starts from the current position, so moving to q3 first and ending there
          // closes the outline.
          GpiMove(ps, q3);
          const Point outline[] = {q0, q1, q2, q3};
          GpiPolyLine(ps, 4, outline);
        } else if (graph == 'V') {
          // The velocity along the line and the vertical velocity.
          const double t = xvel[i + 1][yn][k + 1] * m_vec_y[i + 1][yn][1] -
                           yvel[i + 1][yn][k + 1] * m_vec_y[i + 1][yn][0];
          const double w = zvel[i + 1][yn][k + 1];
          // Both components get the same factor, so an arrow keeps the true angle of the velocity
          // even where the section is stretched vertically. With m_vec_y equal to (0, 1), t is
          // simply xvel.
          const double ax = vgscale * s.F * t / s.vs, ay = vgscale * s.F * w / s.vs;
          const double mx = (x + next) / 2.0, my = (q0.y + q1.y + q2.y + q3.y) / 4.0;
          if (unitTrunc(mx) > 0 && unitTrunc(mx) < 950) {
            GpiSetColor(ps, CLR_GREEN);
            drawArrow(ps, {unitTrunc(mx), unitTrunc(my)}, {unitTrunc(mx + ax), unitTrunc(my + ay)});
          }
          GpiSetColor(ps, CLR_BLACK);
        }
      }
    }
    // The gap opens after the linked column; xdistance keeps that column's right end without it.
    x = im != 0 ? next + 30 : next;
  }
}

// The profile offset of cell (i, yn, k) for the letter.
double profileOffset(const Section& s, int i, int k) {
  // Offsets are in picture units from the baseline. Velocity and pressure can be negative, which
  // puts the curve left of it.
  const int yn = s.yn;
  switch (graph) {
    case 'v':
      return vgscale * s.F * (xvel[i][yn][k] * m_vec_x[i][yn][0] + yvel[i][yn][k] * m_vec_x[i][yn][1]) / s.vs;
    case 'd': return dgscale * s.F * diff[i][yn][k] / s.dmaxd;
    case 'p': return s.F * Pres[i][yn][k] / s.pmax;
    case 'e': return kgscale * s.F * kinen[i][yn][k] / s.kmax;
    case 'c': return cgscale * s.F * conc[lnode][i][yn][k] / s.cmax;
  }
  return 0;
}

// Vertical profiles at every (or every second) cross-section, each closed
// through its top point, the baseline at the column centre and back to the
// first point.
void profiles(Hps ps, const Section& s) {
  const int yn = s.yn;
  GpiSetColor(ps, CLR_GREEN);
  for (int i = 2; i <= xnumber; i += s.step) {
    const int im = Pi1MultiBlock[i][yn][0], jm = Pi1MultiBlock[i][yn][1];
    const int li = im != 0 ? im : i - 1, lj = im != 0 ? jm : yn;
    const double xm = (xdistance[i] + xdistance[i - 1]) / 2;
    if (!(xm > 0 && xm < 1000)) continue;
    auto centre = [&](int a, int b, int k) {  // mean height of levels k-1 and k at the two nodes
      // Cell values belong at the cell centre, so the height is the mean of its four corners: 1
      // and 2 m on one side with 1.5 and 2.5 m on the other give 1.75 m. k must be at least 2.
      return s.sz * ((zval[a][b][k - 1] + zval[a][b][k] + zval[i][yn][k - 1] + zval[i][yn][k]) / 4 - s.zmin);
    };
    auto point = [&](int k) {
      return Point{unitTrunc(xm + profileOffset(s, i, k)), unitTrunc(s.liftY + centre(li, lj, k))};
    };
    const Point first = point(2);
    Point last = first;
    for (int k = 2; k < znumber; ++k) {
      const Point to = point(k + 1);
      GpiMove(ps, last);
      GpiLine(ps, to);
      last = to;
    }
    const int ys = s.y(zval[i][yn][znumber]);
    // The top point lies on the surface. Velocity and pressure go straight up from the last cell,
    // diffusivity returns to the baseline, and k and concentration use the value kept at index
    // znumber + 1.
    int xs = last.x;
    if (graph == 'd') xs = unitTrunc(xm);
    else if (graph == 'e') xs = unitTrunc(xm + kgscale * s.F * kinen[i][yn][znumber + 1] / s.kmax);
    else if (graph == 'c') xs = unitTrunc(xm + cgscale * s.F * conc[lnode][i][yn][znumber + 1] / s.cmax);
    const int yb = s.y((zval[i][yn][1] + zval[i - 1][yn][1]) / 2);
    const int yc2 = unitTrunc(s.liftY + centre(i - 1, yn, 2));
    GpiMove(ps, last);
    GpiLine(ps, {xs, ys});
    GpiLine(ps, {unitTrunc(xm), ys});
    GpiLine(ps, {unitTrunc(xm), yb});
    // Without this step along the bed, the velocity curve runs directly from zero at the bed to
    // its lowest cell value.
    if (graph != 'v') GpiLine(ps, {first.x, yb});
    GpiLine(ps, {first.x, yc2});
  }
}

// The section with the x axis the plan x coordinate of the XCYC nodes: cell
// outlines, or the boundary and wall lines of each cell with its arrow.
void xcycCells(Hps ps, const Section& s) {
  const int yn = s.yn;
  double xmin = 10000;
  for (int i = 1; i <= xnumber; ++i) xmin = std::min(xmin, Xc[i][yn][1]);
  auto node = [&](int a, int c) {
    return Point{unitTrunc(s.sx * (Xc[a][yn][c] - xmin) + 700 * l_movex), s.y(zval[a][yn][c])};
  };
  for (int i = 2; i <= xnumber; ++i)
    for (int k = 2; k <= znumber; ++k) {
      // Here q0 is the corner with both higher indices, then q1 at i - 1, q2 diagonally opposite
      // q0 and q3 below q0.
      const Point q0 = node(i, k), q1 = node(i - 1, k), q2 = node(i - 1, k - 1), q3 = node(i, k - 1);
      if (graph == 'g') {
        GpiSetColor(ps, CLR_BLACK);
        GpiMove(ps, q3);
        const Point outline[] = {q0, q1, q2, q3};
        GpiPolyLine(ps, 4, outline);
        continue;
      }
      const int wi = WallI[i][yn][k], wk = WallK[i][yn][k];
      // A wall takes precedence over the outer boundary on each edge; inner edges without a wall
      // stay undrawn.
      if (wi == 1) line(ps, CLR_RED, q1, q2);
      else if (i == 2) line(ps, CLR_GREEN, q1, q2);
      if (wi == -1) line(ps, CLR_RED, q0, q3);
      else if (i == xnumber) line(ps, CLR_GREEN, q0, q3);
      if (wk == 1) line(ps, CLR_RED, q2, q3);
      else if (k == 2) line(ps, CLR_GREEN, q2, q3);
      if (wk == -1) line(ps, CLR_RED, q0, q1);
      else if (k == znumber) line(ps, CLR_BLUE, q0, q1);
      const double mx = (q0.x + q1.x + q2.x + q3.x) / 4.0, my = (q0.y + q1.y + q2.y + q3.y) / 4.0;
      // Arrow length follows the vertical scale here, not vs, so the largest velocity and
      // vl_mult_scale do not affect it.
      const double ax = vgscale * s.sz * xvel[i][yn][k] / 700, ay = vgscale * s.sz * zvel[i][yn][k] / 700;
      GpiSetColor(ps, CLR_GREEN);
      drawArrow(ps, {unitTrunc(mx), unitTrunc(my)}, {unitTrunc(mx + ax), unitTrunc(my + ay)});
    }
}

// The info line for the letter, with the values at (xnode, ynode, znode);
// with another letter the last info line stays.
void formatInfoLine() {
  const int x = xnode, y = ynode, z = znode;
  switch (graph) {
    case 'V':
      // The speed is the horizontal one: components 0.3 and 0.4 give 0.5, whatever zvel is.
      statusText(mc_v3, "Velocity(%d,%d,%d) = %7.4lf m/s     ", x, y, z,
                 std::sqrt(xvel[x][y][z] * xvel[x][y][z] + yvel[x][y][z] * yvel[x][y][z]));
      break;
    case 'c': statusText(mc_v3, "Concentration(%d,%d,%d,%d)=%8.6lf", lnode, x, y, z, conc[lnode][x][y][z]); break;
    case 'd': statusText(mc_v3, "Diffusivity(%d,%d,%d) = %7.5lf ", x, y, z, diff[x][y][z]); break;
    case 'p': statusText(mc_v3, "Pressure(%d,%d,%d) = %7.2lf ", x, y, z, Pres[x][y][z]); break;
    case 'e': statusText(mc_v3, "k(%d,%d,%d) = %e         ", x, y, z, kinen[x][y][z]); break;
    case 'g': statusText(mc_v3, "Grid                 "); break;
  }
}

void texts(Hps ps) {
  GpiSetCharSet(ps, 0);
  GpiSetCharMode(ps, 2);
  GpiSetColor(ps, CLR_BLACK);
  GpiSetCharAngle(ps, {1, 0});
  GpiCharStringAt(ps, {fracW(0.03), fracH(0.15)}, 12, "Longitudinal");
  // The count, not a terminating null, sets how many characters are read, so Title must hold at
  // least 30. The literals' counts must be changed along with their text.
  GpiCharStringAt(ps, {fracW(0.4), fracH(0.15)}, 30, Title);
  GpiCharStringAt(ps, {fracW(0.03), fracH(0.03)}, 20, "KVORA  QWD/QWF - ZAV");
  formatInfoLine();
  drawInfoLine(ps, {fracW(0.03), fracH(0.09)}, 35);
  show();
  drawBorder(ps, false);
}

// These letters must match the cases of profileOffset; one listed only here would be drawn with
// zero offsets.
bool hasProfile(char letter) { return letter == 'v' || letter == 'd' || letter == 'p' || letter == 'e' || letter == 'c'; }

}  // namespace

void longPicture(Hps ps) {
  const Section s = measure();
  if (FlagXCYC == 1) {
    xcycCells(ps, s);
  } else {
    GpiSetColor(ps, CLR_BLACK);
    normalColumns(ps, s);
    if (hasProfile(graph)) profiles(ps, s);
  }
  texts(ps);
}

GraphicsWindow longWindow{.className = "Longitudinal",
                          .title = " Longitudinal ",
                          .menuId = 16,
                          .proc = ClientWinProcLong,
                          .busyFlag = &gFlagLong,
                          .hab = &habLong,
                          .segment = 120,
                          .timerId = 980,
                          .metafile = "longfile.met",
                          .view = &longView,
                          .picture = longPicture};

Mr ClientWinProcLong(Hwnd hwnd, Msg msg, Mp mp1, Mp mp2) { return graphicsWindowProc(longWindow, hwnd, msg, mp1, mp2); }

void LongThread() { graphicsThread(longWindow); }
