// The shared equation system as the linear solvers, the block correction and
// the residual see it: which stencil the current equation has, which cells
// stand in for the neighbours of a cell at side-block joints, and the cell
// imbalance they all measure the same way.
//
// The equation of inner cell (i, j, k):
//   wap f = ae f(i-1) + aw f(i+1) + as f(j-1) + an f(j+1) + wab f(k-1) + wat f(k+1)
//         [+ aee f(i-2) + aww f(i+2) + ass f(j-2) + ann f(j+2) + abb f(k-2) + att f(k+2)]
//         + source
#pragma once

#include "model/coefficients.h"
#include "model/flowfields.h"
#include "model/grid.h"

// True when all six second-neighbour arrays exist.
bool secondNeighboursExist();

// The one rule for the stencil of equation e: twelve neighbours when the
// scheme that built its coefficients is second-order upwind and the arrays
// exist. u, v and w share the coefficients of the u equation and so follow
// sou[1]; k and epsilon follow sou[5] and sou[6]; the pressure correction is
// always assembled with six neighbours.
bool secondOrderScheme(int e);

// Opens `boogie` for appending and closes it again (the solvers log nothing
// in normal work). When it cannot be opened, the message goes to mc_message;
// the caller does its work all the same.
void touchLog();

// True when section i is the first cross-section of a side block.
bool isSideBlockStart(int i);

// The centre coefficient of a cell that no solver may divide by: such a cell
// (walled in on all sides, say) keeps its value.
inline bool isFrozenCell(double centre) { return centre == 0.0; }

// Rows of f (indexed by k) holding the neighbour values of column (i, j):
// the plain rows, or, with side blocks, the rows of the linked cells.
struct NeighbourRows {
  const double *im, *ip, *jm, *jp;      // i-1, i+1, j-1, j+1
  const double *imm, *ipp, *jmm, *jpp;  // i-2, i+2, j-2, j+2
};

// The columns (i, j) whose values stand for the neighbours of column (i, j).
struct ColumnRef {
  int i, j;
};
struct NeighbourColumns {
  ColumnRef im, ip, jm, jp;      // i-1, i+1, j-1, j+1
  ColumnRef imm, ipp, jmm, jpp;  // i-2, i+2, j-2, j+2
};

// The neighbour columns of column (i, j): the plain ones, with the side-block
// links in place of i-1, i-2, j+-1 and j+-2 where a neighbour lies in another
// block.
inline NeighbourColumns linkedNeighbourColumns(int i, int j) {
  NeighbourColumns r{{i - 1, j}, {i + 1, j}, {i, j - 1}, {i, j + 1}, {i - 2, j}, {i + 2, j}, {i, j - 2}, {i, j + 2}};
  const int* here = Pi1MultiBlock[i][j];
  const int* before = Pi1MultiBlock[i - 1][j];
  if (here[0] != 0) {
    // First section of a side block: the bank cell and its inward neighbour.
    r.im = {here[0], here[1]};
    r.imm = {here[0], here[2]};
  } else if (before[0] != 0) {
    // Second section: two cells back is the bank cell.
    r.imm = {before[0], before[1]};
  }
  const int* right = Pj1MultiBlock[i];
  if (right[0] != 0) {
    if (j == 2) {
      r.jm = {right[0], right[1]};
      r.jmm = {right[0] + 1, right[1]};
    } else if (j == 3) {
      r.jmm = {right[0], right[1]};
    }
  }
  const int* left = Pj2MultiBlock[i];
  if (left[0] != 0) {
    if (j == ynumber) {
      r.jp = {left[0], left[1]};
      r.jpp = {left[0] + 1, left[1]};
    } else if (j == ynumber - 1) {
      r.jpp = {left[0], left[1]};
    }
  }
  return r;
}

// The neighbour rows of column (i, j) in the field fld. With linked = false
// every row is the plain one; with linked = true those of the linked columns.
inline NeighbourRows neighbourRows(double*** fld, int i, int j, bool linked) {
  if (!linked)
    return {fld[i - 1][j], fld[i + 1][j], fld[i][j - 1], fld[i][j + 1],
            fld[i - 2][j], fld[i + 2][j], fld[i][j - 2], fld[i][j + 2]};
  const NeighbourColumns c = linkedNeighbourColumns(i, j);
  auto row = [fld](ColumnRef r) -> const double* { return fld[r.i][r.j]; };
  return {row(c.im), row(c.ip), row(c.jm), row(c.jp), row(c.imm), row(c.ipp), row(c.jmm), row(c.jpp)};
}

// Coefficient rows of column (i, j).
struct CoefficientRows {
  const double *wap, *ae, *aw, *as, *an, *wab, *wat, *source;
  const double *aee, *aww, *ass, *ann, *abb, *att;  // null in the six-neighbour form
};

// The rows of an equation whose centre and vertical coefficients are held in
// the given arrays (the flow's own, or those of one sediment size); the
// horizontal coefficients and the source are the shared ones.
inline CoefficientRows coefficientRows(int i, int j, bool second, double*** centre, double*** bottom, double*** top,
                                       double*** bottom2, double*** top2) {
  CoefficientRows c;
  c.wap = centre[i][j];
  c.ae = ae[i][j];
  c.aw = aw[i][j];
  c.as = as[i][j];
  c.an = an[i][j];
  c.wab = bottom[i][j];
  c.wat = top[i][j];
  c.source = source[i][j];
  if (second) {
    c.aee = aee[i][j];
    c.aww = aww[i][j];
    c.ass = ass[i][j];
    c.ann = ann[i][j];
    c.abb = bottom2[i][j];
    c.att = top2[i][j];
  } else {
    c.aee = c.aww = c.ass = c.ann = c.abb = c.att = nullptr;
  }
  return c;
}

inline CoefficientRows coefficientRows(int i, int j, bool second) {
  return coefficientRows(i, j, second, wap, wab, wat, abb, att);
}

// Sum of the second-neighbour terms of cell k of a column.
inline double secondNeighbourSum(const CoefficientRows& c, const NeighbourRows& n, const double* fc, int k) {
  return c.aee[k] * n.imm[k] + c.aww[k] * n.ipp[k] + c.ass[k] * n.jmm[k] + c.ann[k] * n.jpp[k] +
         c.abb[k] * fc[k - 2] + c.att[k] * fc[k + 2];
}

// The imbalance S + source - wap f of cell k of a column, S the sum of the
// neighbour terms in the order of the cell equation above.
template <bool Second>
inline double cellImbalance(const CoefficientRows& c, const NeighbourRows& n, const double* fc, int k) {
  double s = c.ae[k] * n.im[k] + c.aw[k] * n.ip[k] + c.as[k] * n.jm[k] + c.an[k] * n.jp[k] +
             c.wab[k] * fc[k - 1] + c.wat[k] * fc[k + 1];
  if constexpr (Second) s += secondNeighbourSum(c, n, fc, k);
  return s + c.source[k] - c.wap[k] * fc[k];
}
