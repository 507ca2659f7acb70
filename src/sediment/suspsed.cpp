// Suspended-sediment iteration.
//
// Bookkeeping, per size, in m3/s of sediment (0.001 times the water mass flux
// times the upwind concentration of the face), reported as kg/s (times
// density 1000):
//   I1 inlet face (i 1 to 2), I2 outlet face (i xnumber to xnumber+1),
//   J1 bank face j 1 to 2, J2 bank face j ynumber to ynumber+1, all positive
//   toward increasing index, and D the deposition, the sum of the net
//   deposition E of the active bed cells.
// The balance I1 - I2 + J1 - J2 - D vanishes for a converged field; its size
// relative to the computed inflow is the residual of the size.
#include "sediment/suspsed.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "model/coefficients.h"
#include "model/files.h"
#include "model/flags.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/parallel.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/status.h"
#include "model/tables.h"
#include "sediment/bedcell.h"
#include "sediment/sole_sediment.h"

namespace {

bool quiet() { return debugging == 'E'; }

void solve() {
  if (SedimentScheme == 1)
    sole_gauseid();
  else if (FlagSedimSolver == 1)
    sole_tdma();
  else
    sole_gauseid();
}

// The source of size l: the sediment inflow through the joint faces of the
// side blocks that have a G 12 record (a block without one adds nothing and
// the later ones still count), from the joint's water mass flux.
void sideSources(int l) {
  double*** s = source;
  forEachPlane(2, xnumber, [s](int i) {
    for (int j = 2; j <= ynumber; ++j) std::fill(s[i][j] + 2, s[i][j] + znumber + 1, 0.0);
  });
  if (SedSourceNo < 1 || l > 10) return;
  for (int n = 1; n <= IONo && n < 20; ++n) {
    const IORecord& r = IO[n];
    const int b = r.side - 10;
    if (r.side <= 3 || b < 1 || b > MBNo) continue;
    const SedSourceRecord* rec = sedSourceOf(b);
    if (!rec) continue;
    const int i = MBSkjot[b];
    if (i < 0 || i > xnumber + 1) continue;
    const double c = rec->concentration[l];
    for (int j = std::max(r.a1, 2); j <= std::min(r.a2, ynumber); ++j)
      for (int k = std::max(r.b1, 2); k <= std::min(r.b2, znumber); ++k)
        s[i][j][k] += 0.001 * MBFlow[b][0][j][k] * c;
  }
}

void clipSmall(int l) {
  double*** c = conc[l];
  forEachPlane(2, xnumber, [c](int i) {
    for (int j = 2; j <= ynumber; ++j) {
      double* col = c[i][j];
      for (int k = 2; k <= znumber; ++k)
        if (col[k] < 1e-30) col[k] = 0.0;
    }
  });
}

struct Loads {
  double I1 = 0, I2 = 0, J1 = 0, J2 = 0, D = 0;
};

Loads boundaryLoads(int l) {
  double*** c = conc[l];
  const int x = xnumber, y = ynumber, z = znumber;
  const bool multi = MBNo > 0;
  Loads q;
  for (int j = 2; j <= y; ++j)
    for (int k = 2; k <= z; ++k) {
      const double in = flow1[1][j][k], out = flow1[x][j][k];
      q.I1 += 0.001 * in * (in >= 0.0 ? c[1][j][k] : c[2][j][k]);
      q.I2 += 0.001 * out * (out > 0.0 ? c[x][j][k] : c[x + 1][j][k]);
    }
  for (int i = 2; i <= x; ++i)
    for (int k = 2; k <= z; ++k) {
      if (!multi || Pj1MultiBlock[i][0] == 0) {
        const double F = flow2[i][1][k];
        q.J1 += 0.001 * F * (F < 0.0 ? c[i][2][k] : c[i][1][k]);
      }
      if (!multi || Pj2MultiBlock[i][0] == 0) {
        const double F = flow2[i][y][k];
        q.J2 += 0.001 * F * (F > 0.0 ? c[i][y][k] : c[i][y + 1][k]);
      }
    }
  if (multi) {
    for (int i = 2; i <= x; ++i)
      for (int j = 2; j <= y; ++j)
        for (int k = 2; k <= z; ++k) q.I2 += source[i][j][k];
    for (int n = 1; n <= MBNo && n < 10; ++n) {
      const int i = MBSkjot[n];
      if (i < 1 || i > x) continue;
      for (int j = 2; j <= y; ++j)
        for (int k = 2; k <= z; ++k) {
          const double F = flow1[i][j][k];
          if (F > 0.0) q.I2 += 0.001 * F * c[i][j][k];
        }
    }
  }
  for (int i = 2; i <= x; ++i)
    for (int j = 2; j <= y; ++j)
      if (activeBed(i, j)) q.D += bedExchange(l, i, j, false).deposition();
  return q;
}

// The cell-by-cell balance of the solved cells of size l: a cell whose
// inflow and outflow differ by more than 0.001 is listed; the sum of the
// defects is the global defect G (m3/s).
double continuityCheck(TextFile& log, int l) {
  double*** c = conc[l];
  double*** t = at[l];
  double*** b = ab[l];
  double G = 0.0;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 3; k <= znumber; ++k) {
        const double own = ae[i][j][k] * c[i - 1][j][k] + aw[i][j][k] * c[i + 1][j][k] + as[i][j][k] * c[i][j - 1][k] +
                           an[i][j][k] * c[i][j + 1][k] + b[i][j][k] * c[i][j][k - 1] + t[i][j][k] * c[i][j][k + 1];
        const double toward = aw[i - 1][j][k] + ae[i + 1][j][k] + an[i][j - 1][k] + as[i][j + 1][k] +
                              t[i][j][k - 1] + b[i][j][k + 1];
        const double defect = own - toward * c[i][j][k];
        if (std::fabs(defect) > 0.001)
          log.printf(" Error in continuity, i,j,k,l,conc,defect = %d %d %d %d %g %g\n", i, j, k, l, c[i][j][k],
                     defect);
        G += defect;
      }
  return G;
}

}  // namespace

void concSum() {
  forEachPlane(2, xnumber, [](int i) {
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) {
        double s = 0.0;
        for (int l = 1; l <= lnumber; ++l) s += conc[l][i][j][k];
        conc[0][i][j][k] = s;
      }
  });
}

namespace {

// The iteration ran to its limit without meeting its test: the field it
// leaves is no converged one, and the log and the status text say so.
void notConverged(int iterations) {
  SedimentLimitReached = 1;
  Log log;
  if (log.ok())
    log.printf("Sediment iteration not converged after %d iterations: residual %e, limit %e\n", iterations,
               SedimentResidual, convergence);
  statusText(mc_message, "Not converged, resid.: %.3g", SedimentResidual);
  show();
}

}  // namespace

void suspsed() {
  SedimentLimitReached = 0;
  SedimentResidual = 0.0;
  convergence = conv_morph;
  if (!quiet()) {
    statusText(mc_message, "In suspended load calculation");
    show();
  }
  if (lnumber < 1 || !conc) return;
  bedcell_prepare();
  const double toKg = density * 1000.0;
  const int L = lnumber;
  double previous = 1000.0;
  bool logMissing = false;
  const bool composition = bedcell_compositionActive();
  for (int n = 0; n < iter_morph; ++n) {
    const bool last = n == iter_morph - 1;
    const bool reporting = (n % 100 == 0 && n != 0) || last || previous / L < convergence;
    for (int l = 1; l <= L; ++l) {
      indexl = l;
      sideSources(l);
      clipSmall(l);
      solve();
      if (!conc) return;
      bedcell_rules(l);
      solve();
      if (!conc) return;
    }
    double residual = 0.0;
    {
      // The log is opened only for a pass that has something to write to it;
      // without it the iteration goes on unreported.
      std::optional<Log> opened;
      if (reporting || last || composition) {
        opened.emplace();
        if (!opened->ok() && !logMissing) {
          logMissing = true;
          statusText(mc_message, "cannot open file 'boogie' ");
          show();
        }
      }
      TextFile* log = opened ? &*opened : nullptr;
      if (reporting) log->printf("Trap efficiency after %d iter: all values in kg/s\n", n);
      for (int l = 1; l <= L; ++l) {
        Loads q = boundaryLoads(l);
        q.I1 *= toKg;
        q.I2 *= toKg;
        q.J1 *= toKg;
        q.J2 *= toKg;
        q.D *= toKg;
        if (reporting)
          log->printf(" l=%d: Trapped: %g, Fluxes (I1,I2,J1,J2): %g, %g, %g, %g", l, q.D, q.I1, q.I2, q.J1, q.J2);
        outflow[l] = std::max(-q.I1, 0.0) + std::max(q.I2, 0.0) + std::max(-q.J1, 0.0) + std::max(q.J2, 0.0);
        trapped[l] = 100.0 * (1.0 - outflow[l] / (inflow[l] + 1e-20));
        const double Qin = std::max(q.I1, 0.0) + std::max(-q.I2, 0.0) + std::max(q.J1, 0.0) + std::max(-q.J2, 0.0);
        const double r = std::fabs(q.I1 - q.I2 + q.J1 - q.J2 - q.D) / (Qin + 1e-20);
        if (Qin > 1e-30) residual += r;
        if (reporting) log->printf(" Resid: %lf\n", r);
        if (last && MBNo == 0) {
          const double G = continuityCheck(*log, l) * toKg;
          if (std::fabs(G) / (std::fabs(q.I1) + std::fabs(q.J1) + std::fabs(q.D) + 1e-20) > 0.01)
            log->printf("Warning, global continuity defect = %g kg/s\n", G);
        }
      }
      if (composition) bedcell_composition(*log);
    }
    concSum();
    SedimentResidual = residual / L;
    if (reporting && residual / L < convergence) return;
    if (last) {
      notConverged(n + 1);
      return;
    }
    statusText(mc_message, "Iter: %d, resid.: %lf", n, residual / L);
    show();
    previous = residual;
    // Between two iterations a thread that waits for the model (a window
    // drawing the field as it stands) gets it.
    modelLock.handOver();
  }
}
