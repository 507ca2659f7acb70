// The computation driver and the worker threads: real cases run through the
// driver on a thread of its own, the busy flags around the tasks, the wait
// for a flag held by another task, and the letters of the run string.
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "graphics/HomeView.h"
#include "model/flags.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/status.h"
#include "model/writeControl.h"
#include "shell/driver.h"
#include "support/teamcompare.h"
#include "support/testcase.h"

namespace {

int* const allFlags[] = {&gFlagInit,  &gFlagFlow, &gFlagSedim, &gFlagRead,  &gFlagWriteR, &gFlagWriteX,
                         &gFlagMap,   &gFlagLong, &gFlagCross, &gFlag3D,    &gFlagAnim,   &gFlagEdit};

// The map window stand-in: counts its starts and closes at once.
std::mutex mapMutex;
std::condition_variable mapOpened;
int mapStarts = 0;
void fakeMapThread() {
  std::lock_guard<std::mutex> hold(mapMutex);
  ++mapStarts;
  {
    std::lock_guard<std::mutex> flags(flagLock);
    gFlagMap = 0;
  }
  mapOpened.notify_all();
}

// A wait that reports the first time the driver waits and then holds the
// driver there until the test lets it go.
std::mutex gateMutex;
std::condition_variable gateChanged;
bool driverWaiting = false, gateOpen = false;
void gatedWait() {
  std::unique_lock<std::mutex> hold(gateMutex);
  driverWaiting = true;
  gateChanged.notify_all();
  gateChanged.wait(hold, [] { return gateOpen; });
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class DriverTest : public CaseFolderTest {
 protected:
  void SetUp() override {
    CaseFolderTest::SetUp();
    for (int* f : allFlags) *f = 0;
    FlagXCYC = 0;
    openMapWindow = fakeMapThread;
    mapStarts = 0;
    driverWaiting = gateOpen = false;
  }
  void TearDown() override {
    waitForMapsClosed();  // no stand-in of this test runs into the next one
    flagWait = savedWait;
    openMapWindow = nullptr;
    CaseFolderTest::TearDown();
  }

  // Copies an example; `letters` replaces its run string, `passes` adds F 20.
  void copyExample(const std::string& name, const char* letters = nullptr, int passes = 0) {
    std::string control;
    for (const char* file : {"control", "koordina"}) {
      std::ifstream in(examplePath(name + "/" + file), std::ios::binary);
      ASSERT_TRUE(in) << name << "/" << file;
      std::stringstream s;
      s << in.rdbuf();
      if (std::string(file) == "control") control = s.str();
      else writeFile(file, s.str());
    }
    if (letters) {
      // F 2 takes the 20 characters behind its number.
      std::string padded = std::string(letters) + std::string(20, ' ');
      control = std::regex_replace(control, std::regex("F 2 [^\\n]*"), "F 2" + padded.substr(0, 20));
    }
    if (passes) control += "F 20 " + std::to_string(passes) + "\n";
    writeFile("control", control);
  }

  static void runDriver() {
    std::thread driver(InitialThread);
    driver.join();
  }

  static void expectFlagsClearButInit() {
    EXPECT_EQ(gFlagInit, 1);
    for (int* f : allFlags)
      if (f != &gFlagInit) {
        EXPECT_EQ(*f, 0);
      }
  }

  // Until every map window stand-in that was started has ended.
  static void waitForMapsClosed() {
    std::unique_lock<std::mutex> hold(mapMutex);
    EXPECT_TRUE(mapOpened.wait_for(hold, std::chrono::seconds(60), [] {
      std::lock_guard<std::mutex> flags(flagLock);
      return gFlagMap == 0;
    }));
  }

  static void waitForMap(int starts) {
    std::unique_lock<std::mutex> hold(mapMutex);
    ASSERT_TRUE(mapOpened.wait_for(hold, std::chrono::seconds(60), [&] { return mapStarts >= starts; }));
  }

  void (*savedWait)() = flagWait;
};

TEST_F(DriverTest, ChannelComputesTheWaterFlowAndWritesResult) {
  copyExample("channel");
  runDriver();
  EXPECT_EQ(std::string(run, 2), " W");
  EXPECT_TRUE(fileExists("result"));
  EXPECT_NE(readFile("boogie").find("Solution converged"), std::string::npos);
  EXPECT_EQ(FlagInitialized, 1);
  expectFlagsClearButInit();
  EXPECT_EQ(mapStarts, 0);
}

TEST_F(DriverTest, BasinComputesFlowSedimentAndOpensTheMapOnBedChanges) {
  copyExample("basin");
  runDriver();
  EXPECT_EQ(std::string(run, 4), " WIS");
  EXPECT_TRUE(fileExists("result"));
  EXPECT_TRUE(fileExists("conres"));
  const std::string log = readFile("boogie");
  EXPECT_NE(log.find("Have written conres file"), std::string::npos);
  EXPECT_EQ(graph, 'h');
  waitForMap(1);
  EXPECT_EQ(mapStarts, 1);
  expectFlagsClearButInit();

  // B applies the computed change once.
  ASSERT_EQ(FlagBedChangePending, 1);
  ASSERT_TRUE(runTaskLetter('B', 1));
  EXPECT_EQ(FlagBedChangePending, 0);
  EXPECT_TRUE(fileExists("loggfil"));
}

// Write control after a sediment run writes the case as it was read: its
// control.new, copied over control, computes the same morphological step.
TEST_F(DriverTest, ControlNewWrittenAfterASedimentRunGivesTheSameStep) {
  // The map window the first run opened clears its flag on its own thread.
  auto clearFlags = [] {
    std::lock_guard<std::mutex> flags(flagLock);
    for (int* f : allFlags) *f = 0;
  };
  for (const char* name : {"slope-sediment", "basin"}) {
    SCOPED_TRACE(name);
    resetModelState();
    clearFlags();
    copyExample(name);
    runDriver();
    ASSERT_EQ(std::string(run, 4), " WIS");
    const double step = stime, trap = trapped[1];
    writeControl();
    const std::string written = readFile("control.new");
    resetModelState();
    clearFlags();
    writeFile("control", written);
    runDriver();
    EXPECT_NEAR(stime, step, 1e-6 * step);
    EXPECT_NEAR(trapped[1], trap, 1e-6 * std::fabs(trap) + 1e-9);
  }
}

TEST_F(DriverTest, ReadsResultInTheFirstPassOnly) {
  // Pass 1 writes result and reads it back; pass 2 writes it again only.
  copyExample("channel", " M R", 2);
  runDriver();
  EXPECT_EQ(IterF2, 2);
  const std::string log = readFile("boogie");
  EXPECT_EQ(count(log, "Have read result file"), 1);
  EXPECT_TRUE(fileExists("result"));
  expectFlagsClearButInit();
}

// Run strings that read `result` (R), compute the flow twice (WW) or
// re-initialise the surface (V) before or after the flow: the case
// preparation leaves the field at rest only where R is to fill it, and
// refuses nothing on that account. A restart from a converged field, read or
// still in hand, goes on from it: the last W takes at most three iterations
// and ends on the field of the first run, with the inflow the case gave.
struct RestartRow {
  const char* name;
  const char* example;
  const char* letters;
  bool restarts;  // the letters restart from the converged field of a " W" run
};

void PrintTo(const RestartRow& row, std::ostream* os) { *os << row.example << " \"" << row.letters << "\""; }

class RestartTest : public DriverTest, public ::testing::WithParamInterface<RestartRow> {};

// The largest difference of a field from `reference`, relative to the
// largest magnitude of the reference.
double relativeChange(double*** a, const std::vector<double>& reference) {
  const std::vector<double> now = test::copyField(a);
  double change = 0, scale = 0;
  for (std::size_t n = 0; n < now.size(); ++n) {
    change = std::max(change, std::fabs(now[n] - reference[n]));
    scale = std::max(scale, std::fabs(reference[n]));
  }
  return change / scale;
}

TEST_P(RestartTest, RunStringComputesTheFlow) {
  const RestartRow& row = GetParam();
  const bool reads = std::strchr(row.letters, 'R') != nullptr;
  std::vector<double> u, k, e;
  if (row.restarts || reads) {
    copyExample(row.example, " W");
    runDriver();
    ASSERT_TRUE(fileExists("result"));
    u = test::copyField(xvel);
    k = test::copyField(kinen);
    e = test::copyField(epsilon);
    resetModelState();
    for (int* f : allFlags) *f = 0;
  }
  copyExample(row.example, row.letters);
  runDriver();
  const std::string log = readFile("boogie");
  EXPECT_NE(log.find("Solution converged"), std::string::npos) << log.substr(0, 2000);
  EXPECT_EQ(log.find("Error in setting of residual"), std::string::npos);
  if (reads) {
    EXPECT_EQ(count(log, "Have read result file"), 1);
  }
  if (row.restarts) {
    EXPECT_LE(Iter, 3);
    EXPECT_LT(relativeChange(xvel, u), 1e-4);
    EXPECT_LT(relativeChange(kinen, k), 1e-3);
    EXPECT_LT(relativeChange(epsilon, e), 1e-3);
  }
  expectFlagsClearButInit();
}

INSTANTIATE_TEST_SUITE_P(
    RunStrings, RestartTest,
    ::testing::Values(RestartRow{"ConduitReadsItsResult", "culvert", " RW", true},
                      RestartRow{"ChannelReadsReinitialisesAndComputes", "channel", " RVW", true},
                      RestartRow{"ChannelComputesThenReinitialises", "channel", " WV", false},
                      RestartRow{"ChannelReinitialisesThenComputes", "channel", " VW", false},
                      // G 7 faces: the inflow's turbulence and the served outflow stay the case's.
                      RestartRow{"SlopeReadsItsResult", "slope", " RW", true},
                      RestartRow{"SlopeComputesTwice", "slope", " WW", true},
                      RestartRow{"SlopeSedimentReadsItsResult", "slope-sediment", " RW", true},
                      RestartRow{"SlopeSedimentComputesTwice", "slope-sediment", " WW", true},
                      RestartRow{"TjunctionReadsItsResult", "tjunction", " RW", true},
                      RestartRow{"TjunctionComputesTwice", "tjunction", " WW", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverTest, LettersThatDoNothing) {
  copyExample("channel", " ");
  runDriver();
  const std::string quiet = readFile("boogie");
  // Lower case, digits and signs are no tasks, nor is a letter behind the
  // first ten characters.
  for (const char* letters : {" wimrsvbx", " 19?-Z", "          W"}) {
    SCOPED_TRACE(letters);
    resetModelState();
    for (int* f : allFlags) *f = 0;
    copyExample("channel", letters);
    runDriver();
    EXPECT_FALSE(fileExists("result"));
    EXPECT_EQ(readFile("boogie"), quiet);
    expectFlagsClearButInit();
  }
}

struct HeldFlag {
  const char* letters;
  int* flag;
  const char* file;  // what the task writes once it runs
};

TEST_F(DriverTest, ATaskWaitsWhileAConflictingFlagIsHeld) {
  const HeldFlag cases[] = {{" W", &gFlagFlow, "result"},   {" W", &gFlagSedim, "result"},
                            {" W", &gFlagRead, "result"},   {" M", &gFlagWriteR, "result"},
                            {" M", &gFlagRead, "result"}};
  for (const HeldFlag& c : cases) {
    SCOPED_TRACE(c.letters);
    resetModelState();
    for (int* f : allFlags) *f = 0;
    driverWaiting = gateOpen = false;
    std::remove((folder + "/result").c_str());
    copyExample("channel", c.letters);
    *c.flag = 1;  // a task started from the menu is running
    flagWait = gatedWait;
    std::thread driver(InitialThread);
    {
      std::unique_lock<std::mutex> hold(gateMutex);
      ASSERT_TRUE(gateChanged.wait_for(hold, std::chrono::seconds(60), [] { return driverWaiting; }));
    }
    // The driver waits holding no lock, and the task has not begun.
    EXPECT_TRUE(modelLock.try_lock());
    modelLock.unlock();
    EXPECT_TRUE(flagLock.try_lock());
    flagLock.unlock();
    EXPECT_EQ(gFlagInit, 1);
    EXPECT_FALSE(fileExists(c.file));
    {
      std::lock_guard<std::mutex> flags(flagLock);
      *c.flag = 0;  // the menu task ends
    }
    {
      std::lock_guard<std::mutex> hold(gateMutex);
      gateOpen = true;
    }
    gateChanged.notify_all();
    driver.join();
    EXPECT_TRUE(fileExists(c.file));
    expectFlagsClearButInit();
  }
}

TEST_F(DriverTest, VReinitialisesTheFreeSurface) {
  copyExample("channel", " ");
  runDriver();
  const int top = znumber;
  const double surface = zval[5][3][top];
  const double edge = dz1[5][3][top];
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int j = 0; j <= ynumber + 1; ++j) zval[i][j][top] += 0.5;
  dz1[5][3][top] = 0.0;
  ASSERT_TRUE(runTaskLetter('V', 1));
  EXPECT_DOUBLE_EQ(zval[5][3][top], surface);
  EXPECT_DOUBLE_EQ(dz1[5][3][top], edge);

  // A closed conduit has no free surface to re-initialise.
  FlagRoof = 0;
  zval[5][3][top] += 0.5;
  ASSERT_TRUE(runTaskLetter('V', 1));
  EXPECT_DOUBLE_EQ(zval[5][3][top], surface + 0.5);
}

TEST_F(DriverTest, MapOnBedChangesOpensOneWindowOnly) {
  graph = 'u';
  gFlagMap = 1;  // a map window is open
  openMapOnBedChanges();
  EXPECT_EQ(graph, 'h');
  EXPECT_EQ(gFlagMap, 1);
  gFlagMap = 0;
  openMapOnBedChanges();
  waitForMap(1);
  EXPECT_EQ(mapStarts, 1);

  // Without a map window in the program nothing opens and the flag stays clear.
  openMapWindow = nullptr;
  openMapOnBedChanges();
  EXPECT_EQ(gFlagMap, 0);
}

struct Worker {
  const char* name;
  void (*body)();
  int* flag;
  const char* file;
};

TEST_F(DriverTest, WorkersRunUnderTheModelLockAndClearTheirFlag) {
  copyExample("channel", " ");
  runDriver();
  // In menu order on the prepared case: the flow, then the file tasks on it.
  const Worker workers[] = {{"VindelThread", VindelThread, &gFlagFlow, "result"},
                            {"WriteResThread", WriteResThread, &gFlagWriteR, "result"},
                            {"ReadThread", ReadThread, &gFlagRead, nullptr},
                            {"WriteThread", WriteThread, &gFlagWriteX, "XCYC.LAS"}};
  for (const Worker& w : workers) {
    SCOPED_TRACE(w.name);
    if (w.file) std::remove((folder + "/" + w.file).c_str());
    const int reads = count(readFile("boogie"), "Have read result file");
    *w.flag = 1;  // set by the menu command
    std::thread worker;
    {
      // While the model is held the worker cannot have done its work.
      std::lock_guard model(modelLock);
      worker = std::thread(w.body);
      if (w.file) {
        EXPECT_FALSE(fileExists(w.file));
      }
    }
    worker.join();
    EXPECT_EQ(*w.flag, 0);
    if (w.file) {
      EXPECT_TRUE(fileExists(w.file));
    }
    if (w.body == ReadThread) {
      EXPECT_EQ(count(readFile("boogie"), "Have read result file"), reads + 1);
    }
  }
  EXPECT_EQ(count(readFile("boogie"), "Solution converged"), 1);
}

TEST_F(DriverTest, SedimentWorkerComputesAndOpensTheMap) {
  copyExample("basin", " W");
  runDriver();
  ASSERT_FALSE(fileExists("conres"));
  gFlagSedim = 1;
  std::thread worker(SedimentThread);
  worker.join();
  EXPECT_TRUE(fileExists("conres"));
  EXPECT_EQ(gFlagSedim, 0);
  EXPECT_EQ(graph, 'h');
  waitForMap(1);
}

}  // namespace

namespace {

TEST_F(DriverTest, AFlowWithoutResultEndsTheRunAndLeavesTheFilesAsTheyWere) {
  // An earlier run left a good result; then relaxation far above 1 makes
  // the sloping channel diverge in its first iteration. Nothing after the W
  // may run: no sediment set-up or computation, no conres, no result, no map.
  copyExample("slope-sediment", " W");
  runDriver();
  const std::string result = readFile("result");
  ASSERT_FALSE(result.empty());
  const std::string conres = "written by an earlier run\r\n";
  writeFile("conres", conres);
  resetModelState();
  for (int* f : allFlags) *f = 0;
  copyExample("slope-sediment", " WISM");
  writeFile("control", readFile("control") + "K 3 1.9 1.9 1.9 0.3 0.7 0.7\n");
  runDriver();
  EXPECT_NE(readFile("boogie").find("Solution diverged"), std::string::npos);
  EXPECT_EQ(readFile("boogie").find("In morphology"), std::string::npos);
  EXPECT_STREQ(mc_message, "Solution diverged  ");
  EXPECT_STREQ(mc_program, " Run stopped: no flow result ");
  EXPECT_EQ(readFile("conres"), conres);
  EXPECT_EQ(readFile("result"), result);
  EXPECT_EQ(mapStarts, 0);
  expectFlagsClearButInit();

  // The menu's Write result does not write that field over the good result.
  gFlagWriteR = 1;
  std::thread(WriteResThread).join();
  EXPECT_STREQ(mc_message, "Result not written: no flow result");
  EXPECT_EQ(readFile("result"), result);
  EXPECT_EQ(gFlagWriteR, 0);

  // The menu's Sediment on that field computes nothing either.
  gFlagSedim = 1;
  std::thread(SedimentThread).join();
  EXPECT_STREQ(mc_message, "Sediment not run: no flow result");
  EXPECT_EQ(readFile("conres"), conres);
  EXPECT_EQ(gFlagSedim, 0);
  EXPECT_EQ(mapStarts, 0);

  // Read result brings the earlier flow back, and Sediment computes on it.
  gFlagRead = 1;
  std::thread(ReadThread).join();
  gFlagSedim = 1;
  std::thread(SedimentThread).join();
  EXPECT_NE(readFile("conres"), conres);
  waitForMap(1);
}

// The program lines the results monitor was handed.
std::vector<std::string> shownPrograms;
void keepShownPrograms(const MonitorSnapshot& s) {
  if (shownPrograms.empty() || shownPrograms.back() != s.program) shownPrograms.push_back(s.program);
}

// After a water flow that diverged, sound relaxation factors given as the
// Waterflow dialog gives them: MBFlow, or a W of the run string, starts from
// the case's initial field and computes the flow of a fresh run with those
// factors; the sediment may be computed on it again.
TEST_F(DriverTest, AFlowAfterADivergedOneStartsFromTheInitialField) {
  copyExample("slope-sediment", " W");
  runDriver();
  ASSERT_EQ(lastFlowEnd(), FlowEnd::Converged);
  const std::vector<double> fresh = test::copyField(xvel);
  const int iterations = Iter;
  const std::string result = readFile("result");

  struct Recovery {
    const char* name;
    void (*run)();
  };
  const Recovery recoveries[] = {{"MBFlow",
                                  [] {
                                    {
                                      std::lock_guard<std::mutex> flags(flagLock);
                                      gFlagFlow = 1;  // set by the menu command
                                    }
                                    std::thread(VindelThread).join();
                                  }},
                                 {"W", [] { EXPECT_TRUE(runTaskLetter('W', 1)); }}};
  for (const Recovery& r : recoveries) {
    SCOPED_TRACE(r.name);
    resetModelState();
    for (int* f : allFlags) *f = 0;
    std::remove((folder + "/result").c_str());
    copyExample("slope-sediment", " W");
    writeFile("control", readFile("control") + "K 3 1.9 1.9 1.9 0.3 0.7 0.7\n");
    runDriver();
    ASSERT_EQ(lastFlowEnd(), FlowEnd::Diverged);
    ASSERT_FALSE(fileExists("result"));
    // Sediment stays refused on the broken field.
    gFlagSedim = 1;
    std::thread(SedimentThread).join();
    EXPECT_STREQ(mc_message, "Sediment not run: no flow result");

    {
      std::lock_guard model(modelLock);
      const double sound[] = {0.8, 0.8, 0.8, 0.3, 0.7, 0.7};  // the example's K 3
      std::copy(sound, sound + 6, relax + 1);
    }
    {
      std::lock_guard<std::mutex> flags(flagLock);
      FlagFlowParamChange = 1;  // the dialog's OK
    }
    shownPrograms.clear();
    setMonitorSink(keepShownPrograms);
    r.run();
    setMonitorSink(nullptr);
    EXPECT_EQ(lastFlowEnd(), FlowEnd::Converged);
    EXPECT_NE(std::find(shownPrograms.begin(), shownPrograms.end(), " Flow starts from the initial field "),
              shownPrograms.end());
    EXPECT_NE(readFile("boogie").find("Flow starts from the initial field"), std::string::npos);
    EXPECT_LT(relativeChange(xvel, fresh), 1e-6);
    EXPECT_EQ(Iter, iterations);
    EXPECT_EQ(readFile("result"), result);
    expectFlagsClearButInit();

    // The flow has a result: Sediment computes on it.
    gFlagSedim = 1;
    std::thread(SedimentThread).join();
    EXPECT_TRUE(fileExists("conres"));
    waitForMapsClosed();
  }
}

// S on a flow field without a sediment set-up of its own (none yet, or the
// field or the bed changed since) makes the set-up first, as I does: " WS"
// on the settling basin computes what " WIS" computes (trap efficiencies
// 100.00, 94.76 and 48.83 %, a step of 602.562 s), a second W or a bed change
// before the second S gets a second set-up, and " RWS" in two passes
// computes the sediment in each pass.
TEST_F(DriverTest, SedimentComputationSetsUpAFieldWithoutASetUpOfItsOwn) {
  struct Step {
    std::vector<double> trapped;
    double time;
  };
  auto compute = [this](const char* letters, int passes = 0) {
    resetModelState();
    {
      std::lock_guard<std::mutex> flags(flagLock);
      for (int* f : allFlags) *f = 0;
    }
    copyExample("basin", letters, passes);
    runDriver();
    waitForMapsClosed();  // opened by the S of the last pass
    expectFlagsClearButInit();
    return Step{std::vector<double>(trapped + 1, trapped + 1 + lnumber), stime};
  };
  const Step withSetUp = compute(" WIS");
  ASSERT_EQ(withSetUp.trapped.size(), 3u);
  EXPECT_NEAR(withSetUp.trapped[1], 94.76, 0.01);
  EXPECT_NEAR(withSetUp.time, 602.562, 0.01);

  const Step withoutI = compute(" WS");
  EXPECT_EQ(withoutI.trapped, withSetUp.trapped);
  EXPECT_EQ(withoutI.time, withSetUp.time);
  EXPECT_EQ(count(readFile("boogie"), "In suspinit"), 1);

  // A second flow, or a bed change, is a field the first set-up was not made on.
  for (const char* letters : {" WISWS", " WISBS"}) {
    SCOPED_TRACE(letters);
    compute(letters);
    const std::string log = readFile("boogie");
    EXPECT_EQ(count(log, "In suspinit"), 2);
    EXPECT_EQ(count(log, "Have written conres file"), 2);
  }

  // The result of the last run is read in the first pass only.
  ASSERT_TRUE(fileExists("result"));
  const Step twoPasses = compute(" RWS", 2);
  const std::string log = readFile("boogie");
  EXPECT_EQ(count(log, "Have read result file"), 1);
  EXPECT_EQ(count(log, "Solution converged"), 2);
  EXPECT_EQ(count(log, "In suspinit"), 2);
  EXPECT_EQ(count(log, "Have written conres file"), 2);
  EXPECT_GT(twoPasses.time, 0.0);
  EXPECT_LT(twoPasses.time, 1e10);
}

TEST_F(DriverTest, SedimentComputationSkippedAfterAStoppedSetUp) {
  // Without sediment sizes the set-up stops; the sediment computation on its
  // incomplete coefficients is skipped and the following letters still run.
  copyExample("channel", " ISW");
  writeFile("control", std::regex_replace(readFile("control"), std::regex("G 1 11 6 6 1"), "G 1 11 6 6 0"));
  runDriver();
  ASSERT_EQ(lnumber, 0);
  const std::string log = readFile("boogie");
  EXPECT_NE(log.find("No sediment sizes: nothing to set up"), std::string::npos);
  EXPECT_EQ(log.find("In morphology"), std::string::npos);
  EXPECT_TRUE(fileExists("result"));
  expectFlagsClearButInit();
  EXPECT_EQ(mapStarts, 0);
}

TEST_F(DriverTest, XReadsThePlanCoordinatesAndSwitchesThemOn) {
  copyExample("channel", " ");
  runDriver();
  std::string xcyc;
  for (double v : {5.0, 6.0, 7.0})
    for (int n = 0; n < xnumber * ynumber * znumber; ++n) xcyc += std::to_string(v) + "\n";
  writeFile("XCYC", xcyc);
  ASSERT_EQ(FlagXCYC, 0);
  ASSERT_TRUE(runTaskLetter('X', 1));
  EXPECT_EQ(FlagXCYC, 1);
  EXPECT_EQ(Xc[2][3][4], 5.0);
  EXPECT_EQ(Yc[xnumber][ynumber][znumber], 6.0);
  EXPECT_EQ(zval[1][1][1], 7.0);
}

TEST_F(DriverTest, CaseIsInitialisedOnlyAfterTheStartSequence) {
  copyExample("channel", " ");
  std::thread driver;
  {
    // The start sequence waits for the model; the menu must still refuse.
    std::lock_guard model(modelLock);
    driver = std::thread(InitialThread);
    EXPECT_EQ(gFlagInit, 0);
  }
  driver.join();
  EXPECT_EQ(gFlagInit, 1);
}

}  // namespace

#ifdef KVORA_RUNNER

// ---- The headless runner and the desktop program run one driver ----

namespace {

namespace fs = std::filesystem;

// Runs a command line through the shell; its exit code as the shell sees it.
int exitCodeOf(const std::string& line) {
  const int status = std::system(line.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

std::string contentsOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The files of a folder (not its folders), by name.
std::map<std::string, std::string> filesOf(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().filename().string()] = contentsOf(e.path());
  return files;
}

// The desktop side of a row below: the driver in a process of its own, on
// the folder named in KVORA_DESKTOP_RUN, with what the desktop program adds
// (the home view, the map window, here its stand-in).
TEST_F(DriverTest, DISABLED_RunsAFolderAsTheDesktopProgramDoes) {
  const char* at = std::getenv("KVORA_DESKTOP_RUN");
  if (!at) GTEST_SKIP();
  setCaseFolder(at);
  caseReady = chooseHomeView;
  runDriver();
  caseReady = nullptr;
  waitForMapsClosed();
}

struct SameRunRow {
  const char* name;
  const char* example;
  const char* letters;
  const char* input;  // also in the folder: "result" (of the case's " W"), "XCYC" (the channel's nodes)
  int code;           // the exit code as the shell sees it
  // In the runner's report; "err:" on its standard error, "not:" nowhere in the report.
  std::vector<std::string> lines;
};

void PrintTo(const SameRunRow& row, std::ostream* os) { *os << row.example << " \"" << row.letters << "\""; }

class SameRunTest : public DriverTest, public ::testing::WithParamInterface<SameRunRow> {
 protected:
  int runRunner(const std::string& dir, const std::string& report) const {
    return exitCodeOf(quoted(KVORA_RUNNER) + " " + quoted(dir) + " > " + quoted(report + ".out") + " 2> " +
                      quoted(report + ".err"));
  }

  // The plan coordinates of the channel's koordina at every level, and the
  // levels of its G 3 distribution under the outlet level, in XCYC's order.
  void writeChannelXcyc() {
    std::map<std::pair<int, int>, std::pair<double, double>> node;
    std::istringstream lines(readFile("koordina"));
    int i, j, nx = 0, ny = 0;
    double x, y, bed;
    while (lines >> i >> j >> x >> y >> bed) {
      node[{i, j}] = {x, y};
      nx = std::max(nx, i);
      ny = std::max(ny, j);
    }
    const double share[] = {0, 0.0, 0.2, 0.4, 0.6, 0.8, 1.0}, level = 2.0;
    std::string text;
    for (int block = 0; block < 3; ++block)
      for (int a = 1; a <= nx; ++a)
        for (int b = 1; b <= ny; ++b)
          for (int k = 1; k <= 6; ++k) {
            const auto [px, py] = node[{a, b}];
            text += std::to_string(block == 0 ? px : block == 1 ? py : share[k] * level) + "\r\n";
          }
    writeFile("XCYC", text);
  }
};

TEST_P(SameRunTest, RunnerAndDesktopDriverWriteTheSameFilesAndEndAlike) {
  const SameRunRow& row = GetParam();
  if (row.input && std::string(row.input) == "result") {
    copyExample(row.example, " W");
    ASSERT_EQ(runRunner(folder, folder + "/first"), 0);
    std::remove((folder + "/boogie").c_str());
  }
  copyExample(row.example, row.letters);
  if (row.input && std::string(row.input) == "XCYC") writeChannelXcyc();
  const std::string atRunner = folder + "/runner", atDesktop = folder + "/desktop";
  for (const std::string& dir : {atRunner, atDesktop}) {
    fs::create_directory(dir);
    for (const auto& [name, text] : filesOf(folder)) {
      if (name.rfind("first.", 0) == 0) continue;
      std::ofstream(dir + "/" + name, std::ios::binary) << text;
    }
  }

  const int runnerCode = runRunner(atRunner, folder + "/report");
  const std::string report = readFile("report.out"), errors = readFile("report.err");
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  // The test program's GUI set-up makes a screen of its own for the process.
  const int desktopCode = exitCodeOf("QT_QPA_PLATFORM=offscreen KVORA_DESKTOP_RUN=" + quoted(atDesktop) + " " + quoted(self) +
                                     " --gtest_also_run_disabled_tests"
                                     " --gtest_filter=DriverTest.DISABLED_RunsAFolderAsTheDesktopProgramDoes > " +
                                     quoted(folder + "/desktop.out") + " 2>&1");
  EXPECT_EQ(runnerCode, row.code) << report << errors;
  EXPECT_EQ(desktopCode, row.code) << readFile("desktop.out");

  const auto byRunner = filesOf(atRunner), byDesktop = filesOf(atDesktop);
  std::vector<std::string> runnerNames, desktopNames;
  for (const auto& f : byRunner) runnerNames.push_back(f.first);
  for (const auto& f : byDesktop) desktopNames.push_back(f.first);
  EXPECT_EQ(runnerNames, desktopNames);
  for (const auto& [name, text] : byRunner) {
    const auto other = byDesktop.find(name);
    if (other != byDesktop.end()) {
      EXPECT_TRUE(other->second == text) << name << " differs";
    }
  }

  for (const std::string& line : row.lines) {
    if (line.rfind("err:", 0) == 0) {
      EXPECT_NE(errors.find(line.substr(4)), std::string::npos) << line << "\n" << errors;
    } else if (line.rfind("not:", 0) == 0) {
      EXPECT_EQ(report.find(line.substr(4)), std::string::npos) << line << "\n" << report;
    } else {
      EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    RunStrings, SameRunTest,
    ::testing::Values(
        SameRunRow{"W", "channel", " W", nullptr, 0,
                   {"water flow, pass 1", "have written result file   after", "case, results and log in"}},
        SameRunRow{"WIS", "basin", " WIS", nullptr, 0,
                   {"water flow, pass 1", "sediment set-up, pass 1\nsediment set up\nsediment computation, pass 1",
                    "Sediment calculation finished", "trapped 94.76 %", "time step 602.562 s"}},
        SameRunRow{"RIS", "basin", " RIS", "result", 0,
                   {" Have finished reading 'result'\nsediment set-up, pass 1\nsediment set up", "trapped",
                    "not:water flow"}},
        SameRunRow{"WISB", "basin", " WISB", nullptr, 0,
                   {"time step", "bed change, pass 1\nbed change applied to the grid and logged in loggfil"}},
        SameRunRow{"VWV", "channel", " VWV", nullptr, 0,
                   {"new water surface, pass 1\nwater surface and grid levels set anew\nwater flow, pass 1",
                    "after", "new water surface, pass 1\nwater surface and grid levels set anew\ncase, results"}},
        SameRunRow{"VOnAClosedConduit", "culvert", " VW", nullptr, 0,
                   {"new water surface, pass 1\nclosed conduit: no free surface to set anew\nwater flow, pass 1"}},
        SameRunRow{"XWWithoutXCYC", "channel", " XW", nullptr, 253,
                   {"plan coordinates from XCYC, pass 1", "not:water flow",
                    "err:kvora-run: stopped with exit code -3", "err:cannot open file 'XCYC'"}},
        SameRunRow{"XWWithXCYC", "channel", " XW", "XCYC", 0,
                   {"plan coordinates from XCYC, pass 1\nplan coordinates and node levels read from XCYC\n"
                    "water flow, pass 1",
                    "have written result file"}},
        SameRunRow{"WS", "basin", " WS", nullptr, 0,
                   {"water flow, pass 1", "sediment set-up, pass 1\nsediment set up\nsediment computation, pass 1",
                    "trapped 94.76 %", "time step 602.562 s"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

#endif  // KVORA_RUNNER
