// The particle animation window: the plan grid at the top level and one
// particle carried by the flow. A 100 ms timer moves the particle by the
// velocity of the cell it is in, lowered by the settling velocity of the
// chosen grain size; it returns to its start at the inflow and outflow
// sections, at an unjoined bank, at a block joint section and at the bed.
// The particle starts at the top cell of cross-section xnode, line ynode, or
// at the node the user clicks.
#pragma once

#include "graphics/GraphicsFrame.h"
#include "platform/pmgpi.h"

// The particle timer and its interval.
constexpr unsigned AnimTimer = 800;
constexpr std::uint32_t AnimInterval = 100;  // ms
// The grid's segment and the particle's (dynamic) segment.
constexpr long AnimGridSegment = 119, AnimParticleSegment = 131;

// Speed factor of the particle's steps (Double, Half); kept between windows.
extern double speed;
// Settling velocity of the particle, m/s; kept between windows.
extern double ParFallVel;

// The particles (the window moves the first): position (x, y, z in metres),
// the cell it is in (i, j, k), the restart position and cell, the last step
// and the segment the particle is drawn in.
constexpr int AnimParticles = 11;
extern double place[AnimParticles][3], placeorig[AnimParticles][3];
extern int kplace[AnimParticles][3], kplaceorig[AnimParticles][3];
extern double dXs[AnimParticles], dYs[AnimParticles], dZs[AnimParticles];
extern long segments[AnimParticles];
// Centre of the cell tested last by the nearest-cell search.
extern double midcor[3];
// Simulated time since the last rebuild, s.
extern double tottime;
// The time step of the particle (set by every rebuild), s; the picture point
// where the disc is drawn at a rebuild; the grid scales.
extern double animDt;
extern pm::Point animStart;
extern double animSx, animSy;

extern GraphicsWindow animateWindow;

pm::Mr ClientWinProcAnimate(pm::Hwnd hwnd, pm::Msg msg, pm::Mp mp1, pm::Mp mp2);
// The animation window's thread; the caller sets gFlagAnim first.
void AnimateThread();

// The parts of the window, each run by its procedure holding the model lock;
// the tests call them directly.
// Window creation: the particle at the top cell of (xnode, ynode), the disc
// at that node's picture point.
void animateSetUp(pm::Hwnd client);
// The grid into segment 119, then the time step, the restart position and
// the disc into the dynamic segment 131.
void animatePicture(pm::Hps ps);
// One timer step of the particle; moves the disc of presentation space ps.
void animateStep(pm::Hps ps);
// A click at (x, y) pels: the particle restarts at the top cell of the
// nearest node; the disc is drawn at the click.
void animateClick(unsigned x, unsigned y);
