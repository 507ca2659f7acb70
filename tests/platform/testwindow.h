// A window of the tests' own on a window thread of its own: it logs every
// message and hands it to the test's handler (nothing: default processing).
#pragma once

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/pmtest.h"
#include "platform/pmwin.h"

// Holds a thread (a window thread waiting, as for the model lock) until opened.
class Gate {
 public:
  // The condition is checked under the lock, so an open() that came first is not missed and a
  // spurious wake-up goes back to waiting. The gate stays open: later calls pass straight through.
  void wait() {
    std::unique_lock<std::mutex> hold(m_);
    waiting_ = true;
    cv_.wait(hold, [&] { return open_; });
  }
  void open() {
    {
      std::lock_guard<std::mutex> hold(m_);
      open_ = true;
    }
    cv_.notify_all();
  }
  // Tells whether a thread has reached wait() at some time; it stays true after the gate opens.
  bool waiting() {
    std::lock_guard<std::mutex> hold(m_);
    return waiting_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false, waiting_ = false;
};

constexpr pm::Msg LoopEnded = 0x7FFF0000;  // logged when WinGetMsg returned false

struct Logged {
  pm::Msg msg;
  pm::Mp mp1, mp2;
};

class TestWindow {
 public:
  using Handler = std::function<std::optional<pm::Mr>(pm::Hwnd, pm::Msg, pm::Mp, pm::Mp)>;

  explicit TestWindow(Handler handler = nullptr, int menuId = 0, std::string title = " Test window ")
      : handler_(std::move(handler)), menuId_(menuId), title_(std::move(title)) {
    // Set before the thread starts, because WM_CREATE already reaches proc while the window is
    // being created.
    current() = this;
    std::promise<void> made;
    thread_ = std::thread([this, &made] { body(made); });
    // Once this returns, hab, frame and client are filled in and the test may use them.
    made.get_future().wait();
  }
  ~TestWindow() {
    // After close() or join() there is no thread left to end. current() is cleared last, since
    // proc needs it up to WM_DESTROY.
    if (thread_.joinable()) close();
    current() = nullptr;
  }

  // Posts WM_CLOSE and waits for the thread's end.
  void close() {
    // Default processing of WM_CLOSE ends the loop. A handler that answers WM_CLOSE itself must
    // end it too, or the join waits forever.
    pm::WinPostMsg(client, pm::WM_CLOSE, 0, 0);
    thread_.join();
  }
  void join() { thread_.join(); }
  bool idle() { return pm::test::waitIdle(client); }

  // A copy, because the window thread may still be adding entries.
  std::vector<Logged> log() {
    std::lock_guard<std::mutex> hold(m_);
    return log_;
  }
  std::vector<pm::Msg> messages() {
    std::vector<pm::Msg> out;
    for (const Logged& l : log()) out.push_back(l.msg);
    return out;
  }
  int count(pm::Msg msg) {
    int n = 0;
    for (const Logged& l : log()) n += l.msg == msg;
    return n;
  }

  pm::Hab hab = nullptr;
  pm::Hwnd frame, client;

 private:
  // One pointer for the whole process, so only one TestWindow can exist at a time.
  static TestWindow*& current() {
    static TestWindow* w = nullptr;
    return w;
  }
  static pm::Mr proc(pm::Hwnd h, pm::Msg msg, pm::Mp mp1, pm::Mp mp2) {
    TestWindow* w = current();
    // Logged before the handler runs, so a message whose handler is blocked is already in the log.
    // The lock is released by then, and the handler may call log().
    w->record(msg, mp1, mp2);
    if (w->handler_)
      if (auto r = w->handler_(h, msg, mp1, mp2)) return *r;
    return pm::WinDefWindowProc(h, msg, mp1, mp2);
  }
  void record(pm::Msg msg, pm::Mp mp1, pm::Mp mp2) {
    std::lock_guard<std::mutex> hold(m_);
    log_.push_back(Logged{msg, mp1, mp2});
  }
  void body(std::promise<void>& made) {
    hab = pm::WinInitialize();
    pm::Hmq hmq = pm::WinCreateMsgQueue(hab);
    pm::WinRegisterClass(hab, "Test Window", proc, pm::CS_SIZEREDRAW);
    pm::Hwnd c;
    frame = pm::WinCreateStdWindow("Test Window", title_.c_str(), 0xC3F, menuId_, &c);
    // Set only after creation, so a handler for WM_CREATE has to use the window handle it is
    // passed.
    client = c;
    made.set_value();
    pm::Qmsg q;
    while (pm::WinGetMsg(hab, q)) pm::WinDispatchMsg(hab, q);
    // Logged before the window is destroyed, which lets a test see that WM_DESTROY comes after the
    // loop.
    record(LoopEnded, 0, 0);
    pm::WinDestroyWindow(frame);
    pm::WinDestroyMsgQueue(hmq);
    pm::WinTerminate(hab);
  }

  Handler handler_;
  int menuId_;
  std::string title_;
  std::thread thread_;
  std::mutex m_;
  std::vector<Logged> log_;
};
