// Initial water surface and flow field of an open channel.
//
// The surface comes from a friction-only standard step (Manning-Strickler,
// velocity head left out) from the outlet level upstream over the W 2
// sections; between them the level rises linearly with the plan distance
// along the middle line. Every column is then stretched between its bed and
// that level by the G 3 fractions.
#include "flow/initial.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "flow/metric.h"
#include "model/fatal.h"
#include "model/files.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/status.h"
#include "sediment/bedchange.h"

namespace {

void requireLog(Log& log, const char* message) {
  if (log.ok()) return;
  statusText(mc_message, "%s", message);
  fatal_exit(-3);
}

double planDistance(int i1, int j1, int i2, int j2) {
  const double dx = xval[i1][j1] - xval[i2][j2], dy = yval[i1][j1] - yval[i2][j2];
  return std::sqrt(dx * dx + dy * dy);
}

struct Hydraulics {
  double area = 0, perimeter = 0;
};

// Flow area and wetted perimeter of section i at water level wl: every bed
// segment between two lines counts in the perimeter, wet or dry.
Hydraulics sectionAt(int i, double wl) {
  Hydraulics s;
  for (int j = 1; j <= ynumber - 1; ++j) {
    const double length = planDistance(i, j, i, j + 1);
    const double b1 = zval[i][j][1], b2 = zval[i][j + 1][1];
    const double h1 = std::max(wl - b1, 0.0), h2 = std::max(wl - b2, 0.0);
    s.area += 0.5 * (h1 + h2) * length;
    s.perimeter += std::sqrt(length * length + (b2 - b1) * (b2 - b1));
  }
  return s;
}

double lowestBed(int i) {
  double low = zval[i][1][1];
  for (int j = 2; j <= ynumber; ++j) low = std::min(low, zval[i][j][1]);
  return low;
}

// Lines whose bed lies less than 0.1 m below the level are dug to the dry
// depth a below it; then every line is stretched from its bed to the level.
void fitSection(int i, double wl, double a) {
  const int nz = znumber;
  for (int j = 1; j <= ynumber; ++j)
    if (zval[i][j][1] > wl - 0.1)
      for (int k = 1; k <= nz; ++k) zval[i][j][k] = wl - a + a * (k - 1) / (nz - 1);
  for (int j = 1; j <= ynumber; ++j) {
    const double bed = zval[i][j][1], h = wl - bed;
    for (int k = 2; k <= nz; ++k) zval[i][j][k] = bed + zdistrib[k] * h * 0.01;
  }
}

// The W 2 sections from the outlet upstream; an entry equal to the outlet
// section is skipped once. The list is known to begin with section 1.
std::vector<int> walkSections() {
  std::vector<int> walk;
  for (int j = initnumber; j >= 1; --j) {
    int crossnr = initarray[j];
    if (crossnr == xnumber) {
      if (j == 1) break;
      crossnr = initarray[--j];
    }
    walk.push_back(crossnr);
  }
  return walk;
}

// Slope of the mean section between crossnr and g by Manning-Strickler.
double frictionSlope(double v, int crossnr, int g) {
  const double r = 0.5 * (radius[crossnr] + radius[g]);
  return v * v / (std::pow(r, 1.333) * ManArray[crossnr] * ManArray[g] + 1e-10);
}

// Standard step for section crossnr from the downstream section g; f is the
// running water level.
void stepSection(Log& log, int crossnr, int g, double& f) {
  const int c = ynumber / 2 + 1, nz = znumber;
  const double Q = discharge;
  if (crossnr == g) {
    log.printf("Error in initiation of water surface,  Crossnr=crossfor for i=%d\n", crossnr);
    statusText(mc_message, " Crossnr=crossfor for i=%d", crossnr);
    log.closeAndExit(-3);
  }
  const double distance = planDistance(crossnr, c, g, c);
  if (distance < 1e-5) {
    log.printf(" Error in initiating velocities\n");
    statusText(mc_message, " Errror in initating velocities");
    log.close();
    show();
    fatal_exit(-3);
  }
  grade[crossnr] = 0;
  const double width = planDistance(crossnr, 1, crossnr, ynumber);
  const double critArea = std::pow(Q * Q * width / 9.81, 0.33333);
  const double critAreaG = std::pow(Q * Q * planDistance(g, 1, g, ynumber) / 9.81, 0.33333);
  const double areaG = Q / (avvelocity[g] + 1e-10);
  double trialDepth = zval[g][c][nz] - lowestBed(g);
  if (!(trialDepth > 0)) trialDepth = critArea / (width + 1e-10);
  long count = 1;
  double area = 0, v = 0;
  for (;;) {
    double previous = f;
    Hydraulics s = sectionAt(crossnr, f);
    if (!(s.area > 1e-10) && !(areaG > critAreaG)) {
      // Dry at the trial level (the bed rises over the reach by more than the
      // depth) below a supercritical section, where the critical branch
      // cannot lift it: try the downstream section's depth over the lowest bed.
      f = lowestBed(crossnr) + trialDepth;
      zval[crossnr][c][nz] = f;
      previous = f;
      s = sectionAt(crossnr, f);
    }
    area = s.area;
    if (area <= critArea && areaG > critAreaG) {
      log.printf("Critical level:area,critarea,crossnr=%e %e %d\n", area, critArea, crossnr);
      radius[crossnr] = critArea / (1e-10 + s.perimeter);
      avvelocity[crossnr] = Q / (critArea + 1e-10);
      v = 0.5 * (avvelocity[crossnr] + avvelocity[g]);
      grade[crossnr] = frictionSlope(v, crossnr, g);
      const double zb = zval[crossnr][c][1], zt = zval[crossnr][c][nz];
      f = zb + (zt - zb) * std::sqrt(critArea / (area + 1e-10));
      area = critArea;
    } else {
      radius[crossnr] = area / (1e-10 + s.perimeter);
      avvelocity[crossnr] = Q / (area + 1e-10);
      v = 0.5 * (avvelocity[crossnr] + avvelocity[g]);
      // The slope is under-relaxed by one half.
      grade[crossnr] = 0.5 * grade[crossnr] + 0.5 * frictionSlope(v, crossnr, g);
      f = zval[g][c][nz] + grade[crossnr] * distance;
    }
    zval[crossnr][c][nz] = f;
    if (radius[crossnr] <= 0 || grade[crossnr] < 0) {
      log.printf("Error in initiation of velocities-1\n");
      log.printf("Crossnr = %d, grade = %e\n", crossnr, grade[crossnr]);
      log.printf("area = %e, midvelo = %e\n", area, v);
      log.printf("Radius = %e, height = %e\n", radius[crossnr], f);
      statusText(mc_message, "Error for v-init     ");
      log.closeAndExit(-5);
    }
    if (std::fabs(f - previous) < convergence) break;
    if (++count >= 100) break;
  }
  if (count >= 99) {
    log.printf("Non-convergence in initiation of velocities, ");
    log.printf("after %ld iterations\n", count);
    log.printf("The following values assumed for section %d:\n", crossnr);
    log.printf("Crossnr = %d, grade = %e\n", crossnr, grade[crossnr]);
    log.printf("Radius = %e, height = %e\n", radius[crossnr], f);
    log.printf("distance = %e\n", distance);
    statusText(mc_message, "Warning in initating velocities");
  }
  log.printf("Loop1,iter,area,radius,velocity,waterlevel: %ld %e %e %e %e\n", count, area, radius[crossnr],
             avvelocity[crossnr], f);
}

// Height of the first cell centre above the bed at section i, line j: the
// mean over the four node columns around it (section 0 stands as section 1).
double firstCellCentre(int i, int j) {
  double y = 0;
  for (int ii : {i, std::max(i - 1, 1)})
    for (int jj : {j, j - 1}) y += 0.5 * (zval[ii][jj][2] - zval[ii][jj][1]);
  return 0.25 * y;
}

// A first cell without height would put the log-law profile at ln(0).
void checkFirstCells(Log& log) {
  for (int i = 1; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j)
      if (!(firstCellCentre(i, j) > 1e-07)) {
        log.printf("error in sixth loop initial-v:\n");
        log.printf("i=%d j=%d k=%d\n", i, j, 2);
        log.closeAndExit(24);
      }
}

// One water-surface pass: outlet, standard step, filling, geometry.
void waterSurfacePass(double a) {
  const int nx = xnumber, nz = znumber, c = ynumber / 2 + 1;
  const double Q = discharge;
  Log log;
  requireLog(log, "Error: cannot open file 'boogie'");

  fitSection(nx, level, a);
  Hydraulics outlet = sectionAt(nx, level);
  radius[nx] = outlet.area / (1e-10 + outlet.perimeter);
  avvelocity[nx] = Q / (1e-10 + outlet.area);
  double f = zval[nx][2][nz];

  const std::vector<int> walk = walkSections();
  int g = nx;
  for (int crossnr : walk) {
    stepSection(log, crossnr, g, f);
    g = crossnr;
  }

  int b = nx;
  for (int g2 : walk) {
    if (g2 == b) continue;
    for (int l = b - 1; l >= g2; --l) {
      const double wl = zval[b][2][nz] + grade[g2] * planDistance(b, c, l, c);
      grade[l] = grade[g2];
      fitSection(l, wl, a);
      const Hydraulics s = sectionAt(l, wl);
      radius[l] = s.area / (s.perimeter + 1e-10);
      avvelocity[l] = Q / (s.area + 1e-10);
      if (debugging == 'D')
        log.printf("i=%d radius=%e vvelocity=%e area=%e\n", l, radius[l], avvelocity[l], s.area);
      log.printf("Waterlevel = %lf meters for cross-section i = %d\n", wl, l);
    }
    b = g2;
  }

  log.printf("Before calling metric\n");
  checkFirstCells(log);
  log.close();
  metric();
}

[[noreturn]] void listError(Log& log) {
  log.printf("Error in initiation of water surface, W 2 does not begin with section 1\n");
  statusText(mc_message, " W 2 must begin with section 1");
  log.closeAndExit(-3);
}

// Face values of the section hydraulics and the log-law start velocities.
void setVelocities(Log& log) {
  const int nx = xnumber, ny = ynumber, nz = znumber;
  avvelocity[nx + 1] = avvelocity[nx];
  radius[nx + 1] = radius[nx];
  avvelocity[0] = avvelocity[1];
  radius[0] = radius[1];
  for (int i = nx; i >= 1; --i) {
    avvelocity[i] = 0.5 * (avvelocity[i] + avvelocity[i - 1]);
    radius[i] = 0.5 * (radius[i] + radius[i - 1]);
    grade[i] = std::pow(avvelocity[i] / (std::pow(radius[i], 0.6667) * ManArray[i]), 2.0);
    if (debugging == 'D') log.printf("i=%d V=%e rad=%e grad=%e\n", i, avvelocity[i], radius[i], grade[i]);
  }
  grade[nx + 1] = grade[nx];
  grade[0] = grade[1];
  log.printf("After fourth loop\n");

  for (int i = 1; i <= nx; ++i) {
    const double tau =
        std::max(0.25 * (grade[i] + grade[i - 1]) * 9.81 * 1000 * (radius[i] + radius[i - 1]), 0.0);
    const double ustar = std::sqrt(tau / 1000);
    if (debugging == 'D') log.printf("Shear = %e for i = %d\n", tau, i);
    const double ks = std::clamp(std::pow(26 / ManArray[i], 6), 0.0001, 0.1);
    double sum = 0, weights = 0;
    for (int j = 2; j <= ny; ++j) {
      double depth = 0;
      for (int ii : {i, i - 1})
        for (int jj : {j, j - 1}) depth += zval[ii][jj][nz] - zval[ii][jj][1];
      depth *= 0.25;
      if (depth <= 0) {
        statusText(mc_message, " Error in geometry, island");
        statusText(mc_v1, " i=%d, j=%d, depth=%-4.2f", i, j, depth);
        log.printf(" Error in geometry, island\n");
        log.printf(" i=%d, j=%d, depth=%-4.2f\n", i, j, depth);
        log.close();
        show();
        fatal_exit(-3);
      }
      for (int k = 2; k <= nz; ++k) {
        double y = 0;
        for (int ii : {i, i - 1})
          for (int jj : {j, j - 1}) y += 0.5 * (zval[ii][jj][k] + zval[ii][jj][k - 1]) - zval[ii][jj][1];
        y *= 0.25;
        xvel[i][j][k] = (ustar / 0.4) * std::log(30 * y / ks);
        const double w = 0.5 * (m_ar_x[i - 1][j][k] + m_ar_x[i][j][k]);
        sum += xvel[i][j][k] * w;
        weights += w;
      }
    }
    const double korr = avvelocity[i] * weights / sum;
    for (int j = 2; j <= ny; ++j)
      for (int k = 2; k <= nz; ++k) xvel[i][j][k] *= korr;
    const int n = std::fabs(korr - 1) <= 0.001 ? 0 : 1;
    log.printf(" i=%d, v=%e, rad=%e, korr=%e, wl. = %lf\n", i, avvelocity[i], radius[i], korr,
               zval[i][ny / 2][nz]);
    statusText(mc_v2, "i=%d,rad=%6.3f,v=%6.3f", i, radius[i], avvelocity[i]);
    statusText(mc_v1, "Korr : %e n : %d ", korr, n);
    show();
  }
  radius[nx + 1] = radius[nx];
  grade[nx + 1] = grade[nx];
}

// Start diffusivity, ramped down near the bed, and the bed shear stress.
void setDiffusivity(Log& log) {
  const int nx = xnumber, ny = ynumber, nz = znumber;
  for (int i = 1; i <= nx; ++i) {
    if (grade[i] < 0) log.printf("negative grade for i=%d\n", i);
    if (radius[i] < 0) log.printf("negative radius for i=%d\n", i);
    const double ustar = std::sqrt(std::max(radius[i] * grade[i] * 9.81, 0.0));
    for (int j = 2; j <= ny; ++j) {
      const double* dz = m_dist_z[i][j];
      double h = 0;
      for (int k = 2; k <= nz; ++k) h += 2 * dz[k];
      double y = dz[2];
      for (int k = 2; k <= nz; ++k) {
        double d = 0.11 * h * ustar;
        if (y / (h + 1e-10) <= 0.3) d *= y / (3.33 * h + 1e-10);
        diff[i][j][k] = d;
        if (y <= 1e-07) {
          log.printf("error in sixth loop initial-v:\n");
          log.printf("i=%d j=%d k=%d\n", i, j, k);
          log.closeAndExit(24);
        }
        y += dz[k] + dz[k + 1];
      }
      bedshear[i][j] = radius[i] * grade[i] * 9.81 * 1000;
    }
  }
}

}  // namespace

void setActiveColumns() {
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int j = 0; j <= ynumber + 1; ++j) kblok[i][j] = 1;
  if (iblok1 == 0) return;
  for (int i = iblok1; i <= iblok2; ++i)
    for (int j = jblok1; j <= jblok2; ++j) kblok[i][j] = 0;
}

void copyEndSections() {
  for (int j = 1; j <= ynumber; ++j)
    for (int k = 1; k <= znumber; ++k) {
      zval[0][j][k] = zval[1][j][k];
      zval[xnumber + 1][j][k] = zval[xnumber][j][k];
    }
}

bool runHas(char letter) {
  for (int n = 0; n < 10; ++n)
    if (run[n] == letter) return true;
  return false;
}

bool replayLoggedBed() {
  // The log holds changes to the bed the case starts from: once per case.
  if (FlagLoggfilReplayed || findCaseFile("loggfil.pre").empty()) return false;
  bed_logg();
  metric();
  return true;
}

void turnInflowSection() {
  if (FlagInflowDirection != 0) return;
  for (int j = 2; j <= ynumber; ++j)
    for (int k = 2; k <= znumber; ++k) {
      yvel[1][j][k] = -xvel[1][j][k] * m_vec_y[2][j][0];
      xvel[1][j][k] = xvel[1][j][k] * m_vec_y[2][j][1];
    }
}

void clearStartVelocities() {
  for (int i = 1; i <= xnumber + 1; ++i)
    for (int j = 1; j <= ynumber + 1; ++j)
      for (int k = 1; k <= znumber + 1; ++k) {
        zvel[i][j][k] = 0;
        if (i >= 2) yvel[i][j][k] = 0;
      }
  if (iblok1 == 0) return;
  for (int i = iblok1; i <= iblok2; ++i)
    for (int j = jblok1; j <= jblok2; ++j)
      for (int k = 2; k <= znumber; ++k) xvel[i][j][k] = 0;
}

namespace {

// The water surface and the cell geometry, then, with `flowField`, the start
// flow field.
void initialise(bool flowField) {
  const double a = FillCriteria >= 0.01 ? FillCriteria : 0.1;
  {
    Log log;
    requireLog(log, "Error: cannot open file 'boogie'");
    statusText(mc_message, "Initializing flow parameters");
    statusText(mc_program, " Initial - velocity ");
    show();
    log.printf(" In initial - velocity \n\n");
    // Without section 1 in the list the upstream sections get no hydraulics.
    if (initnumber < 1 || initarray[1] != 1) listError(log);
  }
  setActiveColumns();

  waterSurfacePass(a);
  if (replayLoggedBed()) waterSurfacePass(a);

  copyEndSections();
  if (!flowField) return;

  Log log;
  requireLog(log, "cannot open file 'boogie'");
  log.printf("After calling gridchange/metric\n");
  setVelocities(log);
  turnInflowSection();
  log.printf("After fifth loop\n");
  setDiffusivity(log);
  clearStartVelocities();
  log.printf("End of initial\n\n");
  statusText(mc_message, "Initiation terminated o.k");
}

}  // namespace

void initial() { initialise(true); }

void initial_surface() { initialise(false); }
