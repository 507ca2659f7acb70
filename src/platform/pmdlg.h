// Dialogs from templates: load, fill, run modally (or show modeless), read
// back, destroy.
//
//   Hwnd dlg = WinLoadDlg(HWND_DESKTOP, owner, 4001);
//   WinSetDlgItemShort(dlg, 4003, xnumber, true);
//   if (WinProcessDlg(dlg) == DID_OK) { short v; if (WinQueryDlgItemShort(dlg, 4003, &v, true)) ... }
//   WinDestroyWindow(dlg);
//
// The item values live in the dialog itself, so any thread may fill and
// read a dialog it owns; the GUI thread shows it. A push button ends a modal
// run with its id, Escape with DID_CANCEL. Who runs a modal dialog is a
// DialogRunner: the GUI's (a window-modal Qt dialog) or a test's script.
#pragma once

#include <string>

#include "platform/pmres.h"
#include "platform/pmtypes.h"

namespace pm {

enum : int { DID_OK = 1, DID_CANCEL = 2 };

// Loads the template of the resource id; a template marked visible is shown
// at once (modeless). Null when there is no such template.
Hwnd WinLoadDlg(Hwnd parent, Hwnd owner, int resId);
// Runs the dialog modally; the id of the button that ended it.
int WinProcessDlg(Hwnd dialog);
// Load, run, destroy.
int WinDlgBox(Hwnd parent, Hwnd owner, int resId);

bool WinSetDlgItemText(Hwnd dialog, int item, const char* text);
// Copies at most size-1 characters and a terminating zero; the length copied.
long WinQueryDlgItemText(Hwnd dialog, int item, long size, char* buffer);
std::string dialogItemText(Hwnd dialog, int item);
bool WinSetDlgItemShort(Hwnd dialog, int item, int value, bool isSigned);
// False (and the result unchanged) when the text is no whole number or lies
// outside the 16-bit range; blanks around the number are allowed.
bool WinQueryDlgItemShort(Hwnd dialog, int item, short* result, bool isSigned);
bool WinCheckButton(Hwnd dialog, int item, int state);  // check box or radio button
int WinQueryButtonCheckstate(Hwnd dialog, int item);
bool WinEnableControl(Hwnd dialog, int item, bool enable);
bool WinIsControlEnabled(Hwnd dialog, int item);

// The dialog's template id (0 when the handle is no dialog).
int dialogResourceId(Hwnd dialog);

class DialogRunner {
 public:
  virtual ~DialogRunner() = default;
  // Runs the dialog until a button ends it; the button id.
  virtual int run(Hwnd dialog, Hwnd owner) = 0;
};
// The runner of modal dialogs (the GUI installs its own when it starts).
// Both return the one they replace.
DialogRunner* setDialogRunner(DialogRunner* runner);
DialogRunner* dialogRunner();

// What a message box asks for.
struct MessageBoxRequest {
  Hwnd owner;
  std::string text, caption;
  unsigned style = 0;
};
class MessageBoxHandler {
 public:
  virtual ~MessageBoxHandler() = default;
  virtual unsigned show(const MessageBoxRequest& request) = 0;
};
MessageBoxHandler* setMessageBoxHandler(MessageBoxHandler* handler);

// Clicks a radio button as the user would: the others of its group go off.
bool selectRadio(Hwnd dialog, int item);

}  // namespace pm
