// Status texts and the hand-off of show to the results monitor.
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "model/flowfields.h"
#include "model/status.h"
#include <gtest/gtest.h>

namespace {

// Installs sinks that capture what show delivers, then checks the formatted residuals, the texts
// and their integrity under several threads. Residuals reach a snapshot only through
// publishResiduals, while the texts are set directly with statusText.
MonitorSnapshot lastShown;
std::atomic<int> shown{0};
void recordingSink(const MonitorSnapshot& s) {
  lastShown = s;
  ++shown;
}

class Status : public ::testing::Test {
 protected:
  // The sink is global; the test without a monitor relies on none being left installed.
  void TearDown() override { setMonitorSink(nullptr); }
};

TEST_F(Status, ShowFormatsTheSixResiduals) {
  setMonitorSink(recordingSink);
  // Entry 0 is a filler, as the equations count from 1 to 6.
  const double values[7] = {0, 0.0, 0.00123, 1e10, 2.5e-7, 12345.0, 1.0};
  std::memcpy(MaxResidual, values, sizeof values);
  publishResiduals();
  statusText(mc_program, " Water flow calculation ");
  statusText(mc_message, "iteration %d", 12);
  show();
  EXPECT_STREQ(lastShown.program, " Water flow calculation ");
  EXPECT_STREQ(lastShown.message, "iteration 12");
  const char* expected[7] = {"", "0.00e+00 ", "1.23e-03 ", "1.00e+10 ", "2.50e-07 ", "1.23e+04 ", "1.00e+00 "};
  for (int e = 1; e <= 6; ++e) EXPECT_STREQ(lastShown.residual[e], expected[e]) << "equation " << e;
}

TEST_F(Status, ShowWithoutAMonitorChangesNothing) {
  // The counter runs on across tests, so only its change means anything.
  int before = shown;
  show();
  EXPECT_EQ(shown, before);
}

TEST_F(Status, LongTextsAreCutToTheBuffer) {
  statusText(mc_message, "%s", std::string(200, 'x').c_str());
  // One place of the buffer goes to the terminating null.
  EXPECT_EQ(std::strlen(mc_message), static_cast<std::size_t>(StatusTextSize - 1));
}

TEST_F(Status, ResidualsShownAreThosePublishedLast) {
  setMonitorSink(recordingSink);
  MaxResidual[1] = 0.5;
  publishResiduals();
  MaxResidual[1] = 0.25;  // being computed, not yet published
  show();
  EXPECT_STREQ(lastShown.residual[1], "5.00e-01 ");
}

TEST_F(Status, ShowFromManyThreadsDeliversWholeTexts) {
  setMonitorSink([](const MonitorSnapshot& s) {
    // Every snapshot holds one writer's text, never a mixture.
    std::string p = s.program;
    // Compares the text with its first letter repeated to the same length, so "aab" would fail.
    EXPECT_TRUE(p.empty() || p == std::string(p.size(), p[0])) << p;
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int n = 0; n < 500; ++n) {
        // All four threads write the same buffer, so show may deliver another thread's letter;
        // that still passes.
        statusText(mc_program, "%s", std::string(60, static_cast<char>('a' + t)).c_str());
        show();
      }
    });
  for (auto& t : threads) t.join();
}

}  // namespace
