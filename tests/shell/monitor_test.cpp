// The results monitor: what it shows at first, what show() puts into it,
// and that show() never waits for the GUI thread.
#include <QCoreApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "model/flowfields.h"
#include "model/status.h"
#include "platform/pmdlg.h"
#include "platform/pmgui.h"
#include "platform/pmwin.h"
#include "shell/ResultsMonitor.h"
#include "shell/windows.h"
#include "support/guienv.h"

namespace {

// The text a monitor item shows on the screen.
std::string shown(int item) {
  QWidget* d = pm::widgetOf(hwndMess);
  if (!d) return "<no monitor>";
  for (QLabel* l : d->findChildren<QLabel*>())
    if (l->property("pmItem").toInt() == item) return l->text().toStdString();
  return "<no item>";
}

void setResiduals(std::initializer_list<double> values) {
  int e = 1;
  for (double v : values) MaxResidual[e++] = v;
  publishResiduals();
}

// One monitor for the whole program, as in the program; a test that needs
// the monitor as it comes up closes the one that earlier tests of the same
// test program left behind.
class MonitorTest : public ::testing::Test {
 protected:
  // Loads the monitor unless it is there. True when this call loaded it.
  static bool load() {
    if (hwndMess) return false;
    loadResultsMonitor();
    EXPECT_TRUE(hwndMess);
    EXPECT_TRUE(pm::test::processEventsUntil([] { return pm::widgetOf(hwndMess) != nullptr; }));
    return true;
  }
  // Back to the program's state before the monitor is loaded: the monitor
  // of an earlier test is closed, show() has nowhere to go, and an update
  // that was still on its way to the GUI thread finds no monitor.
  static void closeMonitor() {
    if (!hwndMess) return;
    setMonitorSink(nullptr);
    const pm::Hwnd old = hwndMess;
    hwndMess = {};
    pm::WinDestroyWindow(old);
    EXPECT_TRUE(pm::test::processEventsUntil([old] { return pm::widgetOf(old) == nullptr; }));
    QCoreApplication::processEvents();
  }
};

TEST_F(MonitorTest, ShowBeforeTheMonitorExistsChangesNothing) {
  closeMonitor();
  statusText(mc_program, " Reading result file ");
  show();  // the driver may do this before the monitor is loaded
  load();
  QCoreApplication::processEvents();
  EXPECT_EQ(pm::dialogItemText(hwndMess, 212), "");
}

TEST_F(MonitorTest, StartsWithEmptyLinesAndZeroResiduals) {
  closeMonitor();
  // What earlier work left in the status texts is not shown before a show().
  statusText(mc_program, " Water flow calculation ");
  statusText(mc_message, "Solution converged  ");
  ASSERT_TRUE(load());
  QCoreApplication::processEvents();
  QWidget* d = pm::widgetOf(hwndMess);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->windowTitle(), " Results monitor ");
  EXPECT_EQ(shown(212), "");
  EXPECT_EQ(shown(214), "");
  EXPECT_EQ(shown(33665), "     Residuals:     ");
  EXPECT_EQ(shown(33685), "        Eps.:");
  for (int item = 5101; item <= 5106; ++item) EXPECT_EQ(shown(item), "0.00e+00") << item;
}

TEST_F(MonitorTest, ShowsTheTextsAndTheResidualsFormatted) {
  load();
  statusText(mc_program, " Water flow calculation ");
  statusText(mc_message, "cannot open file 'boogie' ");
  setResiduals({0.0, 0.00123, 1e10, 2.5e-7, 1.0, 123456.0});
  show();
  ASSERT_TRUE(pm::test::processEventsUntil([] { return shown(5106) == "1.23e+05 "; }));
  EXPECT_EQ(shown(212), " Water flow calculation ");
  EXPECT_EQ(shown(214), "cannot open file 'boogie' ");
  const char* expected[] = {"0.00e+00 ", "1.23e-03 ", "1.00e+10 ", "2.50e-07 ", "1.00e+00 ", "1.23e+05 "};
  for (int e = 1; e <= 6; ++e) EXPECT_EQ(shown(5100 + e), expected[e - 1]) << e;
}

TEST_F(MonitorTest, ShowFromManyThreadsNeverWaitsAndTheLastCopyWins) {
  load();
  // The GUI thread (this one) handles no event while four threads show a
  // thousand times: they all finish, so none waited for it.
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([t] {
      for (int k = 0; k < 250; ++k) {
        statusText(mc_message, "worker %d step %d", t, k);
        show();
      }
    });
  for (auto& w : workers) w.join();
  std::thread last([] {
    statusText(mc_program, " Suspended Sediments ");
    statusText(mc_message, "last message");
    setResiduals({1e-3, 2e-3, 3e-3, 4e-3, 5e-3, 6e-3});
    show();
  });
  last.join();
  ASSERT_TRUE(pm::test::processEventsUntil([] { return shown(214) == "last message"; }));
  QCoreApplication::processEvents();  // any update still queued changes nothing
  EXPECT_EQ(shown(214), "last message");
  EXPECT_EQ(shown(212), " Suspended Sediments ");
  EXPECT_EQ(shown(5101), "1.00e-03 ");
  EXPECT_EQ(shown(5106), "6.00e-03 ");
}

}  // namespace
