// Sediment set-up.
//
// The start field of size l above bed cell (i, j): the bed cell (and the
// level below it) holds c2 = cb p + 1e-15, cb the bed concentration and p the
// size's share of the bed; the cells above follow the profile
//   c(k) = c2 (a (h' - z) / (z (h' - a)))^Z,  Z = w / (0.4 u*),
// z the distance from the centre of the bed cell to the centre of cell k, h'
// the depth above that centre and a = blevel, and carry nothing when Z > 10.
// At the inlet this profile is the boundary value of the computation; each
// size is scaled so that the load it carries in through the inlet is the
// given inflow (kg/s).
//
// The entrance shear stress of Strickler's law, tau = 9810 (U / M)^2 / R^0.3333,
// raises the inlet row of the bed shear stress (row 2, never lowered) so that
// its mean over the computed columns reaches it.
#include "sediment/suspinit.h"

#include <algorithm>
#include <cmath>

#include "model/conres.h"
#include "model/fatal.h"
#include "model/files.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/status.h"
#include "sediment/concformulas.h"

namespace {

bool quiet() { return debugging == 'E'; }

void openOrExit(Log& log) {
  if (log.ok()) return;
  statusText(mc_message, "cannot open file 'boogie' ");
  fatal_exit(-3);
}

void entranceShear(TextFile& log) {
  const int x = xnumber, y = ynumber;
  double tauIn = 0.0;
  const double M = ManArray[0], R = radius[1];
  if (M > 0.0 && R > 0.0) {
    const double v = avvelocity[1] / M;
    tauIn = 9810.0 * v * v / std::pow(R, 0.3333);
  } else {
    log.printf("No hydraulic radius at the entrance: the inlet keeps the shear stress of section 2\n");
  }
  log.printf("Shear in entrance: %lg \n", tauIn);
  // Only computed shear stresses count: the walls' entries keep the -2.0 of
  // a value never computed.
  double sum = 0.0;
  int columns = 0;
  for (int j = 1; j <= y; ++j) {
    bedshear[x + 1][j] = bedshear[x][j];
    if (j >= 2 && bedshear[2][j] >= 0.0) {
      sum += bedshear[2][j];
      ++columns;
    }
  }
  const double factor = std::max(1.0, columns * tauIn / (sum + 1e-6));
  for (int j = 1; j <= y; ++j) bedshear[1][j] = bedshear[2][j] >= 0.0 ? factor * bedshear[2][j] : bedshear[2][j];
}

bool reportFormula(TextFile& log) {
  switch (SedimentFormula) {
    case 'R':
      log.printf("Using van Rijn's method ");
      log.printf("with parameters: %f %f %f\n", ConcFormCoeff, ConcFormTstar, ConcFormDstar);
      return true;
    case 'E': log.printf("Using Engelund-Hansen's total load formula\n"); return true;
    case 'I': log.printf("Using Einstein's beload formula\n"); return true;
    case 'S': log.printf("Using Shen and Hung's formula\n"); return true;
    case 'A': log.printf("Using Ackers and White's formula\n"); return true;
    case 'Y': log.printf("Using Yang's streampower formula\n"); return true;
    case 'M': log.printf("Using Mayer-Peter-Mueller's bedload formula\n"); return true;
    default: return false;
  }
}

// A size that enters but is missing from the bed of section 2 gets a small
// share; the column then adds up to 1 (an empty column stays as it is).
void inletComposition(TextFile& log) {
  int empty = 0;
  for (int j = 2; j <= ynumber; ++j) {
    double sum = 0.0;
    for (int l = 1; l <= lnumber; ++l) {
      const double p = bedgrain[l][2][j];
      bedgrain[l][1][j] = p < 1e-10 && inflow[l] > 1e-10 ? 0.01 : p;
      sum += bedgrain[l][1][j];
    }
    if (!(sum > 1e-30)) {
      ++empty;
      continue;
    }
    for (int l = 1; l <= lnumber; ++l) bedgrain[l][1][j] /= sum;
  }
  if (empty > 0) log.printf("No bed composition in %d columns of the inlet: left empty\n", empty);
}

void startField(TextFile& log) {
  const int z = znumber;
  for (int l = 1; l <= lnumber; ++l) {
    const double w = fallvelo[l];
    for (int i = 1; i <= xnumber + 1; ++i)
      for (int j = 2; j <= ynumber; ++j) {
        double* c = conc[l][i][j];
        const double* dz = m_dist_z[i][j];
        const double c2 = c[0] * bedgrain[l][i][j] + 1e-15;
        c[1] = c[2] = c2;
        if (debugging == 'D' && std::fabs(c2) > 1e-15) log.printf("Init: conc(%d,%d,%d,2) = %e\n", l, i, j, c2);
        const double tau = std::max(bedshear[i][j], 0.0001);
        const double Z = i == 1 && FlagZ0Small == 1 ? 0.02 : w / (0.4 * std::sqrt(tau / 1000.0));
        double h = dz[2];
        for (int k = 3; k <= z; ++k) h += 2.0 * dz[k];
        const double a = blevel[i][j];
        if (Z > 10.0 || !(a > 0.0) || !(h > a)) {
          for (int k = 3; k <= z; ++k) c[k] = 0.0;
        } else {
          double s = 0.0;
          for (int k = 3; k <= z; ++k) {
            s += dz[k - 1] + dz[k];
            c[k] = s > 0.0 && h > s ? c2 * std::pow(a * (h - s) / (s * (h - a)), Z) : 0.0;
          }
        }
        c[z + 1] = c[z + 2] = 0.0;
      }
  }
}

void scaleToInflow(TextFile& log) {
  for (int l = 1; l <= lnumber; ++l) {
    double load = 0.0;
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k)
        load += m_ar_x[1][j][k] * (xvel[1][j][k] * m_vec_x[1][j][0] + yvel[1][j][k] * m_vec_x[1][j][1]) *
                conc[l][1][j][k];
    load *= density * 1000.0;
    const double r = inflow[l] / (load + 1e-10);
    if (!quiet()) {
      log.printf("Initial bed material load is %e kg/s for size %lf meters\n", load, gsize[l]);
      log.printf("Corr. between calc. and given inflow of sediments\n");
      log.printf("in upstream profile for l = %d is: %lf\n\n", l, r);
    }
    if (!(inflow[l] > -1e-10)) continue;  // a negative inflow keeps the profile as computed
    for (int i = 0; i <= xnumber + 1; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) conc[l][i][j][k] *= r;
  }
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) {
        double s = 0.0;
        for (int l = 1; l <= lnumber; ++l) s += conc[l][i][j][k];
        conc[0][i][j][k] = s;
      }
}

// Point sources (G 4, G 5) in the cells and boundary values of the arrays;
// the bed-concentration slot (k = 0) and anything past the arrays' end,
// which the data sets allow, are skipped and reported.
void pointSources(TextFile& log) {
  if (i_pointsource <= 0) return;
  const bool box = i2_pointsource > 0;
  const int i1 = i_pointsource, j1 = j_pointsource, k1 = k_pointsource;
  const int i2 = box ? i2_pointsource : i1, j2 = box ? j2_pointsource : j1, k2 = box ? k2_pointsource : k1;
  long skipped = 0;
  for (int i = i1; i <= i2; ++i)
    for (int j = j1; j <= j2; ++j)
      for (int k = k1; k <= k2; ++k) {
        if (i < 0 || i > xnumber + 2 || j < 0 || j > ynumber + 2 || k < 1 || k > znumber + 2) {
          ++skipped;
          continue;
        }
        for (int l = 1; l <= lnumber; ++l) conc[l][i][j][k] = pointsource[l];
      }
  if (skipped > 0) log.printf("Point source outside the grid: %ld cells skipped\n", skipped);
}

void shieldsComposition(TextFile& log) {
  log.printf("Using Shield's initialization for bed grain size distribution\n");
  const double weight = (density - 1.0) * shieldscoeff * 9.81 * 1000.0;
  const int L = lnumber;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      const double tau = 300.0 * kinen[i][j][2];
      const double dc = std::max(weight > 0.0 ? tau / weight : 0.0, 2e-06);
      bedgrain[0][i][j] = 0.0;
      // Fraction finer than each size; sizes run from the coarsest (l = 1).
      auto finer = [&](int l) {
        const double r = gsize[l] / dc;
        if (r < 0.354) return 0.0;
        if (r >= 2.0) return 1.0;
        return 0.6 + 1.32878 * std::log10(r);
      };
      double above = 1.0, sum = 0.0;
      for (int l = 1; l <= L; ++l) {
        const double below = l < L ? finer(l + 1) : 0.0;
        bedgrain[l][i][j] = l < L ? above - below : above;
        above = below;
        sum += bedgrain[l][i][j];
      }
      if (sum < 0.99 || sum > 1.01) log.printf("Error in sum fraction in BedInitDistrib, sum(%d,%d) = %lf\n", i, j, sum);
      for (int l = 1; l <= L; ++l)
        if (bedgrain[l][i][j] < 0.0 || bedgrain[l][i][j] > 1.0)
          log.printf("Error in in BedInitDistrib, bedgrain(%d,%d,%d) = %lf\n", i, j, l, bedgrain[l][i][j]);
    }
}

}  // namespace

int suspinit() {
  {
    Log log;
    openOrExit(log);
    if (!quiet()) {
      statusText(mc_message, " Initializing sediment conc.");
      statusText(mc_program, " In suspinit                ");
      log.printf(" In suspinit\n\n");
    }
    if (lnumber < 1) {
      log.printf("No sediment sizes: nothing to set up\n");
      statusText(mc_message, "No sediment sizes to compute");
      return 1;
    }
    entranceShear(log);
    if (!reportFormula(log)) {
      log.printf("Error in bed concentration calling - suspinit\n");
      log.closeAndExit(1);
    }
    for (int l = 1; l <= lnumber; ++l)
      if (gsize[l] < 1e-30) {
        log.printf("Error, diameter for size %d = %lf\n", l, gsize[l]);
        statusText(mc_message, "Error, diameter for size %d: no sediment set-up", l);
        return 1;
      }
  }
  if (SedimentFormula == 'R')
    concRijn();
  else
    concEngelund();
  Log log;
  openOrExit(log);
  log.printf("Have calculated bed sediment concentration\n");
  inletComposition(log);
  startField(log);
  log.printf("conc(1,2,2,2)=%e\n", conc[1][2][2][2]);
  scaleToInflow(log);
  pointSources(log);
  if (readConRes() == 0)
    log.printf("Have read conres.pre file \n");
  else
    log.printf("Have not read conres.pre file \n");
  if (BedFlags[0] == 1 && lnumber >= 2) shieldsComposition(log);
  return 0;
}
