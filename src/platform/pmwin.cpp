/*
 * Keeps the table of windows and classes behind the handles and carries window calls to the
 * message queue, the window procedure or the GUI bridge. A call looks up its handle under the
 * registry's lock, often moves on from a frame to its client, and then works on a shared record
 * with that lock released. Posted messages come back out through WinGetMsg and WinDispatchMsg on
 * the window's thread. Painting records into a presentation space, and finishing it swaps in the
 * new picture and tells the GUI. A thread needs an anchor and then a message queue before it can
 * create a window.
 */
#include "platform/pmwin.h"

#include <future>
#include <unordered_map>

#include "platform/pminternal.h"
#include "platform/pmtest.h"

namespace pm {

namespace {

struct ClassInfo {
  WindowProc proc = nullptr;
  unsigned style = 0;
};

// Every window and class of the program. Never destroyed: window threads may
// still run while the program ends.
struct Registry {
  // Guards the two maps and the counter. It is not recursive, so no window procedure or bridge
  // call may run while it is held: nearly all of them come back to findWindow.
  std::mutex m;
  std::unordered_map<std::uint32_t, WindowPtr> windows;
  std::unordered_map<std::string, ClassInfo> classes;
  // Handles only count up, so a later window has a larger value; clientWindow relies on this. The
  // first standard window gets frame 16 and client 17, clear of NULLHANDLE (0) and HWND_DESKTOP
  // (1).
  std::uint32_t next = 16;
};
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

// Null while no GUI runs. Callers load it once into a local, so the pointer they test is the one
// they call.
std::atomic<GuiBridge*> bridge{nullptr};
std::atomic<MessageBoxHandler*> boxHandler{nullptr};

// WinCreateStdWindow and createDialogControls take no Hab; they find the calling thread's queue
// through this.
thread_local Anchor* currentAnchor = nullptr;

std::mutex hookLock;
std::function<void(const std::string&, bool)>& metafileHook() {
  static auto* hook = new std::function<void(const std::string&, bool)>;
  return *hook;
}

bool onOwnThread(const WindowRecord& w) { return w.thread == std::this_thread::get_id(); }

}  // namespace

GuiBridge* gui() { return bridge.load(); }
void setGui(GuiBridge* b) { bridge.store(b); }

// Gives shared ownership, so a record found here stays usable even if another thread unregisters
// the window a moment later.
WindowPtr findWindow(Hwnd h) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.m);
  auto it = r.windows.find(h.value);
  return it == r.windows.end() ? nullptr : it->second;
}

// Turns a frame into its client; a client or dialog comes back as it is. The result is null for an
// unknown handle and also for a frame whose client is already unregistered.
WindowPtr clientOf(Hwnd h) {
  WindowPtr w = findWindow(h);
  if (w && w->kind == WindowRecord::FrameWindow) return findWindow(w->client);
  return w;
}

Hwnd registerWindow(const WindowPtr& w) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.m);
  w->self = Hwnd{r.next++};
  r.windows[w->self.value] = w;
  return w->self;
}

void unregisterWindow(Hwnd h) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.m);
  r.windows.erase(h.value);
}

void publishFrame(Hwnd client, FramePtr frame) {
  WindowPtr w = clientOf(client);
  if (!w) return;
  {
    std::lock_guard<std::mutex> hold(w->frameLock);
    w->shown = std::move(frame);
  }
  // Counted after the picture is in place, so a thread that sees the new count finds this picture
  // or a later one through shownFrame.
  w->publishes.fetch_add(1);
  if (GuiBridge* g = gui()) g->framePublished(w->self);
}

FramePtr shownFrame(Hwnd client) {
  WindowPtr w = clientOf(client);
  if (!w) return nullptr;
  std::lock_guard<std::mutex> hold(w->frameLock);
  return w->shown;
}

// On the GUI thread, or without a GUI, the work runs right here; posting it and then waiting on
// the GUI thread would block the thread that has to run it.
void runOnGuiAndWait(const std::function<void()>& work) {
  GuiBridge* g = gui();
  if (!g || g->onGuiThread()) {
    work();
    return;
  }
  std::promise<void> done;
  // Capturing by reference works because the caller's frame stays in place until the promise is
  // set.
  g->post([&] {
    work();
    done.set_value();
  });
  done.get_future().wait();
}

void metafileSaved(const std::string& path, bool ok) {
  std::function<void(const std::string&, bool)> hook;
  {
    std::lock_guard<std::mutex> hold(hookLock);
    // Copied so that the hook runs without the lock and may itself call onMetafileSaved.
    hook = metafileHook();
  }
  if (hook) hook(path, ok);
}

void startThread(void (*body)()) { std::thread(body).detach(); }

Hab WinInitialize() {
  Hab hab = new Anchor;
  hab->thread = std::this_thread::get_id();
  currentAnchor = hab;
  return hab;
}

bool WinTerminate(Hab hab) {
  if (!hab) return false;
  if (currentAnchor == hab) currentAnchor = nullptr;
  delete hab;
  return true;
}

Hmq WinCreateMsgQueue(Hab hab) {
  if (!hab) return nullptr;
  // Shared between the anchor and the windows created on it, while the caller gets a plain pointer
  // that does not keep the queue alive.
  hab->queue = std::make_shared<MessageQueue>();
  GuiBridge* g = gui();
  if (g && g->onGuiThread()) g->attachQueue(*hab->queue);
  return hab->queue.get();
}

bool WinDestroyMsgQueue(Hmq hmq) {
  if (!hmq) return false;
  // Windows still on the queue go with it.
  std::vector<Hwnd> left;
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.m);
    for (auto& [id, w] : r.windows)
      if (w->queue.get() == hmq && w->kind == WindowRecord::FrameWindow) left.push_back(w->self);
  }
  // Done after the lock is released: WinDestroyWindow locks the registry itself and erases from
  // the map walked above.
  for (Hwnd h : left) WinDestroyWindow(h);
  if (currentAnchor && currentAnchor->queue.get() == hmq) currentAnchor->queue.reset();
  return true;
}

bool WinGetMsg(Hab hab, Qmsg& out) {
  if (!hab || !hab->queue) return false;
  GuiBridge* g = gui();
  if (g && g->onGuiThread()) {
    // The GUI thread must not block in the queue, or its own events would stand still. It takes a
    // message if there is one and otherwise pumps events, passing on the due time that tryGet
    // reported.
    for (;;) {
      std::int64_t nextDue;
      if (hab->queue->tryGet(out, nextDue)) return out.msg != WM_QUIT;
      g->pumpEvents(nextDue);
    }
  }
  return hab->queue->get(out);
}

Mr WinDispatchMsg(Hab, const Qmsg& m) {
  WindowPtr w = clientOf(m.hwnd);
  if (!w || w->kind != WindowRecord::ClientWindow) return 0;
  if (!w->proc) return WinDefWindowProc(w->self, m.msg, m.mp1, m.mp2);
  return w->proc(w->self, m.msg, m.mp1, m.mp2);
}

bool WinPostMsg(Hwnd hwnd, Msg msg, Mp mp1, Mp mp2) {
  WindowPtr w = clientOf(hwnd);
  if (!w || !w->queue) return false;
  w->queue->post(Qmsg{w->self, msg, mp1, mp2});
  return true;
}

Mr WinSendMsg(Hwnd hwnd, Msg msg, Mp mp1, Mp mp2) {
  WindowPtr w = clientOf(hwnd);
  if (!w || w->kind != WindowRecord::ClientWindow) return 0;
  if (!onOwnThread(*w)) {
    WinPostMsg(w->self, msg, mp1, mp2);
    return 0;
  }
  // Called directly, so a sent message overtakes those still waiting in the queue.
  return w->proc ? w->proc(w->self, msg, mp1, mp2) : WinDefWindowProc(w->self, msg, mp1, mp2);
}

Mr WinDefWindowProc(Hwnd hwnd, Msg msg, Mp, Mp) {
  WindowPtr w = clientOf(hwnd);
  if (!w || !w->queue) return 0;
  if (msg == WM_CLOSE) w->queue->post(Qmsg{w->self, WM_QUIT, 0, 0});
  if (msg == WM_PAINT) w->queue->validate(w->self);
  return 0;
}

bool WinRegisterClass(Hab, const char* className, WindowProc proc, unsigned classStyle) {
  if (!className) return false;
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.m);
  // Registering a name again replaces the entry, but existing windows keep the procedure and style
  // copied when they were created.
  r.classes[className] = ClassInfo{proc, classStyle};
  return true;
}

Hwnd WinCreateStdWindow(const char* className, const char* title, unsigned frameFlags, int menuId, Hwnd* client) {
  if (client) *client = NULLHANDLE;
  if (!currentAnchor || !currentAnchor->queue || !className) return NULLHANDLE;
  ClassInfo cls;
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.m);
    auto it = r.classes.find(className);
    if (it == r.classes.end()) return NULLHANDLE;
    cls = it->second;
  }
  auto frame = std::make_shared<WindowRecord>();
  auto body = std::make_shared<WindowRecord>();
  for (auto* w : {frame.get(), body.get()}) {
    w->className = className;
    w->title = title ? title : "";
    // With the flags 0xC3F the FCF_MENU bit (0x4) is set, so menuId is kept; without that bit the
    // window has menu 0.
    w->menuId = (frameFlags & FCF_MENU) ? menuId : 0;
    w->queue = currentAnchor->queue;
    w->thread = std::this_thread::get_id();
    w->classStyle = cls.style;
  }
  frame->kind = WindowRecord::FrameWindow;
  frame->shellPosition = (frameFlags & FCF_SHELLPOSITION) != 0;
  body->kind = WindowRecord::ClientWindow;
  body->proc = cls.proc;
  Hwnd f = registerWindow(frame);
  Hwnd c = registerWindow(body);
  // Both records carry both handles, so WinDestroyWindow can start from either one and reach the
  // pair.
  frame->frame = body->frame = f;
  frame->client = body->client = c;
  body->queue->invalidate(c);
  if (GuiBridge* g = gui()) g->createFrame(f);
  // Set before WM_CREATE, so the procedure can already use the caller's variable.
  if (client) *client = c;
  // A nonzero answer to WM_CREATE refuses the window: it is destroyed again, WM_DESTROY included,
  // and the caller gets NULLHANDLE twice.
  if (body->proc && body->proc(c, WM_CREATE, 0, 0) != 0) {
    WinDestroyWindow(f);
    if (client) *client = NULLHANDLE;
    return NULLHANDLE;
  }
  return f;
}

void createDialogControls(Hwnd dialog) {
  WindowPtr d = findWindow(dialog);
  if (!d || !d->dialog) return;
  for (const DialogItem& item : d->dialog->tmpl->items) {
    if (item.kind != DialogItem::Control) continue;
    ClassInfo cls;
    {
      Registry& r = registry();
      std::lock_guard<std::mutex> hold(r.m);
      auto it = r.classes.find(item.text);
      // An item whose class is not registered is left out, and the rest of the dialog is still
      // built.
      if (it == r.classes.end()) continue;
      cls = it->second;
    }
    auto w = std::make_shared<WindowRecord>();
    w->kind = WindowRecord::ClientWindow;
    w->className = item.text;
    w->proc = cls.proc;
    w->classStyle = cls.style;
    w->queue = currentAnchor ? currentAnchor->queue : nullptr;
    w->thread = std::this_thread::get_id();
    w->width = item.cx;
    w->height = item.cy;
    Hwnd h = registerWindow(w);
    w->frame = dialog;
    w->client = h;
    // WinDestroyWindow finds the controls of a dialog through this list alone.
    d->dialog->controls.push_back(h);
    if (w->proc) w->proc(h, WM_CREATE, 0, 0);
  }
}

bool WinDestroyWindow(Hwnd hwnd) {
  WindowPtr w = findWindow(hwnd);
  if (!w) return false;
  if (w->kind == WindowRecord::DialogWindow) {
    for (Hwnd c : w->dialog->controls) {
      WindowPtr cw = findWindow(c);
      if (cw && cw->proc && onOwnThread(*cw)) cw->proc(c, WM_DESTROY, 0, 0);
      if (cw && cw->queue) cw->queue->forget(c);
      unregisterWindow(c);
    }
    unregisterWindow(w->self);
    if (GuiBridge* g = gui()) g->destroyWindow(w->self);
    return true;
  }
  WindowPtr body = findWindow(w->client);
  if (body) {
    // WM_DESTROY comes first, while the handle still resolves and the procedure can use it. Only
    // then does the queue forget the window and the handle go. From another thread the message is
    // skipped, not posted.
    if (body->proc && onOwnThread(*body)) body->proc(body->self, WM_DESTROY, 0, 0);
    body->queue->forget(body->self);
    unregisterWindow(body->self);
  }
  unregisterWindow(w->frame);
  if (GuiBridge* g = gui()) g->destroyWindow(w->frame);
  return true;
}

bool WinIsWindow(Hwnd hwnd) { return findWindow(hwnd) != nullptr; }

bool WinQueryWindowRect(Hwnd hwnd, Rect* rect) {
  WindowPtr w = clientOf(hwnd);
  if (!w || !rect) return false;
  *rect = Rect{0, 0, w->width.load(), w->height.load()};
  return true;
}

bool WinSetActiveWindow(Hwnd, Hwnd hwnd) {
  if (!findWindow(hwnd)) return false;
  if (GuiBridge* g = gui()) g->activate(hwnd);
  return true;
}

bool WinSetWindowPos(Hwnd hwnd, int x, int y, int cx, int cy) {
  if (!findWindow(hwnd)) return false;
  if (GuiBridge* g = gui()) g->setPosition(hwnd, x, y, cx, cy);
  return true;
}

bool WinInvalidateRect(Hwnd hwnd) {
  WindowPtr w = clientOf(hwnd);
  if (!w || !w->queue) return false;
  w->queue->invalidate(w->self);
  return true;
}

Hdc WinOpenWindowDC(Hwnd hwnd) {
  WindowPtr w = clientOf(hwnd);
  if (!w) return nullptr;
  // Kept for the life of the program (one per window opened): a
  // presentation space may still name it after its window has gone.
  Hdc dc = new DeviceContext;
  dc->kind = DeviceContext::Window;
  dc->hwnd = w->self;
  return dc;
}

namespace {

Hps paintSpace(Hwnd hwnd) {
  WindowPtr w = clientOf(hwnd);
  if (!w) return nullptr;
  Hps ps = new PresentationSpace(WinOpenWindowDC(w->self));
  ps->ownedByPaint = true;
  return ps;
}

void finishPaint(Hps ps) {
  // Must come before the recording is taken away. Clearing the recording then makes a second
  // WinEndPaint on a kept space return false.
  ps->closeImmediate();
  FramePtr frame = std::move(ps->recording);
  ps->recording.reset();
  if (ps->dc && ps->dc->kind == DeviceContext::Window) publishFrame(ps->dc->hwnd, frame);
  if (ps->ownedByPaint) delete ps;
}

}  // namespace

Hps WinBeginPaint(Hwnd hwnd, Hps ps, Rect* update) {
  WindowPtr w = clientOf(hwnd);
  if (!w) return nullptr;
  if (!ps) ps = paintSpace(w->self);
  if (!ps) return nullptr;
  ps->recording = std::make_shared<Frame>();
  ps->immediate.reset();
  // Validated before the drawing starts, so an invalidation that arrives during the drawing is not
  // cleared by this paint.
  if (w->queue) w->queue->validate(w->self);
  if (update) WinQueryWindowRect(w->self, update);
  return ps;
}

bool WinEndPaint(Hps ps) {
  if (!ps || !ps->recording) return false;
  finishPaint(ps);
  return true;
}

Hps WinGetPS(Hwnd hwnd) {
  Hps ps = paintSpace(hwnd);
  if (!ps) return nullptr;
  FramePtr shown = shownFrame(hwnd);
  // Draws on a copy, since the GUI may still be showing the original; with nothing published yet
  // it starts from an empty frame.
  ps->recording = shown ? std::make_shared<Frame>(*shown) : std::make_shared<Frame>();
  return ps;
}

bool WinReleasePS(Hps ps) {
  // Accepts only spaces made by paintSpace, which finishPaint deletes; the pointer is dead after a
  // true result.
  if (!ps || !ps->ownedByPaint || !ps->recording) return false;
  finishPaint(ps);
  return true;
}

bool WinStartTimer(Hab, Hwnd hwnd, unsigned id, std::uint32_t ms) {
  WindowPtr w = clientOf(hwnd);
  if (!w || !w->queue) return false;
  w->queue->startTimer(w->self, id, ms);
  return true;
}

bool WinStopTimer(Hab, Hwnd hwnd, unsigned id) {
  WindowPtr w = clientOf(hwnd);
  if (!w || !w->queue) return false;
  return w->queue->stopTimer(w->self, id);
}

// Returns the previous handler so the caller can put it back; neither is deleted here.
MessageBoxHandler* setMessageBoxHandler(MessageBoxHandler* handler) { return boxHandler.exchange(handler); }

unsigned WinMessageBox(Hwnd, Hwnd owner, const char* text, const char* caption, unsigned, unsigned style) {
  MessageBoxHandler* h = boxHandler.load();
  if (!h) return MBID_OK;
  MessageBoxRequest request{owner, text ? text : "", caption ? caption : "", style};
  return h->show(request);
}

bool onGuiThread() {
  GuiBridge* g = gui();
  return !g || g->onGuiThread();
}

void postToGui(std::function<void()> work) {
  if (GuiBridge* g = gui()) g->post(std::move(work));
}

namespace test {

FramePtr lastFrame(Hwnd hwnd) { return shownFrame(hwnd); }

std::uint64_t publishCount(Hwnd hwnd) {
  WindowPtr w = clientOf(hwnd);
  return w ? w->publishes.load() : 0;
}

bool waitIdle(Hwnd hwnd, int limitMs) {
  WindowPtr w = clientOf(hwnd);
  return w && w->queue && w->queue->waitIdle(limitMs);
}

Hwnd clientWindow(const char* className) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.m);
  Hwnd last = NULLHANDLE;
  for (const auto& [value, w] : r.windows)
    if (w->kind == WindowRecord::ClientWindow && w->className == className && value > last.value) last = w->self;
  return last;
}

void onMetafileSaved(std::function<void(const std::string&, bool)> hook) {
  std::lock_guard<std::mutex> hold(hookLock);
  metafileHook() = std::move(hook);
}

}  // namespace test

}  // namespace pm
