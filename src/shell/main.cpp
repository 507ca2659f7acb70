// The desktop program: the results monitor, the main window and its menu.
#include <mutex>

#include "graphics/GraphicsFrame.h"
#include "graphics/HomeView.h"
#include "graphics/MapWindow.h"
#include "model/fatal.h"
#include "model/flags.h"
#include "model/kyalloc.h"
#include "model/solverthreads.h"
#include "platform/pmgui.h"
#include "platform/pmwin.h"
#include "shell/ResultsMonitor.h"
#include "shell/driver.h"
#include "shell/fatalbox.h"
#include "shell/gridedit.h"
#include "shell/mainwin.h"
#include "shell/windows.h"

int main() {
  // The program takes no arguments; the GUI gets its name alone.
  static int argc = 1;
  static char name[] = "kvora";
  static char* argv[] = {name, nullptr};
  pm::initGui(argc, argv);
  // A thread setting that is not taken as it stands is said at the start.
  environmentThreadSettings();
  // A fatal error is shown before the program ends (the runner and the tests
  // end at once).
  setFatalNotice(showFatalError);

  pm::Hab hab = pm::WinInitialize();
  pm::Hmq hmq = pm::WinCreateMsgQueue(hab);

  {
    std::lock_guard hold(flagLock);
    gFlagRead = gFlagWriteX = gFlagWriteR = gFlagFlow = gFlagSedim = gFlagInit = 0;
    gFlagMap = gFlagLong = gFlagCross = gFlagAnim = gFlag3D = 0;
    FlagGridChange = 0;
  }
  FlagStart = 0;
  SetArraysZero();

  // What the desktop adds to the computation driver: the home view of the
  // windows once the case is prepared, the map on bed changes, boxes.
  caseReady = chooseHomeView;
  openMapWindow = MapThread;
  tellUser = mainWindowNotice;
  openEditWindow = EditThread;

  pm::WinRegisterClass(hab, "Client Window", ClientWinProc1, pm::CS_SIZEREDRAW);
  loadResultsMonitor();

  pm::Hwnd client;
  const unsigned frame = pm::FCF_TITLEBAR | pm::FCF_SYSMENU | pm::FCF_MENU | pm::FCF_SIZEBORDER | pm::FCF_MINBUTTON |
                         pm::FCF_MAXBUTTON | pm::FCF_SHELLPOSITION | pm::FCF_TASKLIST;
  // The user may quit the first start in its dialogs (while the results
  // monitor loads or the main window is made): then no loop is run.
  if (!StartAbandoned) {
    hwndMain = pm::WinCreateStdWindow("Client Window", " KVORA 1.2 ", frame, 4096, &client);
    blockedBoxOwner = hwndMain;
    if (!StartAbandoned) {
      pm::WinSetWindowPos(hwndMain, 30, 300, 400, 60);
      pm::WinSetActiveWindow(pm::HWND_DESKTOP, hwndMain);
      pm::Qmsg qmsg;
      while (pm::WinGetMsg(hab, qmsg)) pm::WinDispatchMsg(hab, qmsg);
    }
    pm::WinDestroyWindow(hwndMain);
  }
  pm::WinDestroyMsgQueue(hmq);
  pm::WinTerminate(hab);
  return 0;
}
