#include "graphics/GraphicsFrame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "model/flags.h"
#include "model/grid.h"
#include "model/settings.h"
#include "platform/pmres.h"

using namespace pm;

Hab habMap, habLong, habCross, hab2, habAnim;
Hwnd blockedBoxOwner;

double m_xscale, m_yscale, m_movex, m_movey, var_mult_scale = 1.0;
double l_xscale, l_zscale, l_movex, l_movey;
double vl_mult_scale = 1.0, cl_mult_scale = 1.0, dl_mult_scale = 1.0, kl_mult_scale = 1.0;
double c_yscale, c_zscale, c_movex, c_movey, v_mult_scale = 1.0;
double a_xscale, a_yscale, a_movex, a_movey;
float horAdjust = 1.0f, vertAdjust = 1.0f;
char nodeLimitNote[96];

namespace {

bool holds(const std::vector<MenuItem>& items, unsigned id) {
  for (const MenuItem& item : items) {
    if (item.children.empty() ? !item.separator && item.id == static_cast<int>(id) : holds(item.children, id))
      return true;
  }
  return false;
}

// A shared command acts only in a window whose menu holds its item.
bool menuHolds(const GraphicsWindow& w, unsigned id) {
  auto menu = findMenu(w.menuId);
  return menu && holds(menu->items, id);
}

// The node and size settings are shared by all windows and set by their
// commands without a look at the grid. A rebuild takes a node back to the
// last grid line that has cells (line n bounds the last cell; n+1 holds only
// boundary values) and the size to 0..lnumber, and the info line tells which
// choice it limited.
void limitNodes() {
  auto limit = [](int& node, int last, const char* name) {
    const int wanted = node;
    node = std::clamp(node, 1, std::max(last, 1));
    if (node == wanted) return;
    const std::size_t used = std::strlen(nodeLimitNote);
    std::snprintf(nodeLimitNote + used, sizeof nodeLimitNote - used, "%s%s %d beyond the grid: %d", used ? "; " : "  ",
                  name, wanted, node);
  };
  limit(xnode, xnumber, "i");
  limit(ynode, ynumber, "j");
  limit(znode, znumber, "k");
  lnode = std::clamp(lnode, 0, std::max(lnumber, 0));
}

// Draws the picture; the caller holds the model lock. The note of a limited
// node choice is told by this picture only.
void drawPicture(GraphicsWindow& w) {
  limitNodes();
  if (w.ownSegments) {
    if (w.picture) w.picture(w.hps);
  } else {
    GpiSetDrawingMode(w.hps, DM_RETAIN);
    GpiOpenSegment(w.hps, w.segment);
    if (w.picture) w.picture(w.hps);
    GpiCloseSegment(w.hps);
    GpiSetDrawingMode(w.hps, DM_DRAW);
  }
  nodeLimitNote[0] = 0;
}

void create(GraphicsWindow& w, Hwnd hwnd) {
  w.client = hwnd;
  w.hdc = WinOpenWindowDC(hwnd);
  w.hps = GpiCreatePS(*w.hab, w.hdc, PU_LOENGLISH, true);
  WinSetActiveWindow(HWND_DESKTOP, hwnd);
  if (w.view)
    for (double* m : w.view->multipliers)
      if (m) *m = 1.0;
  std::lock_guard model(modelLock);
  if (w.setUp) {
    limitNodes();
    w.setUp(hwnd);
  }
  drawPicture(w);
}

void paint(GraphicsWindow& w, Hwnd hwnd) {
  WinBeginPaint(hwnd, w.hps, nullptr);
  GpiErase(w.hps);
  GpiDrawChain(w.hps);
  if (w.particleSegment) GpiDrawDynamics(w.hps);
  WinEndPaint(w.hps);
}

// The picture as the window shows it, written as a metafile; no rebuild.
void save(GraphicsWindow& w) {
  if (!w.metafile) return;
  Hdc meta = DevOpenMetafileDC(*w.hab);
  GpiAssociate(w.hps, nullptr);
  GpiAssociate(w.hps, meta);
  GpiDrawChain(w.hps);
  GpiAssociate(w.hps, nullptr);
  GpiAssociate(w.hps, w.hdc);
  w.hmf = DevCloseDC(meta);
  GpiSaveMetaFile(w.hmf, w.metafile);
}

// The view commands on the window's copy. False for an id that is none.
bool viewCommand(const GraphicsView& v, unsigned id) {
  const bool f = v.singlePrecisionSteps;
  const double grow = f ? double(1.2f) : 1.2;
  switch (id) {
    case 408: *v.moveX -= f ? double(0.14f) : 0.14; break;
    case 403: *v.moveX += f ? double(0.16f) : 0.16; break;
    case 404: *v.moveY += f ? double(0.2f) : 0.2; break;
    case 405: *v.moveY -= f ? double(0.21f) : 0.21; break;
    case 402: *v.scaleX *= grow; *v.scaleY *= grow; break;
    case 401: *v.scaleX /= 1.25; *v.scaleY /= 1.25; break;
    case 406: *v.scaleX *= grow; break;
    case 407: *v.scaleX /= 1.25; break;
    case 416: *v.scaleY *= 1.25; break;
    case 417: *v.scaleY /= 1.25; break;
    case 414:
    case 415:
      if (double* m = v.multiplier ? v.multiplier() : nullptr) *m *= id == 414 ? v.varEnlarge : v.varShrink;
      break;
    default: return false;
  }
  return true;
}

// Back: the view the window opened with, its scales and its offsets, so that
// the case comes back where the home view put it.
void back(GraphicsWindow& w) {
  const GraphicsView& v = *w.view;
  *v.scaleX = w.homeX;
  *v.scaleY = w.homeY;
  *v.moveX = w.homeMoveX;
  *v.moveY = w.homeMoveY;
  if (v.backResetsMultiplier && v.multiplier)
    if (double* m = v.multiplier()) *m = 1.0;
}

// Graph letter, node and size choices; false for an id that is none. The
// node and size settings change under the model lock, as the letter does.
bool settingCommand(unsigned id) {
  static const int zChoice[] = {1, 2, 3, 5, 8, 10, 15, 20};                      // 709..716
  static const int yChoice[] = {2, 5, 8, 11, 14, 17, 21, 25, 30};                 // 809..817
  static const int xChoice[] = {2, 5, 8, 11, 14, 17, 21, 25, 30, 40, 50, 60, 70}; // 909..921
  int* node = nullptr;
  int value = 0, step = 0;
  switch (id) {
    case 700: setGraph('c'); return true;
    case 701: setGraph('V'); return true;
    case 702: setGraph('d'); return true;
    case 703: setGraph('e'); return true;
    case 1703: setGraph('p'); return true;
    case 1704: setGraph('g'); return true;
    case 705: case 706: case 707: node = &lnode; value = static_cast<int>(id) - 705; break;
    case 964: node = &znode; step = 1; break;
    case 965: node = &znode; step = -1; break;
    case 962: node = &ynode; step = 1; break;
    case 963: node = &ynode; step = -1; break;
    case 960: node = &xnode; step = 1; break;
    case 961: node = &xnode; step = -1; break;
    default:
      if (id >= 717 && id <= 723) node = &lnode, value = static_cast<int>(id) - 714;
      else if (id >= 709 && id <= 716) node = &znode, value = zChoice[id - 709];
      else if (id >= 809 && id <= 817) node = &ynode, value = yChoice[id - 809];
      else if (id >= 909 && id <= 921) node = &xnode, value = xChoice[id - 909];
      else return false;
  }
  std::lock_guard model(modelLock);
  *node = step != 0 ? *node + step : value;
  return true;
}

// The timer commands; false for an id that is none.
bool timerCommand(GraphicsWindow& w, Hwnd hwnd, unsigned id) {
  static const std::uint32_t interval[] = {2000, 5000, 10000, 20000, 50000, 100000};  // 951..956
  if (id >= 951 && id <= 956) w.timerInterval = interval[id - 951];
  else if (id == 957) WinStartTimer(*w.hab, hwnd, w.timerId, w.timerInterval);
  else if (id == 958) WinStopTimer(*w.hab, hwnd, w.timerId);
  else return false;
  return true;
}

void command(GraphicsWindow& w, Hwnd hwnd, unsigned id) {
  if (w.command) {
    Command done = w.command(hwnd, id);
    if (done == Command::Rebuild) requestRebuild(w);
    if (done != Command::NotMine) return;
  }
  if (!menuHolds(w, id)) return;
  if (id == 100) {
    save(w);
  } else if (w.timerId && timerCommand(w, hwnd, id)) {
  } else if (settingCommand(id)) {
    requestRebuild(w);
  } else if (w.view && id == 409) {
    back(w);
    requestRebuild(w);
  } else if (w.view && viewCommand(*w.view, id)) {
    requestRebuild(w);
  }
}

void destroy(GraphicsWindow& w) {
  GpiDeleteSegment(w.hps, w.segment);
  if (w.particleSegment) GpiDeleteSegment(w.hps, w.particleSegment);
  GpiAssociate(w.hps, nullptr);
  GpiDestroyPS(w.hps);
  w.hps = nullptr;
}

}  // namespace

void setGraph(char letter) {
  std::lock_guard model(modelLock);
  graph = letter;
}

void requestRebuild(GraphicsWindow& w) {
  GpiDeleteSegment(w.hps, w.segment);
  if (w.particleSegment) GpiDeleteSegment(w.hps, w.particleSegment);
  WinInvalidateRect(w.client);
  WinPostMsg(w.client, WM_REBUILD, 0, 0);
}

Mr graphicsWindowProc(GraphicsWindow& w, Hwnd hwnd, Msg msg, Mp mp1, Mp mp2) {
  if (msg != WM_CREATE && msg != WM_DESTROY && w.message && w.message(hwnd, msg, mp1, mp2)) return 0;
  switch (msg) {
    case WM_CREATE: create(w, hwnd); return 0;
    case WM_PAINT: paint(w, hwnd); return 0;
    case WM_COMMAND: command(w, hwnd, SHORT1FROMMP(mp1)); return 0;
    case WM_TIMER:
      if (w.timerId && mp1 == w.timerId) requestRebuild(w);
      return 0;
    case WM_REBUILD: {
      std::lock_guard model(modelLock);
      drawPicture(w);
      return 0;
    }
    case WM_DESTROY: destroy(w); return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void graphicsThread(GraphicsWindow& w) {
  if (const GraphicsView* v = w.view) {
    std::lock_guard model(modelLock);
    w.homeX = *v->homeX;
    w.homeY = *v->homeY;
    w.homeMoveX = movex;
    w.homeMoveY = movey;
    if (v->ownHome) v->ownHome(w.homeX, w.homeY, w.homeMoveX, w.homeMoveY);
    *v->scaleX = w.homeX;
    *v->scaleY = w.homeY;
    *v->moveX = w.homeMoveX;
    *v->moveY = w.homeMoveY;
  }
  *w.hab = WinInitialize();
  Hmq hmq = WinCreateMsgQueue(*w.hab);
  WinRegisterClass(*w.hab, w.className, w.proc, CS_SIZEREDRAW);
  w.frame = WinCreateStdWindow(w.className, w.title,
                               FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINBUTTON |
                                   FCF_MAXBUTTON | FCF_SHELLPOSITION | FCF_TASKLIST,
                               w.menuId, &w.client);
  Qmsg q;
  while (WinGetMsg(*w.hab, q)) WinDispatchMsg(*w.hab, q);
  if (w.afterLoop) w.afterLoop(w.frame);
  WinDestroyWindow(w.frame);
  WinDestroyMsgQueue(hmq);
  WinTerminate(*w.hab);
  std::lock_guard<std::mutex> flags(flagLock);
  *w.busyFlag = 0;
}

bool guardedBedChange(GraphicsWindow& w, void (*routine)()) {
  // The flags are tested while the model lock is held, so a task that
  // starts after the test finds the bed change complete.
  bool free;
  {
    std::lock_guard model(modelLock);
    {
      std::lock_guard<std::mutex> flags(flagLock);
      free = gFlagInit == 1 && !gFlagFlow && !gFlagSedim && !gFlagRead;
    }
    if (free) routine();
  }
  if (!free)
    WinMessageBox(HWND_DESKTOP, blockedBoxOwner ? blockedBoxOwner : w.client,
                  "The model you are trying to start is currently blocked by another process",
                  "Information message", 0, MB_OK | MB_ERROR);
  return free;
}
