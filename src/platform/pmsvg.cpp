#include "platform/pmsvg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace pm {

namespace {

// A number with at most two decimals, without trailing zeros, in the "C"
// form whatever the locale.
std::string num(double v) {
  // Infinity and NaN have no form as an SVG number, so they become 0.
  if (!std::isfinite(v)) v = 0;
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::round(v * 100) / 100, std::chars_format::fixed, 2);
  if (ec != std::errc()) return "0";
  // The two fixed decimals keep the point in place as a stop for the stripping: 100.00 becomes
  // 100. and then 100, not 1. A value of -0.001 rounds to -0.00 and comes out as 0.
  std::string s(buf, end);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

std::string hex(long color) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06x", static_cast<unsigned>(rgbOf(color)));
  return buf;
}

// Text of the picture (Latin-1) as XML character data in UTF-8.
std::string escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (c < 0x20) out += ' ';  // no control characters in XML
        else if (c < 0x80) out += static_cast<char>(c);
        else {
          // Latin-1 codes are the first 256 Unicode code points, so two bytes are enough: 0xE9
          // becomes 0xC3 0xA9.
          out += static_cast<char>(0xC0 | (c >> 6));
          out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
  }
  return out;
}

// The face as other viewers know it: font matching may name the foundry
// after the family ("Nimbus Mono PS [urw]"), which no font list holds.
std::string faceName(std::string family) {
  const std::size_t open = family.rfind(" [");
  if (!family.empty() && family.back() == ']' && open != std::string::npos && open > 0) family.erase(open);
  return family;
}

// Renderers read a font in two ways. Qt's (SVG Tiny) and ImageMagick's own
// take the whole font-family attribute as one face name, quotes and commas
// included, and draw a name they do not know in their default face, at
// other sizes and widths than the screen's. CSS renderers (browsers,
// librsvg, Inkscape) take a list, and fall back to the generic family on a
// machine without the face. Each gets what it reads: the attribute names the
// face alone, and the font shorthand of the style, which CSS puts above the
// attributes and the others do not know, the face and the generic family.
// The style comes first, as ImageMagick takes the attributes in their order.
std::string fontAttributes(const SvgFont& f) {
  const std::string face = escaped(faceName(f.family));
  const std::string generic = f.monospace ? "monospace" : "sans-serif";
  const std::string size = num(f.pixelSize);
  return "style=\"font: " + size + "px " + (face.empty() ? generic : "'" + face + "', " + generic) +
         "\" font-family=\"" + (face.empty() ? generic : face) + "\" font-size=\"" + size + "\"";
}

struct P {
  double x, y;
};

class Writer {
 public:
  Writer(const SvgPage& page) : page_(page) {}

  void item(const FrameItem& item) {
    if (!item.list) return;
    m_ = item.transform;
    const DisplayList& l = *item.list;
    for (const Primitive& prim : l.prims) {
      // Pending lines must go out before a figure that was drawn after them, or they would be
      // painted over it.
      if (prim.kind != Primitive::Polyline) flushLines();
      switch (prim.kind) {
        case Primitive::Polyline: polyline(l, prim); break;
        case Primitive::Area: area(l, prim); break;
        case Primitive::Box: box(l, prim); break;
        case Primitive::Arc: arc(l, prim); break;
        case Primitive::Marker: marker(l, prim); break;
        case Primitive::Text: text(l, prim); break;
      }
    }
    // Lines at the end of the list are still pending here; for the last item nothing later would
    // write them.
    flushLines();
  }

  std::string out;

 private:
  // A picture point at the centre of its pel (see flippedRow).
  P map(Point p) const {
    // The half pel puts a stroke one unit wide exactly over its pel: centred on 10.5 it covers 10
    // to 11.
    return {m_.mapX(p.x, p.y) + 0.5, flippedRow(m_.mapY(p.x, p.y), page_.height) + 0.5};
  }
  static std::string at(P p) { return num(p.x) + " " + num(p.y); }

  // Lines of one colour go into one path. A line that starts and ends on
  // one point is a dot on screen (the pel it is on), but renderers drop a
  // stroke of no length: it is written as that pel, filled.
  void polyline(const DisplayList& l, const Primitive& prim) {
    if (prim.count == 0) return;
    if (prim.color != lineColor_) flushLines();
    lineColor_ = prim.color;
    const P first = map(l.points[prim.first]);
    bool dot = true;
    for (std::uint32_t k = 1; k < prim.count && dot; ++k) {
      const P p = map(l.points[prim.first + k]);
      dot = p.x == first.x && p.y == first.y;
    }
    if (dot) {
      dots_ += "M" + at({first.x - 0.5, first.y - 0.5}) + "h1v1h-1Z";
      return;
    }
    for (std::uint32_t k = 0; k < prim.count; ++k) lines_ += (k == 0 ? "M" : "L") + at(map(l.points[prim.first + k]));
  }
  void flushLines() {
    if (!lines_.empty()) out += stroked(lines_, lineColor_);
    if (!dots_.empty()) out += "<path d=\"" + dots_ + "\" fill=\"" + hex(lineColor_) + "\" stroke=\"none\"/>\n";
    lines_.clear();
    dots_.clear();
  }
  static std::string stroked(const std::string& d, long color) {
    return "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + hex(color) +
           "\" stroke-width=\"1\" stroke-linecap=\"square\"/>\n";
  }

  // A filled figure of closed rings (even-odd rule), in the primitive's
  // colour and pattern, with its outline when asked for.
  void figure(const std::vector<std::vector<P>>& rings, const Primitive& prim, bool fill, bool outline) {
    // The rings through the pels' centres (as lines are drawn) and through
    // their corners (as the screen fills).
    std::string centres, corners;
    for (const auto& ring : rings) {
      if (ring.size() < 2) continue;
      for (std::size_t k = 0; k < ring.size(); ++k) {
        centres += (k == 0 ? "M" : "L") + at(ring[k]);
        corners += (k == 0 ? "M" : "L") + at({ring[k].x - 0.5, ring[k].y - 0.5});
      }
      centres += "Z";
      corners += "Z";
    }
    if (centres.empty()) return;
    const bool hatched = fill && prim.pattern == PATSYM_DIAG;
    // Solid, and dense, which the screen fills nearly solid. The screen
    // fills the pels whose centres lie inside the figure, so that
    // neighbouring figures meet without a gap and a line along the far edge
    // of a figure stays in view. The figure is written through the pels'
    // corners, where the screen's filled pels end, to be drawn without
    // smoothing where the renderer can; where it smooths anyway, a slanted
    // edge shared by two figures would show a pale seam, which a thin
    // stroke in the fill's colour closes.
    if (fill && !hatched)
      out += "<path d=\"" + corners + "\" fill=\"" + hex(prim.color) + "\" fill-rule=\"evenodd\" stroke=\"" +
             hex(prim.color) + "\" stroke-width=\"0.7\" shape-rendering=\"crispEdges\"/>\n";
    if (hatched) {
      const std::string h = hatch(rings);
      if (!h.empty()) out += stroked(h, prim.color);
    }
    if (outline)
      out += "<path d=\"" + centres + "\" fill=\"none\" stroke=\"" + hex(prim.color) + "\" stroke-width=\"1\"/>\n";
  }

  // The diagonal hatch of the screen, lines rising to the right at a
  // spacing of HatchSpacing pels, cut at the figure's edges (even-odd).
  static std::string hatch(const std::vector<std::vector<P>>& rings) {
    // Extent of the figure in x + y, which is constant along a hatch line. A square with corners
    // at (10.5, 10.5) and (30.5, 30.5) gives 21 and 61, hence lines at 24, 32, 40, 48 and 56.
    // Starting at a multiple of the spacing keeps the hatch of neighbouring figures in step.
    double lo = 1e300, hi = -1e300;
    for (const auto& ring : rings)
      for (P p : ring) lo = std::min(lo, p.x + p.y), hi = std::max(hi, p.x + p.y);
    if (!(hi - lo < 1e6)) return {};  // no figure, or one far too large to hatch
    std::string d;
    std::vector<double> xs;
    for (double c = std::ceil(lo / HatchSpacing) * HatchSpacing; c <= hi; c += HatchSpacing) {
      // The line x + y = c meets each edge where the sign of x + y - c changes.
      xs.clear();
      for (const auto& ring : rings)
        for (std::size_t k = 0; k < ring.size(); ++k) {
          const P a = ring[k], b = ring[(k + 1) % ring.size()];
          const double sa = a.x + a.y - c, sb = b.x + b.y - c;
          // Zero counts as positive, so each closed ring gives an even number of crossings even
          // when a corner lies on the line. Unequal signs also mean that sa - sb is not zero.
          if ((sa < 0) == (sb < 0)) continue;
          xs.push_back(a.x + (b.x - a.x) * sa / (sa - sb));
        }
      std::sort(xs.begin(), xs.end());
      // Sorted crossings alternate between entering and leaving the figure, so each pair bounds a
      // stretch inside; equal pairs would leave a dot and are skipped.
      for (std::size_t k = 0; k + 1 < xs.size(); k += 2)
        if (xs[k + 1] > xs[k]) d += "M" + at({xs[k], c - xs[k]}) + "L" + at({xs[k + 1], c - xs[k + 1]});
    }
    return d;
  }

  void area(const DisplayList& l, const Primitive& prim) {
    std::vector<std::vector<P>> rings;
    for (std::uint32_t r = prim.first; r < prim.first + prim.count; ++r) {
      const Ring& ring = l.rings[r];
      std::vector<P> pts;
      for (std::uint32_t k = 0; k < ring.count; ++k) pts.push_back(map(l.points[ring.first + k]));
      rings.push_back(std::move(pts));
    }
    figure(rings, prim, true, prim.control == BA_BOUNDARY);
  }

  void box(const DisplayList& l, const Primitive& prim) {
    const Point a = l.points[prim.first], b = l.points[prim.first + 1];
    // All four corners are mapped, not just the two stored ones, so a turning transform yields the
    // turned box.
    figure({{map(a), map({b.x, a.y}), map(b), map({a.x, b.y})}}, prim, prim.control & DRO_FILL,
           prim.control & DRO_OUTLINE);
  }

  void arc(const DisplayList& l, const Primitive& prim) {
    const P c = map(l.points[prim.first]);
    // The root of the determinant is the mean scale: enlarging by 1.3125 turns a radius of 100
    // into 131.25. abs keeps the root real under a mirroring transform.
    const double r = prim.radius * std::sqrt(std::abs(m_.m11 * m_.m22 - m_.m12 * m_.m21));
    const bool fill = prim.control & DRO_FILL, outline = prim.control & DRO_OUTLINE;
    out += "<circle cx=\"" + num(c.x) + "\" cy=\"" + num(c.y) + "\" r=\"" + num(r) + "\" fill=\"" +
           (fill ? hex(prim.color) : "none") + "\" stroke=\"" + (outline ? hex(prim.color) : "none") +
           "\" stroke-width=\"1\"/>\n";
  }

  // The markers as the screen draws them: squares of 7 pels, or a star.
  void marker(const DisplayList& l, const Primitive& prim) {
    const P c = map(l.points[prim.first]);
    const double r = 3;
    auto seg = [&](double x0, double y0, double x1, double y1) { return "M" + at({x0, y0}) + "L" + at({x1, y1}); };
    if (prim.symbol == MARKSYM_SOLIDSQUARE) {
      // Half a pel more on each side gives whole pels: around 100.5 the square runs from 97 to
      // 104.
      out += "<rect x=\"" + num(c.x - r - 0.5) + "\" y=\"" + num(c.y - r - 0.5) + "\" width=\"" + num(2 * r + 1) +
             "\" height=\"" + num(2 * r + 1) + "\" fill=\"" + hex(prim.color) + "\"/>\n";
    } else if (prim.symbol == MARKSYM_SQUARE) {
      out += stroked(seg(c.x - r, c.y - r, c.x + r, c.y - r) + "L" + at({c.x + r, c.y + r}) + "L" +
                         at({c.x - r, c.y + r}) + "Z",
                     prim.color);
    } else {
      out += stroked(seg(c.x - r, c.y, c.x + r, c.y) + seg(c.x, c.y - r, c.x, c.y + r) +
                         seg(c.x - r, c.y - r, c.x + r, c.y + r) + seg(c.x - r, c.y + r, c.x + r, c.y - r),
                     prim.color);
    }
  }

  // At the anchor, upright or turned by the character angle, as on screen.
  void text(const DisplayList& l, const Primitive& prim) {
    const P a = map(l.points[prim.first]);
    SvgFont font = page_.font;
    if (prim.font >= 0 && static_cast<std::size_t>(prim.font) < l.fonts.size() && page_.logicalFont)
      font = page_.logicalFont(l.fonts[prim.font]);
    std::string turn;
    if (prim.charMode >= 2 && (prim.angle.x != 0 || prim.angle.y != 0)) {
      const double degrees = std::atan2(double(prim.angle.y), double(prim.angle.x)) * 180.0 / M_PI;
      // SVG turns clockwise for positive angles because its y runs down, hence the minus sign: an
      // angle of (1, 1) is 45 degrees and is written as -45, about the anchor.
      if (degrees != 0) turn = " transform=\"rotate(" + num(-degrees) + " " + at(a) + ")\"";
    }
    out += "<text x=\"" + num(a.x) + "\" y=\"" + num(a.y) + "\" " + fontAttributes(font) + " fill=\"" +
           hex(prim.color) + "\" xml:space=\"preserve\"" + turn + ">" + escaped(l.texts[prim.text]) + "</text>\n";
  }

  const SvgPage& page_;
  Matrix m_;
  std::string lines_, dots_;
  long lineColor_ = CLR_BLACK;
};

}  // namespace

std::string svgPicture(const Frame& picture, const SvgPage& page) {
  // One unit is a hundredth of an inch, 0.254 mm.
  const std::string w = num(page.width * 0.254), h = num(page.height * 0.254);
  Writer writer(page);
  // The default 980 by 680 units give 248.92 by 172.72 mm, while the viewBox keeps the coordinates
  // in units.
  writer.out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + w + "mm\" height=\"" + h +
               "mm\" viewBox=\"0 0 " + std::to_string(page.width) + " " + std::to_string(page.height) + "\">\n";
  writer.out += "<title>" + escaped(page.title) + "</title>\n";
  writer.out += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(page.width) + "\" height=\"" +
                std::to_string(page.height) + "\" fill=\"#ffffff\"/>\n";
  for (const FrameItem& item : picture.items) writer.item(item);
  for (const FrameItem& item : picture.dynamics) writer.item(item);
  writer.out += "</svg>\n";
  return writer.out;
}

}  // namespace pm
