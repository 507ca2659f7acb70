// Drawing of a published picture with Qt.
#include <QBrush>
#include <QFont>
#include <QGuiApplication>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QTransform>
#include <QVector>
#include <cmath>
#include <functional>

#include "platform/pmgui.h"

namespace pm {

namespace {

QColor colorOf(int index) { return QColor::fromRgb(rgbOf(index)); }

// Patterns other than the two tested here fill solid.
QBrush brushOf(int color, int pattern) {
  Qt::BrushStyle style = pattern == PATSYM_DENSE1 ? Qt::Dense1Pattern : pattern == PATSYM_DIAG ? Qt::BDiagPattern : Qt::SolidPattern;
  return QBrush(colorOf(color), style);
}

QPen penOf(int color) {
  QPen pen(colorOf(color));
  pen.setWidth(0);  // cosmetic: one pel whatever the transform
  return pen;
}

// Draws one display list through one transform, which must be affine. Points are mapped here and
// handed over in device pels, so the painter's own transform has to be the identity when drawing
// starts.
class ListPainter {
 public:
  ListPainter(QPainter& p, const DisplayList& list, const QTransform& t) : p_(p), list_(list), t_(t) {}

  void draw() {
    for (const Primitive& prim : list_.prims) {
      if (prim.kind == Primitive::Polyline) {
        // The waiting lines belong to the old colour, so they must go out before batchColor_
        // changes.
        if (prim.color != batchColor_) flush();
        batchColor_ = prim.color;
        QPointF a = map(prim.first);
        // A polyline of n points adds n - 1 lines; a single point adds none.
        for (std::uint32_t k = 1; k < prim.count; ++k) {
          QPointF b = map(prim.first + k);
          batch_.push_back(QLineF(a, b));
          a = b;
        }
        continue;
      }
      // Waiting lines come earlier in the list than this primitive, so they are drawn first;
      // otherwise they would cover what should lie on top of them.
      flush();
      switch (prim.kind) {
        case Primitive::Area: area(prim); break;
        case Primitive::Box: box(prim); break;
        case Primitive::Arc: arc(prim); break;
        case Primitive::Marker: marker(prim); break;
        case Primitive::Text: text(prim); break;
        default: break;
      }
    }
    // A list that ends in polylines still has its last batch waiting.
    flush();
  }

 private:
  QPointF map(std::uint32_t index) const {
    const Point& pt = list_.points[index];
    return QPointF(pt.x * t_.m11() + pt.y * t_.m21() + t_.dx(), pt.x * t_.m12() + pt.y * t_.m22() + t_.dy());
  }

  // The painter's pen and brush change only when a primitive needs others:
  // setting them is a large part of the cost of small primitives.
  void pen(int color) {
    if (penColor_ == color) return;
    p_.setPen(color == NoPen ? QPen(Qt::NoPen) : penOf(color));
    penColor_ = color;
  }
  void brush(int color, int pattern) {
    if (brushColor_ == color && brushPattern_ == pattern) return;
    p_.setBrush(color == NoPen ? QBrush(Qt::NoBrush) : brushOf(color, pattern));
    brushColor_ = color;
    brushPattern_ = pattern;
  }

  // Lines of one colour go to Qt in one call: far faster than one per line.
  void flush() {
    if (batch_.isEmpty()) return;
    pen(batchColor_);
    p_.drawLines(batch_);
    batch_.clear();
  }

  // Fill and outline are independent bits of control. The part not asked for is switched off
  // explicitly, since the painter still has the pen and brush of the primitive before.
  void fillAndOutline(int control, const Primitive& prim, const std::function<void()>& draw) {
    if (control & DRO_FILL) brush(prim.color, prim.pattern);
    else brush(NoPen, 0);
    pen((control & DRO_OUTLINE) ? prim.color : NoPen);
    draw();
  }

  // Here first and count select rings, and each ring in turn selects a run of points. The odd-even
  // rule makes a ring inside another one a hole.
  void area(const Primitive& prim) {
    int control = DRO_FILL | (prim.control == BA_BOUNDARY ? DRO_OUTLINE : 0);
    if (prim.count == 1) {  // one figure: the polygon call is much faster than a path
      const Ring& ring = list_.rings[prim.first];
      polygon_.clear();
      for (std::uint32_t k = 0; k < ring.count; ++k) polygon_ << map(ring.first + k);
      fillAndOutline(control, prim, [&] { p_.drawPolygon(polygon_, Qt::OddEvenFill); });
      return;
    }
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (std::uint32_t r = prim.first; r < prim.first + prim.count; ++r) {
      const Ring& ring = list_.rings[r];
      path.moveTo(map(ring.first));
      for (std::uint32_t k = 1; k < ring.count; ++k) path.lineTo(map(ring.first + k));
      path.closeSubpath();
    }
    fillAndOutline(control, prim, [&] { p_.drawPath(path); });
  }

  // Only two opposite corners are stored. All four are mapped one by one, so the box stays right
  // under a transform that turns or shears it.
  void box(const Primitive& prim) {
    const Point& a = list_.points[prim.first];
    const Point& b = list_.points[prim.first + 1];
    QPolygonF corners;
    corners << t_.map(QPointF(a.x, a.y)) << t_.map(QPointF(b.x, a.y)) << t_.map(QPointF(b.x, b.y)) << t_.map(QPointF(a.x, b.y));
    fillAndOutline(prim.control, prim, [&] { p_.drawPolygon(corners); });
  }

  void arc(const Primitive& prim) {
    const Point& c = list_.points[prim.first];
    QPainterPath circle;
    circle.addEllipse(QPointF(c.x, c.y), prim.radius, prim.radius);
    // The whole outline is mapped, not just the centre and radius, so unequal scales in x and y
    // give an ellipse.
    QPainterPath onDevice = t_.map(circle);
    fillAndOutline(prim.control, prim, [&] { p_.drawPath(onDevice); });
  }

  // Only the centre goes through the transform; the size stays the same in pels at every scale.
  void marker(const Primitive& prim) {
    QPointF c = map(prim.first);
    const double r = 3;
    pen(prim.color);
    brush(NoPen, 0);
    switch (prim.symbol) {
      case MARKSYM_SQUARE:
        p_.drawRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
        break;
      case MARKSYM_SOLIDSQUARE:
        // The extra pel matches the hollow square, whose pen also covers the far edge: around a
        // centre at 10 both reach from pel 7 to pel 13.
        p_.fillRect(QRectF(c.x() - r, c.y() - r, 2 * r + 1, 2 * r + 1), colorOf(prim.color));
        break;
      default:  // eight-point star
        p_.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        p_.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
        p_.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
        p_.drawLine(QPointF(c.x() - r, c.y() + r), QPointF(c.x() + r, c.y() - r));
        break;
    }
  }

  // The anchor goes through the transform; the glyphs are drawn upright (or
  // turned by the character angle), at the font's own size.
  void text(const Primitive& prim) {
    QPointF at = map(prim.first);
    QFont font;
    // An index outside the font table leaves Qt's default font.
    if (prim.font >= 0 && static_cast<std::size_t>(prim.font) < list_.fonts.size()) font = logicalQFont(list_.fonts[prim.font]);
    // Set before save(), so that restore() brings back this same pen and penColor_ still tells the
    // truth afterwards.
    pen(prim.color);
    p_.save();
    p_.setFont(font);
    p_.translate(at);
    // The angle is a direction vector, and (0, 0) gives no direction. For (0, 5) atan2 yields 90
    // degrees, and rotate(-90) makes the text run up the device.
    if (prim.charMode >= 2 && (prim.angle.x != 0 || prim.angle.y != 0)) {
      double degrees = std::atan2(static_cast<double>(prim.angle.y), static_cast<double>(prim.angle.x)) * 180.0 / M_PI;
      p_.rotate(-degrees);  // picture y runs up, the device's down
    }
    p_.drawText(QPointF(0, 0), QString::fromLatin1(list_.texts[prim.text].c_str()));
    p_.restore();
  }

  QPainter& p_;
  const DisplayList& list_;
  QTransform t_;
  // Stands for "no pen" and "no brush" in the cached values, so it must not be a colour index in
  // use.
  static constexpr int NoPen = 1000;
  QVector<QLineF> batch_;
  QPolygonF polygon_;
  int batchColor_ = CLR_BLACK;
  // Start values that match no request, so the first primitive sets pen and brush whatever an
  // earlier list left in the painter.
  int penColor_ = -1000, brushColor_ = -1000, brushPattern_ = -1000;
};

void drawItem(QPainter& p, const FrameItem& item, int height) {
  if (!item.list) return;
  // Negating m12 and m22 turns y over, and the offset alone passes through flippedRow. This equals
  // the formula below as long as flippedRow falls by one for each row added.
  const Matrix& m = item.transform;
  // (x, y) -> (x m11 + y m21 + m31, flippedRow(x m12 + y m22 + m32))
  QTransform t(m.m11, -m.m12, m.m21, -m.m22, m.m31, flippedRow(m.m32, height));
  ListPainter(p, *item.list, t).draw();
}

}  // namespace

QFont logicalQFont(const FontAttrs& attrs) {
  QFont font(QString::fromStdString(attrs.faceName));
  font.setStyleHint(QFont::TypeWriter);
  // The record names no size: the face takes the desktop font's size, as a
  // painter on a window resolves it, so that the screen and a saved picture
  // ask for the same size.
  return font.resolve(QGuiApplication::font());
}

void renderFrame(QPainter& p, const Frame& frame, int width, int height) {
  p.save();
  // ListPainter maps points to device pels itself; a transform left in the painter would be
  // applied on top of that.
  p.resetTransform();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(QRect(0, 0, width, height), Qt::white);
  // Keeps the gaps of patterned brushes and the ground behind text from being painted over.
  p.setBackgroundMode(Qt::TransparentMode);
  for (const FrameItem& item : frame.items) drawItem(p, item, height);
  // Drawn after the items, so the dynamics lie on top of them.
  for (const FrameItem& item : frame.dynamics) drawItem(p, item, height);
  p.restore();
}

}  // namespace pm
