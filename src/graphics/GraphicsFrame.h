// The frame shared by the graphics windows: the window thread, the
// presentation space over the 700 by 400 picture, the retained picture
// rebuilt under the model lock and replayed on paint, the commands common to
// the windows (graph letter, nodes, sizes, view, timer, Save) and the guard
// of the bed-change commands.
//
// A window kind is one GraphicsWindow object (one per kind, module-level,
// at most one window of each kind open at a time) and two forwarders, e.g.
//
//   Mr ClientWinProcMap(Hwnd h, Msg m, Mp a, Mp b) { return graphicsWindowProc(mapWindow, h, m, a, b); }
//   void MapThread() { graphicsThread(mapWindow); }
//
// The kind supplies its class, title, menu, busy flag, anchor block, segment,
// timer, metafile name, view copy and its own routines; the frame does the rest.
#pragma once

#include <cstdint>

#include "platform/pmgpi.h"
#include "platform/pmwin.h"

// The rebuild message: draw the picture into the retained segment.
constexpr pm::Msg WM_REBUILD = 999;

// The nominal picture frame, in hundredths of an inch.
constexpr double PictureW = 700, PictureH = 400;

// Anchor blocks of the five windows' threads.
extern pm::Hab habMap, habLong, habCross, hab2, habAnim;

// View copies: each window's thread copies the home view (data set P 2) into
// its own; the view commands change only the copy.
extern double m_xscale, m_yscale, m_movex, m_movey, var_mult_scale;
extern double l_xscale, l_zscale, l_movex, l_movey;
extern double vl_mult_scale, cl_mult_scale, dl_mult_scale, kl_mult_scale;
extern double c_yscale, c_zscale, c_movex, c_movey, v_mult_scale;
extern double a_xscale, a_yscale, a_movex, a_movey;
// Rotation of the three-dimensional bed view; 1.0 at program start, kept.
extern float horAdjust, vertAdjust;

// What the last rebuild did to a node choice beyond the grid ("  i 70 beyond
// the grid: 11"), empty when it kept them all; written and read during
// rebuilds, under the model lock. The info line shows it after its text.
extern char nodeLimitNote[96];

// Which globals the view commands of a window move and scale.
struct GraphicsView {
  double* scaleX = nullptr;  // Enlarge, Shrink, Thick, Thin
  double* scaleY = nullptr;  // Enlarge, Shrink, Higher, Lower
  double* moveX = nullptr;   // Left, Right (fractions of 700)
  double* moveY = nullptr;   // Up, Down (fractions of 400)
  const double* homeX = nullptr;  // the settings the scales are copied from
  const double* homeY = nullptr;
  // A home view of the window's own, taken instead of the case's when it
  // gives one (true): the scales and the offsets. Asked holding the model
  // lock when the window opens.
  bool (*ownHome)(double& scaleX, double& scaleY, double& moveX, double& moveY) = nullptr;
  // The steps 1.2, 0.14, 0.16, 0.2 and 0.21 are taken in single precision.
  bool singlePrecisionSteps = false;
  // VarEnlarge and VarShrink: the multiplier they act on now (null: none)
  // and their factors.
  double* (*multiplier)() = nullptr;
  double varEnlarge = 1, varShrink = 1;
  bool backResetsMultiplier = false;
  // Set to 1.0 when the window is created.
  double* multipliers[4] = {nullptr, nullptr, nullptr, nullptr};
};

// What a window's own command routine did with a command.
enum class Command { NotMine, Done, Rebuild };

struct GraphicsWindow {
  // --- supplied by the window kind ---
  const char* className = nullptr;
  const char* title = nullptr;
  int menuId = 0;
  pm::WindowProc proc = nullptr;  // the kind's forwarder to graphicsWindowProc
  int* busyFlag = nullptr;        // cleared when the window's thread ends
  pm::Hab* hab = nullptr;         // the anchor-block global of the kind
  long segment = 0;               // the retained picture
  long particleSegment = 0;       // a dynamic segment drawn over it (0: none)
  unsigned timerId = 0;           // ticks of this id rebuild the picture (0: no timer)
  const char* metafile = nullptr; // Save writes here (null: no Save)
  const GraphicsView* view = nullptr;  // null: no view commands of the frame
  // The window's own set-up at creation, before the first picture; runs
  // holding the model lock, so it may read the arrays.
  void (*setUp)(pm::Hwnd client) = nullptr;
  // Draws the picture into the open segment; runs holding the model lock
  // with the node settings inside the grid. With `ownSegments` the routine
  // sets the drawing mode and opens and closes its segments itself.
  void (*picture)(pm::Hps ps) = nullptr;
  bool ownSegments = false;
  // The window's own commands, asked before the shared ones.
  Command (*command)(pm::Hwnd client, unsigned id) = nullptr;
  // Asked first with every other message; true when it handled it.
  bool (*message)(pm::Hwnd client, pm::Msg msg, pm::Mp mp1, pm::Mp mp2) = nullptr;
  // Called after the message loop, while the frame still exists.
  void (*afterLoop)(pm::Hwnd frame) = nullptr;

  // --- the window's state, kept by the frame ---
  pm::Hwnd frame{}, client{};
  pm::Hps hps = nullptr;
  pm::Hdc hdc = nullptr;
  pm::Hmf hmf{};                      // the last saved metafile
  std::uint32_t timerInterval = 5000; // ms; kept between windows of the kind
  double homeX = 1, homeY = 1, homeMoveX = 0, homeMoveY = 0;  // the home view
};

// The thread body: copies the view, runs the window until it is closed,
// tears down and clears the busy flag.
void graphicsThread(GraphicsWindow& w);
// The window procedure of every graphics window.
pm::Mr graphicsWindowProc(GraphicsWindow& w, pm::Hwnd hwnd, pm::Msg msg, pm::Mp mp1, pm::Mp mp2);
// Deletes the picture, invalidates the window and posts the rebuild message.
void requestRebuild(GraphicsWindow& w);
// Sets the graph letter shared by the windows. It and the node and size
// settings are read by every window's rebuild, so they change under the
// model lock; a window command calls this holding no lock.
void setGraph(char letter);
// BedchangeT+ / BedchangeT-: refused with the blocked box unless the case is
// initialised and no flow, sediment or read task runs (tested under the
// flag lock); otherwise the routine runs holding the model lock. The picture
// is not rebuilt. True when it ran. The box is owned by `blockedBoxOwner`.
bool guardedBedChange(GraphicsWindow& w, void (*routine)());
// The owner of the blocked box: the main window, which the program sets when
// it has made it (null: the graphics window itself).
extern pm::Hwnd blockedBoxOwner;
