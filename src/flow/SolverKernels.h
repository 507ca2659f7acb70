// The two inner kernels shared by the point and line solvers of the water
// flow and of the suspended sediment: the Gauss-Seidel update of one column
// and the Thomas algorithm along one line. Each equation family supplies its
// own rows (field, coefficients) and its rule for a cell that has no usable
// equation; the arithmetic, and so the result, is the same for both.
#pragma once

#include <cstdint>

#include "flow/EquationSystem.h"
#include "model/coefficients.h"

// The sum of the terms of cell k other than its k-1 and k+1 neighbours.
template <bool Second>
inline double sideTerms(const CoefficientRows& c, const NeighbourRows& n, const double* fc, int k) {
  double s = c.ae[k] * n.im[k] + c.aw[k] * n.ip[k] + c.as[k] * n.jm[k] + c.an[k] * n.jp[k];
  if constexpr (Second) s += secondNeighbourSum(c, n, fc, k);
  return s;
}

// Which way the lanes of gaussSeidelColumns lie side by side: consecutive
// columns of one section (j), or the columns of one row j in consecutive
// sections (i).
enum class Along { J, I };

// Updates cells k1..k2 of the columns fc[0..Lanes-1] in place, rising
// (Forward) or falling, each cell from its own equation with the current
// neighbour values. The columns are consecutive columns in the order of the
// sweep, along j (one section) or along i (one row), lane l's neighbour
// before it in the sweep (j-1 or i-1 in a forward sweep, j+1 or i+1 in a
// backward one) being lane l-1 (the caller checks that the rows say so). The lanes step through k together, lane after lane:
// every cell finds the columns before it already updated at its level and
// those after it not yet, exactly as when the columns are swept one after the
// other, and the values just computed in the lanes before are taken from the
// registers. The recurrences of the lanes overlap in time. A cell whose
// centre coefficient `frozen` refuses keeps its value. Within a column the
// terms are summed in a fixed order with the term of the cell just updated
// (k-1 rising, k+1 falling) added last and carried in a register, so that the
// chain from one cell to the next is the arithmetic alone.
template <bool Second, bool Forward, int Lanes, Along A = Along::J, class Frozen>
inline void gaussSeidelColumns(double* const (&fc)[Lanes], const NeighbourRows (&n)[Lanes],
                               const CoefficientRows (&c)[Lanes], int k1, int k2, Frozen frozen) {
  double carried[Lanes];
  for (int l = 0; l < Lanes; ++l) carried[l] = Forward ? fc[l][k1 - 1] : fc[l][k2 + 1];
  for (int m = 0; m <= k2 - k1; ++m) {
    const int k = Forward ? k1 + m : k2 - m;
#pragma GCC unroll 8
    for (int l = 0; l < Lanes; ++l) {
      const CoefficientRows& r = c[l];
      const NeighbourRows& nb = n[l];
      double* col = fc[l];
      const double w = r.wap[k];
      if (frozen(w)) {
        carried[l] = col[k];
        continue;
      }
      // The neighbours before this lane in the sweep are the lanes before.
      constexpr bool AlongI = A == Along::I;
      const bool before = l >= 1, before2 = l >= 2;
      const double im = AlongI && Forward && before ? carried[l - 1] : nb.im[k];
      const double ip = AlongI && !Forward && before ? carried[l - 1] : nb.ip[k];
      const double jm = !AlongI && Forward && before ? carried[l - 1] : nb.jm[k];
      const double jp = !AlongI && !Forward && before ? carried[l - 1] : nb.jp[k];
      double s = r.ae[k] * im + r.aw[k] * ip + r.as[k] * jm + r.an[k] * jp;
      if constexpr (Second) {
        const double imm = AlongI && Forward && before2 ? carried[l - 2] : nb.imm[k];
        const double ipp = AlongI && !Forward && before2 ? carried[l - 2] : nb.ipp[k];
        const double jmm = !AlongI && Forward && before2 ? carried[l - 2] : nb.jmm[k];
        const double jpp = !AlongI && !Forward && before2 ? carried[l - 2] : nb.jpp[k];
        s += r.aee[k] * imm + r.aww[k] * ipp + r.ass[k] * jmm + r.ann[k] * jpp + r.abb[k] * col[k - 2] +
             r.att[k] * col[k + 2];
      }
      if constexpr (Forward) {
        s = s + r.wat[k] * col[k + 1] + r.source[k];
        carried[l] = col[k] = (s + r.wab[k] * carried[l]) / w;
      } else {
        s = s + r.wab[k] * col[k - 1] + r.source[k];
        carried[l] = col[k] = (s + r.wat[k] * carried[l]) / w;
      }
    }
  }
}

// True when the rows of the lanes are those gaussSeidelColumns takes for
// granted: the neighbour before each lane (and, second-order, the one two
// before) is the lane before (two before), not a column linked across a joint.
template <bool Second, bool Forward, int Lanes, Along A = Along::J>
inline bool lanesFollowOneAnother(double* const (&fc)[Lanes], const NeighbourRows (&n)[Lanes]) {
  bool plain = true;
  for (int l = 1; l < Lanes; ++l) {
    const NeighbourRows& r = n[l];
    if constexpr (A == Along::J) {
      plain = plain && (Forward ? r.jm : r.jp) == fc[l - 1];
      if (Second && l >= 2) plain = plain && (Forward ? r.jmm : r.jpp) == fc[l - 2];
    } else {
      plain = plain && (Forward ? r.im : r.ip) == fc[l - 1];
      if (Second && l >= 2) plain = plain && (Forward ? r.imm : r.ipp) == fc[l - 2];
    }
  }
  return plain;
}

// The columns swept side by side by gaussSeidelColumns: two of the
// six-neighbour form; the twelve-neighbour form has too many rows per column
// to gain from it.
template <bool Second> constexpr int sweepLanes = Second ? 1 : 2;

// Calls group.template operator()<N>(j) for the columns from, from+-1, ...,
// to of a section (falling when to < from) in consecutive groups of N
// columns, N = Lanes as long as enough are left, j the group's first column.
template <int Lanes, class Group> inline void inColumnGroups(int from, int to, Group&& group) {
  const int step = to >= from ? 1 : -1;
  int left = (to - from) * step + 1;
  int j = from;
  if constexpr (Lanes == 2) {
    // An odd count in pairs would leave one column on its own, whose
    // recurrence in k runs with no other beside it: three go together
    // instead. That counts in the narrow bands of a team of threads (three
    // or five rows).
    if (left >= 3 && left % 2 == 1) {
      group.template operator()<3>(j);
      left -= 3;
      j += 3 * step;
    }
  }
  for (; left >= Lanes; left -= Lanes, j += step * Lanes) group.template operator()<Lanes>(j);
  if constexpr (Lanes > 1)
    if (left > 0) inColumnGroups<Lanes - 1>(j, to, group);
}

// No hint ahead of the columns.
struct NothingAhead {
  void operator()(int) const {}
};

// Asks the caches for the lines holding row[from..to] (a hint only: it never
// faults and changes no value). On x86 written as the instruction itself:
// the compiler drops a __builtin_prefetch in a loop it finds to have no
// other effect.
inline void prefetchRow(const double* row, int from, int to) {
  const auto line = [](const double* p) { return reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t{63}; };
  for (std::uintptr_t a = line(row + from), end = line(row + to); a <= end; a += 64) {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 %0" : : "m"(*reinterpret_cast<const char*>(a)));
#else
    __builtin_prefetch(reinterpret_cast<const void*>(a), 0, 3);
#endif
  }
}

// Updates cells k1..k2 of the columns from..to in sweep order (to < from:
// falling, the backward sweep), a few side by side: along J the columns
// (i, from)..(i, to) of one section, along I the columns (from, j)..(to, j)
// of one row. rowsOf(m, fc, n, c) gives the field, neighbour and coefficient
// rows of column m (j along J, i along I). Columns whose rows link across a
// joint are updated one by one. ahead(m) is called for each column before it
// is updated (a hint that fetches rows needed later, say; it must not change
// a value).
template <bool Second, bool Forward, Along A = Along::J, class RowsOf, class Frozen, class Ahead = NothingAhead>
inline void gaussSeidelRows(int from, int to, int k1, int k2, RowsOf&& rowsOf, Frozen frozen, Ahead ahead = {}) {
  inColumnGroups<sweepLanes<Second>>(from, to, [&]<int N>(int j) {
    double* fc[N];
    NeighbourRows n[N];
    CoefficientRows c[N];
    for (int l = 0; l < N; ++l) {
      ahead(Forward ? j + l : j - l);
      rowsOf(Forward ? j + l : j - l, fc[l], n[l], c[l]);
    }
    if (lanesFollowOneAnother<Second, Forward, N, A>(fc, n)) {
      gaussSeidelColumns<Second, Forward, N, A>(fc, n, c, k1, k2, frozen);
    } else {
      for (int l = 0; l < N; ++l) {
        double* const one[] = {fc[l]};
        const NeighbourRows rows[] = {n[l]};
        const CoefficientRows coefficients[] = {c[l]};
        gaussSeidelColumns<Second, Forward, 1>(one, rows, coefficients, k1, k2, frozen);
      }
    }
  });
}

// Solves the line of positions first+1..n by the Thomas algorithm with the
// work vectors pt (P) and qt (Q):
//   d = Rule::denominator(centre, a- P(m-1)),  P(m) = a+ / d,  Q(m) = (a- Q(m-1) + b) / d,
//   value(m) = P(m) value(m+1) + Q(m)   from m = n down to first+1,
// position `first` holding the value before the line. The line type supplies,
// for position m: centre(m), minus(m) and plus(m) (the coefficients toward
// m-1 and m+1), rhs(m) (b: every other term at the current values plus the
// source), value(m) (a reference to the unknown), startValue() and
// endValue() (the values beyond both ends) and restart(m, p, q) (where the
// line starts afresh at m, it sets P and Q there). Where Rule::frozen(centre,
// d) holds, the position keeps its value and the line restarts from it.
template <class Rule, class Line> void solveLine(Line& line, int first, int n) {
  // P and Q of the position before are carried in registers as well as
  // stored for the back substitution.
  double p = pt[first] = 0.0;
  double q = qt[first] = line.startValue();
  for (int m = first + 1; m <= n; ++m) {
    line.restart(m, p, q);
    const double w = line.centre(m);
    const double am = line.minus(m);
    const double d = Rule::denominator(w, am * p);
    if (Rule::frozen(w, d)) {
      p = pt[m] = 0.0;
      q = qt[m] = line.value(m);
      continue;
    }
    p = pt[m] = line.plus(m) / d;
    q = qt[m] = (am * q + line.rhs(m)) / d;
  }
  double next = line.endValue();
  for (int m = n; m > first; --m) {
    next = pt[m] * next + qt[m];
    line.value(m) = next;
  }
}
