// Basic types of the window-and-graphics layer: handles, messages, points,
// matrices and the packing of message parameters.
//
// The layer gives the program windows with one message queue per window
// thread, retained drawing segments, dialogs from templates and metafiles, on
// top of Qt. The names follow the window-system calls the program is written
// against; the declarations, types and values are our own.
#pragma once

#include <cmath>
#include <cstdint>

namespace pm {

// A handle: a small number that names an object of the layer; 0 is none.
template <class Tag>
struct Handle {
  std::uint32_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(Handle a, Handle b) { return a.value == b.value; }
  friend bool operator!=(Handle a, Handle b) { return a.value != b.value; }
};

struct WindowTag;
using Hwnd = Handle<WindowTag>;  // a window: frame, client or dialog

constexpr Hwnd NULLHANDLE{};
constexpr Hwnd HWND_DESKTOP{1};  // the screen; parent of every top-level window

class Anchor;
class MessageQueue;
class PresentationSpace;
class DeviceContext;
using Hab = Anchor*;             // one per window thread (WinInitialize)
using Hmq = MessageQueue*;       // the thread's message queue
using Hps = PresentationSpace*;  // a presentation space (GpiCreatePS)
using Hdc = DeviceContext*;      // a window or metafile device context

// Messages. The layer's own messages have numbers below 100; every other
// number (such as 999, the graphics windows' rebuild request) is the
// program's own and is passed on as it is.
using Msg = std::uint32_t;
using Mp = std::uintptr_t;  // message parameter
using Mr = std::intptr_t;   // message result

enum : Msg {
  WM_NULL = 0,
  WM_CREATE = 1,           // sent while the window is created, on its thread
  WM_DESTROY = 2,          // sent while the window is destroyed
  WM_PAINT = 3,            // the window is invalid: repaint it
  WM_COMMAND = 4,          // menu or button: the id in the low 16 bits of mp1
  WM_TIMER = 5,            // mp1: the timer id
  WM_BUTTON1DOWN = 6,      // mp1: x low, y high 16 bits, pels from the lower left
  WM_BUTTON1UP = 7,        // as WM_BUTTON1DOWN
  WM_CLOSE = 8,            // the user closes the window (default: end the loop)
  WM_QUIT = 9,             // ends the message loop: WinGetMsg returns false
  WM_ERASEBACKGROUND = 10, // never sent: the layer erases every window white
  WM_SIZE = 11,            // never sent: resizing repaints from the last picture
};

struct Qmsg {
  Hwnd hwnd;
  Msg msg = WM_NULL;
  Mp mp1 = 0, mp2 = 0;
};

using WindowProc = Mr (*)(Hwnd, Msg, Mp, Mp);

// Packing of two 16-bit values into a message parameter (low word first).
constexpr Mp MPFROM2SHORT(unsigned low, unsigned high) {
  return static_cast<Mp>((low & 0xFFFFu) | ((high & 0xFFFFu) << 16));
}
constexpr Mp MPFROMSHORT(unsigned value) { return static_cast<Mp>(value & 0xFFFFu); }
constexpr unsigned SHORT1FROMMP(Mp mp) { return static_cast<unsigned>(mp & 0xFFFFu); }
constexpr unsigned SHORT2FROMMP(Mp mp) { return static_cast<unsigned>((mp >> 16) & 0xFFFFu); }

// A point in picture units (hundredths of an inch; one unit is drawn as one
// pel), origin at the lower left corner.
struct Point {
  std::int32_t x = 0, y = 0;
  friend bool operator==(Point a, Point b) { return a.x == b.x && a.y == b.y; }
};

struct Rect {
  std::int32_t xLeft = 0, yBottom = 0, xRight = 0, yTop = 0;
};

// A character angle: the direction of the baseline; (0, 0) is the default,
// horizontal.
struct Gradient {
  std::int32_t x = 0, y = 0;
};

// A 2-D transform of row vectors: (x', y') = (x, y, 1) * M, so M31, M32 are
// the translation. Enlarging by 1.3125 is {1.3125, 0, 0, 1.3125, 0, 0}.
struct Matrix {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, m31 = 0, m32 = 0;

  // The transform that applies *this first and then `after`.
  Matrix then(const Matrix& after) const {
    return {m11 * after.m11 + m12 * after.m21, m11 * after.m12 + m12 * after.m22,
            m21 * after.m11 + m22 * after.m21, m21 * after.m12 + m22 * after.m22,
            m31 * after.m11 + m32 * after.m21 + after.m31, m31 * after.m12 + m32 * after.m22 + after.m32};
  }
  double mapX(double x, double y) const { return x * m11 + y * m21 + m31; }
  double mapY(double x, double y) const { return x * m12 + y * m22 + m32; }
  bool isIdentity() const { return m11 == 1 && m12 == 0 && m21 == 0 && m22 == 1 && m31 == 0 && m32 == 0; }
  friend bool operator==(const Matrix&, const Matrix&) = default;
};

// How a new transform meets the current one.
enum TransformOption { TRANSFORM_REPLACE, TRANSFORM_ADD };

// Picture coordinates are whole units, cut toward zero. Values beyond the
// picture's reach (and NaN, which has no place) would be undefined as int;
// they are held at +-1e7 units (NaN at 0), far outside every window.
inline int unitTrunc(double v) {
  if (!(v == v)) return 0;
  if (v > 1e7) return 10000000;
  if (v < -1e7) return -10000000;
  return static_cast<int>(v);
}

}  // namespace pm
