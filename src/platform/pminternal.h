// Inside the layer: the window registry, device contexts and the bridge to
// the GUI thread. Not for the program's code.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/pmdlg.h"
#include "platform/pmgpi.h"
#include "platform/pmqueue.h"
#include "platform/pmwin.h"

namespace pm {

class Anchor {
 public:
  std::thread::id thread;
  std::shared_ptr<MessageQueue> queue;
};

class DeviceContext {
 public:
  enum Kind { Window, Metafile };
  Kind kind = Window;
  Hwnd hwnd;                        // Window
  std::shared_ptr<Frame> recording; // Metafile
};

// The items of a loaded dialog: what it shows and what the user changed.
struct DialogItemState {
  DialogItem item;
  std::string text;
  int check = 0;
  bool enabled = true;
  int group = -1;  // radio buttons: the group they belong to
};
struct DialogModel {
  std::shared_ptr<const DialogTemplate> tmpl;
  Hwnd owner;
  std::mutex m;
  std::vector<DialogItemState> items;
  std::atomic<bool> refreshQueued{false};
  std::vector<Hwnd> controls;  // the windows of its CONTROL items
  DialogItemState* find(int id) {
    for (auto& i : items)
      if (i.item.id == id) return &i;
    return nullptr;
  }
};
std::shared_ptr<DialogModel> dialogOf(Hwnd h);

// A window as the registry keeps it. Frames and clients come in pairs; a
// dialog has neither queue nor procedure.
struct WindowRecord {
  enum Kind { FrameWindow, ClientWindow, DialogWindow };
  Kind kind = ClientWindow;
  Hwnd self, frame, client;
  std::string className, title;
  WindowProc proc = nullptr;
  unsigned classStyle = 0;
  int menuId = 0;
  bool shellPosition = false;  // frame: placed where the shell puts a new window
  std::shared_ptr<MessageQueue> queue;
  std::thread::id thread;
  std::shared_ptr<DialogModel> dialog;

  // Client size in pels, as the GUI last saw it.
  std::atomic<int> width{980}, height{680};

  // The picture the GUI draws, swapped by the window thread.
  std::mutex frameLock;
  FramePtr shown;
  std::atomic<std::uint64_t> publishes{0};
  std::atomic<bool> repaintQueued{false};
};
using WindowPtr = std::shared_ptr<WindowRecord>;

WindowPtr findWindow(Hwnd h);
// The client of a frame (or the window itself).
WindowPtr clientOf(Hwnd h);
Hwnd registerWindow(const WindowPtr& w);
void unregisterWindow(Hwnd h);

// A loaded dialog's CONTROL items whose window class is registered become
// windows of that class (no widget of their own, the dialog's queue); each
// gets WM_CREATE on the loading thread, in template order.
void createDialogControls(Hwnd dialog);

// Gives the window its new picture and asks the GUI to draw it.
void publishFrame(Hwnd client, FramePtr frame);
FramePtr shownFrame(Hwnd client);

// What the window threads ask of the GUI thread. All calls return at once;
// a bridge that shows nothing (no GUI) ignores them.
class GuiBridge {
 public:
  virtual ~GuiBridge() = default;
  virtual bool onGuiThread() const = 0;
  virtual void post(std::function<void()> work) = 0;  // runs on the GUI thread
  virtual void createFrame(Hwnd frame) = 0;
  virtual void destroyWindow(Hwnd h) = 0;
  virtual void framePublished(Hwnd client) = 0;
  virtual void activate(Hwnd h) = 0;
  virtual void setPosition(Hwnd h, int x, int y, int cx, int cy) = 0;
  virtual void createDialog(Hwnd dialog) = 0;      // a modeless dialog: show it
  virtual void dialogChanged(Hwnd dialog) = 0;     // item values changed
  virtual void saveMetafile(FramePtr picture, std::string path) = 0;
  // The GUI thread's own queue: its posts must wake the GUI's event loop,
  // and WinGetMsg there runs that loop until a message is ready or the clock
  // reaches `nextDue` (-1: no timer).
  virtual void attachQueue(MessageQueue& queue) = 0;
  virtual void pumpEvents(std::int64_t nextDue) = 0;
};
GuiBridge* gui();  // null before the GUI is started
void setGui(GuiBridge* bridge);

// Runs the work on the GUI thread and waits for it (at once when this is the
// GUI thread). The caller must hold no lock that the GUI thread may take.
void runOnGuiAndWait(const std::function<void()>& work);

// The metafile hook of the tests (null when none).
void metafileSaved(const std::string& path, bool ok);

}  // namespace pm
