/*
 * Records drawing calls as display lists that the GUI thread or a metafile can draw later. A
 * primitive call asks the presentation space for its current target list and appends a record
 * holding the current attributes and indexes into the list's shared arrays. Primitives outside
 * segments gather in an immediate block, which joins the recording frame once the view changes, a
 * segment is opened or the segments are drawn. Closed segments enter a frame by shared pointer,
 * with their transform combined with the view. Drawing with nowhere to record still succeeds, and
 * calls that move the position still move it.
 */
#include "platform/pmgpi.h"

#include <algorithm>
#include <cstring>

#include "model/files.h"
#include "platform/pminternal.h"

namespace pm {

std::uint32_t rgbOf(long index) {
  switch (index) {
    case CLR_BLUE: return 0x0000FF;
    case CLR_RED: return 0xFF0000;
    case CLR_PINK: return 0xFF00FF;
    case CLR_GREEN: return 0x00FF00;
    case CLR_CYAN: return 0x00FFFF;
    case CLR_YELLOW: return 0xFFFF00;
    default: return 0x000000;
  }
}

PresentationSpace::PresentationSpace(Hdc d) : dc(d) {}

DisplayList* PresentationSpace::target() {
  // In retain mode only an open segment records; anything drawn outside one is dropped.
  if (mode == DM_RETAIN) return open ? open.get() : nullptr;
  if (open) return open.get();  // a segment open while drawing records too
  if (!recording) return nullptr;
  // A frame item has one transform for its whole list, so a changed view needs a new block.
  // Primitives already recorded keep the view they were drawn under.
  if (!immediate || !(immediateView == view)) {
    closeImmediate();
    immediate = std::make_shared<DisplayList>();
    immediateView = view;
  }
  return immediate.get();
}

// Must run before anything else is appended to the frame's items, or earlier drawing would end up
// on top of later drawing. An empty block is dropped, not recorded.
void PresentationSpace::closeImmediate() {
  if (immediate && recording && !immediate->prims.empty())
    recording->items.push_back(FrameItem{immediate, immediateView, 0});
  immediate.reset();
}

// The pointer goes into the chain vector, so it is valid only until a segment is added or deleted.
Segment* PresentationSpace::find(long id) {
  for (Segment& s : chain)
    if (s.id == id) return &s;
  return nullptr;
}

void PresentationSpace::drawSegments(bool dynamic) {
  if (!recording) return;
  // Flushed first so that what was drawn before the segments stays beneath them.
  closeImmediate();
  auto& into = dynamic ? recording->dynamics : recording->items;
  // A segment that was opened but not yet closed has no list and is skipped. The frame shares the
  // list, so reopening or deleting the segment later leaves recorded frames as they were.
  for (const Segment& s : chain)
    if (s.dynamic == dynamic && s.list) into.push_back(FrameItem{s.list, s.transform.then(view), s.id});
}

namespace {

bool openFor(Hps ps) { return ps != nullptr; }

Primitive base(const PresentationSpace& ps, Primitive::Kind kind) {
  Primitive p;
  p.kind = kind;
  p.color = static_cast<std::int16_t>(ps.color);
  p.pattern = static_cast<std::int16_t>(ps.pattern);
  return p;
}

// Extends the list's last polyline when it ends where this line starts and
// was drawn in the same colour; otherwise starts a new one.
void addLine(PresentationSpace& ps, DisplayList& list, const Point* pts, std::size_t n) {
  bool extend = false;
  if (!list.prims.empty()) {
    const Primitive& last = list.prims.back();
    // The points of a polyline must be contiguous, so extending also requires that its last point
    // is the last one in the array. Lines from (0,0) to (5,0) and on to (5,5) in one colour give
    // one primitive of 3 points; a GpiMove elsewhere or a marker in between starts another.
    extend = last.kind == Primitive::Polyline && last.color == ps.color &&
             last.first + last.count == list.points.size() && list.points.back() == ps.pos;
  }
  if (!extend) {
    Primitive p = base(ps, Primitive::Polyline);
    p.first = static_cast<std::uint32_t>(list.points.size());
    // Counts the current position only; the n new points are added below for both cases.
    p.count = 1;
    list.points.push_back(ps.pos);
    list.prims.push_back(p);
  }
  list.points.insert(list.points.end(), pts, pts + n);
  list.prims.back().count += static_cast<std::uint32_t>(n);
}

void lineTo(Hps ps, const Point* pts, std::size_t n) {
  if (n == 0) return;
  // Inside an area the points only collect in its last ring, and GpiEndArea records them. An area
  // begun without a GpiMove starts its first ring at the current position.
  if (ps->inArea) {
    if (ps->areaRings.empty()) ps->areaRings.push_back({ps->pos});
    ps->areaRings.back().insert(ps->areaRings.back().end(), pts, pts + n);
  } else if (DisplayList* list = ps->target()) {
    addLine(*ps, *list, pts, n);
  }
  ps->pos = pts[n - 1];
}

}  // namespace

Hps GpiCreatePS(Hab, Hdc dc, PageUnits units, bool associate) {
  Hps ps = new PresentationSpace(associate ? dc : nullptr);
  ps->units = units;
  return ps;
}

bool GpiDestroyPS(Hps ps) {
  delete ps;
  return ps != nullptr;
}

// The old context's kind is read here, so a space must be dissociated before DevCloseDC deletes
// its context.
bool GpiAssociate(Hps ps, Hdc dc) {
  if (!openFor(ps)) return false;
  if (ps->dc && ps->dc->kind == DeviceContext::Metafile) {
    // The immediate block has to reach the metafile's frame before the space lets go of it; the
    // context keeps its own share of that frame.
    ps->closeImmediate();
    ps->recording.reset();
  }
  ps->dc = dc;
  if (dc && dc->kind == DeviceContext::Metafile) ps->recording = dc->recording;
  return true;
}

bool GpiSetDrawingMode(Hps ps, DrawingMode mode) {
  if (!openFor(ps)) return false;
  ps->mode = mode;
  return true;
}

bool GpiErase(Hps ps) {
  if (!openFor(ps)) return false;
  if (ps->recording) {
    // The pending block is discarded rather than flushed, or it would reappear in the emptied
    // frame. The segment chain is untouched and can be drawn again.
    ps->immediate.reset();
    ps->recording->items.clear();
    ps->recording->dynamics.clear();
  }
  return true;
}

bool GpiOpenSegment(Hps ps, long id) {
  // Ids start at 1 because 0 means no segment, both in openId and in a frame item. Segments do not
  // nest.
  if (!openFor(ps) || ps->open || id <= 0) return false;
  ps->closeImmediate();
  if (Segment* s = ps->find(id)) {
    // A fresh segment in the old one's place in the chain.
    s->list.reset();
    s->dynamic = ps->nextDynamic;
    s->transform = Matrix{};
  } else {
    Segment seg;
    seg.id = id;
    seg.dynamic = ps->nextDynamic;
    ps->chain.push_back(seg);
  }
  ps->openId = id;
  ps->open = std::make_shared<DisplayList>();
  return true;
}

bool GpiCloseSegment(Hps ps) {
  if (!openFor(ps) || !ps->open) return false;
  // The list becomes const once the segment holds it, which lets frames share it without copying.
  if (Segment* s = ps->find(ps->openId)) s->list = std::move(ps->open);
  ps->open.reset();
  ps->openId = 0;
  return true;
}

bool GpiDeleteSegment(Hps ps, long id) {
  if (!openFor(ps)) return false;
  // Deleting the open segment also throws away what it has recorded so far. Id 0 matches when
  // nothing is open, but then clears nothing and is not found in the chain.
  if (ps->openId == id) {
    ps->open.reset();
    ps->openId = 0;
  }
  auto it = std::find_if(ps->chain.begin(), ps->chain.end(), [&](const Segment& s) { return s.id == id; });
  if (it == ps->chain.end()) return false;
  ps->chain.erase(it);
  return true;
}

bool GpiDrawChain(Hps ps) {
  if (!openFor(ps)) return false;
  ps->drawSegments(false);
  return true;
}

bool GpiSetInitialSegmentAttrs(Hps ps, SegmentAttr, bool on) {
  if (!openFor(ps)) return false;
  ps->nextDynamic = on;
  return true;
}

namespace {

// Outside a paint the dynamic segments are drawn over the picture the window
// shows now, and that is published at once.
void publishDynamics(Hps ps, bool draw) {
  if (!ps->dc || ps->dc->kind != DeviceContext::Window) return;
  // A published frame is const, so a new one is built. It takes over only the ordinary items, so
  // the dynamics shown before are replaced rather than piled up.
  auto frame = std::make_shared<Frame>();
  if (FramePtr shown = shownFrame(ps->dc->hwnd)) frame->items = shown->items;
  if (draw)
    for (const Segment& s : ps->chain)
      if (s.dynamic && s.list) frame->dynamics.push_back(FrameItem{s.list, s.transform.then(ps->view), s.id});
  publishFrame(ps->dc->hwnd, frame);
}

}  // namespace

bool GpiDrawDynamics(Hps ps) {
  if (!openFor(ps)) return false;
  if (ps->recording)
    ps->drawSegments(true);
  else
    publishDynamics(ps, true);
  return true;
}

// Removes the ids from firstId to lastId, both included, from the frame being recorded or else
// from the one the window shows. The segments themselves stay in the chain.
bool GpiRemoveDynamics(Hps ps, long firstId, long lastId) {
  if (!openFor(ps)) return false;
  if (ps->recording) {
    auto& d = ps->recording->dynamics;
    d.erase(std::remove_if(d.begin(), d.end(), [&](const FrameItem& f) { return f.segment >= firstId && f.segment <= lastId; }),
            d.end());
  } else if (ps->dc && ps->dc->kind == DeviceContext::Window) {
    FramePtr shown = shownFrame(ps->dc->hwnd);
    // Without dynamics on show there is nothing to remove, so no frame is published.
    if (shown && !shown->dynamics.empty()) {
      auto frame = std::make_shared<Frame>(*shown);
      auto& d = frame->dynamics;
      d.erase(std::remove_if(d.begin(), d.end(), [&](const FrameItem& f) { return f.segment >= firstId && f.segment <= lastId; }),
              d.end());
      publishFrame(ps->dc->hwnd, frame);
    }
  }
  return true;
}

bool GpiSetSegmentTransformMatrix(Hps ps, long id, const Matrix& m, TransformOption option) {
  if (!openFor(ps)) return false;
  Segment* s = ps->find(id);
  if (!s) return false;
  // Adding applies m after the transform the segment already has. Frames recorded earlier keep the
  // old one until the segment is drawn again.
  s->transform = option == TRANSFORM_ADD ? s->transform.then(m) : m;
  return true;
}

bool GpiSetDefaultViewMatrix(Hps ps, const Matrix& m, TransformOption option) {
  if (!openFor(ps)) return false;
  // Nothing is flushed here; target() notices the changed view at the next primitive.
  ps->view = option == TRANSFORM_ADD ? ps->view.then(m) : m;
  return true;
}

Matrix GpiQueryDefaultViewMatrix(Hps ps) { return ps ? ps->view : Matrix{}; }

bool GpiSetColor(Hps ps, long color) {
  if (!openFor(ps)) return false;
  ps->color = color;
  return true;
}

bool GpiSetPattern(Hps ps, long pattern) {
  if (!openFor(ps)) return false;
  ps->pattern = pattern;
  return true;
}

bool GpiMove(Hps ps, Point p) {
  if (!openFor(ps)) return false;
  // Each move within an area starts a new ring at p.
  if (ps->inArea) ps->areaRings.push_back({p});
  ps->pos = p;
  return true;
}

bool GpiLine(Hps ps, Point p) {
  if (!openFor(ps)) return false;
  lineTo(ps, &p, 1);
  return true;
}

bool GpiPolyLine(Hps ps, long count, const Point* points) {
  // A count of 0 is accepted even with null points, since lineTo returns before it reads them.
  if (!openFor(ps) || count < 0 || (count > 0 && !points)) return false;
  lineTo(ps, points, static_cast<std::size_t>(count));
  return true;
}

bool GpiBeginArea(Hps ps, AreaControl control) {
  if (!openFor(ps) || ps->inArea) return false;
  ps->inArea = true;
  ps->areaControl = control;
  ps->areaRings.clear();
  return true;
}

bool GpiEndArea(Hps ps) {
  // The area takes the colour and pattern current at this call, not those at GpiBeginArea.
  if (!openFor(ps) || !ps->inArea) return false;
  ps->inArea = false;
  DisplayList* list = ps->target();
  if (!list) return true;
  Primitive p = base(*ps, Primitive::Area);
  p.control = static_cast<std::uint8_t>(ps->areaControl);
  p.first = static_cast<std::uint32_t>(list->rings.size());
  for (const auto& ring : ps->areaRings) {
    // A single point has no edge, as when a move is followed by no line.
    if (ring.size() < 2) continue;
    list->rings.push_back(Ring{static_cast<std::uint32_t>(list->points.size()), static_cast<std::uint32_t>(ring.size())});
    list->points.insert(list->points.end(), ring.begin(), ring.end());
  }
  // Counts only the rings kept: with 3 rings in the list before and rings of 4, 1 and 5 points
  // here, first is 3 and count is 2.
  p.count = static_cast<std::uint32_t>(list->rings.size()) - p.first;
  if (p.count > 0) list->prims.push_back(p);
  ps->areaRings.clear();
  return true;
}

bool GpiBox(Hps ps, DrawControl control, Point corner) {
  if (!openFor(ps)) return false;
  // Boxes do not look at inArea: one drawn within an area is a primitive of its own and precedes
  // the area in the list.
  if (DisplayList* list = ps->target()) {
    Primitive p = base(*ps, Primitive::Box);
    p.control = static_cast<std::uint8_t>(control);
    p.first = static_cast<std::uint32_t>(list->points.size());
    p.count = 2;
    list->points.push_back(ps->pos);
    list->points.push_back(corner);
    list->prims.push_back(p);
  }
  return true;
}

bool GpiFullArc(Hps ps, DrawControl control, double multiplier) {
  if (!openFor(ps)) return false;
  if (DisplayList* list = ps->target()) {
    Primitive p = base(*ps, Primitive::Arc);
    p.control = static_cast<std::uint8_t>(control);
    p.first = static_cast<std::uint32_t>(list->points.size());
    p.count = 1;
    p.radius = multiplier;
    list->points.push_back(ps->pos);
    list->prims.push_back(p);
  }
  return true;
}

bool GpiSetMarker(Hps ps, long symbol) {
  if (!openFor(ps)) return false;
  ps->marker = symbol;
  return true;
}

bool GpiMarker(Hps ps, Point at) {
  if (!openFor(ps)) return false;
  if (DisplayList* list = ps->target()) {
    Primitive p = base(*ps, Primitive::Marker);
    p.symbol = static_cast<std::int16_t>(ps->marker);
    p.first = static_cast<std::uint32_t>(list->points.size());
    p.count = 1;
    list->points.push_back(at);
    list->prims.push_back(p);
  }
  // Unlike a box or an arc, a marker moves the current position.
  ps->pos = at;
  return true;
}

bool GpiCreateLogFont(Hps ps, long lcid, const FontAttrs& attrs) {
  if (!openFor(ps) || lcid <= 0) return false;
  for (auto& f : ps->logicalFonts)
    if (f.first == lcid) {
      // Redefining an id affects later texts only, because each recorded text has its own copy of
      // the font in its list.
      f.second = attrs;
      return true;
    }
  ps->logicalFonts.emplace_back(lcid, attrs);
  return true;
}

bool GpiSetCharSet(Hps ps, long lcid) {
  if (!openFor(ps)) return false;
  // An id without a logical font is refused and the previous character set stays in force.
  if (lcid != 0 && std::none_of(ps->logicalFonts.begin(), ps->logicalFonts.end(), [&](const auto& f) { return f.first == lcid; }))
    return false;
  ps->charSet = lcid;
  return true;
}

bool GpiSetCharAngle(Hps ps, Gradient angle) {
  if (!openFor(ps)) return false;
  ps->angle = angle;
  return true;
}

bool GpiSetCharMode(Hps ps, long mode) {
  if (!openFor(ps)) return false;
  ps->charMode = mode;
  return true;
}

bool GpiCharStringAt(Hps ps, Point at, long count, const char* text) {
  if (!openFor(ps)) return false;
  ps->pos = at;
  DisplayList* list = ps->target();
  if (!list) return true;
  std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
  // The text is read for at most n bytes, so it needs no terminating zero when it is long enough.
  // With count 4, "AB" becomes "AB" and two blanks; with count 3, "ABCDE" becomes "ABC". A null
  // text gives only blanks, and a negative count an empty string.
  std::string s(text ? text : "", text ? strnlen(text, n) : 0);
  s.resize(n, ' ');
  Primitive p = base(*ps, Primitive::Text);
  p.charMode = static_cast<std::int16_t>(ps->charMode);
  p.angle = ps->angle;
  if (ps->charSet != 0) {
    for (const auto& f : ps->logicalFonts)
      if (f.first == ps->charSet) {
        // Every text adds its own copy, so the index stays right whatever happens to the logical
        // font later.
        list->fonts.push_back(f.second);
        p.font = static_cast<std::int16_t>(list->fonts.size() - 1);
      }
  }
  p.first = static_cast<std::uint32_t>(list->points.size());
  p.count = 1;
  p.text = static_cast<std::uint32_t>(list->texts.size());
  list->points.push_back(at);
  list->texts.push_back(std::move(s));
  list->prims.push_back(p);
  return true;
}

Hdc DevOpenMetafileDC(Hab) {
  Hdc dc = new DeviceContext;
  dc->kind = DeviceContext::Metafile;
  dc->recording = std::make_shared<Frame>();
  return dc;
}

// Deletes the context. The picture survives through its shared frame; a null or non-metafile
// context gives an empty Hmf.
Hmf DevCloseDC(Hdc dc) {
  Hmf mf;
  if (!dc) return mf;
  if (dc->kind == DeviceContext::Metafile) mf.picture = dc->recording;
  delete dc;
  return mf;
}

bool GpiSaveMetaFile(Hmf mf, const char* name) {
  if (!mf || !name || !gui()) return false;
  // True means only that the picture was handed to the GUI, not that the file has been written.
  gui()->saveMetafile(mf.picture, casePath(name));
  return true;
}

namespace picture {

const Segment* segment(Hps ps, long id) { return ps ? ps->find(id) : nullptr; }

std::vector<std::pair<Point, Point>> lines(const DisplayList& list, long color) {
  std::vector<std::pair<Point, Point>> out;
  for (const Primitive& p : list.prims) {
    // Colour 0 matches every line.
    if (p.kind != Primitive::Polyline || (color != 0 && p.color != color)) continue;
    // A polyline of n points gives n - 1 pieces: first 4 and count 3 give the points 4-5 and 5-6.
    for (std::uint32_t i = 1; i < p.count; ++i) out.emplace_back(list.points[p.first + i - 1], list.points[p.first + i]);
  }
  return out;
}

std::vector<std::string> texts(const DisplayList& list) {
  std::vector<std::string> out;
  for (const Primitive& p : list.prims)
    if (p.kind == Primitive::Text) out.push_back(list.texts[p.text]);
  return out;
}

}  // namespace picture

}  // namespace pm
