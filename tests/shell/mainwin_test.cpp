// The main window's commands and the first-message case preparation, headless:
// the busy-flag guards with the blocked box, the commands that wait for the
// case to be initialised, and a start without control or koordina.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/AnimateWindow.h"
#include "graphics/CrossWindow.h"
#include "graphics/LongWindow.h"
#include "graphics/MapWindow.h"
#include "graphics/ThreeWindow.h"
#include "model/control.h"
#include "model/flowfields.h"
#include "model/flags.h"
#include "model/grid.h"
#include "model/kread.h"
#include "model/settings.h"
#include "model/status.h"
#include "platform/pmtest.h"
#include "platform/pmtypes.h"
#include "shell/driver.h"
#include "shell/editdialogs.h"
#include "shell/mainwin.h"
#include "shell/windows.h"
#include "support/testcase.h"

namespace {

std::vector<void (*)()> started;
void recordStart(void (*body)()) { started.push_back(body); }
void editorBody() {}

int* const allFlags[] = {&gFlagInit, &gFlagFlow, &gFlagSedim, &gFlagRead, &gFlagWriteR, &gFlagWriteX,
                         &gFlagMap,  &gFlagLong, &gFlagCross, &gFlag3D,    &gFlagAnim,   &gFlagEdit};

class MainWindowTest : public CaseFolderTest {
 protected:
  void SetUp() override {
    CaseFolderTest::SetUp();
    for (int* f : allFlags) *f = 0;
    started.clear();
    startTask = recordStart;
    openEditWindow = editorBody;
    previousBoxes = pm::setMessageBoxHandler(&boxes);
    previousRunner = pm::setDialogRunner(&script);
  }
  void TearDown() override {
    pm::setMessageBoxHandler(previousBoxes);
    pm::setDialogRunner(previousRunner);
    startTask = pm::startThread;
    openEditWindow = nullptr;
    tellUser = nullptr;
    StartAbandoned = false;
    for (int* f : allFlags) *f = 0;
    xdial = ydial = zdial = 0.0;
    CaseFolderTest::TearDown();
  }
  std::vector<int> flagValues() const {
    std::vector<int> v;
    for (int* f : allFlags) v.push_back(*f);
    return v;
  }
  void command(int id) { EXPECT_EQ(ClientWinProc1(pm::NULLHANDLE, pm::WM_COMMAND, static_cast<pm::Mp>(id), 0), 1); }

  pm::test::MessageBoxRecorder boxes;
  pm::test::ScriptedDialogRunner script;
  pm::MessageBoxHandler* previousBoxes = nullptr;
  pm::DialogRunner* previousRunner = nullptr;
};

struct Guarded {
  const char* name;
  int id;
  int* own;
  std::vector<int*> conflicts;  // each blocks the command on its own
  void (*body)();
};

const std::vector<Guarded>& guardedCommands() {
  static const std::vector<Guarded> table = {
      {"Read result", 5380, &gFlagRead, {&gFlagRead, &gFlagFlow}, ReadThread},
      {"Write result", 5381, &gFlagWriteR, {&gFlagWriteR, &gFlagRead}, WriteResThread},
      {"Write XCYC", 600, &gFlagWriteX, {&gFlagWriteX}, WriteThread},
      {"MBFlow", 5442, &gFlagFlow, {&gFlagFlow, &gFlagSedim, &gFlagRead}, VindelThread},
      {"Sediment", 109, &gFlagSedim, {&gFlagSedim, &gFlagFlow, &gFlagRead}, SedimentThread},
      {"Map", 106, &gFlagMap, {&gFlagMap}, MapThread},
      {"Longitudinal profile", 107, &gFlagLong, {&gFlagLong}, LongThread},
      {"Cross-section", 301, &gFlagCross, {&gFlagCross}, CrossThread},
      {"Three-dimensional", 108, &gFlag3D, {&gFlag3D}, ThreeThread},
      {"Animation", 105, &gFlagAnim, {&gFlagAnim}, AnimateThread},
  };
  return table;
}

TEST_F(MainWindowTest, GuardedCommandsRefuseWithTheBlockedBoxAndStartOtherwise) {
  FlagStart = 1;  // the case preparation is not part of this test
  for (const Guarded& g : guardedCommands()) {
    SCOPED_TRACE(g.name);
    // Before the driver has initialised the case, and while each conflicting
    // flag is held: the box, and nothing changes.
    std::vector<std::vector<int*>> blockers = {{}};
    for (int* c : g.conflicts) blockers.push_back({&gFlagInit, c});
    for (const auto& set : blockers) {
      for (int* f : allFlags) *f = 0;
      for (int* f : set) *f = 1;
      const auto before = flagValues();
      const size_t boxesBefore = boxes.boxes().size();
      command(g.id);
      EXPECT_EQ(flagValues(), before);
      EXPECT_TRUE(started.empty());
      auto shown = boxes.boxes();
      ASSERT_EQ(shown.size(), boxesBefore + 1);
      EXPECT_EQ(shown.back().text, BlockedText);
      EXPECT_EQ(shown.back().caption, "Information message");
      EXPECT_EQ(shown.back().style & pm::MB_ERROR, pm::MB_ERROR);
    }
    // Free: its own flag is raised and its thread started, no box.
    for (int* f : allFlags) *f = 0;
    gFlagInit = 1;
    const size_t boxesBefore = boxes.boxes().size();
    command(g.id);
    EXPECT_EQ(*g.own, 1);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], g.body);
    EXPECT_EQ(boxes.boxes().size(), boxesBefore);
    started.clear();
  }
}

TEST_F(MainWindowTest, WriteResultIsAcceptedWhileTheWaterFlowRuns) {
  FlagStart = 1;
  gFlagInit = gFlagFlow = 1;
  command(5381);
  EXPECT_EQ(gFlagWriteR, 1);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], WriteResThread);
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(MainWindowTest, CommandsWithoutABoxDoNothingBeforeTheCaseIsInitialised) {
  FlagStart = 1;
  for (int id : {5377, 5378, 5379, 5394, 5393, 7223, 5410, 5409, 5412, 5400, 4242}) command(id);
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_TRUE(script.runs().empty());
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(flagValues(), std::vector<int>(12, 0));
  EXPECT_FALSE(fileExists("control.new"));
  EXPECT_FALSE(fileExists("koordina.new"));
  EXPECT_FALSE(fileExists("conres"));
}

TEST_F(MainWindowTest, GridEditorOpensOnceAndIsSilentWhileOpen) {
  FlagStart = 1;
  gFlagInit = 1;
  command(5410);
  EXPECT_EQ(gFlagEdit, 1);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], editorBody);
  command(5410);
  EXPECT_EQ(started.size(), 1u);
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(MainWindowTest, HelpShowsItsBoxAtAnyTime) {
  FlagStart = 1;
  command(5632);
  auto shown = boxes.boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "On-line help is not implemented yet. Please use the User's Manual");
  EXPECT_EQ(shown[0].caption, "Information message");
  EXPECT_EQ(shown[0].style & pm::MB_ERROR, 0u);
}

TEST_F(MainWindowTest, FirstStartInAnEmptyFolderMakesAControlAndARectangleThatTheReaderTakes) {
  FlagStart = 0;
  // Main parameters: cancelled once, Manning's M 200 refused, then only M
  // corrected: the dialog came back holding what was typed.
  script.pushValues({}, pm::DID_CANCEL);
  script.pushValues({{4002, "new case"}, {4003, "5"}, {4004, "4"}, {4008, "200"}}, pm::DID_OK);
  script.pushValues({{4008, "45"}}, pm::DID_OK);
  // Geometry input: a zero width first, then 100 by 20.
  script.pushValues({{5203, "100"}, {5204, "0"}}, 3779);
  script.pushValues({{5203, "100"}, {5204, "20"}}, 3779);
  ClientWinProc1(pm::NULLHANDLE, pm::WM_CREATE, 0, 0);
  EXPECT_EQ(FlagStart, 1);

  auto shown = boxes.boxes();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].caption, "Control file not found");
  EXPECT_EQ(shown[0].text, "Please fill the values in the dialog box to create control file");
  EXPECT_EQ(shown[1].text, QuitQuestion);  // after Cancel; the recorder answers No
  EXPECT_EQ(shown[2].caption, "Koordina and geodata files not found");
  EXPECT_EQ(shown[2].text, "A rectangular grid will be created.\nPlease give the dimensions in the next dialog box.");
  auto runs = script.runs();
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0].shown[4003], "4");  // the new case's start values
  EXPECT_EQ(runs[0].shown[4010], "");
  EXPECT_EQ(runs[2].shown[4003], "5");  // shown again as typed, M named
  EXPECT_EQ(runs[2].shown[4008], "200");
  EXPECT_EQ(runs[2].shown[4010], "Refused Manning's M (above 0, below 200)");
  EXPECT_EQ(runs[3].resId, 2001);
  EXPECT_EQ(runs[3].shown[2013], "");
  EXPECT_EQ(runs[4].shown[5203], "100");  // the width refused, the length kept
  EXPECT_EQ(runs[4].shown[5204], "0");
  EXPECT_EQ(runs[4].shown[2013], "Refused width: above 0");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], InitialThread);

  auto lines = linesOf(readFile("koordina"));
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0], "1 1 0.000000 0.000000 0.000000");
  EXPECT_EQ(lines[1], "1 2 0.000000 6.666667 0.000000");
  EXPECT_EQ(lines[4], "2 1 25.000000 0.000000 0.000000");
  EXPECT_EQ(lines[19], "5 4 100.000000 20.000000 0.000000");

  // A second message prepares nothing again.
  ClientWinProc1(pm::NULLHANDLE, pm::WM_PAINT, 0, 0);
  EXPECT_EQ(started.size(), 1u);

  resetModelState();
  kread();
  EXPECT_EQ(xnumber, 5);
  EXPECT_EQ(ynumber, 4);
  EXPECT_EQ(ManningInit, 45);
}

TEST_F(MainWindowTest, ControlWithGeodataGivesTheBoundingBoxOfItsPoints) {
  FlagStart = 0;
  writeFile("control", "G 1 3 2 4 1\n");
  writeFile("geodata", "E 10.0 -5.0 1.0\nE 40.0 5.0 2.0\nE 25.0 0.0 3.0\n");
  ClientWinProc1(pm::NULLHANDLE, pm::WM_CREATE, 0, 0);
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_TRUE(script.runs().empty());
  EXPECT_EQ(xnumber, 3);
  EXPECT_EQ(znumber, 4);
  auto lines = linesOf(readFile("koordina"));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "1 1 10.000000 -5.000000 0.000000");
  EXPECT_EQ(lines[3], "2 2 25.000000 5.000000 0.000000");
  EXPECT_EQ(lines[5], "3 2 40.000000 5.000000 0.000000");
  ASSERT_EQ(started.size(), 1u);
}

TEST_F(MainWindowTest, OneNodeLineStandsAtTheLowEdgeOfTheBox) {
  // A grid of a single node line would divide by zero when spreading the
  // nodes; they stand at the smallest coordinate instead.
  FlagStart = 0;
  writeFile("control", "G 1 1 2 4 1\n");
  writeFile("geodata", "E 10.0 -5.0 1.0\nE 40.0 5.0 2.0\n");
  ClientWinProc1(pm::NULLHANDLE, pm::WM_CREATE, 0, 0);
  auto lines = linesOf(readFile("koordina"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "1 1 10.000000 -5.000000 0.000000");
  EXPECT_EQ(lines[1], "1 2 10.000000 5.000000 0.000000");
}

TEST_F(MainWindowTest, WriteControlRunsOnceInitialisedAndLetsTheModelLockGo) {
  FlagStart = 1;
  gFlagInit = 1;
  setControlDefaults();
  command(5378);
  EXPECT_TRUE(fileExists("control.new"));
  ASSERT_TRUE(modelLock.try_lock());
  modelLock.unlock();
  EXPECT_TRUE(boxes.boxes().empty());
}

// The iterations of the water flow, counted from its reports to the results
// monitor ("<iteration> ResMax: ...").
std::atomic<int> iterations{0};
void countIterations(const MonitorSnapshot& report) {
  int iteration;
  if (std::sscanf(report.message, "%d ResMax", &iteration) == 1) ++iterations;
}

// Write control, a command of the main thread that takes the model lock,
// clicked while the driver computes the water flow: it is served between two
// iterations, long before the run ends, and the run writes the same result,
// byte for byte, as without it.
TEST_F(MainWindowTest, WriteControlDuringTheWaterFlowIsServedAtOnceAndChangesNoResult) {
  FlagStart = 1;
  auto flowRuns = [] {
    std::lock_guard<std::mutex> hold(flagLock);
    return gFlagFlow == 1;
  };
  auto compute = [&](bool writeControlMeanwhile) {
    resetModelState();
    for (int* f : allFlags) *f = 0;
    std::remove((folder + "/result").c_str());
    std::remove((folder + "/control.new").c_str());
    copyExample("channel");
    iterations = 0;
    setMonitorSink(countIterations);
    std::atomic<bool> ended{false};
    std::thread driver([&] {
      InitialThread();
      ended = true;
    });
    if (writeControlMeanwhile) {
      while (iterations < 3 && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      command(5378);
      EXPECT_TRUE(fileExists("control.new"));
      EXPECT_TRUE(flowRuns()) << "Write control waited for the end of the water flow";
    }
    driver.join();
    setMonitorSink(nullptr);
    return readFile("result");
  };
  const std::string alone = compute(false);
  ASSERT_NE(alone.find("Results from KVORA - flow"), std::string::npos);
  EXPECT_EQ(compute(true), alone);
}

// Read result in a folder without `result` (a new case, or the path out of a
// diverged flow): the message line and a box say so, the program goes on
// with the field it had, and Read result works once there is a file.
TEST_F(MainWindowTest, ReadResultWithoutAResultFileKeepsTheProgramAndItsField) {
  FlagStart = 1;
  tellUser = mainWindowNotice;  // as the desktop program sets it
  copyExample("channel");
  InitialThread();
  ASSERT_EQ(gFlagInit, 1);
  ASSERT_EQ(std::remove((folder + "/result").c_str()), 0);
  const double u = xvel[6][3][4];
  auto readResult = [this] {
    started.clear();
    command(5380);
    ASSERT_EQ(started.size(), 1u);
    std::thread(started[0]).join();
  };
  readResult();
  EXPECT_EQ(gFlagRead, 0);
  EXPECT_STREQ(mc_message, "cannot open file 'result' ");
  const auto shown = boxes.boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].text.find("cannot open file 'result'"), std::string::npos);
  EXPECT_EQ(shown[0].caption, "Information message");
  EXPECT_EQ(xvel[6][3][4], u);

  // Still running: Write result writes the field in hand, Read result reads it.
  started.clear();
  command(5381);
  ASSERT_EQ(started.size(), 1u);
  std::thread(started[0]).join();
  readResult();
  EXPECT_STREQ(mc_message, " Have finished reading 'result'");
  EXPECT_EQ(boxes.boxes().size(), 1u);
}

TEST_F(MainWindowTest, PorosityCommandReportsAFailedRun) {
  FlagStart = 1;
  gFlagInit = 1;
  command(7223);  // no case arrays, no geodata: the tool cannot make the file
  auto shown = boxes.boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "An error occured during porosity file making, see file 'boogie.por' ");
  EXPECT_EQ(shown[0].caption, "Information message");
}

TEST_F(MainWindowTest, ExistingCaseFilesAreLeftAsTheyAre) {
  FlagStart = 0;
  writeFile("control", "G 1 3 2 4 1\n");
  writeFile("koordina", "mine\n");
  ClientWinProc1(pm::NULLHANDLE, pm::WM_CREATE, 0, 0);
  EXPECT_EQ(readFile("koordina"), "mine\n");
  EXPECT_EQ(readFile("control"), "G 1 3 2 4 1\n");
  EXPECT_EQ(started.size(), 1u);
}

// The Geometry input shown again names what it refused: length, width or
// both must lie above 0; the texts typed stay in the fields.
TEST_F(MainWindowTest, GeometryInputShownAgainNamesTheRefusedDimension) {
  struct Case {
    const char* length;
    const char* width;
    const char* line;
  };
  const Case cases[] = {{"100", "0", "Refused width: above 0"},
                        {"-5", "20", "Refused length: above 0"},
                        {"abc", "0", "Refused both: above 0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    pm::test::ScriptedDialogRunner dialogs;
    pm::setDialogRunner(&dialogs);
    dialogs.pushValues({{5203, c.length}, {5204, c.width}}, 3779);
    dialogs.pushValues({{5203, "100"}, {5204, "20"}}, 3779);
    writeFile("control", "G 1 3 2 4 1\n");
    std::remove((folder + "/koordina").c_str());
    xdial = ydial = 0.0;
    FlagStart = 0;
    ClientWinProc1(pm::NULLHANDLE, pm::WM_CREATE, 0, 0);
    auto runs = dialogs.runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].shown[2013], "");
    EXPECT_EQ(runs[1].shown[5203], c.length);
    EXPECT_EQ(runs[1].shown[5204], c.width);
    EXPECT_EQ(runs[1].shown[2013], c.line);
    EXPECT_TRUE(fileExists("koordina"));
  }
}

// A user who started in the wrong folder can leave the first start: Cancel
// or Escape asks whether to quit, Yes ends it without a file or a thread, No
// shows the dialog again; invalid values and Help still show it again.
TEST_F(MainWindowTest, FirstStartCanBeLeftFromEachDialog) {
  struct Case {
    const char* name;
    bool control;  // control is there: the Geometry input is the dialog
    std::vector<int> buttons;
    std::vector<unsigned> answers;
    size_t runs;
  };
  const Case cases[] = {
      {"Main parameters, Cancel, Yes", false, {pm::DID_CANCEL}, {pm::MBID_OK, pm::MBID_YES}, 1},
      {"Main parameters, Help, invalid, Cancel, No, Cancel, Yes", false, {5392, pm::DID_OK, pm::DID_CANCEL, pm::DID_CANCEL},
       {pm::MBID_OK, pm::MBID_NO, pm::MBID_YES}, 4},
      {"Geometry input, Escape, Yes", true, {pm::DID_CANCEL}, {pm::MBID_OK, pm::MBID_YES}, 1},
      {"Geometry input, OK with no width, Escape, Yes", true, {3779, pm::DID_CANCEL}, {pm::MBID_OK, pm::MBID_YES}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pm::test::MessageBoxRecorder answered;
    pm::test::ScriptedDialogRunner dialogs;
    pm::setMessageBoxHandler(&answered);
    pm::setDialogRunner(&dialogs);
    for (unsigned a : c.answers) answered.pushAnswer(a);
    for (int b : c.buttons) dialogs.pushValues({{4003, "2"}, {5203, "10"}, {5204, "0"}}, b);
    std::remove((folder + "/control").c_str());
    if (c.control) writeFile("control", "G 1 3 2 4 1\n");
    StartAbandoned = false;
    FlagStart = 0;
    started.clear();
    ClientWinProc1(pm::NULLHANDLE, pm::WM_CREATE, 0, 0);
    EXPECT_TRUE(StartAbandoned);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(dialogs.runs().size(), c.runs);
    auto shown = answered.boxes();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().text, QuitQuestion);
    EXPECT_EQ(shown.back().style & pm::MB_YESNO, pm::MB_YESNO);
    EXPECT_EQ(fileExists("control"), c.control);
    EXPECT_FALSE(fileExists("koordina"));
  }
  pm::setMessageBoxHandler(&boxes);
  pm::setDialogRunner(&script);
}

// A survey file with only its header line holds no point: no koordina is
// spanned from the empty extremes (+-1e10); the Geometry input makes the grid.
TEST_F(MainWindowTest, GeodataWithoutPointsGivesTheGeometryInput) {
  FlagStart = 0;
  writeFile("control", "G 1 3 2 4 1\n");
  writeFile("geodata", "Survey of the reach, x y z in metres\n");
  script.pushValues({{5203, "30"}, {5204, "6"}}, 3779);
  ClientWinProc1(pm::NULLHANDLE, pm::WM_CREATE, 0, 0);
  auto shown = boxes.boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, EmptyGeodataText);
  ASSERT_EQ(script.runs().size(), 1u);
  EXPECT_EQ(script.runs()[0].resId, 2001);
  auto lines = linesOf(readFile("koordina"));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "1 1 0.000000 0.000000 0.000000");
  EXPECT_EQ(lines[5], "3 2 30.000000 6.000000 0.000000");
  EXPECT_EQ(started.size(), 1u);
}

}  // namespace
