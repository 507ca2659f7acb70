// Status texts of the results monitor and `show`.
//
// Any routine of any thread writes the texts (under the status lock, through
// statusText) and calls show, which copies them with the six residuals and
// hands the copy to the monitor without waiting for the thread that owns it.
#pragma once

#include <mutex>

constexpr int StatusTextSize = 72;

extern char mc_program[StatusTextSize];
extern char mc_message[StatusTextSize];
extern char mc_v1[StatusTextSize], mc_v2[StatusTextSize], mc_v3[StatusTextSize];

// Held only while a status text is written or copied.
extern std::mutex statusLock;

// Writes a formatted text (at most 71 characters, longer ones are cut) into one
// of the status texts under the status lock.
void statusText(char* text, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Copies MaxResidual[1..6] into the status block under the status lock. The
// water flow solver calls it after each residual computation; show shows the
// residuals published last, so no thread reads the solver's table unlocked.
void publishResiduals();

// What show hands to the monitor: the two lines and the six residual fields.
struct MonitorSnapshot {
  char program[StatusTextSize];
  char message[StatusTextSize];
  char residual[7][16];  // [1..6], each formatted "%8.2e "
};

// The monitor's side of the hand-off. It must return at once (it may only
// store the snapshot and ask its own thread to draw it). Null until the
// results monitor has been loaded; then show does nothing.
using MonitorSink = void (*)(const MonitorSnapshot&);
void setMonitorSink(MonitorSink sink);

void show();
