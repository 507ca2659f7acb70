// The parameter dialogs. Values are shown with formatted printing; decimals
// are read back from the first 7 characters of their field, and a field that
// is no number or lies outside its range keeps the setting's old value. A
// field the user left as it was shown keeps the setting's exact value. The
// user edits without any lock held; the values are stored under the model
// lock in one step.
#include "shell/dialogs.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "model/coefficients.h"
#include "model/files.h"
#include "model/flags.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/kyalloc.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "platform/pmdlg.h"
#include "platform/pmwin.h"
#include "shell/shownTexts.h"

using namespace pm;

const char* const SimplecRelaxRefused =
    "SIMPLEC needs a relaxation factor below 1 for the velocities: the earlier SIMPLEC choice and x-velocity relaxation are kept";

namespace {

constexpr int FieldChars = 7;  // characters of a field that a number is read from

std::string head(Hwnd d, int item) {
  char buffer[FieldChars + 1] = {};
  WinQueryDlgItemText(d, item, sizeof buffer, buffer);
  return buffer;
}

// "%f" of the first 7 characters: single precision, widened.
std::optional<double> readFloat(Hwnd d, int item) {
  float v;
  if (std::sscanf(head(d, item).c_str(), "%f", &v) != 1) return std::nullopt;
  return static_cast<double>(v);
}

// "%lf" of the first 7 characters, kept as read.
std::optional<double> readDouble(Hwnd d, int item) {
  double v;
  if (std::sscanf(head(d, item).c_str(), "%lf", &v) != 1) return std::nullopt;
  return v;
}

// "%d" of the first 7 characters.
std::optional<int> readInt(Hwnd d, int item) {
  int v;
  if (std::sscanf(head(d, item).c_str(), "%d", &v) != 1) return std::nullopt;
  return v;
}

// A signed 16-bit whole number.
std::optional<int> readShort(Hwnd d, int item) {
  short v;
  if (!WinQueryDlgItemShort(d, item, &v, true)) return std::nullopt;
  return v;
}

template <class T, class Test> std::optional<T> only(std::optional<T> v, Test test) {
  return v && test(*v) ? v : std::nullopt;
}

template <class T> void take(T& setting, const std::optional<T>& v) {
  if (v) setting = *v;
}

bool ticked(Hwnd d, int item) { return WinQueryButtonCheckstate(d, item) == 1; }

// A group of radio buttons standing for the values in `values`: the one of
// the setting is selected; afterwards the selected one's value, if any.
template <class T, std::size_t N> struct RadioGroup {
  int items[N];
  T values[N];
  void show(Hwnd d, T setting) const {
    for (std::size_t n = 0; n < N; ++n)
      if (values[n] == setting) WinCheckButton(d, items[n], 1);
  }
  std::optional<T> read(Hwnd d) const {
    for (std::size_t n = 0; n < N; ++n)
      if (ticked(d, items[n])) return values[n];
    return std::nullopt;
  }
};

// Loads, runs and destroys a dialog; `fill` before the run, `store` after
// it when the user ended it with `okButton`. The button that ended it.
template <class Fill, class Store> int runDialog(Hwnd owner, int resId, int okButton, Fill fill, Store store) {
  Hwnd d = WinLoadDlg(HWND_DESKTOP, owner, resId);
  if (!d) return DID_CANCEL;
  fill(d);
  const int button = WinProcessDlg(d);
  if (button == okButton) store(d);
  WinDestroyWindow(d);
  return button;
}

// The SIMPLEC correction divides by the centre coefficient of the u
// equation less its neighbours; with a velocity relaxation factor of 1 or
// more (that the solver uses, strictly between 0.01 and 2) that is zero or
// negative. The case reader refuses the same pair.
bool simplecRefused(char simpleFlag, double velocityRelax) {
  return simpleFlag != 'Y' && velocityRelax > 0.01 && velocityRelax < 2.0 && velocityRelax >= 1.0;
}

}  // namespace

void TypedForm::keep(Hwnd d, std::initializer_list<int> items) {
  for (int item : items) texts[item] = dialogItemText(d, item);
}

void TypedForm::restore(Hwnd d, int lineItem) const {
  for (const auto& [item, text] : texts) WinSetDlgItemText(d, item, text.c_str());
  WinSetDlgItemText(d, lineItem, refused.c_str());
}

int editMain(Hwnd owner, int* button, TypedForm* form) {
  int result = 0;
  ShownTexts shown;
  const int pressed = runDialog(
      owner, 4001, DID_OK,
      [&shown, form](Hwnd d) {
        WinSetDlgItemText(d, 4002, Title);
        WinSetDlgItemShort(d, 4003, xnumber, true);
        WinSetDlgItemShort(d, 4004, ynumber, true);
        WinSetDlgItemShort(d, 4005, znumber, true);
        WinSetDlgItemShort(d, 4006, lnumber, true);
        shown.setf(d, 4007, "%6.2f ", level);
        shown.setf(d, 4008, "%4.1f ", ManningInit);
        shown.setf(d, 4009, "%8.3f ", discharge);
        // A text typed again as it was shown still keeps the exact setting.
        if (form) form->restore(d, 4010);
      },
      [&result, &shown, form](Hwnd d) {
        char title[30] = {};
        WinQueryDlgItemText(d, 4002, sizeof title, title);
        const auto more3 = [](int v) { return v > 3; };
        const auto x = only(readShort(d, 4003), more3), y = only(readShort(d, 4004), more3),
                   z = only(readShort(d, 4005), more3), l = only(readShort(d, 4006), [](int v) { return v > 0; });
        const auto lev = shown.read(d, 4007, level, readFloat);
        const auto man = only(shown.read(d, 4008, ManningInit, readFloat), [](double v) { return v > 0 && v < 200; });
        const auto q = only(shown.read(d, 4009, discharge, readFloat), [](double v) { return v > 0; });
        std::lock_guard hold(modelLock);
        std::snprintf(Title, sizeof Title, "%s", title);
        if (!(x && y && z && l && lev && man && q)) {
          if (!form) return;
          form->keep(d, {4003, 4004, 4005, 4006, 4007, 4008, 4009});
          const std::pair<bool, const char*> fields[] = {
              {bool(x), "streamwise lines (4 or more)"},   {bool(y), "cross-stream lines (4 or more)"},
              {bool(z), "vertical lines (4 or more)"},     {bool(l), "sediment sizes (1 or more)"},
              {bool(lev), "water level (a number)"},       {bool(man), "Manning's M (above 0, below 200)"},
              {bool(q), "water discharge (above 0)"}};
          form->refused = "Refused";
          const char* sep = " ";
          for (const auto& [taken, name] : fields)
            if (!taken) form->refused += sep, form->refused += name, sep = ", ";
          return;
        }
        ManningInit = *man;
        discharge = *q;
        level = *lev;
        xnumber = *x;
        ynumber = *y;
        znumber = *z;
        lnumber = *l;
        result = 1;
      });
  if (form && (result == 1 || pressed != DID_OK)) form->clear();
  if (button) *button = pressed;
  return result;
}

void editWaterflow(Hwnd owner) {
  static const int souItems[] = {5031, 5032, 5033, 0, 5035, 5036};
  static const RadioGroup<int, 4> turbulence{{5057, 5058, 5059, 5060}, {0, 1, 2, 3}};
  bool refused = false;
  ShownTexts shown;
  const int button = runDialog(
      owner, 5000, DID_OK,
      [&shown](Hwnd d) {
        for (int n = 1; n <= 6; ++n) {
          shown.setf(d, 5000 + n, "%4.2f ", relax[n]);
          WinSetDlgItemShort(d, 5010 + n, sweeps[n], true);
          WinCheckButton(d, 5020 + n, blockcorr[n] == 1);
          if (souItems[n - 1]) WinCheckButton(d, souItems[n - 1], sou[n] == 1);
        }
        WinCheckButton(d, 5050, lcray != 'Y');
        WinCheckButton(d, 5051, simple != 'Y');
        shown.setf(d, 5052, "%f ", TimeStep);
        shown.setf(d, 5056, "%f ", XksWall);
        shown.setf(d, 5055, "%4.2f ", RelaxRhieChow);
        shown.setf(d, 5100, "%ld  ", static_cast<long>(iterGlobalMax));
        turbulence.show(d, TurbulenceModel);
      },
      [&refused, &shown](Hwnd d) {
        std::optional<double> r[7];
        std::optional<int> s[7];
        int block[7] = {}, so[7] = {};
        for (int n = 1; n <= 6; ++n) {
          r[n] = only(shown.read(d, 5000 + n, relax[n], readFloat), [](double v) { return v > 0.001 && v < 2.0; });
          s[n] = only(readShort(d, 5010 + n), [](int v) { return v >= 1 && v <= 49; });
          block[n] = ticked(d, 5020 + n);
          if (souItems[n - 1]) so[n] = ticked(d, souItems[n - 1]);
        }
        const char newLcray = ticked(d, 5050) ? 'N' : 'Y';
        const char newSimple = ticked(d, 5051) ? 'N' : 'Y';
        const auto step = only(shown.read(d, 5052, TimeStep, readFloat), [](double v) { return v > 0; });
        const auto ks = only(shown.read(d, 5056, XksWall, readFloat), [](double v) { return v > 0 && v < 100; });
        const auto rhieChow = shown.read(d, 5055, RelaxRhieChow, readFloat);
        const auto iterations = only(shown.read(d, 5100, int(iterGlobalMax), readInt), [](int v) { return v > 0; });

        std::lock_guard hold(modelLock);
        refused = simplecRefused(newSimple, r[1].value_or(relax[1]));
        for (int n = 1; n <= 6; ++n) {
          if (n != 1 || !refused) take(relax[n], r[n]);
          take(sweeps[n], s[n]);
          blockcorr[n] = block[n];
          if (souItems[n - 1]) sou[n] = so[n];
        }
        lcray = newLcray;
        if (!refused) simple = newSimple;
        take(TimeStep, step);
        // A roughness typed in is the case's own from now on: one for all columns.
        if (ks && *ks != XksWall) XksWall = XksWallOfCase = *ks;
        take(RelaxRhieChow, rhieChow);
        take(iterGlobalMax, iterations);
      });
  if (button != DID_OK) return;
  {
    // Raised only now, so that the solver serving it finds the new values.
    std::lock_guard<std::mutex> hold(flagLock);
    FlagFlowParamChange = 1;
  }
  if (refused) WinMessageBox(HWND_DESKTOP, owner, SimplecRelaxRefused, "Parameters for water flow calculaton", 0,
                             MB_OK | MB_ERROR | MB_MOVEABLE);
}

void editSedimParam(Hwnd owner) {
  static const RadioGroup<char, 5> formula{{6101, 6103, 6105, 6104, 6102}, {'R', 'E', 'M', 'Y', 'A'}};
  static const RadioGroup<int, 3> initial{{6120, 6121, 6122}, {0, 1, 2}};
  static const RadioGroup<int, 3> recalc{{6123, 6124, 6134}, {0, 1, 2}};
  static const RadioGroup<int, 3> gradient{{6125, 6126, 6127}, {0, 1, 2}};
  constexpr int OK = 3779;
  struct Real {
    int item;
    double* setting;
  };
  static const Real reals[] = {{6110, &ConcFormCoeff}, {6111, &ConcFormTstar}, {6112, &ConcFormDstar},
                               {6113, &density},       {6114, &shieldscoeff},  {6115, &MaxBedChange},
                               {6133, &conv_morph}};
  ShownTexts shown;
  runDialog(
      owner, 6100, OK,
      [&shown](Hwnd d) {
        formula.show(d, SedimentFormula);
        for (const Real& r : reals) shown.setf(d, r.item, "%lf ", *r.setting);
        shown.setf(d, 6116, "%d ", iter_morph);
        initial.show(d, BedFlags[0]);
        recalc.show(d, BedFlags[1]);
        gradient.show(d, BedFlags[2]);
        WinCheckButton(d, 6128, BedFlags[3] != 0);
        WinCheckButton(d, 6130, BedFlags[4] != 0);
        WinCheckButton(d, 6117, SedimentScheme != 0);
        WinCheckButton(d, 6118, FlagZ0Small == 1);
      },
      [&shown](Hwnd d) {
        const auto f = formula.read(d);
        std::optional<double> values[std::size(reals)];
        for (std::size_t n = 0; n < std::size(reals); ++n)
          values[n] = shown.read(d, reals[n].item, *reals[n].setting, readDouble);
        const auto iterations = shown.read(d, 6116, iter_morph, readInt);
        const auto b0 = initial.read(d), b1 = recalc.read(d), b2 = gradient.read(d);
        const int b3 = ticked(d, 6128), b4 = ticked(d, 6130), scheme = ticked(d, 6117), z0 = ticked(d, 6118);

        std::lock_guard hold(modelLock);
        take(SedimentFormula, f);
        for (std::size_t n = 0; n < std::size(reals); ++n) take(*reals[n].setting, values[n]);
        take(iter_morph, iterations);
        take(BedFlags[0], b0);
        take(BedFlags[1], b1);
        take(BedFlags[2], b2);
        BedFlags[3] = b3;
        BedFlags[4] = b4;
        SedimentScheme = scheme;
        FlagZ0Small = z0;
        // The second-order sediment scheme needs its arrays before the next
        // sediment computation; kyalloc creates only those missing.
        if (SedimentScheme == 1 && (!catt || !cabb || !aee)) kyalloc();
      });
}

void editSedimData(Hwnd owner) {
  constexpr int OK = 3779, Rows = 7;
  const auto shownRow = [](int k) { return k == 1 || lnumber >= k; };
  ShownTexts shown;
  runDialog(
      owner, 6000, OK,
      [&](Hwnd d) {
        for (int k = 1; k <= Rows; ++k) {
          if (shownRow(k)) {
            shown.setf(d, 6000 + k, "%lf ", inflow[k]);
            shown.setf(d, 6010 + k, "%lf ", gsize[k]);
            shown.setf(d, 6020 + k, "%lf ", fallvelo[k]);
          } else {
            for (int column = 0; column < 30; column += 10) WinSetDlgItemText(d, 6000 + column + k, "N/A");
          }
        }
      },
      [&](Hwnd d) {
        const auto positive = [](double v) { return v > 0; };
        std::optional<double> in[Rows + 1], size[Rows + 1], fall[Rows + 1];
        for (int k = 1; k <= Rows; ++k) {
          if (!shownRow(k)) continue;
          in[k] = only(shown.read(d, 6000 + k, inflow[k], readFloat), positive);
          size[k] = only(shown.read(d, 6010 + k, gsize[k], readFloat), [](double v) { return v > 0 && v < 1; });
          fall[k] = only(shown.read(d, 6020 + k, fallvelo[k], readFloat), positive);
        }
        std::lock_guard hold(modelLock);
        for (int k = 1; k <= Rows; ++k) {
          take(inflow[k], in[k]);
          take(gsize[k], size[k]);
          take(fallvelo[k], fall[k]);
        }
      });
}
