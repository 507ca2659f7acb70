#include "graphics/HomeView.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/CrossWindow.h"
#include "graphics/GraphicsFrame.h"
#include "model/flags.h"
#include "model/grid.h"
#include "model/settings.h"

namespace {

// The windows share one home view: the map, the animation and the grid
// editor take xscale and yscale, the longitudinal profile xscale and zscale,
// the cross-section yscale (across) and zscale, and all of them the offsets
// movex and movey (fractions of 700 and 400). The home view keeps the plan
// undistorted (xscale = yscale) unless it would be too thin to read, and gives
// the sections one vertical scale.

// Where the case may lie, in picture units: right of a margin at the left
// edge, above the text band (0.21 H) with a clear gap, and, in the map, clear
// of the bed-change legend (from 0.82 W, 0.27 H up to about 0.95 H with its
// labels) and below the map's clip line (650): either left of the legend or,
// for a plan much longer than wide, above it.
struct Region {
  double left, right, bottom, top;
};
constexpr double Margin = 0.03 * PictureW;
constexpr double BandTop = 0.21 * PictureH + 20;
constexpr double PlanTop = 650 - 0.03 * PictureH;
constexpr Region LeftOfLegend{Margin, 0.82 * PictureW - Margin, BandTop, PlanTop};
constexpr Region AboveLegend{Margin, 900 - Margin, 0.99 * PictureH, PlanTop};
// The sections' border is 1.4 W by 1.7 H; the profiles and arrows of the
// longitudinal profile are drawn only left of 950.
constexpr Region SectionRegion{Margin, 1.35 * PictureW, BandTop, 1.7 * PictureH - 0.03 * PictureH};
// The height the taller section is first given: the depth-limited
// cross-section's own height (0.7 H); the sections then grow as far as the
// plan leaves room, the cross-section up to its width.
constexpr double SectionHeight = 0.7 * PictureH;
// The least height of the plan (0.1 H): a narrower reach is stretched across.
constexpr double MinPlanHeight = 0.1 * PictureH;

struct Span {
  double lo = INFINITY, hi = -INFINITY;
  void add(double v) { lo = std::min(lo, v), hi = std::max(hi, v); }
  bool valid() const { return std::isfinite(lo) && std::isfinite(hi) && lo <= hi; }
};

// The view scales xscale, yscale and zscale.
struct Scales {
  double xs, ys, zs;
};

// How a window's picture coordinates follow the view scales, offsets aside.
enum class Kind {
  Plan,         // x = xs X, y = ys Y
  Line,         // x = xs X (+ the gaps before side blocks), y = zs Y
  Section,      // x = 5 + ys X, y = 5 + zs Y
  SectionXcyc,  // one scale sqrt(ys zs) for both axes
};

struct Extent {
  Kind kind;
  Span x, y;          // at unit scales
  double gaps = 0;    // Line: units added at the right end
  const Region* region;
};

struct Box {
  double xlo, xhi, ylo, yhi;
};

Box placed(const Extent& e, const Scales& v) {
  switch (e.kind) {
    case Kind::Plan: return {v.xs * e.x.lo, v.xs * e.x.hi, v.ys * e.y.lo, v.ys * e.y.hi};
    case Kind::Line: return {v.xs * e.x.lo, v.xs * e.x.hi + e.gaps, v.zs * e.y.lo, v.zs * e.y.hi};
    case Kind::Section: return {5 + v.ys * e.x.lo, 5 + v.ys * e.x.hi, 5 + v.zs * e.y.lo, 5 + v.zs * e.y.hi};
    case Kind::SectionXcyc: {
      const double m = std::sqrt(v.ys * v.zs);
      return {m * e.x.lo, m * e.x.hi, m * e.y.lo, m * e.y.hi};
    }
  }
  return {};
}

double planDistance(int a, int b, int c, int d) { return std::hypot(xval[c][d] - xval[a][b], yval[c][d] - yval[a][b]); }

// The plan nodes of the cells at unit scales: the scale fits the largest
// absolute coordinate of the nodes 2..n into the frame, as the map (Xc, Yc
// at its level), the animation and the editor (xval, yval) draw them.
template <class X, class Y>
Extent planExtent(X xOf, Y yOf) {
  double xmax = 0.1, ymax = 0.1;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) xmax = std::max(xmax, std::abs(xOf(i, j))), ymax = std::max(ymax, std::abs(yOf(i, j)));
  const double s = std::min(PictureW / xmax, PictureH / ymax);
  Extent e{Kind::Plan, {}, {}, 0, &LeftOfLegend};
  for (int i = 1; i <= xnumber; ++i)
    for (int j = 1; j <= ynumber; ++j) e.x.add(s * xOf(i, j)), e.y.add(s * yOf(i, j));
  return e;
}

// The longitudinal profile along line yn.
Extent lineExtent(int yn) {
  double zmin = 10000, dmax = 0, length = 0;
  for (int i = 1; i <= xnumber; ++i) zmin = std::min(zmin, zval[i][yn][1]);
  for (int i = 1; i <= xnumber; ++i) dmax = std::max(dmax, zval[i][yn][znumber] - zmin);
  for (int i = 1; i < xnumber; ++i) length += planDistance(i, yn, i + 1, yn);
  double s = 1;
  if (dmax > 0 && length > 0) s = std::min(PictureH / dmax, PictureW / length);
  else if (dmax > 0) s = PictureH / dmax;
  else if (length > 0) s = PictureW / length;
  Extent e{Kind::Line, {}, {}, 0, &SectionRegion};
  if (FlagXCYC == 1) {
    double xmin = 10000;
    for (int i = 1; i <= xnumber; ++i) xmin = std::min(xmin, Xc[i][yn][1]);
    for (int i = 1; i <= xnumber; ++i)
      for (int k = 1; k <= znumber; ++k) e.x.add(s * (Xc[i][yn][k] - xmin)), e.y.add(s * (zval[i][yn][k] - zmin));
    return e;
  }
  // Columns between successive sections; a side block's first column starts
  // at the bank node it joins, 30 units after the previous column.
  double x = 0;
  e.x.add(0);
  for (int i = 1; i < xnumber; ++i) {
    const int im = Pi1MultiBlock[i + 1][yn][0], jm = Pi1MultiBlock[i + 1][yn][1];
    const bool joint = im >= 1 && im <= xnumber + 1 && jm >= 1 && jm <= ynumber + 1;
    const int li = joint ? im : i, lj = joint ? jm : yn;
    x += s * planDistance(li, lj, i + 1, yn);
    e.x.add(x);
    if (im != 0) e.gaps += 30;
    for (int k = 1; k <= znumber; ++k) e.y.add(s * (zval[li][lj][k] - zmin)), e.y.add(s * (zval[i + 1][yn][k] - zmin));
  }
  return e;
}

// The cross-section at section xn; none when the section has no width or depth.
bool sectionExtent(int xn, Extent& e) {
  e = Extent{Kind::Section, {}, {}, 0, &SectionRegion};
  if (FlagXCYC != 0) {
    if (!Yc) return false;
    const XcycSectionFrame frame = xcycSectionFrame(xn);
    const double zmin = frame.zmin, dmax = frame.dmax, ymin = frame.ymin, yrange = frame.yrange;
    const double m = std::sqrt((0.9 * PictureW / yrange) * (0.7 * PictureH / dmax));
    if (!(std::isfinite(m) && m > 0)) return false;
    e.kind = Kind::SectionXcyc;
    for (int j = 1; j <= ynumber; ++j)
      for (int k = 1; k <= znumber; ++k) e.x.add(m * (Yc[xn][j][k] - ymin)), e.y.add(m * (zval[xn][j][k] - zmin));
    return true;
  }
  double zmin = 10000;
  for (int j = 2; j <= ynumber; ++j) zmin = std::min(zmin, zval[xn][j][2]);
  const double s = std::min(0.7 * PictureH / (zval[xn][2][znumber] - zmin),
                            0.9 * PictureW / planDistance(xn, 2, xn, ynumber));
  if (!(std::isfinite(s) && s > 0)) return false;
  double x = 0;
  e.x.add(0);
  for (int j = 1; j < ynumber; ++j) e.x.add(x += s * planDistance(xn, j, xn, j + 1));
  for (int j = 1; j <= ynumber; ++j)
    for (int k = 1; k <= znumber; ++k) e.y.add(s * (zval[xn][j][k] - zmin));
  return true;
}

// The least offsets (u = 700 movex, v = 400 movey) that put every window's
// case above and right of its region's lower left corner; true when the
// cases then also stay below and left of its upper right corner.
bool fits(const std::vector<Extent>& extents, const Scales& scales, double& u, double& v) {
  u = v = -INFINITY;
  for (const Extent& e : extents) {
    const Box b = placed(e, scales);
    u = std::max(u, e.region->left - b.xlo);
    v = std::max(v, e.region->bottom - b.ylo);
  }
  for (const Extent& e : extents) {
    const Box b = placed(e, scales);
    if (u + b.xhi > e.region->right || v + b.yhi > e.region->top) return false;
  }
  return true;
}

// The largest value in [lo, hi] (on a logarithmic scale) for which `holds`
// is true, given that it holds at lo and that it holds below any value for
// which it holds.
template <class Holds>
double largest(double lo, double hi, Holds holds) {
  if (holds(hi)) return hi;
  for (int n = 0; n < 60; ++n) {
    const double mid = std::sqrt(lo * hi);
    (holds(mid) ? lo : hi) = mid;
  }
  return lo;
}

// Three significant digits, rounded down, as a decimal that reads back exactly.
double roundedDown(double v) {
  const double unit = std::pow(10.0, std::floor(std::log10(v)) - 2);
  if (unit >= 1) return std::floor(v / unit) * unit;
  const double per = std::round(1 / unit);
  return std::floor(v * per) / per;
}

struct View {
  Scales scales{1, 1, 1};
  double u = 0, v = 0;
  bool placed = false;
  // The plan and the sections could not share the offsets: the view holds
  // the plan alone.
  bool planOnly = false;
};

double height(const Box& b) { return b.yhi - b.ylo; }

// The home view with the plan in `region`: the sections first get their own
// height, the plan then the largest undistorted scale that fits (stretched
// across where it would be too thin to read), the sections at last the
// largest vertical scale that the plan leaves room for.
View viewWith(std::vector<Extent> plan, const std::vector<Extent>& sections, const Region& region) {
  for (Extent& e : plan) e.region = &region;
  std::vector<Extent> all = plan;
  all.insert(all.end(), sections.begin(), sections.end());
  View w;
  double zs = largest(1e-6, 1e6, [&](double z) {
    for (const Extent& e : sections)
      if (height(placed(e, {1, 1, z})) > SectionHeight) return false;
    return true;
  });
  double u = 0, v = 0;
  constexpr double tiny = 1e-6;
  for (int n = 0; n < 60 && !fits(all, {tiny, tiny, zs}, u, v); ++n) zs *= 0.8;
  if (!fits(all, {tiny, tiny, zs}, u, v)) return w;
  double g = largest(tiny, 1e6, [&](double s) { return fits(all, {s, s, zs}, u, v); });
  // A grid far from the coordinates' origin cannot be placed in the plan
  // and in the sections by the same offsets: the home view then serves the
  // plan windows alone, and the sections take a view of their own.
  double gPlan = 0;
  if (fits(plan, {tiny, tiny, zs}, u, v))
    gPlan = largest(tiny, 1e6, [&](double s) { return fits(plan, {s, s, zs}, u, v); });
  const bool planOnly = g < 0.25 * gPlan;
  const std::vector<Extent>& kept = planOnly ? plan : all;
  g = roundedDown(planOnly ? gPlan : g);
  // A plan much longer than wide is stretched across up to a readable height.
  double ys = g;
  if (height(placed(plan.front(), {g, g, zs})) < MinPlanHeight)
    ys = roundedDown(largest(g, 1e6 * g, [&](double y) {
      return height(placed(plan.front(), {g, y, zs})) <= MinPlanHeight && fits(kept, {g, y, zs}, u, v);
    }));
  // The sections grow no further than the plan leaves room for, and the
  // cross-section no taller than it is wide.
  auto roomy = [&](double z) {
    for (const Extent& e : sections) {
      const Box b = placed(e, {g, ys, z});
      if (e.kind != Kind::Line && height(b) > b.xhi - b.xlo) return false;
    }
    return fits(all, {g, ys, z}, u, v);
  };
  if (!planOnly) zs = largest(zs, 1e6, roomy);
  w.scales = {g, ys, roundedDown(zs)};
  w.placed = fits(kept, w.scales, w.u, w.v);
  w.planOnly = planOnly;
  return w;
}

// How well a view shows the case: by the lower of the plan's and the
// longitudinal profile's heights, the dimension that long reaches lack.
double readable(const View& w, const std::vector<Extent>& plan, const Extent& line) {
  if (!w.placed) return -1;
  return std::min(height(placed(plan.front(), w.scales)), height(placed(line, w.scales)));
}

// The home view of the case with the plan coordinates taken from (x0, y0);
// the sections do not depend on where the plan lies.
View homeViewFrom(double x0, double y0) {
  const int xn = std::clamp(xnode, 1, std::max(xnumber, 1)), yn = std::clamp(ynode, 1, std::max(ynumber, 1));
  std::vector<Extent> plan;
  plan.push_back(planExtent([=](int i, int j) { return xval[i][j] - x0; }, [=](int i, int j) { return yval[i][j] - y0; }));
  if (Xc && Yc) {
    const int kz = std::clamp(znode, 1, std::max(znumber, 1));
    plan.push_back(planExtent([=](int i, int j) { return Xc[i][j][kz] - x0; },
                              [=](int i, int j) { return Yc[i][j][kz] - y0; }));
  }
  std::vector<Extent> sections{lineExtent(yn)};
  Extent cross;
  if (sectionExtent(xn, cross)) sections.push_back(cross);
  for (const std::vector<Extent>* list : {&plan, &sections})
    for (const Extent& e : *list)
      if (!e.x.valid() || !e.y.valid()) return {};

  // With option V the map's and the animation's texts run down their left
  // side, right of which the plan then lies.
  Region leftOf = LeftOfLegend, aboveOf = AboveLegend;
  if (FlagPlotVertical == 1) leftOf.left = aboveOf.left = 0.14 * PictureW + Margin;
  const View left = viewWith(plan, sections, leftOf), above = viewWith(plan, sections, aboveOf);
  return readable(above, plan, sections[0]) > readable(left, plan, sections[0]) ? above : left;
}

// Offsets as the home view keeps them: four decimals of a fraction of the
// frame.
double offset(double units, double frame) { return std::round(units / frame * 1e4) / 1e4; }

void keepHomeView(const View& w) {
  if (!w.placed) return;
  xscale = w.scales.xs;
  yscale = w.scales.ys;
  zscale = w.scales.zs;
  movex = offset(w.u, PictureW);
  movey = offset(w.v, PictureH);
}

}  // namespace

bool sectionsApart = false;

void homeViewFromGrid() { keepHomeView(homeViewFrom(0, 0)); }

void chooseHomeView() {
  // Whether the sections need a view of their own is a matter of the grid,
  // so it is the same for control's own P 2 as for the chosen view.
  const View w = homeViewFrom(0, 0);
  sectionsApart = w.placed && w.planOnly;
  if (FlagHomeView == 0) keepHomeView(w);
}

bool sectionHomeView(SectionHome& home) {
  if (!sectionsApart) return false;
  // The view the same grid would have with its lowest plan corner at the
  // origin; its plan part is not used.
  double x0 = xval[1][1], y0 = yval[1][1];
  for (int i = 1; i <= xnumber; ++i)
    for (int j = 1; j <= ynumber; ++j) x0 = std::min(x0, xval[i][j]), y0 = std::min(y0, yval[i][j]);
  const View w = homeViewFrom(x0, y0);
  if (!w.placed || w.planOnly) return false;
  home = {w.scales.xs, w.scales.ys, w.scales.zs, offset(w.u, PictureW), offset(w.v, PictureH)};
  return true;
}
