// Set-up and solution of one transport equation: the centre coefficient and
// the source from the wall laws, the pressure gradient, the side-block joints,
// the time term, volume resistances and the porous bed, under-relaxation, the
// auxiliary arrays of the pressure correction, blocked-out cells, residual and
// the sweeps of the chosen solver.
#include "flow/EquationSolve.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "flow/BlockCorrection.h"
#include "flow/EquationSystem.h"
#include "flow/Residual.h"
#include "flow/WaterGaussSeidel.h"
#include "flow/WaterTDMA.h"
#include "flow/porbed.h"
#include "flow/pressure_source.h"
#include "flow/turbulence.h"
#include "flow/wall.h"
#include "model/coefficients.h"
#include "model/fatal.h"
#include "model/files.h"
#include "model/flags.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/parallel.h"
#include "model/settings.h"
#include "model/status.h"
#include "model/tables.h"

namespace {

// Every number other than 1, 2, 3 and 5 yields epsilon, so a caller must not pass 4 here.
double*** fieldOf(int e) {
  switch (e) {
    case 1: return xvel;
    case 2: return yvel;
    case 3: return zvel;
    case 5: return kinen;
    default: return epsilon;
  }
}

double relaxationOf(int e) { return e <= 3 ? relaxVelocity : e == 5 ? relaxK : relaxEpsilon; }

// Sum of the neighbour coefficients of a cell, with the second neighbours
// when the equation's stencil has them.
inline double neighbourSum(int i, int j, int k, bool second) {
  double s = ae[i][j][k] + aw[i][j][k] + an[i][j][k] + as[i][j][k] + wat[i][j][k] + wab[i][j][k];
  if (second) s += aee[i][j][k] + aww[i][j][k] + ass[i][j][k] + ann[i][j][k] + abb[i][j][k] + att[i][j][k];
  return s;
}

// The outermost layers 0 and n+1 are cleared too. This has to run before any term is added,
// because the later steps of the set-up accumulate with +=.
void zeroCentreAndSource() {
  forEachPlane(0, xnumber + 1, [](int i) {
    for (int j = 0; j <= ynumber + 1; ++j) {
      std::fill_n(wap[i][j], znumber + 2, 0.0);
      std::fill_n(source[i][j], znumber + 2, 0.0);
    }
  });
}

// Only records with a side above 10 that maps to an existing block count: side 12 gives block 2.
// The source takes the entry for equation e with its sign, while the centre takes only the
// negative part of entry 0, so this step can never lower a centre coefficient.
void addJointInflow(int e) {
  for (int l = 1; l <= IONo; ++l) {
    const IORecord& r = IO[l];
    if (r.side <= 3) continue;
    const int b = r.side - 10;
    if (b < 1 || b > MBNo) continue;
    const int i0 = MBSkjot[b];
    for (int k = r.b1; k <= r.b2; ++k)
      for (int j = r.a1; j <= r.a2; ++j) {
        source[i0][j][k] += MBFlow[b][e][j][k];
        wap[i0][j][k] += std::max(0.0, -MBFlow[b][0][j][k]);
      }
  }
}

// A time step of 1e-08 or less means no time term. Otherwise t goes to the centre and t * phi to
// the source, which ties the cell to the value phi holds on entry. With m_armap 0.5, TimeStep 10
// and a height of 0.2, plan is 100 and t is 20.
void addTimeTerm(double*** phi) {
  if (!(TimeStep > 1e-08)) return;
  forEachPlane(2, xnumber, [phi](int i) {
    for (int j = 2; j <= ynumber; ++j) {
      const double plan = 2.0 * m_armap[i][j] * 1000.0 / TimeStep;
      for (int k = 2; k <= znumber; ++k) {
        const double t = plan * m_dist_z[i][j][k];
        wap[i][j][k] += t;
        source[i][j][k] += t * phi[i][j][k];
      }
    }
  });
}

// The net resistance is t * p whatever the factor, since t * factor * p on the centre less t *
// (factor - 1) * p in the source leaves t * p. The factor only sets how much is implicit: 1 puts
// all of it on the centre, 2 doubles the centre and returns t * p through the source. The absolute
// value makes the term oppose flow of either sign.
void addVolumeResistances(double*** phi) {
  for (int n = 1; n <= VolSourceNo; ++n) {
    const VolSourceRecord& r = VolSource[n];
    for (int i = r.i1; i <= r.i2; ++i)
      for (int j = r.j1; j <= r.j2; ++j)
        for (int k = r.k1; k <= r.k2; ++k) {
          const double p = phi[i][j][k];
          const double t = r.coefficient * 1000.0 * m_dist_z[i][j][k] * std::fabs(p);
          wap[i][j][k] += t * r.factor;
          source[i][j][k] += t * (r.factor - 1.0) * p;
        }
  }
}

// Until here wap holds only the extra terms; this step adds the neighbour sum, so it must run
// exactly once and after all of them. With neighbours 8, no extra terms and alpha 0.8, the centre
// becomes 10 and the source gains 0.2 * 10 * phi. A converged phi is therefore unchanged by alpha.
void underRelax(double*** phi, double alpha, bool second) {
  forEachPlane(2, xnumber, [=](int i) {
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) {
        const double centre = (neighbourSum(i, j, k, second) + wap[i][j][k]) / alpha;
        wap[i][j][k] = centre;
        source[i][j][k] += (1.0 - alpha) * phi[i][j][k] * centre;
      }
  });
}

// The inverse centre coefficients that the face fluxes, the pressure
// correction and the corrections take from the u equation. False at the
// first cell whose centre coefficient vanishes.
bool setPressureCorrectionArrays(bool second) {
  // Each plane stops at its first such cell; the first of all in the order
  // of the cells is the one reported.
  thread_local std::vector<int> failedAt;
  failedAt.assign(static_cast<std::size_t>(xnumber + 1), 0);
  // The lambda takes a plain pointer because a thread_local name used inside it would mean each
  // worker's own vector, not the one sized here.
  int* failed = failedAt.data();
  forEachPlane(2, xnumber, [failed](int i) {
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) {
        const double centre = wap[i][j][k];
        // Written as a negation so that NaN fails as well as zero and negative values.
        if (!(centre >= 1e-30)) {
          // Packs j and k into one number that is never 0, the mark for a plane without failure.
          // With znumber 10, cell j = 3, k = 4 gives 40, and 40 / 12 and 40 % 12 give them back.
          failed[i] = j * (znumber + 2) + k;
          return;
        }
        invAP[i][j][k] = 1.0 / centre;
      }
  });
  // Scanning i upward reports the same cell however the planes were shared among threads.
  for (int i = 2; i <= xnumber; ++i) {
    if (failed[i] == 0) continue;
    const int j = failed[i] / (znumber + 2), k = failed[i] % (znumber + 2);
    const double centre = wap[i][j][k];
    Log log;
    if (!log.ok()) {
      statusText(mc_message, "cannot open file 'boogie' ");
      fatal_exit(-3);
    }
    log.printf("Error, wap(%d,%d,%d) = %e\n", i, j, k, centre);
    log.close();
    statusText(mc_message, "Error, wap(%d,%d,%d) = %e\n", i, j, k, centre);
    {
      std::lock_guard hold(flagLock);
      gFlagFlow = 0;
    }
    show();
    return false;
  }
  if (RelaxRhieChow < 0 && invFlow) {
    forEachPlane(2, xnumber, [](int i) {
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k)
          invFlow[i][j][k] = 2.0 / (std::fabs(flow1[i - 1][j][k]) + std::fabs(flow1[i][j][k]) +
                                    std::fabs(flow2[i][j - 1][k]) + std::fabs(flow2[i][j][k]) +
                                    std::fabs(flow3[i][j][k - 1]) + std::fabs(flow3[i][j][k]) + 1e-20);
    });
  }
  // Subtracting the neighbour sum is right only because underRelax has already put it into wap.
  // With centre 10 and neighbours 8 the result is 1/2, against 1/10 in invAP, which the first pass
  // must have filled.
  if (simple != 'Y' && invAPC) {
    forEachPlane(2, xnumber, [second](int i) {
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) {
          const double reduced = wap[i][j][k] - neighbourSum(i, j, k, second);
          // A cell left with no centre term of its own gets the SIMPLE value.
          invAPC[i][j][k] = reduced > 1e-30 ? 1.0 / reduced : invAP[i][j][k];
        }
    });
  }
  return true;
}

// The negated test also replaces NaN by the floor, boundary layers included.
void floorField(double*** phi, double least) {
  forEachPlane(0, xnumber + 1, [=](int i) {
    for (int j = 0; j <= ynumber + 1; ++j)
      for (int k = 0; k <= znumber + 1; ++k)
        if (!(phi[i][j][k] > least)) phi[i][j][k] = least;
  });
}

}  // namespace

bool solveEquation(int e) {
  double*** phi = fieldOf(e);
  const bool second = secondOrderScheme(e);

  if (e <= 3)
    zeroCentreAndSource();
  else
    turbulence();
  if (FlagWallAll == 0)
    wallall();
  else
    wall();
  if (e <= 3) pressure_source();
  addJointInflow(e);
  addTimeTerm(phi);
  if (e <= 3) addVolumeResistances(phi);
  if (FlagBedPoros == 1) extra_source();
  underRelax(phi, relaxationOf(e), second);
  if (e == 1 && !setPressureCorrectionArrays(second)) return false;

  // Residual, the block correction and coefficientDump work on f, so it must point at this
  // equation's field before they run.
  f = phi;
  // Added after relaxation: earlier, the huge centre would also enter the source as (1 - alpha) *
  // phi * centre and hold the old value. Now it drives the cell toward zero, and being above 1e15
  // it keeps the cell out of the block correction sums. invAP was taken before and does not
  // contain it.
  for (int n = 1; n <= OutBlockNo; ++n) forEachOutBlockCell(n, [](int i, int j, int k) { wap[i][j][k] += 1e30; });
  Residual();
  if (blockcorr[e] == 1 && (e != 6 || sou[6] == 0)) BlockCorrection();
  // The twelve-neighbour stencil takes precedence over lcray, which chooses only between the
  // six-neighbour solvers.
  for (int s = 0; s < sweeps[e]; ++s) {
    if (second)
      WaterGaussSOU();
    else if (lcray == 'Y')
      WaterGaussSeidel();
    else
      WaterTDMA();
  }
  if (e <= 3 && OutBlockNo == 1) forEachOutBlockCell(1, [phi](int i, int j, int k) { phi[i][j][k] = 0.0; });
  if (e == 5 && sou[5] == 1) floorField(phi, 1e-12);
  if (e == 6) floorField(phi, 1e-14);
  coefficientDump(e);
  return true;
}

// Reads the field through f, so f must still point at the field of equation e. Called after the
// sweeps, it shows the new values beside the relaxed centre and source.
void coefficientDump(int e) {
  if (DebugDumpNo < 1) return;
  Log log;
  if (!log.ok()) {
    statusText(mc_message, "cannot open file 'boogie' ");
    fatal_exit(-3);
  }
  const bool second = secondOrderScheme(e);
  for (int n = 1; n <= DebugDumpNo; ++n) {
    const DebugDumpRecord& d = DebugDump[n];
    if (d.equation != e) continue;
    const int i = d.i, j = d.j, k = d.k;
    log.printf("Debug dump for (%d,%d,%d,%d)\n", i, j, k, e);
    log.printf("f, ap, source = %e %e %e\n", f[i][j][k], wap[i][j][k], source[i][j][k]);
    // Here e is the i-1 side and w the i+1 side; flow1[i-1] belongs to the face shared with cell
    // i-1.
    log.printf("fe, ae, flowe = %e %e %e\n", f[i - 1][j][k], ae[i][j][k], flow1[i - 1][j][k]);
    log.printf("fw, aw, floww = %e %e %e\n", f[i + 1][j][k], aw[i][j][k], flow1[i][j][k]);
    log.printf("fs, as, flows = %e %e %e\n", f[i][j - 1][k], as[i][j][k], flow2[i][j - 1][k]);
    log.printf("fn, an, flown = %e %e %e\n", f[i][j + 1][k], an[i][j][k], flow2[i][j][k]);
    log.printf("fb, ab, flowb = %e %e %e\n", f[i][j][k - 1], wab[i][j][k], flow3[i][j][k - 1]);
    log.printf("ft, at, flowt = %e %e %e\n", f[i][j][k + 1], wat[i][j][k], flow3[i][j][k]);
    if (second) {
      log.printf("fee,aee = %e %e\n", f[i - 2][j][k], aee[i][j][k]);
      log.printf("fww, aww = %e %e\n", f[i + 2][j][k], aww[i][j][k]);
      log.printf("fss, ass = %e %e\n", f[i][j - 2][k], ass[i][j][k]);
      log.printf("fnn, ann = %e %e\n", f[i][j + 2][k], ann[i][j][k]);
      log.printf("fbb, abb = %e %e\n", f[i][j][k - 2], abb[i][j][k]);
      log.printf("ftt, att = %e %e\n", f[i][j][k + 2], att[i][j][k]);
    }
  }
  log.close();
}
