// Test seams of the layer: the test clock, the published pictures, idle
// waiting, a scripted dialog runner and a message-box recorder.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/pmdlg.h"
#include "platform/pmgpi.h"
#include "platform/pmtypes.h"

namespace pm::test {

// The timers follow a clock that only advanceClock moves.
void useTestClock(bool on);
void advanceClock(std::int64_t ms);

// The picture a window (frame or client) shows now, and how many it has had.
FramePtr lastFrame(Hwnd hwnd);
std::uint64_t publishCount(Hwnd hwnd);
// Waits until the window's thread waits for messages with none to hand out.
bool waitIdle(Hwnd hwnd, int limitMs = 10000);
// The client window of the class made last and not yet destroyed
// (NULLHANDLE: none), from any thread. A test that opened a window on a
// thread of its own waits for it and then for waitIdle, after which the
// state the window thread set up is safe to read.
Hwnd clientWindow(const char* className);
// Called on the GUI thread after each metafile write.
void onMetafileSaved(std::function<void(const std::string& path, bool ok)> hook);

// Runs modal dialogs from scripts, in the order pushed. A script may set and
// read items through the dialog calls and returns the button id. With no
// script left a run ends with DID_CANCEL.
class ScriptedDialogRunner : public DialogRunner {
 public:
  using Script = std::function<int(Hwnd dialog)>;
  struct Run {
    int resId = 0;
    std::map<int, std::string> shown;  // item texts when the run began
    int button = 0;
  };
  void push(Script script);
  // Sets the item texts, then presses the button.
  void pushValues(std::vector<std::pair<int, std::string>> texts, int button);
  int run(Hwnd dialog, Hwnd owner) override;
  std::vector<Run> runs();

 private:
  std::mutex m_;
  std::vector<Script> scripts_;
  std::vector<Run> runs_;
};

// Records every message box and answers at once, on any thread: with the
// answers pushed, in order, then MBID_OK (a question: MBID_NO).
class MessageBoxRecorder : public MessageBoxHandler {
 public:
  unsigned show(const MessageBoxRequest& request) override;
  std::vector<MessageBoxRequest> boxes();
  void pushAnswer(unsigned answer);

 private:
  std::mutex m_;
  std::vector<MessageBoxRequest> boxes_;
  std::vector<unsigned> answers_;
};

}  // namespace pm::test
