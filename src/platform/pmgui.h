// The GUI side of the layer (Qt, GUI thread only): start-up, drawing of a
// published picture, and the widgets behind the handles.
#pragma once

#include <functional>

#include "platform/pmgpi.h"
#include "platform/pmtypes.h"

class QFont;
class QPainter;
class QRect;
class QSize;
class QWidget;

namespace pm {

// Starts the GUI on the calling thread, which becomes the GUI thread: makes
// the application object, puts the numeric locale back to "C" (the
// application sets it from the desktop), and installs the GUI's dialog
// runner and message boxes. Once per process, before any window is made.
void initGui(int& argc, char** argv);

// Draws the picture into a device of the given size in pels: white ground,
// picture units as pels with the origin at the lower left (flippedRow).
void renderFrame(QPainter& painter, const Frame& frame, int width, int height);

// The screen's font of a logical font: its face, as a typewriter font, at the
// size of the desktop's font.
QFont logicalQFont(const FontAttrs& attrs);

// The widget of a frame, client or dialog handle (null when it has none yet).
QWidget* widgetOf(Hwnd hwnd);

// Where the shell puts a new frame window that asks for it (FCF_SHELLPOSITION):
// the place of the `slot`-th of the windows open at once, on a screen whose
// free area is `screen`, for a window that would like the size `wanted`.
// The windows cascade down and to the right from the top of the screen,
// clear of a strip along its left edge, where the main window and the results
// monitor stand, and each is as large as it likes as far as it stays inside
// the screen with its frame. The rectangle's corner is where the frame (its
// title bar) starts, its size the window's own. A window that would cover the
// menus of a frame its owner placed (the main window on a small screen) is
// given `menusEnd`, the screen column where those menus end: it then starts
// right of them, as wide as the screen leaves, and cascades downward only,
// unless that would leave it narrower than MinShellWidth.
QRect shellPosition(const QRect& screen, int slot, const QSize& wanted, int menusEnd = 0);

// How many windows cascade before the next one starts again at the top, and
// their step.
constexpr int ShellSlots = 4;
constexpr int ShellStep = 24;
// The gap right of the main window's menus, and the least width of a window
// placed right of them.
constexpr int ShellMenuGap = 8;
constexpr int MinShellWidth = 600;

namespace test {
// Runs the GUI's events until `done` holds; false when the limit passed first.
bool processEventsUntil(const std::function<bool()>& done, int limitMs = 10000);
}  // namespace test

}  // namespace pm
