// Saved pictures as SVG: the page's physical size, plain elements only (no
// patterns or masks, which Qt's renderer and SVG Tiny do not have), hatched
// fills as hatch lines cut at the figure's edges, texts as they stand.
#include <cmath>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/pmgpi.h"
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
  // The dense fill is written solid; the disc over everything.
  EXPECT_NE(svg.find("<path d=\"M700.5 229.5L800.5 229.5L800.5 129.5L700.5 129.5Z\" fill=\"#ff00ff\""),
            std::string::npos);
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
  page.logicalFont = [](const FontAttrs& a) { return SvgFont{a.faceName + " Mono", 13, true}; };
  const std::string svg = svgPicture(f, page);
  // Blanks kept to the drawn count.
  EXPECT_NE(svg.find("<text x=\"21.5\" y=\"643.5\" font-family=\"'DejaVu Sans', sans-serif\" font-size=\"12\" "
                     "fill=\"#000000\" xml:space=\"preserve\">Q &amp; d &lt; 1   </text>"),
            std::string::npos)
      << svg;
  // Turned to run downward from its anchor.
  EXPECT_NE(svg.find("font-family=\"'Courier Mono', monospace\" font-size=\"13\" fill=\"#000000\" "
                     "xml:space=\"preserve\" transform=\"rotate(90 70.5 19.5)\">Map</text>"),
            std::string::npos)
      << svg;
}

}  // namespace
