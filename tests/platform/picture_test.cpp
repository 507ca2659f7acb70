// Pictures as display lists: what a segment records, and how the transforms
// compose. No Qt and no threads.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/pmgpi.h"

using namespace pm;

namespace {

// Each test draws through the Gpi calls into a fresh presentation space and then reads back what
// was kept: a segment's display list, the chain of segments or a matrix. Drawing calls only leave
// a list behind in DM_RETAIN mode between GpiOpenSegment and GpiCloseSegment, so the tests set
// that mode before they open a segment. The expected values are worked out by hand from the
// coordinates drawn.
class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override { ps = GpiCreatePS(nullptr, nullptr, PU_LOENGLISH, true); }
  void TearDown() override { GpiDestroyPS(ps); }
  // The reference is to the segment's own list, not a copy, so take it again after the segment is
  // reopened or deleted.
  const DisplayList& list(long id) {
    const Segment* s = picture::segment(ps, id);
    EXPECT_TRUE(s && s->list);
    return *s->list;
  }
  Hps ps = nullptr;
};

TEST_F(PictureTest, SegmentRecordsPrimitivesWithTheirAttributes) {
  GpiSetDrawingMode(ps, DM_RETAIN);
  GpiOpenSegment(ps, 132);
  GpiSetColor(ps, CLR_RED);
  GpiMove(ps, {10, 20});
  GpiLine(ps, {30, 40});
  GpiLine(ps, {50, 40});  // continues the same path
  // A new colour starts a new primitive but leaves the current position at (50, 40).
  GpiSetColor(ps, CLR_BLUE);
  Point path[] = {{0, 0}, {700, 0}, {700, 400}};
  GpiPolyLine(ps, 3, path);  // from the current position (50, 40)
  GpiSetPattern(ps, PATSYM_DIAG);
  GpiSetColor(ps, CLR_GREEN);
  GpiBeginArea(ps);
  GpiMove(ps, {100, 100});
  Point square[] = {{200, 100}, {200, 200}, {100, 200}, {100, 100}};
  GpiPolyLine(ps, 4, square);
  GpiEndArea(ps);
  GpiMove(ps, {600, 36});
  GpiBox(ps, DRO_FILL, {628, 72});
  GpiFullArc(ps, DRO_OUTLINEFILL, 5);
  GpiCloseSegment(ps);
  GpiSetDrawingMode(ps, DM_DRAW);

  const DisplayList& l = list(132);
  // Two red lines joined in one polyline, the blue polyline, the area, the box and the arc. Moves
  // and attribute settings add no primitive of their own.
  ASSERT_EQ(l.prims.size(), 5u);
  EXPECT_EQ(l.prims[0].kind, Primitive::Polyline);
  EXPECT_EQ(l.prims[0].color, CLR_RED);
  auto red = picture::lines(l, CLR_RED);
  ASSERT_EQ(red.size(), 2u);
  EXPECT_EQ(red[0], (std::pair<Point, Point>{{10, 20}, {30, 40}}));
  EXPECT_EQ(red[1], (std::pair<Point, Point>{{30, 40}, {50, 40}}));
  auto blue = picture::lines(l, CLR_BLUE);
  // Three points give three lines, because the current position is the start of the first one.
  ASSERT_EQ(blue.size(), 3u);
  EXPECT_EQ(blue[0].first, (Point{50, 40}));

  const Primitive& area = l.prims[2];
  EXPECT_EQ(area.kind, Primitive::Area);
  EXPECT_EQ(area.color, CLR_GREEN);
  EXPECT_EQ(area.pattern, PATSYM_DIAG);
  ASSERT_EQ(area.count, 1u);  // one closed figure of five points
  // For an area, first and count select rings, and each ring selects its points. The five are the
  // start (100, 100) and the four of the polyline. The other kinds index points directly.
  EXPECT_EQ(l.rings[area.first].count, 5u);
  EXPECT_EQ(l.points[l.rings[area.first].first], (Point{100, 100}));

  const Primitive& box = l.prims[3];
  EXPECT_EQ(box.kind, Primitive::Box);
  // A box keeps two opposite corners: the current position first, then the corner passed to
  // GpiBox.
  EXPECT_EQ(l.points[box.first], (Point{600, 36}));
  EXPECT_EQ(l.points[box.first + 1], (Point{628, 72}));
  const Primitive& disc = l.prims[4];
  EXPECT_EQ(disc.kind, Primitive::Arc);
  EXPECT_EQ(l.points[disc.first], (Point{600, 36}));  // the box left the position alone
  EXPECT_EQ(disc.radius, 5);
}

TEST_F(PictureTest, TextIsCutOrPaddedToItsCountWithFontAndAngle) {
  GpiSetDrawingMode(ps, DM_RETAIN);
  GpiOpenSegment(ps, 120);
  // The first 20 characters end with "ZAV"; " and more" is cut. "Grid" below has 4 characters and
  // a count of 35, so 31 blanks follow it.
  GpiCharStringAt(ps, {21, 12}, 20, "KVORA  QWD/QWF - ZAV and more");
  GpiCharStringAt(ps, {21, 36}, 35, "Grid");
  FontAttrs courier{"Courier", 850, true, true};
  EXPECT_TRUE(GpiCreateLogFont(ps, 333, courier));
  EXPECT_FALSE(GpiSetCharSet(ps, 334));  // no such font: the set stays
  GpiSetCharSet(ps, 333);
  GpiSetCharAngle(ps, {0, -1});
  GpiSetCharMode(ps, 3);
  GpiCharStringAt(ps, {70, 660}, 3, "Map");
  GpiCloseSegment(ps);

  const DisplayList& l = list(120);
  EXPECT_EQ(picture::texts(l), (std::vector<std::string>{"KVORA  QWD/QWF - ZAV", "Grid" + std::string(31, ' '), "Map"}));
  // Attributes are taken when the text is drawn: -1 means no font was set by then, and choosing
  // one later does not change it. Otherwise font is an index into the list's own fonts, not the id
  // 333.
  EXPECT_EQ(l.prims[0].font, -1);
  const Primitive& turned = l.prims[2];
  ASSERT_GE(turned.font, 0);
  EXPECT_EQ(l.fonts[turned.font].faceName, "Courier");
  EXPECT_EQ(turned.angle.x, 0);
  EXPECT_EQ(turned.angle.y, -1);
  EXPECT_EQ(turned.charMode, 3);
  EXPECT_EQ(l.points[turned.first], (Point{70, 660}));
}

TEST_F(PictureTest, ChainKeepsOrderDeleteAndReopenReplace) {
  GpiSetDrawingMode(ps, DM_RETAIN);
  GpiMove(ps, {0, 0});
  GpiLine(ps, {1, 1});  // outside any segment in retain mode: not kept
  for (long id : {119L, 131L}) {
    GpiOpenSegment(ps, id);
    // There is no GpiMove, so the line starts wherever the last call left the position. The checks
    // below therefore count lines and do not compare their ends.
    GpiLine(ps, {static_cast<int>(id), 0});
    GpiCloseSegment(ps);
  }
  ASSERT_EQ(ps->chain.size(), 2u);
  EXPECT_EQ(ps->chain[0].id, 119);
  // One primitive: the line drawn before the segment was opened has not slipped into it.
  EXPECT_EQ(list(119).prims.size(), 1u);

  // Two rebuilds without a delete in between: one picture, not two.
  GpiOpenSegment(ps, 119);
  GpiLine(ps, {5, 5});
  GpiCloseSegment(ps);
  EXPECT_EQ(ps->chain.size(), 2u);
  EXPECT_EQ(picture::lines(list(119)).size(), 1u);

  EXPECT_TRUE(GpiDeleteSegment(ps, 119));
  EXPECT_FALSE(GpiDeleteSegment(ps, 119));
  EXPECT_EQ(picture::segment(ps, 119), nullptr);
  EXPECT_NE(picture::segment(ps, 131), nullptr);
}

TEST_F(PictureTest, DefaultViewMatrixAddsAfterTheCurrentOneAndBackReplaces) {
  Matrix enlarge{1.3125, 0, 0, 1.3125, 0, 0}, shrink{0.58203125, 0, 0, 0.58203125, 0, 0}, left{1, 0, 0, 1, -200, 0};
  GpiSetDefaultViewMatrix(ps, enlarge, TRANSFORM_ADD);
  GpiSetDefaultViewMatrix(ps, enlarge, TRANSFORM_ADD);
  // 1.3125 * 1.3125. The factors are sums of powers of two, so the products are exact and
  // EXPECT_EQ can compare doubles.
  EXPECT_EQ(GpiQueryDefaultViewMatrix(ps).m11, 1.72265625);
  GpiSetDefaultViewMatrix(ps, Matrix{}, TRANSFORM_REPLACE);  // Back
  EXPECT_TRUE(GpiQueryDefaultViewMatrix(ps).isIdentity());

  GpiSetDefaultViewMatrix(ps, enlarge, TRANSFORM_ADD);
  GpiSetDefaultViewMatrix(ps, shrink, TRANSFORM_ADD);
  // 1.3125 * 0.58203125: enlarging and then shrinking does not lead back to the original size,
  // only Back does.
  EXPECT_EQ(GpiQueryDefaultViewMatrix(ps).m22, 0.763916015625);  // not 1

  // Left after Enlarge moves the enlarged picture by 200 units.
  GpiSetDefaultViewMatrix(ps, enlarge, TRANSFORM_REPLACE);
  GpiSetDefaultViewMatrix(ps, left, TRANSFORM_ADD);
  Matrix v = GpiQueryDefaultViewMatrix(ps);
  // The order matters: scaling first gives 131.25 - 200 = -68.75, while moving first would give
  // (100 - 200) * 1.3125 = -131.25.
  EXPECT_EQ(v.mapX(100, 40), 1.3125 * 100 - 200);
  EXPECT_EQ(v.mapY(100, 40), 1.3125 * 40);
}

TEST_F(PictureTest, SegmentTransformAddsStepsAndReplaceReturnsTheParticle) {
  // The attribute applies to segments made while it is set, so it goes before GpiOpenSegment.
  // Clearing it afterwards leaves segment 131 dynamic.
  GpiSetInitialSegmentAttrs(ps, ATTR_DYNAMIC, true);
  GpiSetDrawingMode(ps, DM_RETAIN);
  GpiOpenSegment(ps, 131);
  GpiMove(ps, {300, 200});
  GpiFullArc(ps, DRO_OUTLINEFILL, 5);
  GpiCloseSegment(ps);
  GpiSetInitialSegmentAttrs(ps, ATTR_DYNAMIC, false);
  EXPECT_TRUE(picture::segment(ps, 131)->dynamic);

  Matrix step{1, 0, 0, 1, 7, -3};
  GpiSetSegmentTransformMatrix(ps, 131, step, TRANSFORM_ADD);
  GpiSetSegmentTransformMatrix(ps, 131, step, TRANSFORM_ADD);
  const Matrix& t = picture::segment(ps, 131)->transform;
  // Two steps of (7, -3) add up: 300 + 14 = 314 and 200 - 6 = 194.
  EXPECT_EQ(t.mapX(300, 200), 314);
  EXPECT_EQ(t.mapY(300, 200), 194);
  // The steps live in the transform and not in the recorded points, so the identity puts the disc
  // back at (300, 200).
  GpiSetSegmentTransformMatrix(ps, 131, Matrix{}, TRANSFORM_REPLACE);
  EXPECT_TRUE(picture::segment(ps, 131)->transform.isIdentity());
  EXPECT_FALSE(GpiSetSegmentTransformMatrix(ps, 999, step, TRANSFORM_ADD));
}

// A plain cast to int is undefined for NaN and for values int cannot hold, hence the limits of
// 10000000 either way and 0 for NaN. The case -2.9 tells cutting (-2) from rounding down (-3).
TEST(UnitTrunc, CutsTowardZeroAndHoldsValuesOutOfReach) {
  struct Case {
    double v;
    int expected;
  } cases[] = {{2.9, 2},         {-2.9, -2},         {0.0, 0},
               {1e12, 10000000}, {-1e12, -10000000}, {std::numeric_limits<double>::infinity(), 10000000},
               {std::nan(""), 0}};
  for (const Case& c : cases) EXPECT_EQ(unitTrunc(c.v), c.expected) << c.v;
}

}  // namespace
