#include "shell/fatalbox.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "model/files.h"
#include "model/flags.h"
#include "model/status.h"
#include "platform/pmwin.h"
#include "shell/windows.h"

const char* const FatalCaption = "KVORA stops";

namespace {

// Lines of the log's end that the box shows.
constexpr int ShownLines = 8;
// How much of the log's end is read for them.
constexpr long TailBytes = 4096;

// The last non-empty lines of `boogie` (CR LF or LF ends), oldest first.
std::string logTail() {
  FILE* f = openCaseInput("boogie");
  if (!f) return {};
  std::string text;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    const long from = size > TailBytes ? size - TailBytes : 0;
    if (size > 0 && std::fseek(f, from, SEEK_SET) == 0) {
      text.resize(std::size_t(size - from));
      text.resize(std::fread(text.data(), 1, text.size(), f));
    }
  }
  std::fclose(f);
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
  std::string out;
  const std::size_t first = lines.size() > ShownLines ? lines.size() - ShownLines : 0;
  for (std::size_t n = first; n < lines.size(); ++n) out += (n > first ? "\n" : "") + lines[n];
  return out;
}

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
  const std::string tail = logTail();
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
