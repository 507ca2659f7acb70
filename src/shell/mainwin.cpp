#include "shell/mainwin.h"

#include <initializer_list>
#include <mutex>

#include "graphics/AnimateWindow.h"
#include "graphics/CrossWindow.h"
#include "graphics/LongWindow.h"
#include "graphics/MapWindow.h"
#include "graphics/ThreeWindow.h"
#include "model/conres.h"
#include "model/files.h"
#include "model/flags.h"
#include "model/grid.h"
#include "model/kread.h"
#include "model/scanner.h"
#include "model/settings.h"
#include "model/status.h"
#include "model/writeControl.h"
#include "platform/pmdlg.h"
#include "platform/pmwin.h"
#include "shell/dialogs.h"
#include "shell/driver.h"
#include "shell/editdialogs.h"
#include "shell/porosity_tool.h"
#include "shell/windows.h"
#include "shell/writekoor.h"

int FlagStart = 0;
bool StartAbandoned = false;
void (*openEditWindow)() = nullptr;
void (*startTask)(void (*body)()) = pm::startThread;

const char* const BlockedText = "The model you are trying to start is currently blocked by another process";
const char* const QuitQuestion = "No case has been made yet.\nDo you want to quit KVORA?";
const char* const NoGeodataText = "A rectangular grid will be created.\nPlease give the dimensions in the next dialog box.";
const char* const EmptyGeodataText =
    "The file 'geodata' holds no points.\nA rectangular grid will be created.\nPlease give the dimensions in the next "
    "dialog box.";

namespace {

constexpr const char* InfoCaption = "Information message";

// The user quit the first start: no driver, and the program ends as it would
// when the main window is closed.
bool abandonStart() {
  StartAbandoned = true;
  if (hwndMain) pm::WinPostMsg(hwndMain, pm::WM_QUIT, 0, 0);
  return false;
}

void infoBox(const char* text, unsigned style) {
  pm::WinMessageBox(pm::HWND_DESKTOP, hwndMain, text, InfoCaption, 0, style);
}

// Tests the guard and sets the command's own flag in one step under the
// flag lock: the case is initialised, the own flag and every flag of `busy`
// are 0.
bool claim(int& own, std::initializer_list<const int*> busy) {
  std::lock_guard<std::mutex> hold(flagLock);
  if (gFlagInit != 1 || own != 0) return false;
  for (const int* f : busy)
    if (*f != 0) return false;
  own = 1;
  return true;
}

bool initialised() {
  std::lock_guard<std::mutex> hold(flagLock);
  return gFlagInit == 1;
}

// A guarded thread command: the blocked box when refused.
void guardedStart(int& own, std::initializer_list<const int*> busy, void (*status)(), void (*body)()) {
  if (!claim(own, busy)) {
    infoBox(BlockedText, pm::MB_OK | pm::MB_ERROR);
    return;
  }
  if (status) status();
  startTask(body);
}

// A command of the main thread that works on the model state.
template <class F>
void underModelLock(F work) {
  if (!initialised()) return;
  std::lock_guard hold(modelLock);
  work();
}

void makePorosityFile() {
  if (!initialised()) return;
  int result;
  {
    std::lock_guard hold(modelLock);
    result = porbed();
  }
  infoBox(result == 0 ? "Porosity file is made successfully"
                      : "An error occured during porosity file making, see file 'boogie.por' ",
          pm::MB_OK);
}

void gridEditor() {
  if (!openEditWindow) return;
  {
    std::lock_guard<std::mutex> hold(flagLock);
    if (gFlagInit != 1 || gFlagEdit != 0) return;
    gFlagEdit = 1;
  }
  startTask(openEditWindow);
}

void parameterDialog(void (*dialog)(pm::Hwnd)) {
  if (initialised()) dialog(hwndMain);
}

// ---- case preparation ----

// Cancel or Escape in a dialog of the first start: the user may have started
// in the wrong folder and wants out. True when the answer is to quit.
bool userQuits() {
  return pm::WinMessageBox(pm::HWND_DESKTOP, pm::NULLHANDLE, QuitQuestion, "KVORA", 0, pm::MB_YESNO | pm::MB_QUERY) ==
         pm::MBID_YES;
}

// False when the user quit instead of giving the values.
bool makeControl() {
  pm::WinMessageBox(pm::HWND_DESKTOP, pm::NULLHANDLE, "Please fill the values in the dialog box to create control file",
                    "Control file not found", 0, pm::MB_OK);
  {
    std::lock_guard lock(modelLock);
    xnumber = ynumber = znumber = 4;
    lnumber = 1;
    ManningInit = 50.0;
    discharge = 1.0;
    level = 1.0;
  }
  // Shown again after a refused value, the dialog holds what was typed and
  // names the refused fields.
  TypedForm form;
  for (;;) {
    int button = pm::DID_OK;
    if (editMain(pm::NULLHANDLE, &button, &form) == 1) break;
    if (button == pm::DID_CANCEL && userQuits()) return false;
  }
  std::lock_guard lock(modelLock);
  writeControlMin();
  return true;
}

// Position of node n of `count` nodes spread evenly from a to b. A single
// node line stands at a (the even spread would divide by zero).
double spread(double a, double b, int n, int count) {
  if (count <= 1) return a;
  return a + (b - a) * (n - 1) / (count - 1);
}

void writeRectangle(double x0, double x1, double y0, double y1, double bed) {
  TextFile out("koordina", TextFile::Create);
  for (int i = 1; i <= xnumber; ++i)
    for (int j = 1; j <= ynumber; ++j)
      out.printf("%d %d %lf %lf %lf\n", i, j, spread(x0, x1, i, xnumber), spread(y0, y1, j, ynumber), bed);
  out.close();
}

// The rectangle spanned by the points of `geodata`; false when it holds no
// point (the extremes would stay at +-1e10).
bool geodataBox(CharSource& geo, double& xmin, double& xmax, double& ymin, double& ymax) {
  xmax = ymax = -1e10;
  xmin = ymin = 1e10;
  bool any = false;
  for (int n = 0; n < 100000; ++n) {
    int c = geo.get();
    if (c == EOF) break;
    if (c != 'E') continue;
    double x = 0.0, y = 0.0;
    if (!geo.readReal(x) || !geo.readReal(y)) continue;
    any = true;
    if (x > xmax) xmax = x;
    if (x < xmin) xmin = x;
    if (y > ymax) ymax = y;
    if (y < ymin) ymin = y;
  }
  return any;
}

// False when the user quit instead of giving the dimensions.
bool makeKoordina() {
  const char* text = NoGeodataText;
  const char* caption = "Koordina and geodata files not found";
  {
    CharSource geo("geodata");
    if (geo.ok()) {
      double xmin, xmax, ymin, ymax;
      if (geodataBox(geo, xmin, xmax, ymin, ymax)) {
        writeRectangle(xmin, xmax, ymin, ymax, 0.0);
        return true;
      }
      text = EmptyGeodataText;
      caption = "Koordina file not found";
    }
  }
  pm::WinMessageBox(pm::HWND_DESKTOP, pm::NULLHANDLE, text, caption, 0, pm::MB_OK);
  TypedForm form;
  while (!(xdial > 1e-10 && ydial > 1e-10)) {
    const int button = channel_set(pm::NULLHANDLE, &form);
    if (button == pm::DID_CANCEL) {
      if (userQuits()) return false;
      continue;
    }
    // Shown again, the dialog holds what was typed and says what was refused.
    const bool length = xdial > 1e-10, width = ydial > 1e-10;
    if (length && width) break;
    form.refused = length ? "Refused width: above 0" : width ? "Refused length: above 0" : "Refused both: above 0";
  }
  writeRectangle(0.0, xdial, 0.0, ydial, zdial);
  return true;
}

}  // namespace

bool prepareNewCase() {
  if (!scanG1() && !makeControl()) return abandonStart();
  if (findCaseFile("koordina").empty() && !makeKoordina()) return abandonStart();
  startTask(InitialThread);
  return true;
}

void mainWindowNotice(const char* text) { infoBox(text, pm::MB_OK | pm::MB_INFORMATION); }

void mainCommand(int command) {
  switch (command) {
    case 5377:  // Read control: no action
      break;
    case 5378:
      underModelLock(writeControl);
      break;
    case 5379:
      if (initialised()) writekoor();  // takes the model lock itself
      break;
    case 5380:
      guardedStart(gFlagRead, {&gFlagFlow}, [] {
        statusText(mc_program, " Reading result file ");
        show();
      }, ReadThread);
      break;
    case 5381:
      guardedStart(gFlagWriteR, {&gFlagRead}, [] {
        statusText(mc_program, " WriteRes             ");
        statusText(mc_message, " writing result file ");
        show();
      }, WriteResThread);
      break;
    case 5394:
      underModelLock(readConRes);
      break;
    case 5393:
      underModelLock(writeConRes);
      break;
    case 600:
      guardedStart(gFlagWriteX, {}, [] {
        statusText(mc_program, " Writing XCYC file ");
        show();
      }, WriteThread);
      break;
    case 7223:
      makePorosityFile();
      break;
    case 5410:
      gridEditor();
      break;
    case 5409:
      parameterDialog(editWaterflow);
      break;
    case 5412:
      parameterDialog(editSedimData);
      break;
    case 5400:
      parameterDialog(editSedimParam);
      break;
    case 5442:
      if (claim(gFlagFlow, {&gFlagSedim, &gFlagRead})) {
        statusText(mc_program, " Water flow calculation ");
        show();
        startTask(VindelThread);
        show();
      } else {
        infoBox(BlockedText, pm::MB_OK | pm::MB_ERROR);
      }
      break;
    case 109:
      guardedStart(gFlagSedim, {&gFlagFlow, &gFlagRead}, [] {
        statusText(mc_program, " Suspended Sediments ");
        show();
      }, SedimentThread);
      break;
    case 106:
      guardedStart(gFlagMap, {}, nullptr, MapThread);
      break;
    case 107:
      guardedStart(gFlagLong, {}, nullptr, LongThread);
      break;
    case 301:
      guardedStart(gFlagCross, {}, nullptr, CrossThread);
      break;
    case 108:
      guardedStart(gFlag3D, {}, nullptr, ThreeThread);
      break;
    case 105:
      guardedStart(gFlagAnim, {}, nullptr, AnimateThread);
      break;
    case 5632:
      infoBox("On-line help is not implemented yet. Please use the User's Manual", pm::MB_OK);
      break;
    default:
      break;
  }
}

pm::Mr ClientWinProc1(pm::Hwnd window, pm::Msg message, pm::Mp mp1, pm::Mp mp2) {
  if (FlagStart == 0) {
    FlagStart = 1;
    prepareNewCase();
  }
  switch (message) {
    case pm::WM_COMMAND:
      mainCommand(static_cast<int>(mp1 & 0xFFFF));
      return 1;
    case pm::WM_ERASEBACKGROUND:
      return 1;
    default:
      return pm::WinDefWindowProc(window, message, mp1, mp2);
  }
}
