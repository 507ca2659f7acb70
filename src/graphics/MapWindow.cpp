/*
 * Draws the grid in plan at one level with a chosen quantity over it, and handles that window's
 * zoom clicks and commands. mapWindow hands the shared window code its callbacks. Commands and the
 * second zoom click change the graph letter, colour-map kind, scales or moves, then ask for a
 * rebuild, and mapPicture reads those shared variables afresh. It first scans the grid for the
 * extents, then draws lines, then cell contents, and last the texts. The caller must hold the
 * model lock while the picture is drawn, because the model arrays are read directly.
 */
#include "graphics/MapWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "graphics/GraphicsDraw.h"
#include "model/fatal.h"
#include "model/flags.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/status.h"
#include "model/tables.h"
#include "sediment/bedchange.h"

using namespace pm;

int P2i1, P2j1, P2i2, P2j2, P2im, P2jm;
int mapColorMapKind = 1;
int mapZoomState = 0;

namespace {

double* mapMultiplier() { return &var_mult_scale; }

// Holds the addresses of the view settings, so a change made through them is what mapPicture and
// zoomClick see next.
const GraphicsView mapView{.scaleX = &m_xscale,
                           .scaleY = &m_yscale,
                           .moveX = &m_movex,
                           .moveY = &m_movey,
                           .homeX = &xscale,
                           .homeY = &yscale,
                           .multiplier = mapMultiplier,
                           .varEnlarge = 2.1,
                           .varShrink = 0.5,
                           .backResetsMultiplier = true,
                           .multipliers = {&var_mult_scale}};


// Items are drawn only when their start point lies inside this window.
bool inside(Point p) { return p.x >= 0 && p.x < 900 && p.y >= 0 && p.y < 650; }

// Tests one point only and then draws the whole segment or none of it, so the far end may still
// lie outside the window.
void line(Hps ps, Point a, Point b, Point clip) {
  if (!inside(clip)) return;
  GpiMove(ps, a);
  GpiLine(ps, b);
}

// Starting at p[3] closes the ring with four segments: 3 to 0, 0 to 1, 1 to 2, 2 to 3.
void outline(Hps ps, const Point p[4]) {
  const Point path[4] = {p[0], p[1], p[2], p[3]};
  GpiMove(ps, p[3]);
  GpiPolyLine(ps, 4, path);
}

void area(Hps ps, const Point p[4], Point clip) {
  if (!inside(clip)) return;
  GpiBeginArea(ps);
  outline(ps, p);
  GpiEndArea(ps);
}

// With the corner order of cellCornerNodes, p[0]-p[1] is the cell's i-1 side, p[2]-p[3] its i
// side, p[0]-p[3] its j-1 side and p[1]-p[2] its j side. A joint cell gets no blue line, since it
// continues into the main block.
void boundaryAndWalls(Hps ps, const Point p[4], bool joint, int i, int j, int kz) {
  if (!joint) {
    GpiSetColor(ps, CLR_BLUE);
    // A nonzero link in row i + 1 means that another block starts there, so row i is the end of
    // its own block. The test of xnumber comes first and keeps i + 1 within the grid rows.
    if (i == 2) line(ps, p[0], p[1], p[0]);
    else if (i == xnumber || Pi1MultiBlock[i + 1][j][0] != 0) line(ps, p[2], p[3], p[2]);
    // A nonzero side link marks a bank where a block is attached; the boundary stays open there.
    if (j == 2 && Pj1MultiBlock[i][0] == 0) line(ps, p[0], p[3], p[0]);
    else if (j == ynumber && Pj2MultiBlock[i][0] == 0) line(ps, p[1], p[2], p[2]);
  }
  if (graph == 'g' && inside(p[0])) {
    GpiSetColor(ps, CLR_BLACK);
    outline(ps, p);
  }
  // Red comes last so that wall lines stay visible over the blue boundary and the black grid. The
  // sign selects the side: 1 is the lower-index side, -1 the higher one.
  GpiSetColor(ps, CLR_RED);
  if (WallI[i][j][kz] == 1) line(ps, p[0], p[1], p[0]);
  else if (WallI[i][j][kz] == -1) line(ps, p[2], p[3], p[2]);
  if (WallJ[i][j][kz] == 1) line(ps, p[0], p[3], p[0]);
  else if (WallJ[i][j][kz] == -1) line(ps, p[1], p[2], p[2]);
}

// The size of the cell's substrate: the first size at which the running sum
// of the bed fractions exceeds 0.3, the largest size when it never does.
double substrateSize(int i, int j) {
  const int last = std::clamp(lnumber, 1, 19);
  double sum = 0;
  for (int l = 1; l <= last; ++l) {
    // Fractions 0.1, 0.15 and 0.2 give sums 0.1, 0.25 and 0.45, so size 3 is returned. A sum of
    // exactly 0.3 goes on to the next size.
    sum += bedgrain[l][i][j];
    if (sum > 0.3) return gsize[l];
  }
  return gsize[last];
}

// Kinds 1 and 4 read level 2 and the default reads the top level, whatever znode is; the map level
// moves only the cell corners. Depth is the top node's level less the bottom node's.
double habitatValue(int kind, int i, int j) {
  switch (kind) {
    case 1: return std::sqrt(xvel[i][j][2] * xvel[i][j][2] + yvel[i][j][2] * yvel[i][j][2]);
    case 2: return zval[i][j][znumber] - zval[i][j][1];
    case 3: return substrateSize(i, j);
    case 4: return 300 * kinen[i][j][2];
    default: return kinen[i][j][znumber];
  }
}

// The habitat curve of a colour-map kind, or null when control gives none:
// kinds 1 to 4 take the curves of H 1 to H 4; the turbulence at the surface
// has no data set of its own.
const BioCurve* habitatCurve(int kind) {
  // The range test must come before the index, so that kind 5 never reaches Bio. The result points
  // into the shared table and is not owned by the caller.
  if (kind < 1 || kind > 4 || Bio[kind].count <= 0) return nullptr;
  return &Bio[kind];
}

// What the text band says of a colour map without its curve ("no habitat
// curve H 1 in control"), empty when the map has one.
void missingCurveNote(char* note, std::size_t size) {
  note[0] = 0;
  if (graph != 'f' || habitatCurve(mapColorMapKind)) return;
  if (mapColorMapKind >= 1 && mapColorMapKind <= 4)
    std::snprintf(note, size, "  no habitat curve H %d in control", mapColorMapKind);
  else if (mapColorMapKind == 5)
    std::snprintf(note, size, "  no habitat curve for the turbulence at the surface");
}

// Scaling for cellMark, filled by mapPicture. vmax starts at 0.1 so that still water divides by no
// zero and very slow flow is not blown up to full-length arrows. F is the basic mark length in
// picture units.
struct Extents {
  double vmax = 0.1, pmax = 0, F = 0;
};

// Bars, arrows and digits from the cell's centre.
void cellMark(Hps ps, const Point p[4], int i, int j, int kz, const Extents& e) {
  // The centre is kept in double and cut only when a point is formed, so the end point does not
  // inherit the rounding of the start.
  const double mx = 0.25 * (p[0].x + p[1].x + p[2].x + p[3].x);
  const double my = 0.25 * (p[0].y + p[1].y + p[2].y + p[3].y);
  const Point s{unitTrunc(mx), unitTrunc(my)};
  double ax = 0, ay = 0;
  switch (graph) {
    case 'V':
      // With vgscale 1, F 10 and vmax 2, a component of 1 m/s becomes 5 picture units.
      ax = vgscale * e.F * xvel[i][j][kz] / e.vmax;
      ay = vgscale * e.F * yvel[i][j][kz] / e.vmax;
      break;
    // Turbulence, diffusivity and concentration bars are relative to cell (3, 3) at the same
    // level, where the bar is about F long before the graph's own scale. The small addend avoids
    // division by zero.
    case 'e': ay = e.F * kinen[i][j][kz] / (kinen[3][3][kz] + 0.00001); break;
    // pmax arrives as a quarter of the largest absolute pressure, so the longest bar is about 4 F.
    // Negative pressures point downward and are drawn pink.
    case 'p': ay = e.F * Pres[i][j][kz] / (e.pmax + 0.00001); break;
    case 'd': ay = e.F * dgscale * diff[i][j][kz] / (diff[3][3][kz] + 0.00001); break;
    case 'c': ay = e.F * cgscale * conc[lnode][i][j][kz] / (conc[lnode][3][3][kz] + 0.00001); break;
  }
  // Bars lean sideways by a tenth of their height; velocity keeps its own two components.
  if (graph != 'V') ax = 0.1 * ay;
  const Point end{unitTrunc(mx + ax), unitTrunc(my + ay)};
  GpiSetColor(ps, CLR_GREEN);
  char digits[16];
  switch (graph) {
    case 'd':
    case 'e':
    case 'c': line(ps, s, end, s); break;
    case 'p':
      GpiSetColor(ps, ay < 0 ? CLR_PINK : CLR_GREEN);
      line(ps, s, end, s);
      break;
    case 'V':
      if (inside(s)) drawArrow(ps, s, end);
      break;
    case 's':
      if (!inside(s)) break;
      std::snprintf(digits, sizeof digits, "%d", intBedSediment[i][j]);
      GpiCharStringAt(ps, s, 1, digits);
      break;
    case 'b': {
      int best = 1;
      // The strict comparison gives a tie to the lower size number: 0.4, 0.4, 0.2 yields 1.
      for (int l = 2; l <= lnumber; ++l)
        if (bedgrain[l][i][j] > bedgrain[best][i][j]) best = l;
      std::snprintf(digits, sizeof digits, "%d", best);
      GpiCharStringAt(ps, s, 1, digits);
      break;
    }
  }
}

void texts(Hps ps) {
  const bool turned = mapTextFont(ps);
  auto at = [turned](double hx, double hy, double tx, double ty) { return textPoint(turned, hx, hy, tx, ty); };
  GpiCharStringAt(ps, at(0.03, 0.15, 0.1, 1.65), 3, "Map");
  GpiCharStringAt(ps, at(0.1, 0.15, 0.1, 1.4), 30, Title);
  GpiCharStringAt(ps, at(0.03, 0.03, 0.02, 1.65), 20, "KVORA  QWD/QWF - ZAV");

  const int x = xnode, y = ynode, z = znode;
  long count = 30;
  switch (graph) {
    case 'V':
      statusText(mc_v3, "Velocity(%d,%d,%d)=%7.4lf m/s           ", x, y, z,
                 std::sqrt(xvel[x][y][z] * xvel[x][y][z] + yvel[x][y][z] * yvel[x][y][z]));
      count = 35;
      break;
    case 'c':
      statusText(mc_v3, "Conc.(%d,%d,%d,%d)=%e       ", lnode, x, y, z, conc[lnode][x][y][z]);
      count = 35;
      break;
    case 'd': statusText(mc_v3, "Diffusivity(%d,%d,%d) = %7.5lf          ", x, y, z, diff[x][y][z]); break;
    case 'p': statusText(mc_v3, "Pressure(%d,%d,%d) = %7.2lf          ", x, y, z, Pres[x][y][z]); break;
    case 'e': statusText(mc_v3, "k(%d,%d,%d) = %e           ", x, y, z, kinen[x][y][z]); break;
    case 'g': statusText(mc_v3, "Grid                         "); break;
    case 'h': statusText(mc_v3, "Bed level changes            "); break;
    case 'z': statusText(mc_v3, "Bed levels                     "); break;
    case 'b': statusText(mc_v3, "Dominant grain size no.       "); break;
    case 'f': {
      static const char* const kinds[] = {" Velocity                     ", " Depth                        ",
                                          " Substrate                    ", " Bed shear stress             ",
                                          " Turb. at surface            "};
      if (mapColorMapKind >= 1 && mapColorMapKind <= 5) statusText(mc_v3, "%s", kinds[mapColorMapKind - 1]);
      else statusText(mc_v3, "Error in ColorMap                        ");
      break;
    }
    // Letters without a text here, such as 's', leave out the information line altogether; the
    // title and border are still drawn.
    default: count = 0;
  }
  char note[72];
  missingCurveNote(note, sizeof note);
  if (count) drawInfoLine(ps, at(0.03, 0.09, 0.06, 1.65), count, note);
  show();
  drawBorder(ps, turned);
}

// Scales and moves are not reset here; only the multiplier, the colour-map kind and a pending zoom
// are.
void mapSetUp(Hwnd) {
  var_mult_scale = 1.0;
  mapColorMapKind = 1;
  mapZoomState = 0;
}

// Two-point zoom: the box of the two clicks, its height counted double,
// becomes the frame width; the midpoint stays where it is on the screen.
// True when the second corner was taken.
bool zoomClick(unsigned px, unsigned py) {
  const int x = unitTrunc(MouseScale * px), y = unitTrunc(MouseScale * py);
  // State 2 stores the first corner and moves to 3; state 3 takes the second and returns to 0. In
  // another state the click changes nothing.
  if (mapZoomState == 2) {
    P2i1 = x;
    P2j1 = y;
    mapZoomState = 3;
    return false;
  }
  if (mapZoomState != 3) return false;
  P2i2 = x;
  P2j2 = y;
  const int w = std::abs(P2i2 - P2i1), h = 2 * std::abs(P2j2 - P2j1);
  const int d = w > h ? w : h;
  // A second click on the first corner's point leaves the state at 3, so the next click is tried
  // as the second corner, and the division below never meets zero.
  if (d < 1) return false;
  // Clicks at (100, 100) and (300, 150) give w 200, h 100 and d 200, hence a factor of 3.5.
  const double f = 700.0 / d;
  P2im = (P2i1 + P2i2) / 2;
  P2jm = (P2j1 + P2j2) / 2;
  m_xscale *= f;
  m_yscale *= f;
  // A node is drawn at scale times coordinate plus 700 movex, so enlarging alone would shift the
  // midpoint. With movex 0 and the midpoint at 200, movex becomes -500/700, and 3.5 * 200 - 500 is
  // 200 again. The y line does the same with 400.
  m_movex -= (f - 1) * (P2im - 700 * m_movex) / 700;
  m_movey -= (f - 1) * (P2jm - 400 * m_movey) / 400;
  mapZoomState = 0;
  return true;
}

bool mapMessage(Hwnd, Msg msg, Mp mp1, Mp) {
  if (msg != WM_BUTTON1DOWN) return false;
  // The pointer position is packed in one word: x in the low 16 bits, y in the next 16. A button
  // press counts as handled even when no zoom is pending.
  const auto bits = static_cast<std::uint32_t>(mp1);
  if (zoomClick(bits & 0xffffu, (bits >> 16) & 0xffffu)) requestRebuild(mapWindow);
  return true;
}

Command mapCommand(Hwnd, unsigned id) {
  switch (id) {
    case 930: setGraph('s'); return Command::Rebuild;
    case 931: setGraph('b'); return Command::Rebuild;
    case 935: setGraph('h'); return Command::Rebuild;
    // Choosing the zoom again after one corner starts over with the first corner.
    case 418: mapZoomState = 2; return Command::Done;
    case 134: guardedBedChange(mapWindow, bedchange); return Command::Done;
    case 135: guardedBedChange(mapWindow, nbedchange); return Command::Done;
  }
  if (id >= 941 && id <= 945) {
    setGraph('f');
    // Command 943 gives kind 3, the substrate. An id outside this range and the switch is reported
    // as not handled here.
    mapColorMapKind = static_cast<int>(id) - 940;
    return Command::Rebuild;
  }
  return Command::NotMine;
}

}  // namespace

const FontAttrs mapFontAttrs{.faceName = "Courier", .codePage = 850, .outline = true, .kerning = true};

bool mapTextFont(Hps ps) {
  constexpr long font = 333;
  GpiCreateLogFont(ps, font, mapFontAttrs);
  GpiSetCharSet(ps, 0);
  GpiSetCharSet(ps, font);
  const bool turned = FlagPlotVertical == 1;
  // Gradient (0, -1) runs the baseline straight down; (0, 0) restores the default direction, which
  // matters if a turned text was drawn before.
  GpiSetCharAngle(ps, turned ? Gradient{0, -1} : Gradient{0, 0});
  GpiSetCharMode(ps, 3);
  GpiSetColor(ps, CLR_BLACK);
  return turned;
}

Point textPoint(bool turned, double hx, double hy, double tx, double ty) {
  return turned ? Point{fracW(tx), fracH(ty)} : Point{fracW(hx), fracH(hy)};
}

Point PlanPoints::node(int a, int b) const {
  return {unitTrunc(sx * Xc[a][b][kz] + PictureW * movex), unitTrunc(sy * Yc[a][b][kz] + PictureH * movey)};
}

// The corners P0 = (i-1, j-1), P1 = (i-1, j), P2 = (i, j), P3 = (i, j-1);
// the first cells of a side block close on the main block's bank. True for
// such a joint cell.
bool cellCornerNodes(int i, int j, int node[4][2]) {
  const int plain[4][2] = {{i - 1, j - 1}, {i - 1, j}, {i, j}, {i, j - 1}};
  std::copy(&plain[0][0], &plain[0][0] + 8, &node[0][0]);
  // Without side blocks the link table is not read at all.
  if (MBNo <= 0) return false;
  const int im = Pi1MultiBlock[i][j][0];
  if (im == 0) return false;
  const int jm = Pi1MultiBlock[i][j][1];
  // The link names main-block nodes; one outside the arrays is not followed.
  if (im < 1 || im > xnumber + 1 || jm < 1 || jm > ynumber + 1) return true;
  // Only P0 and P1 move to the bank; P2 and P3 stay the cell's own nodes. The two banks are
  // followed in opposite directions. With ynumber 10, link (6, 10) gives P0 (6, 10) and P1 (5,
  // 10), while link (6, 2) gives P0 (5, 1) and P1 (6, 1).
  if (jm == ynumber) {
    node[0][0] = im, node[0][1] = jm;
    node[1][0] = im - 1, node[1][1] = jm;
  } else {
    node[0][0] = im - 1, node[0][1] = jm - 1;
    node[1][0] = im, node[1][1] = jm - 1;
  }
  return true;
}

bool planCellCorners(const PlanPoints& plan, int i, int j, Point p[4]) {
  int node[4][2];
  const bool joint = cellCornerNodes(i, j, node);
  for (int c = 0; c < 4; ++c) p[c] = plan.node(node[c][0], node[c][1]);
  return joint;
}

long habitatColor(const BioCurve& curve, double v) {
  const int count = std::clamp(curve.count, 0, 21);
  if (count == 0) return CLR_YELLOW;
  int c = 0;
  // The scan runs through all points and keeps the last match. Limits 0, 0.5 and 1 with v 0.7 give
  // class 1; v exactly 0.5 stays in class 0.
  for (int n = 0; n < count; ++n)
    if (curve.limit[n] < v) c = n;
  const double pref = curve.preference[c];
  return pref > 0.2 ? CLR_BLUE : pref > -0.2 ? CLR_YELLOW : CLR_RED;
}

void mapPicture(Hps ps) {
  PlanPoints plan;
  plan.kz = znode;
  plan.movex = m_movex;
  plan.movey = m_movey;
  const int kz = plan.kz;
  if (!Yc) fatal_exit(-3);
  double xmax = 0.1, ymax = 0.1;
  Extents e;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      ymax = std::max(ymax, std::abs(Yc[i][j][kz]));
      xmax = std::max(xmax, std::abs(Xc[i][j][kz]));
      // vmax is the largest single component, not the largest speed, so a diagonal arrow can be up
      // to about 1.41 times the nominal length.
      e.vmax = std::max({e.vmax, std::abs(xvel[i][j][kz]), std::abs(yvel[i][j][kz])});
      e.pmax = std::max(e.pmax, std::abs(Pres[i][j][kz]));
    }
  // One scale serves both axes so the plan keeps its proportions: extents 1400 and 200 give
  // min(0.5, 2) = 0.5. The view scales may then stretch each axis separately.
  const double s = std::min(700 / xmax, 400 / ymax);
  plan.sx = s * m_xscale;
  plan.sy = s * m_yscale;
  e.F = 350 * var_mult_scale / (xnumber + 1);
  e.pmax *= 0.25;

  Point p[4];
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      const bool joint = planCellCorners(plan, i, j, p);
      boundaryAndWalls(ps, p, joint, i, j, kz);
    }
  // A separate pass, so that the lines of a later cell do not cross the marks of an earlier one.
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      planCellCorners(plan, i, j, p);
      if (graph == 'h' || graph == 'z') {
        double v = 0;
        if (graph == 'h') {
          v = BedMove[i][j];
        } else {
          for (int k = 2; k <= znumber; ++k) v += m_dist_z[i][j][k];
          v *= 2;
        }
        GpiSetPattern(ps, PATSYM_DENSE1);
        // The class limits 1, 0.1 and 0.01 correspond to the legend labels below; change both
        // together.
        GpiSetColor(ps, sevenClassColor(v, 1, 0.1, 0.01));
        area(ps, p, p[0]);
      } else if (graph == 'f') {
        // Without its curve the map classifies nothing; the text band says so.
        const BioCurve* curve = habitatCurve(mapColorMapKind);
        if (!curve) continue;
        GpiSetPattern(ps, PATSYM_DENSE1);
        GpiSetColor(ps, habitatColor(*curve, habitatValue(mapColorMapKind, i, j)));
        area(ps, p, p[3]);
      } else if (graph != 'g') {
        cellMark(ps, p, i, j, kz, e);
      }
    }
  if (graph == 'h' || graph == 'z') {
    static const char* const labels[7] = {" -1 m", " -1 dm", " -1 cm", " 1 cm", " 1 dm", " 1 m", "Increase"};
    drawColorLegend(ps, 0.27, labels);
  }
  // Texts come last because mapTextFont leaves its font, angle and colour set, which digits drawn
  // afterwards would take over.
  texts(ps);
}

GraphicsWindow mapWindow{.className = "Map Graphics",
                         .title = " Map Graphics ",
                         .menuId = 15,
                         .proc = ClientWinProcMap,
                         .busyFlag = &gFlagMap,
                         .hab = &habMap,
                         .segment = 132,
                         .timerId = 982,
                         .metafile = "mapfile.met",
                         .view = &mapView,
                         .setUp = mapSetUp,
                         .picture = mapPicture,
                         .command = mapCommand,
                         .message = mapMessage};

Mr ClientWinProcMap(Hwnd h, Msg m, Mp a, Mp b) { return graphicsWindowProc(mapWindow, h, m, a, b); }
void MapThread() { graphicsThread(mapWindow); }
