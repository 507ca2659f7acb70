// Line TDMA sweeps.
//
// A line m = 2..n is solved by the Thomas algorithm with the work vectors
// pt (P) and qt (Q):
//   d = wap - a- P(m-1) + 1e-20,  P(m) = a+ / d,  Q(m) = (a- Q(m-1) + b) / d,
//   f(m) = P(m) f(m+1) + Q(m)   from m = n down to 2,
// b being every other term of the cell equation at the current f plus the
// source. Lines of one pass use the values of the lines solved before them,
// so the order of the lines is part of the result.
#include "flow/WaterTDMA.h"

#include "flow/EquationSystem.h"
#include "flow/SolverKernels.h"
#include "model/settings.h"

namespace {

// The flow's rule: the denominator is kept off zero by 1e-20, and a cell
// without a centre coefficient keeps its value and ends the line there.
struct FlowLineRule {
  static double denominator(double centre, double minusP) { return centre - minusP + 1e-20; }
  static bool frozen(double centre, double) { return isFrozenCell(centre); }
};

// Line along i at (j, k).
template <bool Second, bool Linked> struct ILine {
  int j, k;
  double startValue() const { return f[1][j][k]; }
  double endValue() const { return f[xnumber + 1][j][k]; }
  void restart(int m, double& p, double& q) const {
    if constexpr (Linked) {
      const int* link = Pi1MultiBlock[m][j];
      if (link[0] != 0) {
        p = 0.0;
        q = f[link[0]][link[1]][k];
      }
    }
  }
  double centre(int m) const { return wap[m][j][k]; }
  double minus(int m) const { return ae[m][j][k]; }
  double plus(int m) const { return aw[m][j][k]; }
  double& value(int m) const { return f[m][j][k]; }
  double rhs(int m) const {
    const NeighbourRows n = neighbourRows(f, m, j, Linked);
    const double* fc = f[m][j];
    double b = as[m][j][k] * n.jm[k] + an[m][j][k] * n.jp[k] + wab[m][j][k] * fc[k - 1] + wat[m][j][k] * fc[k + 1];
    if constexpr (Second)
      b += aee[m][j][k] * n.imm[k] + aww[m][j][k] * n.ipp[k] + ass[m][j][k] * n.jmm[k] + ann[m][j][k] * n.jpp[k] +
           abb[m][j][k] * fc[k - 2] + att[m][j][k] * fc[k + 2];
    return b + source[m][j][k];
  }
};

// Line along j at (i, k); with side blocks its ends are the linked cells.
template <bool Second, bool Linked> struct JLine {
  int i, k;
  double startValue() const {
    if (Linked && Pj1MultiBlock[i][0] != 0) return f[Pj1MultiBlock[i][0]][Pj1MultiBlock[i][1]][k];
    return f[i][1][k];
  }
  double endValue() const {
    if (Linked && Pj2MultiBlock[i][0] != 0) return f[Pj2MultiBlock[i][0]][Pj2MultiBlock[i][1]][k];
    return f[i][ynumber + 1][k];
  }
  void restart(int, double&, double&) const {}
  double centre(int m) const { return wap[i][m][k]; }
  double minus(int m) const { return as[i][m][k]; }
  double plus(int m) const { return an[i][m][k]; }
  double& value(int m) const { return f[i][m][k]; }
  double rhs(int m) const {
    const NeighbourRows n = neighbourRows(f, i, m, Linked);
    const double* fc = f[i][m];
    double b = ae[i][m][k] * n.im[k] + aw[i][m][k] * n.ip[k] + wab[i][m][k] * fc[k - 1] + wat[i][m][k] * fc[k + 1];
    if constexpr (Second)
      b += aee[i][m][k] * n.imm[k] + aww[i][m][k] * n.ipp[k] + ass[i][m][k] * n.jmm[k] + ann[i][m][k] * n.jpp[k] +
           abb[i][m][k] * fc[k - 2] + att[i][m][k] * fc[k + 2];
    return b + source[i][m][k];
  }
};

// Line along k of column (i, j): the rows are fetched once per line.
template <bool Second, bool Linked> struct KLine {
  double* fc;
  NeighbourRows n;
  CoefficientRows c;
  KLine(int i, int j) : fc(f[i][j]), n(neighbourRows(f, i, j, Linked)), c(coefficientRows(i, j, Second)) {}
  double startValue() const { return fc[1]; }
  double endValue() const { return fc[znumber + 1]; }
  void restart(int, double&, double&) const {}
  double centre(int m) const { return c.wap[m]; }
  double minus(int m) const { return c.wab[m]; }
  double plus(int m) const { return c.wat[m]; }
  double& value(int m) const { return fc[m]; }
  double rhs(int m) const {
    double b = c.ae[m] * n.im[m] + c.aw[m] * n.ip[m] + c.as[m] * n.jm[m] + c.an[m] * n.jp[m];
    if constexpr (Second)
      b += c.aee[m] * n.imm[m] + c.aww[m] * n.ipp[m] + c.ass[m] * n.jmm[m] + c.ann[m] * n.jpp[m] +
           c.abb[m] * fc[m - 2] + c.att[m] * fc[m + 2];
    return b + c.source[m];
  }
};

template <bool Second, bool Linked> void linePass(int direction) {
  const int x = xnumber, y = ynumber, z = znumber;
  if (direction == 1) {
    for (int k = 2; k <= z; ++k) {
      for (int j = 2; j <= y; ++j) {
        ILine<Second, Linked> line{j, k};
        solveLine<FlowLineRule>(line, 1, x);
      }
      for (int j = y - 1; j >= 2; --j) {
        ILine<Second, Linked> line{j, k};
        solveLine<FlowLineRule>(line, 1, x);
      }
    }
  } else if (direction == 2) {
    for (int k = 2; k <= z; ++k) {
      for (int i = 2; i <= x; ++i) {
        JLine<Second, Linked> line{i, k};
        solveLine<FlowLineRule>(line, 1, y);
      }
      for (int i = x - 1; i >= 2; --i) {
        JLine<Second, Linked> line{i, k};
        solveLine<FlowLineRule>(line, 1, y);
      }
    }
  } else {
    for (int i = 2; i <= x; ++i) {
      for (int j = 2; j <= y; ++j) {
        KLine<Second, Linked> line(i, j);
        solveLine<FlowLineRule>(line, 1, z);
      }
      for (int j = y - 1; j >= 2; --j) {
        KLine<Second, Linked> line(i, j);
        solveLine<FlowLineRule>(line, 1, z);
      }
    }
  }
}

}  // namespace

void WaterTDMAPass(int direction) {
  const bool second = secondOrderScheme(Equation);
  const bool linked = MBNo != 0;
  if (second)
    linked ? linePass<true, true>(direction) : linePass<true, false>(direction);
  else
    linked ? linePass<false, true>(direction) : linePass<false, false>(direction);
}

void WaterTDMA() {
  touchLog();
  for (int direction = 1; direction <= 3; ++direction) WaterTDMAPass(direction);
}
