// Graphics: presentation spaces, retained and dynamic segments, the segment
// chain, transforms, primitives, fonts and metafiles.
//
// A picture is a display list: every primitive is recorded with the colour,
// pattern, font and character angle it was drawn with. A presentation space
// keeps its segments; painting (between WinBeginPaint and WinEndPaint)
// records a Frame, the immutable list of what the window shows, which the GUI
// thread draws. None of this uses Qt or threads, so tests can build a picture
// and look at it directly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pmtypes.h"

namespace pm {

// Colour indexes of the standard table; any other index draws black.
enum : long {
  CLR_BLACK = -1,
  CLR_BLUE = 1,
  CLR_RED = 2,
  CLR_PINK = 3,
  CLR_GREEN = 4,
  CLR_CYAN = 5,
  CLR_YELLOW = 6,
};
// The colour of an index as 0xRRGGBB (black for any index not in the table).
std::uint32_t rgbOf(long index);
// Area patterns; any other pattern fills solid.
enum : long { PATSYM_DENSE1 = 1, PATSYM_DIAG = 11, PATSYM_SOLID = 16 };
// Marker symbols (the grid editor's).
enum : long { MARKSYM_EIGHTPOINTSTAR = 1, MARKSYM_SQUARE = 2, MARKSYM_SOLIDSQUARE = 3 };

enum PageUnits { PU_PELS, PU_LOENGLISH };  // both: one unit is one pel

// Picture units are pels with the origin at the lower left: picture point
// (x, y) is the pel in column x and row height - 1 - y of a device `height`
// pels high (row 0 at the top), so picture row 0 is the device's bottom row.
// The same mapping takes a pointer's row back to picture y.
constexpr int flippedRow(int y, int height) { return height - 1 - y; }
constexpr double flippedRow(double y, int height) { return height - 1 - y; }
enum DrawingMode { DM_DRAW, DM_RETAIN };
enum SegmentAttr { ATTR_DYNAMIC };
// Box and arc drawing; area boundary.
enum DrawControl { DRO_OUTLINE = 1, DRO_FILL = 2, DRO_OUTLINEFILL = 3 };
enum AreaControl { BA_NOBOUNDARY = 0, BA_BOUNDARY = 1 };

// A logical font: only the face matters for drawing; the rest is kept as
// asked for. Glyph size is that of the default font in every case.
struct FontAttrs {
  std::string faceName;
  int codePage = 0;
  bool outline = false;
  bool kerning = false;
};

// One recorded primitive. Points live in the display list's point array.
struct Primitive {
  enum Kind : std::uint8_t { Polyline, Area, Box, Arc, Marker, Text };
  Kind kind = Polyline;
  std::uint8_t control = 0;    // Box, Arc: DrawControl; Area: AreaControl
  std::int16_t color = CLR_BLACK;
  std::int16_t pattern = PATSYM_SOLID;
  std::int16_t charMode = 0;
  std::int16_t font = -1;      // Text: index into DisplayList::fonts, -1 the default font
  std::int16_t symbol = 0;     // Marker
  Gradient angle;              // Text
  std::uint32_t first = 0;     // Polyline, Box, Arc, Marker, Text: first point; Area: first ring
  std::uint32_t count = 0;     // Polyline: points; Area: rings; Box: 2; others: 1
  std::uint32_t text = 0;      // Text: index into DisplayList::texts
  double radius = 0;           // Arc
};

// A closed figure of an area.
struct Ring {
  std::uint32_t first = 0, count = 0;
};

struct DisplayList {
  std::vector<Primitive> prims;
  std::vector<Point> points;
  std::vector<Ring> rings;
  std::vector<std::string> texts;
  std::vector<FontAttrs> fonts;
};

// A retained segment.
struct Segment {
  long id = 0;
  bool dynamic = false;
  Matrix transform;                           // the segment transform
  std::shared_ptr<const DisplayList> list;    // set when the segment is closed
};

// What a window shows: display lists with the transform each is drawn with
// (segment transform, then default view matrix), the dynamic ones on top.
struct FrameItem {
  std::shared_ptr<const DisplayList> list;
  Matrix transform;
  long segment = 0;  // 0 for primitives drawn outside segments
};
struct Frame {
  std::vector<FrameItem> items;
  std::vector<FrameItem> dynamics;
};
using FramePtr = std::shared_ptr<const Frame>;

// A picture kept for saving (DevCloseDC of a metafile context).
struct Hmf {
  FramePtr picture;
  explicit operator bool() const { return picture != nullptr; }
};

class PresentationSpace {
 public:
  explicit PresentationSpace(Hdc dc);
  Hdc dc = nullptr;  // the associated device context, or none
  PageUnits units = PU_LOENGLISH;
  DrawingMode mode = DM_DRAW;
  bool nextDynamic = false;  // initial attribute of segments opened next
  Matrix view;               // default view matrix

  // Current attributes and position.
  Point pos;
  long color = CLR_BLACK, pattern = PATSYM_SOLID, charSet = 0, charMode = 0, marker = MARKSYM_EIGHTPOINTSTAR;
  Gradient angle;
  std::vector<std::pair<long, FontAttrs>> logicalFonts;

  std::vector<Segment> chain;        // in the order they were opened
  long openId = 0;                   // the segment being drawn, 0 for none
  std::shared_ptr<DisplayList> open;

  // Area in progress.
  bool inArea = false;
  long areaControl = 0;
  std::vector<std::vector<Point>> areaRings;

  // Drawing outside segments goes to `recording` (a paint, a PS got for the
  // window, or a metafile context); nothing records otherwise.
  std::shared_ptr<Frame> recording;
  std::shared_ptr<DisplayList> immediate;  // the open immediate block of `recording`
  Matrix immediateView;
  bool ownedByPaint = false;  // made by WinBeginPaint or WinGetPS for this paint only

  // Where a primitive goes now, or null when it is dropped.
  DisplayList* target();
  Segment* find(long id);
  void closeImmediate();
  void drawSegments(bool dynamic);
};

Hdc WinOpenWindowDC(Hwnd hwnd);
Hps GpiCreatePS(Hab hab, Hdc dc, PageUnits units, bool associate);
bool GpiDestroyPS(Hps ps);
bool GpiAssociate(Hps ps, Hdc dc);  // dc null: dissociate
bool GpiSetDrawingMode(Hps ps, DrawingMode mode);
bool GpiErase(Hps ps);

bool GpiOpenSegment(Hps ps, long id);  // an existing segment of the id is replaced
bool GpiCloseSegment(Hps ps);
bool GpiDeleteSegment(Hps ps, long id);
bool GpiDrawChain(Hps ps);  // the chained segments that are not dynamic
bool GpiSetInitialSegmentAttrs(Hps ps, SegmentAttr attr, bool on);
bool GpiDrawDynamics(Hps ps);
bool GpiRemoveDynamics(Hps ps, long firstId, long lastId);
bool GpiSetSegmentTransformMatrix(Hps ps, long id, const Matrix& m, TransformOption option);
bool GpiSetDefaultViewMatrix(Hps ps, const Matrix& m, TransformOption option);
Matrix GpiQueryDefaultViewMatrix(Hps ps);

bool GpiSetColor(Hps ps, long color);
bool GpiSetPattern(Hps ps, long pattern);
bool GpiMove(Hps ps, Point p);
bool GpiLine(Hps ps, Point p);
bool GpiPolyLine(Hps ps, long count, const Point* points);
bool GpiBeginArea(Hps ps, AreaControl control = BA_NOBOUNDARY);
bool GpiEndArea(Hps ps);
// A box from the current position to the corner; the position stays.
bool GpiBox(Hps ps, DrawControl control, Point corner);
// A circle of radius `multiplier` units around the current position.
bool GpiFullArc(Hps ps, DrawControl control, double multiplier);
bool GpiSetMarker(Hps ps, long symbol);
bool GpiMarker(Hps ps, Point p);

bool GpiCreateLogFont(Hps ps, long lcid, const FontAttrs& attrs);
bool GpiSetCharSet(Hps ps, long lcid);  // 0: the default font
bool GpiSetCharAngle(Hps ps, Gradient angle);
bool GpiSetCharMode(Hps ps, long mode);
// Draws exactly `count` characters at the point: the text is cut at the count
// or padded with blanks to it (a text ends at its terminating zero).
bool GpiCharStringAt(Hps ps, Point p, long count, const char* text);

// Metafiles: a metafile context records what is drawn into it; closing it
// gives the picture, which GpiSaveMetaFile writes as an SVG file of the case
// folder (written by the GUI thread; the file is replaced only when the
// whole write succeeded). Failures are silent.
Hdc DevOpenMetafileDC(Hab hab);
Hmf DevCloseDC(Hdc dc);
bool GpiSaveMetaFile(Hmf mf, const char* name);

// Tests and the renderer.
namespace picture {
// A segment of the chain, or null.
const Segment* segment(Hps ps, long id);
// The line pieces of a display list's polylines: pairs of points.
std::vector<std::pair<Point, Point>> lines(const DisplayList& list, long color = 0);
// The texts drawn by a display list, in order.
std::vector<std::string> texts(const DisplayList& list);
}  // namespace picture

}  // namespace pm
