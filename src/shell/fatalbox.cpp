#include "shell/fatalbox.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "model/files.h"
#include "model/flags.h"
#include "model/status.h"
#include "platform/pmwin.h"
#include "shell/windows.h"

const char* const FatalCaption = "KVORA stops";

namespace {

// Lines of the log's end that the box shows.
constexpr int ShownLines = 8;

std::string statusMessage() {
  // A thread that failed while writing a status text still holds the lock.
  std::unique_lock hold(statusLock, std::try_to_lock);
  return hold.owns_lock() ? std::string(mc_message) : std::string();
}

std::atomic<bool> boxShown{false};

}  // namespace

std::string fatalErrorText(int code) {
  std::string text = cformat("KVORA stops with exit code %d", code);
  if (code < 0) text += cformat(" (seen as %d)", 256 + code);
  text += ".\n\n";
  const std::string tail = logTail(ShownLines);
  if (!tail.empty()) return text + "The last lines of the log 'boogie':\n" + tail;
  const std::string message = statusMessage();
  if (message.find_first_not_of(' ') != std::string::npos) return text + message;
  return text + "No reason was logged.";
}

void showFatalError(int code) {
  // The thread must not keep the model while it waits for the user.
  if (modelLock.heldByCurrentThread()) modelLock.unlock();
  const bool gui = pm::onGuiThread();
  if (boxShown.exchange(true) && !gui) {
    // Another fatal end is on the screen and will end the process.
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  const std::string text = fatalErrorText(code);
  pm::WinMessageBox(pm::HWND_DESKTOP, hwndMain, text.c_str(), FatalCaption, 0, pm::MB_OK | pm::MB_ERROR);
}
