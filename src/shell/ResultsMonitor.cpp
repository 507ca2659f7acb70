#include "shell/ResultsMonitor.h"

#include <atomic>
#include <mutex>

#include "model/status.h"
#include "platform/pmdlg.h"
#include "platform/pmwin.h"
#include "shell/windows.h"

namespace {

// show() may come from any thread, often holding the model lock: it only
// leaves its copy here and, unless an update is already on its way, asks the
// GUI thread for one. Several copies before an update: the last one shows.
std::mutex slotLock;
MonitorSnapshot slot;
std::atomic<bool> updatePending{false};

void updateMonitor() {
  updatePending.store(false);
  MonitorSnapshot copy;
  {
    std::lock_guard<std::mutex> hold(slotLock);
    copy = slot;
  }
  pm::WinSetDlgItemText(hwndMess, 212, copy.program);
  pm::WinSetDlgItemText(hwndMess, 214, copy.message);
  for (int e = 1; e <= 6; ++e) pm::WinSetDlgItemText(hwndMess, 5100 + e, copy.residual[e]);
}

void monitorSink(const MonitorSnapshot& s) {
  {
    std::lock_guard<std::mutex> hold(slotLock);
    slot = s;
  }
  if (!updatePending.exchange(true)) pm::postToGui(updateMonitor);
}

}  // namespace

void loadResultsMonitor() {
  hwndMess = pm::WinLoadDlg(pm::HWND_DESKTOP, pm::HWND_DESKTOP, 200);
  if (hwndMess) setMonitorSink(monitorSink);
}
