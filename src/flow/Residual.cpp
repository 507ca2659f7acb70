// Residuals.
//
// The imbalance of a cell is |S + source - wap f| with S the neighbour terms
// of the stencil the equation was assembled with; for the pressure correction
// it is the mass defect |source|. Cells frozen by a huge centre coefficient
// are left out (except in the pressure correction). An imbalance above
// T = 1e7 Norm / (cells of the grid box) is logged with the cell's values.
#include "flow/Residual.h"

#include <cmath>

#include "flow/EquationSystem.h"
#include "model/files.h"
#include "model/parallel.h"
#include "model/settings.h"
#include "model/status.h"

namespace {

void logLargeCell(Log& log, int i, int j, int k, double r) {
  log.printf("Large residual for f(%d,%d,%d,%d) : %le\n", i, j, k, Equation, r);
  log.printf("f = %e, source = %e, wap = %e\n", f[i][j][k], source[i][j][k], wap[i][j][k]);
  log.printf("flow3 = %e, flow2 = %e, flow1 = %e\n", flow3[i][j][k], flow2[i][j][k], flow1[i][j][k]);
  log.printf("xvel = %e, yvel = %e, zvel = %e\n", xvel[i][j][k], yvel[i][j][k], zvel[i][j][k]);
}

// The sums are taken per plane i and then over the planes in order, the same
// for any thread count. Cells above the threshold are logged afterwards in
// the order of the cells: only when the sum exceeds it can one of them.
template <bool Second> double cellResidual(int i, int j, int k, bool linked) {
  const NeighbourRows n = neighbourRows(f, i, j, linked);
  const CoefficientRows c = coefficientRows(i, j, Second);
  return std::fabs(cellImbalance<Second>(c, n, f[i][j], k));
}

template <bool Second> double sumImbalances(Log& log, double threshold) {
  const bool linked = MBNo != 0;
  const double total = sumOverPlanes(2, xnumber, [linked](int i) {
    double sum = 0.0;
    for (int j = 2; j <= ynumber; ++j) {
      const NeighbourRows n = neighbourRows(f, i, j, linked);
      const CoefficientRows c = coefficientRows(i, j, Second);
      const double* fc = f[i][j];
      for (int k = 2; k <= znumber; ++k) {
        if (c.wap[k] >= 1e15) continue;
        sum += std::fabs(cellImbalance<Second>(c, n, fc, k));
      }
    }
    return sum;
  });
  if (log.ok() && !(total <= threshold))
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) {
          if (wap[i][j][k] >= 1e15) continue;
          const double r = cellResidual<Second>(i, j, k, linked);
          if (r > threshold) logLargeCell(log, i, j, k, r);
        }
  return total;
}

double sumMassDefects(Log& log, double threshold) {
  const double total = sumOverPlanes(2, xnumber, [](int i) {
    double sum = 0.0;
    for (int j = 2; j <= ynumber; ++j) {
      const double* s = source[i][j];
      for (int k = 2; k <= znumber; ++k) sum += std::fabs(s[k]);
    }
    return sum;
  });
  if (log.ok() && !(total <= threshold))
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) {
          const double r = std::fabs(source[i][j][k]);
          if (r > threshold) {
            log.printf("Large residual for f(%d,%d,%d,%d)\n", i, j, k, 4);
            log.printf("f = %e, source = %e, wap = %e\n", f[i][j][k], source[i][j][k], wap[i][j][k]);
          }
        }
  return total;
}

}  // namespace

void Residual() {
  Log log;
  if (!log.ok()) statusText(mc_message, "cannot open file 'boogie' ");
  if (Equation < 1 || Equation > 6) {
    // Only the solver calls it, with an equation it has set up.
    log.printf("Error in Residual: equation %d\n", Equation);
    log.closeAndExit(-5);
  }
  const double norm = NormResidual[Equation];
  // Norms that were never set make every residual meaningless: stop before
  // the cell loop, which would log every cell against a zero threshold.
  if (norm < 1e-10) {
    log.printf("Error residual not set\n");
    log.closeAndExit(-5);
  }
  const long long cells = static_cast<long long>(xnumber) * ynumber * znumber;
  const double threshold = 1e7 * norm / static_cast<double>(cells);
  double total;
  if (Equation == 4)
    total = sumMassDefects(log, threshold);
  else if (secondOrderScheme(Equation))
    total = sumImbalances<true>(log, threshold);
  else
    total = sumImbalances<false>(log, threshold);
  MaxResidual[Equation] = total / norm;
}
