/*
 * Passes status lines and residuals from the computing threads to the monitor through copies
 * guarded by one lock. Residuals reach show only after publishResiduals has copied them, so a new
 * value stays unseen until then. show formats the numbers and calls the sink after releasing the
 * lock, so a slow sink does not block writers.
 */
#include "model/status.h"

#include <atomic>
#include <cstdarg>
#include <cstring>

#include "model/files.h"
#include "model/flowfields.h"

char mc_program[StatusTextSize];
char mc_message[StatusTextSize];
char mc_v1[StatusTextSize], mc_v2[StatusTextSize], mc_v3[StatusTextSize];
std::mutex statusLock;

namespace {
double publishedResidual[7];
std::atomic<MonitorSink> monitorSink{nullptr};
}  // namespace

void statusText(char* text, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string s = vcformat(fmt, args);
  va_end(args);
  std::lock_guard<std::mutex> hold(statusLock);
  // One byte is kept for the terminator: of a 100-character text 71 are copied, and the zero goes
  // to text[71].
  std::size_t n = s.size() < StatusTextSize - 1 ? s.size() : StatusTextSize - 1;
  std::memcpy(text, s.data(), n);
  text[n] = '\0';
}

void publishResiduals() {
  std::lock_guard<std::mutex> hold(statusLock);
  for (int e = 1; e <= 6; ++e) publishedResidual[e] = MaxResidual[e];
}

void setMonitorSink(MonitorSink sink) { monitorSink.store(sink); }

void show() {
  MonitorSink sink = monitorSink.load();
  if (!sink) return;
  MonitorSnapshot copy{};
  double residual[7];
  {
    std::lock_guard<std::mutex> hold(statusLock);
    std::memcpy(copy.program, mc_program, StatusTextSize);
    std::memcpy(copy.message, mc_message, StatusTextSize);
    std::memcpy(residual, publishedResidual, sizeof residual);
  }
  copy.program[StatusTextSize - 1] = '\0';
  copy.message[StatusTextSize - 1] = '\0';
  for (int e = 1; e <= 6; ++e) {
    std::string s = cformat("%8.2e ", residual[e]);
    std::snprintf(copy.residual[e], sizeof copy.residual[e], "%s", s.c_str());
  }
  sink(copy);
}
