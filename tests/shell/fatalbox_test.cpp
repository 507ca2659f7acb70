// A fatal end of the desktop program is shown before the process ends: the
// start-up of broken and new cases as the desktop program runs it (the case
// preparation, then the driver on a thread of its own), with the exit code,
// the log, the box the user sees, and the files left behind. A control whose
// G 1 does not convert leaves the grid without a size: the reader refuses it
// as a bad G 1 before it allocates anything.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/fatal.h"
#include "model/flags.h"
#include "model/grid.h"
#include "model/parallel.h"
#include "model/solverthreads.h"
#include "model/status.h"
#include "platform/pmgui.h"
#include "platform/pmtest.h"
#include "platform/pmwin.h"
#include "shell/driver.h"
#include "shell/fatalbox.h"
#include "shell/mainwin.h"
#include "support/testcase.h"

namespace {

// Boxes answered at once and written to the standard error stream (the test
// reads the dying child's stream), with whether the model lock was free
// while the box waited for the user.
class PrintedBoxes : public pm::test::MessageBoxRecorder {
 public:
  unsigned show(const pm::MessageBoxRequest& request) override {
    const bool free = modelLock.try_lock();
    if (free) modelLock.unlock();
    std::fprintf(stderr, "BOX [%s] model lock %s\n%s\nEND BOX\n", request.caption.c_str(), free ? "free" : "held",
                 request.text.c_str());
    return pm::test::MessageBoxRecorder::show(request);
  }
};

// The driver on its own thread, as the program starts it.
void runOnThread(void (*body)()) { std::thread(body).join(); }
void flagWaitNever() {}

// The desktop program's start-up in a child: boxes printed, dialogs from the
// script, the driver joined; a start that does not end the program ends the
// child with 0.
void startUp(const std::vector<std::pair<std::vector<std::pair<int, std::string>>, int>>& dialogs) {
  static PrintedBoxes boxes;
  static pm::test::ScriptedDialogRunner script;
  pm::setMessageBoxHandler(&boxes);
  pm::setDialogRunner(&script);
  for (const auto& d : dialogs) script.pushValues(d.first, d.second);
  setFatalNotice(showFatalError);
  openMapWindow = nullptr;
  flagWait = flagWaitNever;
  startTask = runOnThread;
  FlagStart = 0;
  ClientWinProc1(pm::NULLHANDLE, pm::WM_CREATE, 0, 0);
  std::fflush(nullptr);
  std::_Exit(0);
}

class FatalBoxTest : public CaseFolderTest {
 protected:
  void TearDown() override {
    setFatalNotice(nullptr);
    CaseFolderTest::TearDown();
  }
};

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(FatalBoxTest, StartUpOfBrokenAndNewCases) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // name, text ("@" path: a copy of that file)
    std::vector<std::pair<std::vector<std::pair<int, std::string>>, int>> dialogs;
    int code;               // seen by the parent
    const char* stderrRe;   // what the child wrote, the boxes among it
    const char* logLine;    // in boogie afterwards
    std::pair<std::string, std::string> edit = {};  // a text of the control replaced by another
  };
  const Case cases[] = {
      // The channel's own control with a word in G 1: the data sets after it
      // that are checked against the grid do not speak for it.
      {"G 1 with a word for a number",
       {{"control", "@channel/control"}, {"koordina", "@channel/koordina"}},
       {},
       1,
       "BOX \\[KVORA stops\\] model lock free\nKVORA stops with exit code 1\\.\n\n"
       "The last lines of the log 'boogie':\n(.*\n)*"
       "Data set G 1 in control skipped: a value does not convert\nInput error for G 1 in control\nEND BOX",
       "Input error for G 1 in control",
       {"G 1 11 6 6 1", "G 1 11 six 6 1"}},
      {"a control of plain text",
       {{"control", "Dear aunt, this is a letter, not a case.\n"}, {"koordina", "@channel/koordina"}},
       {},
       1,
       "BOX \\[KVORA stops\\] model lock free\nKVORA stops with exit code 1\\.(.*\n)*Input error for G 1",
       "Input error for G 1 in control"},
      {"a geodata with only its header line",
       {{"control", "@channel/control"}, {"geodata", "Survey 2026, x y z\n"}},
       {{{{5203, "100"}, {5204, "10"}}, 3779}},
       0,
       "BOX \\[Koordina file not found\\] model lock free\nThe file 'geodata' holds no points\\.",
       "Solution converged"},
      {"an empty folder",
       {},
       {{{{4002, "first case"}}, 1}, {{{5203, "40"}, {5204, "8"}}, 3779}},
       0,
       "BOX \\[Control file not found\\](.*\n)*BOX \\[Koordina and geodata files not found\\]",
       "In kread"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* f : {"control", "koordina", "geodata", "boogie"}) std::remove((folder + "/" + f).c_str());
    for (const auto& [name, text] : c.files) {
      if (text[0] == '@')
        writeFile(name, fileText(examplePath(text.substr(1))));
      else
        writeFile(name, text);
    }
    if (!c.edit.first.empty()) {
      const std::string control = readFile("control");
      const std::size_t at = control.find(c.edit.first);
      ASSERT_NE(at, std::string::npos);
      writeFile("control", control.substr(0, at) + c.edit.second + control.substr(at + c.edit.first.size()));
    }
    EXPECT_EXIT(startUp(c.dialogs), ::testing::ExitedWithCode(c.code), c.stderrRe);
    EXPECT_NE(readFile("boogie").find(c.logLine), std::string::npos) << readFile("boogie");
    // A koordina that the start-up wrote spans a real rectangle.
    if (fileExists("koordina")) {
      EXPECT_EQ(readFile("koordina").find("10000000000"), std::string::npos);
    }
  }
}

// The failing thread lets the model lock go before it waits for the box, so
// the GUI thread, which takes the lock for its own work (a dialog's OK, a
// command), still runs and shows the box; OK ends the program with the code.
TEST_F(FatalBoxTest, TheGuiThreadShowsTheBoxWhileTheFailingThreadWaitsWithoutTheLock) {
  writeFile("boogie", "first line\nError in metric, cell height -3.59e-01 for i=2 j=2 k=2\n");
  auto child = [] {
    setFatalNotice(showFatalError);
    std::thread failing([] {
      modelLock.lock();
      fatal_exit(-2);
    });
    failing.detach();
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [] {
      // The GUI thread's own work under the model lock, as a dialog's OK.
      std::lock_guard hold(modelLock);
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        std::fprintf(stderr, "SHOWN [%s]\n%s\n", box->windowTitle().toLatin1().constData(),
                     box->text().toLatin1().constData());
        std::fflush(stderr);
        box->button(QMessageBox::Ok)->click();
      }
    });
    user.start(5);
    pm::test::processEventsUntil([] { return false; }, 20000);
    std::_Exit(99);  // not reached: the box's OK ends the program
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(256 - 2),
              "SHOWN \\[KVORA stops\\]\nKVORA stops with exit code -2 \\(seen as 254\\)\\.\n\nThe last lines of the "
              "log 'boogie':\nfirst line\nError in metric, cell height");
}

// A fatal end on one of the other threads of a solver loop's team: the
// thread that started the loop holds the model lock and waits for the team at
// the loop's end, so the GUI thread, which takes the lock for its own work,
// could never show the box. The program ends at once with the code and says
// on standard error why no box was shown.
TEST_F(FatalBoxTest, AFatalEndInsideAParallelLoopEndsTheProgramWithoutTheBox) {
  writeFile("boogie", "Error in levels of porosity, i,j,k=7 2 1\n");
  auto child = [] {
    setFatalNotice(showFatalError);
    std::thread computation([] {
      std::lock_guard hold(modelLock);
      setSolverThreads(4);
      // Planes 7 and 8 belong to the team's last thread.
      forEachPlane(1, 8, [](int i) {
        if (i == 8) fatal_exit(-3);
      });
    });
    computation.detach();
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [] {
      std::lock_guard hold(modelLock);
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        box->button(QMessageBox::Ok)->click();
    });
    user.start(5);
    pm::test::processEventsUntil([] { return false; }, 20000);
    std::_Exit(99);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(256 - 3),
              "KVORA stops with exit code -3 on a thread of a solver loop's team; the reason is in the log 'boogie'");
}

TEST_F(FatalBoxTest, WithoutALogTheStatusMessageIsTheReason) {
  statusText(mc_message, "cannot open file 'boogie' ");
  EXPECT_EQ(fatalErrorText(-3), "KVORA stops with exit code -3 (seen as 253).\n\ncannot open file 'boogie' ");
  EXPECT_EQ(fatalErrorText(1).substr(0, 30), "KVORA stops with exit code 1.\n");
  statusText(mc_message, "%s", "");
  EXPECT_NE(fatalErrorText(1).find("No reason was logged."), std::string::npos);
}

}  // namespace
