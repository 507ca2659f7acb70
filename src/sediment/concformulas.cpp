// Bed-concentration formulas.
//
// Every formula works on the bed shear stress tau of a column. Van Rijn's
// formula gives the reference concentration at height a = blevel directly.
// The transport formulas give a rate q, which is turned into the bed
// concentration c whose equilibrium suspended transport over the column is q:
// with the log-law velocity u(z) = (u*/0.4) ln(30 z / ks) and the Rouse
// profile c(z) = c (a (h - z) / (z (h - a)))^Z, Z = w / (0.4 u*), the column
// carries c X (m2/s of sediment volume per unit width), X = sum over the
// cells of u R 2 dz. So
//   mass rate per width (kg/(m s): E, M, I):   c = q / (1000 s X),
//   concentration in ppm by weight (A, S, Y):  c = 1e-6 q V h / (s X),
// V h being the water discharge per width. Einstein's bed load is carried in
// the first cell: X is replaced by W1, the first cell's height times the
// velocity at the top of the profile.
//
// The constants are the formulas' own as this program has always used them
// (Yang's 0.285 and Vcr = 2.5 w above Re* = 70, Shen-Hung's rounded
// polynomial, the exponents 0.3333, 0.33333, 0.66666, -0.666666).
//
// No bad value reaches a root, logarithm or division: a shear stress at or
// below zero (-2.0 marks one not yet computed) gives no sediment motion, so
// c = 0; a size without diameter or fall velocity, a relative density of 1 or
// less and a Strickler coefficient of 0 or less give c = 0 with a log line.
#include "sediment/concformulas.h"

#include <algorithm>
#include <cmath>

#include "model/files.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/status.h"

namespace {

void zeroBedConcentration(int l) {
  for (int i = 1; i <= xnumber + 1; ++i)
    for (int j = 2; j <= ynumber; ++j) conc[l][i][j][0] = 0.0;
}

void zeroAllSizes() {
  for (int l = 1; l <= lnumber; ++l) zeroBedConcentration(l);
}

// The critical shear stress of column (i, j) from the value of the size on a
// flat bed: with option B times the column's bed-slope factor.
inline double slopeCorrected(double tauc, int i, int j) {
  return FlagBedslopeCorrection == 1 ? tauc * bedslope_correction[i][j] : tauc;
}

void logBadSize(Log& log, int l) {
  log.printf("Error, size %d: diameter %g or fall velocity %g not positive, bed concentration set to 0\n", l,
             gsize[l], fallvelo[l]);
}

bool densityUsable(Log& log) {
  if (density > 1.0) return true;
  log.printf("Error, relative density %g not above 1, bed concentration set to 0\n", density);
  return false;
}

// What one column gives every transport formula.
struct Column {
  double ustar;  // shear velocity
  double Z;      // Rouse number
  double h;      // depth
  double X;      // profile integral (m2/s per unit bed concentration)
  double W1;     // first-cell flux per unit concentration
  double S;      // energy slope
  double V;      // mean velocity by Strickler
  double tauc;   // critical shear stress
  double taue;   // excess shear stress
  double theta;  // Shields parameter
};

// False when the column has no usable depth or reference level.
bool columnProfile(int i, int j, double tau, double w, double d, double ks, double tauc0, Column& c) {
  const double s = density, M = ManArray[0];
  const double* dz = m_dist_z[i][j];
  const double a = blevel[i][j];
  c.ustar = std::sqrt(tau / 1000.0);
  c.Z = w / (0.4 * c.ustar);
  c.h = 0.0;
  for (int k = 2; k <= znumber; ++k) c.h += 2.0 * dz[k];
  if (!(a > 0.0) || !(c.h > a)) return false;
  const double uscale = c.ustar / 0.4;
  double X = 0.0, z = 0.0;
  for (int k = 2; k <= znumber; ++k) {
    z += dz[k];
    const double u = std::max(0.0, uscale * std::log(30.0 * z / ks));
    const double R = std::pow(a * (c.h - z) / (z * (c.h - a)), c.Z);
    X += u * R * 2.0 * dz[k];
    z += dz[k];
    if (c.Z > 10.0) break;  // the profile is confined to the cell next to the bed
  }
  c.X = X;
  c.W1 = 2.0 * dz[2] * std::max(0.0, uscale * std::log(30.0 * z / ks));
  c.S = tau / (9810.0 * c.h);
  c.V = M * std::pow(c.h, 0.66666) * std::sqrt(c.S);
  c.tauc = slopeCorrected(tauc0, i, j);
  c.taue = tau - c.tauc;
  c.theta = tau / ((s - 1.0) * 9.81 * 1000.0 * d);
  return true;
}

// Rates in ppm by weight of the flow.
double ackersWhite(Log& log, const Column& c, double d) {
  const double s = density;
  const double Dgr = d * std::pow((s - 1.0) * 9.81, 0.33333) * std::pow(1e-6, -0.666666);
  double n, A, m, Cgr;
  if (Dgr > 60.0) {
    n = 0.0;
    A = 0.17;
    m = 1.5;
    Cgr = 0.025;
  } else {
    const double lg = std::log10(Dgr);
    n = 1.0 - 0.56 * lg;
    A = 0.23 / std::sqrt(Dgr) + 0.14;
    m = 9.66 / Dgr + 1.34;
    Cgr = std::pow(10.0, 2.86 * lg - lg * lg - 3.53);
  }
  if (Dgr < 1.0) {
    log.printf("Ackers/White formula not valid for this situation\n");
    n = 1.0;
  }
  // The rough-bed velocity law needs a depth of more than a tenth of a grain.
  const double roughLaw = std::sqrt(32.0) * std::log10(10.0 * c.h / d);
  if (!(roughLaw > 0.0)) return 0.0;
  const double Fgr = std::pow(c.ustar, n) / std::sqrt(9.81 * d * (s - 1.0)) * std::pow(c.V / roughLaw, 1.0 - n);
  const double G = Fgr / A - 1.0;
  if (G < 0.0) return 0.0;
  return 1000000.0 * Cgr * std::pow(G, m) * s * d * std::pow(c.V / c.ustar, n) / c.h;
}

double shenHung(const Column& c, double w) {
  const double Y = 3.28 * c.V * std::pow(c.S, 0.57) / std::pow(3.28 * w, 0.32);
  const double x = std::pow(Y, 0.0075);
  const double L = -107404.5 + 324214.7 * x - 326309.6 * x * x + 109503.9 * x * x * x;
  return std::pow(10.0, L);
}

// False outside the formula's range: a grain Reynolds number below 1.2 (the
// critical velocity has a pole at 10^0.06) or no velocity above the critical.
bool yang(const Column& c, double w, double d, double& q) {
  const double Re = c.ustar * d / 1e-6;
  if (Re < 1.2) return false;
  const double Vcr = Re < 70.0 ? w * (2.5 / (std::log10(Re) - 0.06) + 0.66) : 2.5 * w;
  if (!(c.V > Vcr)) return false;
  const double lRw = std::log10(w * d / 1e-6), lUw = std::log10(c.ustar / w);
  const double L = 5.435 - 0.285 * lRw - 0.457 * lUw + (1.799 - 0.409 * lRw - 0.314 * lUw) * std::log10((c.V - Vcr) * c.S / w);
  q = std::pow(10.0, L);
  return true;
}

// Rates in kg/(m s).
double engelundHansen(const Column& c, double d) {
  const double s = density;
  return 0.05 * 1000.0 * s * c.V * c.V * std::sqrt(d / (9.81 * (s - 1.0))) * std::pow(c.theta, 1.5);
}

double meyerPeterMueller(const Column& c) {
  const double s = density;
  return 0.02578 * (s / (s - 1.0)) * std::pow(c.taue, 1.5);
}

double einstein(const Column& c, double d) {
  const double s = density;
  const double K = 36.0 * (1e-6 * 1e-6) / (9.81 * d * d * d * (s - 1.0));
  const double F1 = std::sqrt(0.66667 + K) - std::sqrt(K);
  return 40.0 * c.theta * c.theta * c.theta * 1000.0 * s * F1 * std::sqrt((s - 1.0) * 9.81 * d * d * d) / 9.81;
}

bool isTransportLetter(char letter) {
  switch (letter) {
    case 'E': case 'A': case 'S': case 'Y': case 'M': case 'I': return true;
    default: return false;
  }
}

}  // namespace

void concRijn() {
  const int x = xnumber, y = ynumber;
  const double s1 = density - 1.0;
  if (!(s1 > 0.0)) {
    Log log;
    densityUsable(log);
    zeroAllSizes();
    return;
  }
  const double c1 = s1 * shieldscoeff * 9810.0;
  const double g1 = std::pow(9810000000000.0 * s1, 0.3333);
  for (int l = 1; l <= lnumber; ++l) {
    const double d = gsize[l];
    if (!(d > 0.0)) {
      Log log;
      logBadSize(log, l);
      zeroBedConcentration(l);
      continue;
    }
    const double tauc0 = d * c1 + 1e-20;
    const double Dfactor = std::pow(d * g1, ConcFormDstar);
    for (int i = 1; i <= x + 1; ++i)
      for (int j = 2; j <= y; ++j) {
        const double tau = bedshear[i][j];
        const double tauc = slopeCorrected(tauc0, i, j);
        const double a = blevel[i][j];
        double c = 0.0;
        if (tau - tauc > 1e-6 && tauc > 0.0 && a > 0.0) {
          const double T = (tau - tauc) / tauc;
          c = ConcFormCoeff * d * std::pow(T, ConcFormTstar) / (a * Dfactor);
        }
        conc[l][i][j][0] = c;
      }
  }
}

void concEngelund() {
  const char letter = SedimentFormula;
  Log log;
  if (!log.ok()) statusText(mc_message, "cannot open file 'boogie' ");
  if (!isTransportLetter(letter)) return;
  if (!densityUsable(log)) {
    zeroAllSizes();
    return;
  }
  const double M = ManArray[0];
  if (!(M > 0.0)) {
    log.printf("Error, Strickler coefficient %g not positive, bed concentration set to 0\n", M);
    zeroAllSizes();
    return;
  }
  const double s = density;
  const double ks = std::pow(26.0 / M, 6);
  int outsideYang = 0;
  for (int l = 1; l <= lnumber; ++l) {
    const double d = gsize[l], w = fallvelo[l];
    if (!(d > 0.0) || !(w > 0.0)) {
      logBadSize(log, l);
      zeroBedConcentration(l);
      continue;
    }
    const double tauc0 = d * (s - 1.0) * shieldscoeff * 9810.0;
    for (int i = 1; i <= xnumber + 1; ++i)
      for (int j = 2; j <= ynumber; ++j) {
        double& cb = conc[l][i][j][0];
        cb = 0.0;
        const double tau = bedshear[i][j];
        Column col;
        if (!(tau > 0.0) || !columnProfile(i, j, tau, w, d, ks, tauc0, col)) continue;
        if (letter == 'E') {
          if (!(std::fabs(col.X) > 1e-10)) continue;
          const double q = engelundHansen(col, d);
          cb = q / (1000.0 * s * col.X);
          if (cb > 1.0) {  // more sediment than water: implausible
            log.printf("Error Engelund conc(%d,%d,0,%d) = %e\n", i, j, l, cb);
            log.printf("  engelund,konc,eqshear = %e %e %e\n", q, col.X, col.tauc);
            log.printf("  velocity,slope,partfroude = %e %e %e\n", col.V, col.S, col.theta);
          }
          continue;
        }
        if (std::fabs(col.X) < 1e-10 || col.taue <= 0.0) continue;
        switch (letter) {
          case 'M':
            cb = meyerPeterMueller(col) / (1000.0 * s * col.X);
            break;
          case 'I':
            if (col.W1 <= 1e-20) {
              log.printf("Einsteins formula not valid for this situation");
              log.closeAndExit(1);
            }
            cb = einstein(col, d) / (1000.0 * s * col.W1);
            break;
          case 'A':
            cb = 1e-6 * ackersWhite(log, col, d) * col.V * col.h / (s * col.X);
            break;
          case 'S':
            cb = 1e-6 * shenHung(col, w) * col.V * col.h / (s * col.X);
            break;
          case 'Y': {
            double q;
            if (yang(col, w, d, q))
              cb = 1e-6 * q * col.V * col.h / (s * col.X);
            else
              ++outsideYang;
            break;
          }
          default:
            break;
        }
      }
  }
  if (outsideYang > 0)
    log.printf("Yang's formula outside its range (grain Reynolds number below 1.2, or velocity not above "
               "the critical velocity) in %d columns: bed concentration set to 0\n",
               outsideYang);
}
