// The GUI side of the layer (Qt, GUI thread only): start-up, drawing of a
// published picture, and the widgets behind the handles.
#pragma once

#include <functional>

#include "platform/pmgpi.h"
#include "platform/pmtypes.h"

class QPainter;
class QWidget;

namespace pm {

// Starts the GUI on the calling thread, which becomes the GUI thread: makes
// the application object, puts the numeric locale back to "C" (the
// application sets it from the desktop), and installs the GUI's dialog
// runner and message boxes. Once per process, before any window is made.
void initGui(int& argc, char** argv);

// Picture units are pels with the origin at the lower left: picture point
// (x, y) is the pel in column x and row height - 1 - y of a device `height`
// pels high (row 0 at the top), so picture row 0 is the device's bottom row.
// The same mapping takes a pointer's row back to picture y.
constexpr int flippedRow(int y, int height) { return height - 1 - y; }
constexpr double flippedRow(double y, int height) { return height - 1 - y; }

// Draws the picture into a device of the given size in pels: white ground,
// picture units as pels with the origin at the lower left (flippedRow).
void renderFrame(QPainter& painter, const Frame& frame, int width, int height);

// The widget of a frame, client or dialog handle (null when it has none yet).
QWidget* widgetOf(Hwnd hwnd);

namespace test {
// Runs the GUI's events until `done` holds; false when the limit passed first.
bool processEventsUntil(const std::function<bool()>& done, int limitMs = 10000);
}  // namespace test

}  // namespace pm
