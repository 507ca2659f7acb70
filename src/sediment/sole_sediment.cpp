// Sediment linear solvers.
//
// The cell update and the line solve are the flow solvers' own kernels, run
// on the concentration of one size with its per-size vertical and centre
// coefficients. The sweep and line orders are part of the result.
#include "sediment/sole_sediment.h"

#include "flow/ColumnWavefront.h"
#include "flow/EquationSystem.h"
#include "flow/SolverKernels.h"
#include "model/coefficients.h"
#include "model/grid.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/status.h"
#include "model/tables.h"

namespace {

inline bool unusable(double centre) { return !(centre > 1e-30); }

struct SedimentLineRule {
  static double denominator(double centre, double minusP) { return centre - minusP; }
  static bool frozen(double, double d) { return unusable(d); }
};

inline CoefficientRows sedimentRows(int l, int i, int j, bool second) {
  return coefficientRows(i, j, second, ap[l], ab[l], at[l], second ? cabb[l] : nullptr, second ? catt[l] : nullptr);
}

// The joint rules of the second-order form: the links of the first section
// of a side block and of the bank cells themselves; the second neighbours of
// the section after it and of the cells one in from a bank are plain.
inline NeighbourRows reducedLinkRows(double*** c, int i, int j) {
  NeighbourRows r = neighbourRows(c, i, j, true);
  if (Pi1MultiBlock[i][j][0] == 0) r.imm = c[i - 2][j];
  if (j == 3) r.jmm = c[i][j - 2];
  if (j == ynumber - 1) r.jpp = c[i][j + 2];
  return r;
}

enum class Links { Plain, Linked, Reduced };

template <Links L> inline NeighbourRows rowsOf(double*** c, int i, int j) {
  if constexpr (L == Links::Reduced)
    return reducedLinkRows(c, i, j);
  else
    return neighbourRows(c, i, j, L == Links::Linked);
}

// Updates the columns from..to in sweep order: along J the columns (fixed,
// from)..(fixed, to) of section `fixed`, along I (the bands of sections of a
// team; no side blocks) the columns (from, fixed)..(to, fixed) of row
// `fixed`.
template <bool Second, bool Forward, Links L, Along A = Along::J>
void sweepColumns(double*** c, int l, int fixed, int from, int to) {
  gaussSeidelRows<Second, Forward, A>(
      from, to, 3, znumber,
      [&](int m, double*& fc, NeighbourRows& n, CoefficientRows& r) {
        const int i = A == Along::J ? fixed : m, j = A == Along::J ? m : fixed;
        fc = c[i][j];
        n = rowsOf<L>(c, i, j);
        r = sedimentRows(l, i, j, Second);
      },
      [](double centre) { return unusable(centre); });
}

void resetBlockedBoxes(double*** c) {
  for (int n = 1; n <= OutBlockNo && n < 20; ++n) {
    const OutBlockRecord& b = OutBlock[n];
    for (int i = b.i1; i <= b.i2; ++i)
      for (int j = b.j1; j <= b.j2; ++j)
        for (int k = b.k1; k <= b.k2; ++k) c[i][j][k] = 0.0;
  }
}

template <bool Second, Links L> void symmetricPass(double*** c, int l) {
  ColumnWavefront wave(L != Links::Plain);
  wave.onTeam([&](int thread) {
    wave.sweep(
        true, thread, [&](int i, int from, int to) { sweepColumns<Second, true, L>(c, l, i, from, to); },
        [&](int j, int from, int to) { sweepColumns<Second, true, Links::Plain, Along::I>(c, l, j, from, to); });
    wave.sweep(
        false, thread, [&](int i, int from, int to) { sweepColumns<Second, false, L>(c, l, i, from, to); },
        [&](int j, int from, int to) { sweepColumns<Second, false, Links::Plain, Along::I>(c, l, j, from, to); });
  });
}

// For each section a rising sweep across it and a falling one back, first
// for the sections downstream, then upstream. Each section needs the whole
// of the one before it, so one thread sweeps.
void zigzagPass(double*** c, int l) {
  auto section = [&](int i) {
    sweepColumns<false, true, Links::Linked>(c, l, i, 2, ynumber);
    sweepColumns<false, false, Links::Linked>(c, l, i, ynumber, 2);
  };
  for (int i = 2; i <= xnumber; ++i) section(i);
  for (int i = xnumber; i >= 2; --i) section(i);
}

bool solvable() { return conc != nullptr && indexl >= 1 && indexl <= lnumber; }

// Lines of the concentration c of size l.
template <bool Linked> struct ILine {
  double*** c;
  int l, j, k;
  double startValue() const { return c[1][j][k]; }
  double endValue() const { return c[xnumber + 1][j][k]; }
  void restart(int m, double& p, double& q) const {
    if constexpr (Linked) {
      const int* link = Pi1MultiBlock[m][j];
      if (link[0] != 0) {
        p = 0.0;
        q = c[link[0]][link[1]][k];
      }
    }
  }
  double centre(int m) const { return ap[l][m][j][k]; }
  double minus(int m) const { return ae[m][j][k]; }
  double plus(int m) const { return aw[m][j][k]; }
  double& value(int m) const { return c[m][j][k]; }
  double rhs(int m) const {
    const NeighbourRows n = neighbourRows(c, m, j, Linked);
    const double* fc = c[m][j];
    return as[m][j][k] * n.jm[k] + an[m][j][k] * n.jp[k] + ab[l][m][j][k] * fc[k - 1] + at[l][m][j][k] * fc[k + 1] +
           source[m][j][k];
  }
};

struct JLine {
  double*** c;
  int l, i, k;
  double startValue() const { return c[i][1][k]; }
  double endValue() const { return c[i][ynumber + 1][k]; }
  void restart(int, double&, double&) const {}
  double centre(int m) const { return ap[l][i][m][k]; }
  double minus(int m) const { return as[i][m][k]; }
  double plus(int m) const { return an[i][m][k]; }
  double& value(int m) const { return c[i][m][k]; }
  double rhs(int m) const {
    const double* fc = c[i][m];
    return ae[i][m][k] * c[i - 1][m][k] + aw[i][m][k] * c[i + 1][m][k] + ab[l][i][m][k] * fc[k - 1] +
           at[l][i][m][k] * fc[k + 1] + source[i][m][k];
  }
};

// From the bed value at k = 2 up to the surface value.
template <bool Linked> struct KLine {
  double* fc;
  NeighbourRows n;
  CoefficientRows r;
  KLine(double*** c, int l, int i, int j)
      : fc(c[i][j]), n(neighbourRows(c, i, j, Linked)), r(sedimentRows(l, i, j, false)) {}
  double startValue() const { return fc[2]; }
  double endValue() const { return fc[znumber + 1]; }
  void restart(int, double&, double&) const {}
  double centre(int m) const { return r.wap[m]; }
  double minus(int m) const { return r.wab[m]; }
  double plus(int m) const { return r.wat[m]; }
  double& value(int m) const { return fc[m]; }
  double rhs(int m) const { return sideTerms<false>(r, n, fc, m) + r.source[m]; }
};

template <bool Linked> void iLines(double*** c, int l) {
  for (int k = 3; k <= znumber; ++k) {
    for (int j = 2; j <= ynumber; ++j) {
      ILine<Linked> line{c, l, j, k};
      solveLine<SedimentLineRule>(line, 1, xnumber);
    }
    for (int j = ynumber - 1; j >= 2; --j) {
      ILine<Linked> line{c, l, j, k};
      solveLine<SedimentLineRule>(line, 1, xnumber);
    }
  }
}

void jLines(double*** c, int l) {
  for (int k = 3; k <= znumber; ++k) {
    for (int i = 2; i <= xnumber; ++i) {
      JLine line{c, l, i, k};
      solveLine<SedimentLineRule>(line, 1, ynumber);
    }
    for (int i = xnumber - 1; i >= 2; --i) {
      JLine line{c, l, i, k};
      solveLine<SedimentLineRule>(line, 1, ynumber);
    }
  }
}

template <bool Linked> void kLines(double*** c, int l) {
  for (int i = 2; i <= xnumber; ++i) {
    for (int j = 2; j <= ynumber; ++j) {
      KLine<Linked> line(c, l, i, j);
      solveLine<SedimentLineRule>(line, 2, znumber);
    }
    for (int j = ynumber - 1; j >= 2; --j) {
      KLine<Linked> line(c, l, i, j);
      solveLine<SedimentLineRule>(line, 2, znumber);
    }
  }
}

}  // namespace

void sole_gauseid() {
  if (debugging != 'E') statusText(mc_program, " Gauss-Seidel sediment solver ");
  if (!solvable()) return;
  const int l = indexl;
  double*** c = conc[l];
  const bool multi = MBNo != 0;
  if (SedimentScheme == 1 && catt && cabb && secondNeighboursExist()) {
    if (multi)
      symmetricPass<true, Links::Reduced>(c, l);
    else
      symmetricPass<true, Links::Plain>(c, l);
  } else if (multi) {
    zigzagPass(c, l);
  } else {
    resetBlockedBoxes(c);
    symmetricPass<false, Links::Plain>(c, l);
  }
}

void sole_tdma() {
  if (debugging != 'E') statusText(mc_program, " TDMA sediment solver ");
  if (!solvable()) return;
  const int l = indexl;
  double*** c = conc[l];
  if (MBNo != 0) {
    resetBlockedBoxes(c);
    iLines<true>(c, l);
    resetBlockedBoxes(c);
    kLines<true>(c, l);
  } else {
    resetBlockedBoxes(c);
    jLines(c, l);
    resetBlockedBoxes(c);
    iLines<false>(c, l);
    resetBlockedBoxes(c);
    kLines<false>(c, l);
  }
}
