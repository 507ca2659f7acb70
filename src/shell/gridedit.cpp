#include "shell/gridedit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "graphics/MapWindow.h"
#include "model/files.h"
#include "model/flags.h"
#include "model/grid.h"
#include "model/scanner.h"
#include "model/settings.h"
#include "model/tables.h"
#include "platform/pmwin.h"
#include "sediment/bedchange.h"
#include "shell/bedinter.h"
#include "shell/editdialogs.h"
#include "shell/geodata.h"
#include "shell/gridgen.h"

using namespace pm;

double e_xscale = 1, e_yscale = 1, e_movex = 0, e_movey = 0;
int FlagNoMovePoint = 0;
int FlagHit = 0, iHit = 0, jHit = 0;
float *xg = nullptr, *yg = nullptr, *zg = nullptr;
int NoGeo = 0;
int FlagMapRead = 0;
Hwnd hwndEdit, hwndEditFrame;

namespace {

// Drawing scale of the last picture.
double sxDraw = 1, syDraw = 1;
// Where the last press was.
int pressX = 0, pressY = 0;
// Level class bounds of the bed points.
float zBound[4] = {0, 0, 0, 0};

constexpr const char* kErrorCaption = "Error message";

void errorBox(const char* text) {
  WinMessageBox(HWND_DESKTOP, hwndEditFrame, text, kErrorCaption, 0, MB_OK | MB_ERROR);
}

// The editor shows a change at once: the paint is sent to itself.
void redraw(Hwnd hwnd) {
  if (hwnd) WinSendMsg(hwnd, WM_PAINT, 0, 0);
}

void homeView() {
  e_xscale = xscale;
  e_yscale = yscale;
  e_movex = movex;
  e_movey = movey;
}

// The first node within 5 units of (x, y) in both directions, searched by i
// then j; false when none is.
bool findNode(int x, int y, int& hi, int& hj) {
  for (int i = 1; i <= xnumber; ++i)
    for (int j = 1; j <= ynumber; ++j) {
      const Point p = editScreenPoint(xval[i][j], yval[i][j]);
      if (std::abs(p.x - x) < 5 && std::abs(p.y - y) < 5) {
        hi = i;
        hj = j;
        return true;
      }
    }
  return false;
}

void showHit(Hwnd hwnd) {
  if (!hwnd) return;
  Hps ps = WinGetPS(hwnd);
  if (!ps) return;
  char text[32];
  std::snprintf(text, sizeof text, "Hit %2d %2d", iHit, jHit);
  GpiCharStringAt(ps, {100, 10}, 9, text);
  WinReleasePS(ps);
}

long bedColor(float z) {
  if (z < zBound[0]) return CLR_RED;
  if (z < zBound[1]) return CLR_PINK;
  if (z < zBound[2]) return CLR_YELLOW;
  if (z < zBound[3]) return CLR_GREEN;
  return CLR_BLUE;
}

// Reads the bed points of `geodata` for the map; a message box on failure.
// The map reads the file as the bed interpolation does, so that it shows the
// points the interpolation uses; they are kept in single precision.
void makeMap() {
  GeoPoints points;
  {
    CharSource in("geodata");
    if (!in.ok()) {
      errorBox("Could not open 'geodata' file");
      return;
    }
    points.letters = countGeoLetters(in, BedPointScan);
  }
  std::fprintf(stderr, "NoGeo: %d\n", points.letters);
  const std::size_t room = std::size_t(points.letters) + 2;
  xg = static_cast<float*>(std::calloc(room, sizeof(float)));
  yg = static_cast<float*>(std::calloc(room, sizeof(float)));
  zg = static_cast<float*>(std::calloc(room, sizeof(float)));
  if (!xg || !yg || !zg || !allocateGeoPoints(points, points.letters, nullptr)) {
    releaseEditMap();
    errorBox("Can not allocate enough memory");
    return;
  }
  {
    CharSource in("geodata");
    if (in.ok()) readGeoPoints(in, BedPointScan, points, nullptr);
  }
  float zmax = -1000, zmin = 10000;
  for (int n = 1; n <= points.count; ++n) {
    xg[n] = float(points.x[n]);
    yg[n] = float(points.y[n]);
    zg[n] = float(points.z[n]);
    if (std::fabs(xg[n]) > 1e6f) std::fprintf(stderr, "xg = %e\n", double(xg[n]));
    zmax = std::max(zmax, zg[n]);
    zmin = std::min(zmin, zg[n]);
  }
  NoGeo = points.count;
  for (int k = 1; k <= 4; ++k) zBound[k - 1] = zmin + float(k) * (zmax - zmin) / 5.0f;
  FlagMapRead = 1;
}

// The dialog shows and edits one node: the last picked one, brought into the
// grid as the dialog brings its node numbers (so before any pick, node 1, 1).
void coordinatesCommand(Hwnd hwnd) {
  {
    std::lock_guard lock(modelLock);
    if (!xval || !zval) return;
    idial = clampNodeLine(iHit, xnumber);
    jdial = clampNodeLine(jHit, ynumber);
    xdial = xval[idial][jdial];
    ydial = yval[idial][jdial];
    zdial = zval[idial][jdial][1];
  }
  bool ok = false;
  if (coor_set(hwndEditFrame, &ok) == 1) {
    {
      std::lock_guard lock(modelLock);
      xval[idial][jdial] = xdial;
      yval[idial][jdial] = ydial;
      zval[idial][jdial][1] = zdial;
    }
    redraw(hwnd);
  } else if (ok) {  // Cancel, Help and Escape only close the dialog
    errorBox("You filled out something wrong in the dialog box");
  }
}

// The bed of every column as the levels above it were last laid out for it
// (when the editor opened, or at the last Apply changes); empty: unknown.
std::vector<double> keptBeds;

void keepBeds() {
  keptBeds.assign(std::size_t(xnumber) * std::size_t(ynumber), 0.0);
  for (int i = 1; i <= xnumber; ++i)
    for (int j = 1; j <= ynumber; ++j) keptBeds[std::size_t(i - 1) * ynumber + (j - 1)] = zval[i][j][1];
}

bool bedsKept() { return keptBeds.size() == std::size_t(xnumber) * std::size_t(ynumber); }

double keptBed(int i, int j) { return keptBeds[std::size_t(i - 1) * ynumber + (j - 1)]; }

bool bedEdited(int i, int j) { return !bedsKept() || zval[i][j][1] != keptBed(i, j); }

// Apply changes: the editor, the generators and the bed interpolation move
// only the bed node of a column; its levels 2..n still stand where the old
// bed put them. Every edited column is laid out again between its new bed and
// its kept surface (or roof), as a bed change does, so that the solver's
// geometry is computed from the edited grid. A column whose bed reaches its
// surface cannot be laid out: then nothing is applied, and such a bed goes
// back to the one its column was laid out for, so that no picture and no
// koordina.new holds a bed above its water.
void applyChanges() {
  std::string refused;
  {
    std::lock_guard lock(modelLock);
    if (!zval) return;
    const char* surface = FlagRoof == 0 ? "roof" : "water surface";
    int more = 0;
    for (int i = 1; i <= xnumber; ++i)
      for (int j = 1; j <= ynumber; ++j) {
        if (!bedEdited(i, j) || zval[i][j][1] < zval[i][j][znumber]) continue;
        if (!refused.empty()) {
          ++more;
        } else {
          refused = cformat("The bed of node i=%d j=%d (%.4f m) is at or above its %s (%.4f m).\n", i, j,
                            zval[i][j][1], surface, zval[i][j][znumber]);
          if (bedsKept())
            refused += cformat("It goes back to %.4f m, its bed at the last Apply changes (or when the editor "
                               "opened).\n",
                               keptBed(i, j));
        }
        if (bedsKept()) zval[i][j][1] = keptBed(i, j);
      }
    if (more > 0 && bedsKept())
      refused += cformat("%d more %s at or above %s %s %s back as well.\n", more, more == 1 ? "node" : "nodes",
                         more == 1 ? "its" : "their", surface, more == 1 ? "goes" : "go");
    if (refused.empty()) {
      for (int i = 1; i <= xnumber; ++i)
        for (int j = 1; j <= ynumber; ++j)
          if (bedEdited(i, j)) stretchColumn(i, j, zval[i][j][1]);
      keepBeds();
    } else {
      refused += "The changes are not applied.";
    }
  }
  // The box waits for the user: no lock is held.
  if (!refused.empty()) {
    errorBox(refused.c_str());
    return;
  }
  std::lock_guard lock(flagLock);
  FlagGridChange = 1;
}

}  // namespace

Point editScreenPoint(double x, double y) {
  return {unitTrunc(sxDraw * x + 700.0 * e_movex), unitTrunc(syDraw * y + 400.0 * e_movey)};
}

void editPicture(Hps ps) {
  GpiSetMarker(ps, MARKSYM_EIGHTPOINTSTAR);
  if (FlagNoMovePoint == 1) {
    char text[32];
    std::snprintf(text, sizeof text, "Point mode, %2d", FastNo);
    GpiCharStringAt(ps, {100, 10}, 14, text);
  }
  double xm = 0.1, ym = 0.1;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      xm = std::max(xm, std::fabs(xval[i][j]));
      ym = std::max(ym, std::fabs(yval[i][j]));
    }
  const double s = std::min(700.0 / xm, 400.0 / ym);
  sxDraw = s * e_xscale;
  syDraw = s * e_yscale;
  GpiSetColor(ps, CLR_BLACK);
  auto node = [](int i, int j) { return editScreenPoint(xval[i][j], yval[i][j]); };
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      GpiMove(ps, node(i, j - 1));
      GpiLine(ps, node(i - 1, j - 1));
      GpiLine(ps, node(i - 1, j));
      GpiLine(ps, node(i, j));
      GpiLine(ps, node(i, j - 1));
    }
  auto inGrid = [](int i, int j) { return i >= 0 && i <= xnumber + 1 && j >= 0 && j <= ynumber + 1; };
  if (FastNo > 0) {
    GpiSetColor(ps, CLR_BLUE);
    for (int n = 1; n <= std::min(FastNo, 199); ++n)
      if (inGrid(iFast[n], jFast[n])) GpiMarker(ps, node(iFast[n], jFast[n]));
  }
  if (AttractNo > 0) {
    GpiSetMarker(ps, MARKSYM_SQUARE);
    static const long typeColor[4] = {CLR_RED, CLR_GREEN, CLR_PINK, CLR_CYAN};
    for (int n = 1; n <= std::min(AttractNo, 199); ++n) {
      const AttractRecord& a = Attract[n];
      if (!inGrid(a.i, a.j)) continue;
      GpiSetColor(ps, a.type >= 0 && a.type <= 3 ? typeColor[a.type] : CLR_BLACK);
      GpiMarker(ps, node(a.i, a.j));
    }
  }
  if (FlagMapRead == 1) {
    GpiSetMarker(ps, MARKSYM_SOLIDSQUARE);
    for (int n = 1; n <= NoGeo; ++n) {
      const Point p = editScreenPoint(xg[n], yg[n]);
      if (p.x > 0 && p.x < 1000 && p.y > 0 && p.y < 800) {
        GpiSetColor(ps, bedColor(zg[n]));
        GpiMarker(ps, p);
      }
    }
  }
}

void editButtonDown(Hwnd hwnd, int x, int y) {
  pressX = x;
  pressY = y;
  switch (FlagNoMovePoint) {
    case 0:
    case 1: {
      FlagHit = 0;
      int hi = 0, hj = 0;
      bool hit;
      {
        std::lock_guard lock(modelLock);
        hit = xval && findNode(x, y, hi, hj);
        if (hit) {
          FlagHit = 1;
          iHit = hi;
          jHit = hj;
          if (FlagNoMovePoint == 1 && FastNo < 199) {
            ++FastNo;
            iFast[FastNo] = hi;
            jFast[FastNo] = hj;
          }
        }
      }
      if (!hit) return;
      if (FlagNoMovePoint == 0)
        showHit(hwnd);
      else
        redraw(hwnd);
      return;
    }
    case 2:
      P2i1 = x;
      P2j1 = y;
      FlagNoMovePoint = 3;
      return;
    case 3: {
      P2i2 = x;
      P2j2 = y;
      const int r = std::max(std::abs(P2i2 - P2i1), 2 * std::abs(P2j2 - P2j1));
      if (r < 1) return;
      const double q = 700.0 / r;
      e_xscale *= q;
      e_yscale *= q;
      P2im = (P2i1 + P2i2) / 2;
      P2jm = (P2j1 + P2j2) / 2;
      e_movex -= (P2im - 700.0 * e_movex) * (q - 1) / 700.0;
      e_movey -= (P2jm - 400.0 * e_movey) * (q - 1) / 400.0;
      FlagNoMovePoint = 0;
      redraw(hwnd);
      return;
    }
    default:
      return;
  }
}

void editButtonUp(Hwnd hwnd, int x, int y) {
  if (FlagNoMovePoint != 0 || FlagHit != 1) return;
  {
    std::lock_guard lock(modelLock);
    xval[iHit][jHit] += (x - pressX) / sxDraw;
    yval[iHit][jHit] += (y - pressY) / syDraw;
  }
  FlagHit = 0;
  redraw(hwnd);
}

void editCommand(Hwnd hwnd, int id) {
  auto generate = [hwnd](void (*generator)()) {
    generator();  // takes the model lock itself
    redraw(hwnd);
  };
  auto attraction = [hwnd](int type) {
    attractset(hwndEditFrame, iHit, jHit, type);
    redraw(hwnd);
  };
  switch (id) {
    case 7222:
      if (FlagMapRead == 0) makeMap();
      redraw(hwnd);
      break;
    case 7221:
      startThread(BedInterThread);
      break;
    case 7224:
      applyChanges();
      break;
    case 7104:
      coordinatesCommand(hwnd);
      break;
    case 7105:
      FlagNoMovePoint = FlagNoMovePoint == 0 ? 1 : 0;
      redraw(hwnd);
      break;
    case 7106: {
      bool removed = false;
      {
        std::lock_guard lock(modelLock);
        if (FastNo > 0) {
          --FastNo;
          removed = true;
        }
      }
      if (removed) redraw(hwnd);
      break;
    }
    case 7107: attraction(0); break;
    case 7108: attraction(1); break;
    case 7109: attraction(2); break;
    case 7110: attraction(3); break;
    case 7111: {
      std::lock_guard lock(modelLock);
      if (AttractNo > 0) --AttractNo;
      break;
    }
    case 7200: generate(sides); break;
    case 7203: generate(elliptic); break;
    case 7201: generate(Itransfinite); break;
    case 7204: generate(Jtransfinite); break;
    case 7205: generate(Mtransfinite); break;
    case 7206: generate(transfinite); break;
    case 408: e_movex -= 0.14; redraw(hwnd); break;
    case 403: e_movex += 0.16; redraw(hwnd); break;
    case 404: e_movey += 0.2; redraw(hwnd); break;
    case 405: e_movey -= 0.21; redraw(hwnd); break;
    case 418: FlagNoMovePoint = 2; break;
    case 402: e_xscale *= 1.2; e_yscale *= 1.2; redraw(hwnd); break;
    case 401: e_xscale /= 1.25; e_yscale /= 1.25; redraw(hwnd); break;
    case 406: e_xscale *= 1.2; redraw(hwnd); break;
    case 407: e_xscale /= 1.25; redraw(hwnd); break;
    case 416: e_yscale *= 1.25; redraw(hwnd); break;
    case 417: e_yscale /= 1.25; redraw(hwnd); break;
    case 409: {
      std::lock_guard lock(modelLock);
      homeView();
    }
      redraw(hwnd);
      break;
    default:  // 5632 Help: nothing
      break;
  }
}

void releaseEditMap() {
  std::free(xg);
  std::free(yg);
  std::free(zg);
  xg = yg = zg = nullptr;
  NoGeo = 0;
  FlagMapRead = 0;
}

Mr ClientWinProcEdit(Hwnd hwnd, Msg msg, Mp mp1, Mp mp2) {
  switch (msg) {
    case WM_PAINT: {
      Rect update;
      Hps ps = WinBeginPaint(hwnd, nullptr, &update);
      if (!ps) return 0;
      WinSetActiveWindow(HWND_DESKTOP, hwnd);
      {
        std::lock_guard lock(modelLock);
        if (xval) editPicture(ps);
      }
      WinEndPaint(ps);
      return 0;
    }
    case WM_BUTTON1DOWN:
      editButtonDown(hwnd, int(SHORT1FROMMP(mp1)), int(SHORT2FROMMP(mp1)));
      return 0;
    case WM_BUTTON1UP:
      editButtonUp(hwnd, int(SHORT1FROMMP(mp1)), int(SHORT2FROMMP(mp1)));
      return 0;
    case WM_COMMAND:
      editCommand(hwnd, int(SHORT1FROMMP(mp1)));
      return 0;
    case WM_ERASEBACKGROUND:
      return 1;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

void keepEditorBeds() {
  std::lock_guard lock(modelLock);
  if (zval) keepBeds();
}

void EditThread() {
  {
    std::lock_guard lock(modelLock);
    homeView();
    if (zval) keepBeds();
  }
  FlagNoMovePoint = 0;
  FlagMapRead = 0;
  FlagHit = 0;
  Hab hab = WinInitialize();
  Hmq hmq = WinCreateMsgQueue(hab);
  WinRegisterClass(hab, "Edit Graphics", ClientWinProcEdit, CS_SIZEREDRAW);
  const unsigned flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON |
                         FCF_SHELLPOSITION | FCF_TASKLIST;
  Hwnd client;
  hwndEditFrame = WinCreateStdWindow("Edit Graphics", " Input Editor ", flags, 1001, &client);
  hwndEdit = client;
  Qmsg qmsg;
  while (WinGetMsg(hab, qmsg)) WinDispatchMsg(hab, qmsg);
  WinDestroyWindow(hwndEditFrame);
  hwndEdit = hwndEditFrame = NULLHANDLE;
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  // The map is released before the flag is cleared: a new editor may start
  // as soon as it is, and reads its own map.
  if (FlagMapRead == 1) releaseEditMap();
  {
    std::lock_guard<std::mutex> lock(flagLock);
    gFlagEdit = 0;
  }
}
