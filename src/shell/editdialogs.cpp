// The grid's small modal dialogs.
#include "shell/editdialogs.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "model/files.h"
#include "model/flags.h"
#include "model/grid.h"
#include "model/tables.h"
#include "platform/pmdlg.h"
#include "platform/pmwin.h"
#include "shell/dialogs.h"
#include "shell/shownTexts.h"

int idial = 0, jdial = 0;
double xdial = 0.0, ydial = 0.0, zdial = 0.0;

namespace {

using pm::Hwnd;

enum : int { ButtonOk = 3779, ButtonCancel = 3778, ButtonHelp = 3777 };

// Most attractions the W 7 table holds (used from index 1).
constexpr int maxAttractions = 199;

// Reads a decimal number from the first `chars` characters of an item with
// "%lf". A text that is no number, or no finite one, leaves `value` as it was.
void readDecimal(Hwnd dialog, int item, int chars, double& value) {
  char text[16];
  pm::WinQueryDlgItemText(dialog, item, chars + 1, text);
  double v;
  if (std::sscanf(text, "%lf", &v) == 1 && std::isfinite(v)) value = v;
}

// The same in single precision ("%f"), as the attraction values are read.
void readSingle(Hwnd dialog, int item, int chars, double& value) {
  char text[16];
  pm::WinQueryDlgItemText(dialog, item, chars + 1, text);
  float v;
  if (std::sscanf(text, "%f", &v) == 1 && std::isfinite(v)) value = v;
}

// Reads a whole number; no number leaves `value` as it was.
void readInteger(Hwnd dialog, int item, int& value) {
  short v;
  if (pm::WinQueryDlgItemShort(dialog, item, &v, true)) value = v;
}

bool insideGrid(int i, int j) { return i >= 1 && i <= xnumber && j >= 1 && j <= ynumber; }

void setText(Hwnd dialog, int item, const std::string& text) { pm::WinSetDlgItemText(dialog, item, text.c_str()); }

}  // namespace

int clampNodeLine(int v, int n) {
  if (v < 2) return 1;
  if (v > n) return n;
  return v;
}

int channel_set(Hwnd owner, TypedForm* form) {
  Hwnd d = pm::WinLoadDlg(pm::HWND_DESKTOP, owner, 2001);
  if (!d) return pm::DID_CANCEL;
  if (form) form->restore(d, 2013);
  const int button = pm::WinProcessDlg(d);
  if (button == ButtonOk) {
    readDecimal(d, 5203, 10, xdial);
    readDecimal(d, 5204, 10, ydial);
    if (form) form->keep(d, {5203, 5204});
  }
  pm::WinDestroyWindow(d);
  return button;
}

int coor_set(Hwnd owner, bool* pressedOk) {
  if (pressedOk) *pressedOk = false;
  Hwnd d = pm::WinLoadDlg(pm::HWND_DESKTOP, owner, 5200);
  if (!d) return 0;
  idial = clampNodeLine(idial, xnumber);
  jdial = clampNodeLine(jdial, ynumber);
  pm::WinSetDlgItemShort(d, 5201, idial, true);
  pm::WinSetDlgItemShort(d, 5202, jdial, true);
  ShownTexts shown;
  shown.setf(d, 5203, "%9.4lf ", xdial);
  shown.setf(d, 5204, "%9.4lf ", ydial);
  shown.setf(d, 5205, "%9.4lf ", zdial);
  int result = 0;
  if (pm::WinProcessDlg(d) == ButtonOk) {
    if (pressedOk) *pressedOk = true;
    readInteger(d, 5201, idial);
    readInteger(d, 5202, jdial);
    if (insideGrid(idial, jdial)) {
      // A coordinate left as shown keeps its exact value.
      if (!shown.unedited(d, 5203)) readDecimal(d, 5203, 10, xdial);
      if (!shown.unedited(d, 5204)) readDecimal(d, 5204, 10, ydial);
      if (!shown.unedited(d, 5205)) readDecimal(d, 5205, 10, zdial);
      result = 1;
    }
  }
  pm::WinDestroyWindow(d);
  return result;
}

void attractset(Hwnd owner, int i, int j, int type) {
  Hwnd d = pm::WinLoadDlg(pm::HWND_DESKTOP, owner, 9001);
  if (!d) return;
  i = clampNodeLine(i, xnumber);
  j = clampNodeLine(j, ynumber);
  double strength = 1.0, decay = 1.0;
  int edited = 0;  // the entry edited, 0 for a new one
  {
    std::lock_guard lock(modelLock);
    for (int n = 1; n <= AttractNo && n <= maxAttractions; n++)
      if (Attract[n].i == i && Attract[n].j == j && Attract[n].type == type) edited = n;
    if (edited) {
      strength = Attract[edited].strength;
      decay = Attract[edited].decay;
    }
  }
  setText(d, 1110, "I value");
  setText(d, 1111, "J value");
  setText(d, 1112, "Prop. Attr.");
  setText(d, 1113, "SQ. Attr");
  pm::WinSetDlgItemShort(d, 1100, i, true);
  pm::WinSetDlgItemShort(d, 1101, j, true);
  setText(d, 1102, cformat("%4.1f ", strength));
  setText(d, 1103, cformat("%4.1f ", decay));
  if (pm::WinProcessDlg(d) == ButtonOk) {
    readInteger(d, 1100, i);
    readInteger(d, 1101, j);
    readSingle(d, 1102, 7, strength);
    readSingle(d, 1103, 7, decay);
    if (insideGrid(i, j) && strength > -1000 && strength < 1000 && decay > 0 && decay < 1000) {
      std::lock_guard lock(modelLock);
      // The list may have shrunk while the dialog was open: then it is a new one.
      if (edited > AttractNo) edited = 0;
      if (!edited && AttractNo < maxAttractions) edited = ++AttractNo;
      if (edited) Attract[edited] = {i, j, type, strength, decay};
    }
  }
  pm::WinDestroyWindow(d);
}
