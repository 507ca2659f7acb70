// Saved pictures as SVG: the page's physical size, plain elements only (no
// patterns or masks, which Qt's renderer and SVG Tiny do not have), hatched
// fills as hatch lines cut at the figure's edges, texts as they stand.
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/pmgpi.h"
#include "platform/pmgui.h"
#include "platform/pmsvg.h"
#include "knownpicture.h"

using namespace pm;

namespace {

// The known picture as the window shows it: its segment with the identity,
// the disc over it.
Frame knownFrame() {
  Hps ps = GpiCreatePS(nullptr, nullptr, PU_LOENGLISH, false);
  drawKnownPicture(ps);
  Frame f;
  f.items.push_back(FrameItem{picture::segment(ps, 132)->list, Matrix{}, 132});
  f.dynamics.push_back(FrameItem{picture::segment(ps, 131)->list, Matrix{}, 131});
  GpiDestroyPS(ps);
  return f;
}

// The saved picture as Qt's SVG renderer draws it at its page size, one
// page unit to a pel, and the picture as the window draws it.
QImage savedImage(const Frame& f) {
  const std::string svg = svgPicture(f, SvgPage{});
  QSvgRenderer renderer(QByteArray::fromStdString(svg));
  EXPECT_TRUE(renderer.isValid());
  QImage page(980, 680, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter p(&page);
  renderer.render(&p);
  return page;
}
QImage screenImage(const Frame& f) {
  QImage page(980, 680, QImage::Format_RGB32);
  QPainter p(&page);
  renderFrame(p, f, page.width(), page.height());
  return page;
}

std::vector<double> numbers(const std::string& d) {
  std::vector<double> out;
  static const std::regex number("-?[0-9]+(\\.[0-9]+)?");
  for (auto it = std::sregex_iterator(d.begin(), d.end(), number); it != std::sregex_iterator(); ++it)
    out.push_back(std::stod(it->str()));
  return out;
}

// The d attribute of the path stroked in the colour.
std::string strokedPath(const std::string& svg, const std::string& color) {
  std::smatch m;
  const std::regex path("<path d=\"([^\"]*)\" fill=\"none\" stroke=\"" + color + "\"");
  return std::regex_search(svg, m, path) ? m[1].str() : "";
}

TEST(SavedPicture, PageHasThePicturesPhysicalSizeAndPlainElementsOnly) {
  SvgPage page;
  page.title = "bedfile.met";
  const std::string svg = svgPicture(knownFrame(), page);
  // 980 x 680 hundredths of an inch.
  EXPECT_NE(svg.find("width=\"248.92mm\" height=\"172.72mm\" viewBox=\"0 0 980 680\""), std::string::npos);
  EXPECT_NE(svg.find("version=\"1.1\""), std::string::npos);
  EXPECT_NE(svg.find("<title>bedfile.met</title>"), std::string::npos);
  for (const char* missing : {"<pattern", "<mask", "<clipPath", "baseProfile", "url("})
    EXPECT_EQ(svg.find(missing), std::string::npos) << missing;
  // Picture row 100 is page row 679 - 100, at the centre of its pels.
  EXPECT_EQ(strokedPath(svg, "#ff0000"), "M100.5 579.5L300.5 579.5");
  // The dense fill is written solid, through the corners of the pels, where
  // the screen's fill ends; the disc over everything.
  EXPECT_NE(svg.find("<path d=\"M700 229L800 229L800 129L700 129Z\" fill=\"#ff00ff\""), std::string::npos);
  EXPECT_NE(svg.find("<circle cx=\"600.5\" cy=\"579.5\" r=\"5\" fill=\"#00ff00\" stroke=\"#00ff00\""),
            std::string::npos);
  EXPECT_GT(svg.find("<circle"), svg.find("KVORA"));
}

TEST(SavedPicture, HatchedFillIsItsHatchLinesCutAtTheFiguresEdges) {
  const std::string svg = svgPicture(knownFrame(), SvgPage{});
  const std::vector<double> v = numbers(strokedPath(svg, "#00ff00"));
  ASSERT_FALSE(v.empty());
  ASSERT_EQ(v.size() % 4, 0u);
  // The square spans x 700.5..800.5 and y 279.5..379.5 on the page; x + y
  // runs over 200 pels, so there is a line every 8 pels: 25 of them.
  EXPECT_EQ(v.size() / 4, 25u);
  auto onEdge = [](double x, double y) {
    return std::abs(x - 700.5) < 0.02 || std::abs(x - 800.5) < 0.02 || std::abs(y - 279.5) < 0.02 ||
           std::abs(y - 379.5) < 0.02;
  };
  for (std::size_t n = 0; n < v.size(); n += 4) {
    const double x0 = v[n], y0 = v[n + 1], x1 = v[n + 2], y1 = v[n + 3];
    for (double x : {x0, x1}) EXPECT_TRUE(x >= 700.49 && x <= 800.51) << x;
    for (double y : {y0, y1}) EXPECT_TRUE(y >= 279.49 && y <= 379.51) << y;
    EXPECT_NEAR(x0 + y0, x1 + y1, 0.02);  // rising to the right at 45 degrees
    EXPECT_NEAR(std::fmod(x0 + y0, HatchSpacing), 0, 0.02);
    EXPECT_TRUE(onEdge(x0, y0) && onEdge(x1, y1));  // from one edge of the square to another
  }
}

// A map's colour classes: cells of a bent grid filled one by one in one
// colour, as the map fills the cells of one depth class, two boxes on a wall
// line drawn before them, and a velocity of zero, a line that ends where it
// starts. On screen the cells and the boxes close, the wall along their
// lower edge stays in view and the line is a dot; so they are in the saved
// picture, where a renderer that smooths edges would leave a pale seam on
// every shared edge and draw no stroke of no length.
TEST(SavedPicture, NeighbouringFillsCloseAndADotStaysADot) {
  Hps ps = GpiCreatePS(nullptr, nullptr, PU_LOENGLISH, false);
  GpiSetDrawingMode(ps, DM_RETAIN);
  GpiOpenSegment(ps, 1);
  GpiSetColor(ps, CLR_CYAN);
  GpiSetPattern(ps, PATSYM_SOLID);
  auto node = [](int i, int j) { return Point{100 + 37 * i + 6 * j, 200 + 29 * j + 4 * i + (i * j) % 3}; };
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 4; ++j) {
      GpiBeginArea(ps);
      GpiMove(ps, node(i, j));
      const Point ring[] = {node(i + 1, j), node(i + 1, j + 1), node(i, j + 1), node(i, j)};
      GpiPolyLine(ps, 4, ring);
      GpiEndArea(ps);
    }
  GpiSetColor(ps, CLR_BLUE);
  GpiMove(ps, {400, 100});
  GpiLine(ps, {500, 100});
  GpiSetColor(ps, CLR_CYAN);
  GpiMove(ps, {400, 100});
  GpiBox(ps, DRO_FILL, {450, 150});
  GpiMove(ps, {450, 100});
  GpiBox(ps, DRO_FILL, {500, 150});
  GpiSetColor(ps, CLR_GREEN);
  GpiMove(ps, {600, 100});
  GpiLine(ps, {600, 100});
  GpiCloseSegment(ps);
  Frame f;
  f.items.push_back(FrameItem{picture::segment(ps, 1)->list, Matrix{}, 1});
  GpiDestroyPS(ps);
  const QImage saved = savedImage(f), screen = screenImage(f);
  auto at = [](const QImage& img, int x, int y) { return img.pixelColor(x, flippedRow(y, img.height())); };

  // Inside the grid (two pels clear of its border) every pel is the fill's
  // colour, within what smoothing leaves along a slanted edge.
  int inside = 0, pale = 0;
  for (int x = 160; x <= 300; ++x)
    for (int y = 240; y <= 300; ++y) {
      ++inside;
      ASSERT_EQ(at(screen, x, y), QColor(0, 255, 255)) << x << " " << y;
      pale += at(saved, x, y).red() > 24;
    }
  EXPECT_EQ(pale, 0) << "of " << inside << " pels";
  for (int x = 405; x <= 495; x += 5) {
    ASSERT_EQ(at(screen, x, 125), QColor(0, 255, 255)) << x;
    EXPECT_EQ(at(saved, x, 125), QColor(0, 255, 255)) << x;
    ASSERT_EQ(at(screen, x, 100), QColor(0, 0, 255)) << x;
    const QColor wall = at(saved, x, 100);
    EXPECT_TRUE(wall.blue() > 200 && wall.green() < 128) << x << " " << wall.name().toStdString();
  }
  EXPECT_EQ(at(screen, 600, 100), QColor(0, 255, 0));
  EXPECT_EQ(at(saved, 600, 100), QColor(0, 255, 0));
}

TEST(SavedPicture, TextsStandAsDrawnInTheScreensFonts) {
  Hps ps = GpiCreatePS(nullptr, nullptr, PU_LOENGLISH, false);
  GpiSetDrawingMode(ps, DM_RETAIN);
  GpiOpenSegment(ps, 1);
  GpiCharStringAt(ps, {21, 36}, 12, "Q & d < 1");
  GpiCreateLogFont(ps, 333, FontAttrs{"Courier", 850, true, true});
  GpiSetCharSet(ps, 333);
  GpiSetCharMode(ps, 3);
  GpiSetCharAngle(ps, {0, -1});
  GpiCharStringAt(ps, {70, 660}, 3, "Map");
  GpiCloseSegment(ps);
  Frame f;
  f.items.push_back(FrameItem{picture::segment(ps, 1)->list, Matrix{}, 1});
  GpiDestroyPS(ps);
  SvgPage page;
  page.font = {"DejaVu Sans", 12, false};
  // Font matching named the foundry after the face it chose for Courier.
  page.logicalFont = [](const FontAttrs& a) {
    return SvgFont{a.faceName == "Courier" ? "Nimbus Mono PS [urw]" : a.faceName, 13, true};
  };
  const std::string svg = svgPicture(f, page);
  // Blanks kept to the drawn count.
  EXPECT_NE(svg.find("<text x=\"21.5\" y=\"643.5\" style=\"font: 12px 'DejaVu Sans', sans-serif\" "
                     "font-family=\"DejaVu Sans\" font-size=\"12\" fill=\"#000000\" "
                     "xml:space=\"preserve\">Q &amp; d &lt; 1   </text>"),
            std::string::npos)
      << svg;
  // Turned to run downward from its anchor, in the face as viewers know it:
  // alone for the renderers that take the family as one name, with the
  // generic family for those that take a list.
  EXPECT_NE(svg.find("style=\"font: 13px 'Nimbus Mono PS', monospace\" font-family=\"Nimbus Mono PS\" "
                     "font-size=\"13\" fill=\"#000000\" "
                     "xml:space=\"preserve\" transform=\"rotate(90 70.5 19.5)\">Map</text>"),
            std::string::npos)
      << svg;
}

}  // namespace
