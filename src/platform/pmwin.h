// Window manager: window threads with their own message queues, window
// classes and procedures, standard frame windows with menus, painting,
// timers and message boxes.
//
// A window thread runs
//   Hab hab = WinInitialize();  Hmq hmq = WinCreateMsgQueue(hab);
//   WinRegisterClass(hab, "Map Graphics", ClientWinProcMap, CS_SIZEREDRAW);
//   Hwnd frame = WinCreateStdWindow("Map Graphics", " Map Graphics ", 0xC3F, 15, &client);
//   while (WinGetMsg(hab, qmsg)) WinDispatchMsg(hab, qmsg);
//   WinDestroyWindow(frame); WinDestroyMsgQueue(hmq); WinTerminate(hab);
// Its procedures run on that thread and never touch Qt: the GUI thread owns
// the widgets, turns the user's input into posted messages and draws the
// picture the window thread published last, so a window whose thread waits
// (for the model lock, say) still repaints. The main thread (the GUI thread)
// runs its own windows and modal dialogs behind the same calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/pmtypes.h"

namespace pm {

// Class style: a size change repaints the whole window.
enum : unsigned { CS_SIZEREDRAW = 1 };

// Frame flags; the graphics windows ask for 0xC3F, all of them.
enum : unsigned {
  FCF_TITLEBAR = 0x1,
  FCF_SYSMENU = 0x2,
  FCF_MENU = 0x4,
  FCF_SIZEBORDER = 0x8,
  FCF_MINBUTTON = 0x10,
  FCF_MAXBUTTON = 0x20,
  FCF_SHELLPOSITION = 0x400,
  FCF_TASKLIST = 0x800,
};

// Starts a detached thread running the body (default stack size); nobody
// joins it.
void startThread(void (*body)());

Hab WinInitialize();
bool WinTerminate(Hab hab);
Hmq WinCreateMsgQueue(Hab hab);
bool WinDestroyMsgQueue(Hmq hmq);
// The next message of the thread's queue; false on WM_QUIT.
bool WinGetMsg(Hab hab, Qmsg& out);
Mr WinDispatchMsg(Hab hab, const Qmsg& m);
// Posts to the window's queue, from any thread; never waits. False when the
// window does not exist. A message to a frame goes to its client.
bool WinPostMsg(Hwnd hwnd, Msg msg, Mp mp1, Mp mp2);
// Calls the procedure at once on the window's own thread; from any other
// thread the message is posted and 0 returned.
Mr WinSendMsg(Hwnd hwnd, Msg msg, Mp mp1, Mp mp2);
// WM_CLOSE posts WM_QUIT (ends the loop); WM_PAINT validates the window;
// every other message gives 0.
Mr WinDefWindowProc(Hwnd hwnd, Msg msg, Mp mp1, Mp mp2);

bool WinRegisterClass(Hab hab, const char* className, WindowProc proc, unsigned classStyle);
// A visible standard frame on the desktop with a client of the class, the
// title and (with FCF_MENU) the menu of the resource id; `client` gets the
// client. WM_CREATE is sent to the client, on this thread, before it returns.
// Must be called on a thread with a message queue.
Hwnd WinCreateStdWindow(const char* className, const char* title, unsigned frameFlags, int menuId, Hwnd* client);
// Sends WM_DESTROY to the client (when called on the window's own thread,
// as it should be), stops its timers and drops its widget. Takes a frame, a
// client or a dialog.
bool WinDestroyWindow(Hwnd hwnd);
bool WinIsWindow(Hwnd hwnd);
// The client area (0, 0, width, height) in pels.
bool WinQueryWindowRect(Hwnd hwnd, Rect* rect);
bool WinSetActiveWindow(Hwnd desktop, Hwnd hwnd);
// Places a frame or dialog: lower left corner (x, y) in screen pels from the
// screen's lower left, size cx by cy.
bool WinSetWindowPos(Hwnd hwnd, int x, int y, int cx, int cy);
// The whole window becomes invalid: a WM_PAINT follows the posted messages.
bool WinInvalidateRect(Hwnd hwnd);

// Painting. WinBeginPaint with the window's own presentation space (or null
// for one of its own until WinEndPaint) starts recording what the window
// shows; WinEndPaint publishes it. WinGetPS gives a presentation space that
// draws over the picture shown now until WinReleasePS.
Hps WinBeginPaint(Hwnd hwnd, Hps ps, Rect* update);
bool WinEndPaint(Hps ps);
Hps WinGetPS(Hwnd hwnd);
bool WinReleasePS(Hps ps);

bool WinStartTimer(Hab hab, Hwnd hwnd, unsigned id, std::uint32_t ms);
bool WinStopTimer(Hab hab, Hwnd hwnd, unsigned id);

// Message boxes: modal for the caller, which waits for the answer and must
// hold no lock (the GUI thread may need it meanwhile). MB_YESNO asks a
// question with Yes and No (the answer MBID_YES or MBID_NO; Escape is No).
enum : unsigned {
  MB_OK = 0,
  MB_YESNO = 0x4,
  MB_ERROR = 0x10,
  MB_INFORMATION = 0x20,
  MB_QUERY = 0x40,
  MB_MOVEABLE = 0x100
};
enum : unsigned { MBID_OK = 1, MBID_YES = 6, MBID_NO = 7 };
unsigned WinMessageBox(Hwnd parent, Hwnd owner, const char* text, const char* caption, unsigned id, unsigned style);

// True on the GUI thread, the one that shows message boxes and dialogs (and
// on any thread while no GUI runs).
bool onGuiThread();

// Runs a callable on the GUI thread later; never waits. Nothing happens
// before the GUI is started.
void postToGui(std::function<void()> work);

}  // namespace pm
