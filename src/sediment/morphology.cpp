// Morphology step.
//
// Rate of bed-level change of an active column (its bed cell in no
// blocked-out box): r = sum over the sizes of E_l / (ConvCoef A), E_l the net
// deposition of the bed cell (m3/s of sediment), A the plan area, ConvCoef
// the share of solids in the deposited bed. The step lasts
// stime = min |hh MaxBedChange / r| over the active columns, hh half the
// water depth, so the fastest column moves by MaxBedChange hh.
//
// Reservoir filling (FillPart > 0): the step is stretched so that it fills at
// least FillPart of the reservoir volume; the deposits may then be averaged
// over the first section, smoothed toward the neighbours, and pushed on with
// the flow where they would leave less than FillCriteria of water. Smoothing
// and push-on move deposit between active columns and never create or lose
// any: what one column gives, its neighbours receive (area-weighted), and
// only what is pushed over the outer edge of the computed bed leaves it.
#include "sediment/morphology.h"

#include <algorithm>
#include <cmath>

#include "model/conres.h"
#include "model/fatal.h"
#include "model/files.h"
#include "model/flags.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/status.h"
#include "model/tables.h"
#include "sediment/bedcell.h"
#include "sediment/suspsed.h"

namespace {

constexpr int nsm = 20;

bool quiet() { return debugging == 'E'; }

inline bool active(int i, int j) { return activeBed(i, j); }

inline bool interior(int i, int j) { return i >= 2 && i <= xnumber && j >= 2 && j <= ynumber; }

// Half the water depth of column (i, j): the sum of the half heights.
double halfDepth(int i, int j) {
  const double* d = m_dist_z[i][j];
  double hh = 0.0;
  for (int k = 2; k <= znumber; ++k) hh += d[k];
  return hh;
}

// Sum of BedMove A over the computed bed (m3).
double bedVolume() {
  double v = 0.0;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) v += BedMove[i][j] * m_armap[i][j];
  return v;
}

void logFailure() {
  statusText(mc_message, "cannot open file 'boogie' ");
  show();
}

void rates() {
  const double perBed = 1.0 / ConvCoef;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      BedMove[i][j] = 0.0;
      if (!active(i, j)) continue;
      const double A = m_armap[i][j];
      if (A == 0.0) continue;
      for (int l = 1; l <= lnumber; ++l) {
        const double r = bedExchange(l, i, j, true).deposition() * perBed / A;
        BedMove[i][j] += r;
        bedlevchange[i][j][l] += r;
      }
    }
}

struct Limit {
  double time = 1e20;
  int i = 1, j = 1;
};

Limit timeStep() {
  Limit m;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      if (!active(i, j)) continue;
      const double candidate = std::fabs(halfDepth(i, j) * MaxBedChange / (BedMove[i][j] + 1e-20));
      if (candidate < m.time) {
        m.time = candidate;
        m.i = i;
        m.j = j;
      }
    }
  return m;
}

void scaleActive(double s) {
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j)
      if (active(i, j)) BedMove[i][j] *= s;
}

// The scaling of an accelerated step: deposits are stretched by s, while an
// eroding column keeps to the limit the time step was chosen for
// (MaxBedChange times half its depth), since nothing fills a reservoir by
// eroding it faster. Returns the number of columns so limited.
int scaleDeposition(double s) {
  int limited = 0;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      if (!active(i, j)) continue;
      double& move = BedMove[i][j];
      move *= s;
      const double limit = halfDepth(i, j) * MaxBedChange;
      if (move < -limit) {
        move = -limit;
        ++limited;
      }
    }
  return limited;
}

// Section 2: one common value, the area-weighted mean of its active columns.
void averageFirstSection() {
  double volume = 0.0, area = 0.0;
  for (int j = 2; j <= ynumber; ++j)
    if (active(2, j)) {
      volume += BedMove[2][j] * m_armap[2][j];
      area += m_armap[2][j];
    }
  if (!(area > 0.0)) return;
  for (int j = 2; j <= ynumber; ++j)
    if (active(2, j)) BedMove[2][j] = volume / area;
}

// The part of the deposit of column (i, j) that would leave less than
// FillCriteria of water; 0 where the column does not deposit.
double excess(int i, int j) {
  const double move = BedMove[i][j];
  if (!(move > 0.0)) return 0.0;
  const double X = move - std::max(0.0, 2.0 * halfDepth(i, j) - FillCriteria);
  return X > 0.0 ? X : 0.0;
}

void smoothColumn(int i, int j) {
  if (!active(i, j)) return;
  const double X = excess(i, j);
  if (X <= 0.0) return;
  const double q = 0.5 * ADSmearLim * 0.25 * X, A = m_armap[i][j];
  const int ni[4] = {i + 1, i - 1, i, i};
  const int nj[4] = {j, j, j + 1, j - 1};
  const bool exists[4] = {i < xnumber, i > 2, j < ynumber, j > 2};
  for (int n = 0; n < 4; ++n) {
    if (!exists[n] || !active(ni[n], nj[n])) continue;
    const double An = m_armap[ni[n]][nj[n]];
    if (!(An > 0.0)) continue;
    BedMove[i][j] -= q;
    BedMove[ni[n]][nj[n]] += q * A / An;
  }
}

void smoothing() {
  for (int pass = 0; pass < ADSmearNo; ++pass)
    for (int i = 2; i <= xnumber; ++i) {
      for (int j = 2; j <= ynumber; ++j) smoothColumn(i, j);
      for (int j = ynumber; j >= 2; --j) smoothColumn(i, j);
    }
}

// One push-on of column (i, j): the excess goes with the flow leaving its bed
// cell, shared by the fluxes, to the active neighbours and over the edge of
// the computed bed; with no such flux it stays. True when it moved any.
bool pushColumn(int i, int j, double& left) {
  if (!active(i, j)) return false;
  const double X = excess(i, j);
  if (X <= 0.0) return false;
  const int ni[4] = {i + 1, i, i - 1, i};
  const int nj[4] = {j, j + 1, j, j - 1};
  double w[4] = {std::max(flow1[i][j][2], 0.0), std::max(flow2[i][j][2], 0.0), std::max(-flow1[i - 1][j][2], 0.0),
                 std::max(-flow2[i][j - 1][2], 0.0)};
  double sum = 0.0;
  for (int n = 0; n < 4; ++n) {
    if (interior(ni[n], nj[n]) && !active(ni[n], nj[n])) w[n] = 0.0;
    sum += w[n];
  }
  if (!(sum > 0.0)) return false;
  const double A = m_armap[i][j];
  BedMove[i][j] -= X;
  for (int n = 0; n < 4; ++n) {
    if (w[n] == 0.0) continue;
    const double share = w[n] / sum * X * A;
    const double An = m_armap[ni[n]][nj[n]];
    if (interior(ni[n], nj[n]) && An > 0.0)
      BedMove[ni[n]][nj[n]] += share / An;
    else
      left += share;
  }
  return true;
}

double pushOn() {
  double left = 0.0;
  for (int pass = 0; pass < ADConvNo; ++pass) {
    bool moved = false;
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j) moved |= pushColumn(i, j, left);
    if (!moved) break;  // a pass that moves nothing leaves the next ones nothing to do
  }
  return left;
}

void accelerate(TextFile& log, double V) {
  const double D = bedVolume();
  if (D > 0.0 && V > 0.0) {
    if (D / V < FillPart) {
      const double s = FillPart * V / D;
      const int limited = scaleDeposition(s);
      stime *= s;
      log.printf("BedMove and times have been scaled with factor %e,\n", s);
      log.printf("due to accelleration procedure on F 23 data set\n");
      if (limited > 0)
        log.printf("Erosion of %d columns limited to the bed change of the time step (F 8)\n", limited);
    }
  } else {
    log.printf("No deposition in the reservoir: BedMove and times not scaled on F 23 data set\n");
  }
  if (ADFlag == 1) averageFirstSection();
  smoothing();
  const double left = pushOn();
  if (left != 0.0) log.printf("Push-on carried %e qubic meters out of the computed bed\n", left);
}

// The closing status text: a step computed on a field that did not converge
// is no finished computation (the log gives the iterations and the limit).
void closingStatus() {
  if (SedimentLimitReached)
    statusText(mc_message, "Not converged, resid.: %.3g", SedimentResidual);
  else
    statusText(mc_message, "Sediment calculation finished");
}

void report(TextFile& log, const Limit& m) {
  statusText(mc_v2, "Max timestep %lf sec.", stime);
  closingStatus();
  show();
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      const double move = BedMove[i][j];
      if (!(std::fabs(move) > 1e-05)) continue;
      if (debugging == 'D')
        log.printf("BedMove(%d,%d) = %e, depth = %e\n", i, j, move, zval[i][j][znumber] - zval[i][j][1] - move);
      else
        log.printf("BedMove(%d,%d) = %e meters\n", i, j, move);
    }
  if (m.i == 1 && m.j == 1) {
    log.printf("Warning: Maximum bedlevel change not reached\n");
  } else {
    log.printf("Max bedlevchange = %lf meter\n", BedMove[m.i][m.j]);
    log.printf("for i= %d j=%d \n", m.i, m.j);
  }
  log.printf("Time step: %lf seconds\n", stime);
}

}  // namespace

void morphology() {
  std::unique_lock model(modelLock);
  stime = 0.0;
  double V = 0.0;
  {
    Log log;
    if (!log.ok()) {
      logFailure();
      fatal_exit(-3);
    }
    if (lnumber + 1 > nsm) {
      log.printf("Error- Increase nsm in okymorp and recompile\n");
      log.closeAndExit(1);
    }
    if (SedSourceNo >= 1 && lnumber >= 2) {
      log.printf("Warning, bed grain size distribution can not be \n");
      log.printf("recalculated for sediments flowing into the side block\n\n");
    }
    if (MBNo >= 1 && OutBlockNo >= 1) {
      log.printf("Error, Outblocking of elements can not be done for Multi-Block domain\n");
      log.closeAndExit(1);
    }
    // The rate divides by the solids share of the deposit (the case reader
    // refuses a share that is not positive; this guards other settings of it).
    if (!(ConvCoef > 0.0)) {
      log.printf("Error for F 26 in control\n");
      log.closeAndExit(1);
    }
    FlagBedChangePending = 0;
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j) {
        BedMove[i][j] = 0.0;
        for (int l = 0; l <= lnumber; ++l) {
          bedlevchange[i][j][l] = 0.0;
          BedGrainOriginal[l][i][j] = bedgrain[l][i][j];
        }
      }
    log.printf("\n ***** In morphology **********\n\n");
    if (FillPart > 1e-10) {
      for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) V += m_armap[i][j] * 2.0 * halfDepth(i, j);
      log.printf("Volume of reservoir: %e qubic meters\n", V);
    }
    log.printf("Bed concentration flags: %d %d %d %d %d %d\n", BedFlags[0], BedFlags[1], BedFlags[2], BedFlags[3],
               BedFlags[4], BedFlags[5]);
  }
  if (BedFlags[0] == 2)
    for (int l = 0; l <= lnumber; ++l)
      for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j) bedgrain[l][i][j] = 0.0;

  suspsed();  // lets the model go between its iterations
  if (!conc) return;

  // Without the log the step is computed all the same, unreported.
  Log log;
  if (!log.ok()) logFailure();
  rates();
  const Limit m = timeStep();
  stime = m.time;
  statusText(mc_message, "TimeStep: %lf sec.", stime);
  show();
  scaleActive(stime);
  concSum();
  if (FillPart > 1e-10) accelerate(log, V);
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) bedlevchange[i][j][0] = BedMove[i][j];
  FlagBedChangePending = 1;
  if (!quiet()) {
    report(log, m);
  } else if (SedimentLimitReached) {
    closingStatus();
    show();
  }
  if (writeConRes() == 0)
    log.printf("Have written conres file \n");
  else
    log.printf("Could not write conres file \n");
  log.printf("Total change in bed levels: %e qubic meters\n", bedVolume());
}
