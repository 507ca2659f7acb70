// Saved pictures: a picture written as an SVG file that looks as the window
// shows it, in browsers, librsvg and Qt's own SVG renderer alike. Only the
// plain elements every SVG renderer has are used (paths, circles, texts; no
// patterns, masks or clip paths): a hatched fill is written as its hatch
// lines cut at the figure's edges, a dense fill as a solid one. The page has
// the picture's physical size, one unit a hundredth of an inch.
#pragma once

#include <functional>
#include <string>

#include "platform/pmgpi.h"

namespace pm {

// A font as the screen draws it: the family it resolved to and its size.
struct SvgFont {
  std::string family;  // written first; a generic family follows it
  double pixelSize = 12;
  bool monospace = false;
};

struct SvgPage {
  int width = 980, height = 680;  // pels, hundredths of an inch
  std::string title;
  SvgFont font;  // the default font
  // The screen's font of a logical font; null: the default font.
  std::function<SvgFont(const FontAttrs&)> logicalFont;
};

// The picture (its segments, then its dynamic segments) as an SVG document.
std::string svgPicture(const Frame& picture, const SvgPage& page);

// The spacing of the diagonal hatch lines, in pels, as the screen's hatch.
constexpr double HatchSpacing = 8;

}  // namespace pm
