// The two inner kernels shared by the point and line solvers of the water
// flow and of the suspended sediment: the Gauss-Seidel update of one column
// and the Thomas algorithm along one line. Each equation family supplies its
// own rows (field, coefficients) and its rule for a cell that has no usable
// equation; the arithmetic, and so the result, is the same for both.
#pragma once

#include "flow/EquationSystem.h"
#include "model/coefficients.h"

// The sum of the terms of cell k other than its k-1 and k+1 neighbours.
template <bool Second>
inline double sideTerms(const CoefficientRows& c, const NeighbourRows& n, const double* fc, int k) {
  double s = c.ae[k] * n.im[k] + c.aw[k] * n.ip[k] + c.as[k] * n.jm[k] + c.an[k] * n.jp[k];
  if constexpr (Second) s += secondNeighbourSum(c, n, fc, k);
  return s;
}

// Updates cells k1..k2 of the column fc in place, rising (Forward) or
// falling, each from its own equation with the current neighbour values.
// A cell whose centre coefficient `frozen` refuses keeps its value. Within
// the column the terms are summed in a fixed order with the term of the cell
// just updated (k-1 rising, k+1 falling) added last and carried in a
// register, so that the chain from one cell to the next is the arithmetic alone.
template <bool Second, bool Forward, class Frozen>
inline void gaussSeidelColumn(double* fc, const NeighbourRows& n, const CoefficientRows& c, int k1, int k2,
                              Frozen frozen) {
  if constexpr (Forward) {
    double below = fc[k1 - 1];
    for (int k = k1; k <= k2; ++k) {
      const double w = c.wap[k];
      if (frozen(w)) {
        below = fc[k];
        continue;
      }
      const double s = sideTerms<Second>(c, n, fc, k) + c.wat[k] * fc[k + 1] + c.source[k];
      below = fc[k] = (s + c.wab[k] * below) / w;
    }
  } else {
    double above = fc[k2 + 1];
    for (int k = k2; k >= k1; --k) {
      const double w = c.wap[k];
      if (frozen(w)) {
        above = fc[k];
        continue;
      }
      const double s = sideTerms<Second>(c, n, fc, k) + c.wab[k] * fc[k - 1] + c.source[k];
      above = fc[k] = (s + c.wat[k] * above) / w;
    }
  }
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
