// Initial flow field of a closed conduit: uniform velocity Q/A per section,
// Manning-Strickler slope with bed and roof as the wetted perimeter (the side
// walls do not count, the wide-conduit approximation).
#include "flow/initial_tunnel.h"

#include <cmath>

#include "flow/initial.h"
#include "flow/metric.h"
#include "model/files.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/settings.h"
#include "model/status.h"

namespace {

// The roof must stand above the bed at every node, before and after the
// logged bed changes are replayed.
void checkRoof(Log& log) {
  for (int i = 1; i <= xnumber; ++i)
    for (int j = 1; j <= ynumber; ++j) {
      const double height = zval[i][j][znumber] - zval[i][j][1];
      // A roof that touches the bed passes, since only a negative height ends the run.
      if (height < 0) {
        log.printf("Error in initiation of tunnel flow: roof %lf below the bed %lf for i=%d j=%d\n",
                   zval[i][j][znumber], zval[i][j][1], i, j);
        statusText(mc_message, " Error in geometry, roof below bed");
        log.closeAndExit(-3);
      }
    }
}

// Sums area and perimeter strip by strip between neighbouring nodes, then derives radius and
// velocity. The grade computed here lasts only in a run with R; otherwise setFlowField overwrites
// it.
void sectionHydraulics(Log& log) {
  const int nx = xnumber, ny = ynumber, nz = znumber;
  const double Q = discharge;
  for (int i = 1; i <= nx; ++i) {
    double area = 0, perimeter = 0;
    for (int j = 1; j <= ny - 1; ++j) {
      const double dx = xval[i][j + 1] - xval[i][j], dy = yval[i][j + 1] - yval[i][j];
      const double length = std::sqrt(dx * dx + dy * dy);
      const double* z1 = zval[i][j];
      const double* z2 = zval[i][j + 1];
      // Mean strip height times plan length: bed 0 at both nodes, roof 2 and 4, length 3 give 0.5
      // * 6 * 3 = 9. A zero kblok on either side of the section removes the strip's area.
      area += 0.5 * (z1[nz] + z2[nz] - z1[1] - z2[1]) * length * kblok[i][j] * kblok[i + 1][j];
      perimeter += std::sqrt(length * length + (z2[1] - z1[1]) * (z2[1] - z1[1])) +
                   std::sqrt(length * length + (z2[nz] - z1[nz]) * (z2[nz] - z1[nz]));
    }
    // The 1e-10 keeps both divisions finite for an empty section, so its values reach the log
    // before the area test ends the run.
    radius[i] = area / (1e-10 + perimeter);
    avvelocity[i] = Q / (1e-10 + area);
    log.printf("i=%d radius=%lf avvvelocity=%lf area=%lf\n", i, radius[i], avvelocity[i], area);
    // The negated test catches a NaN area as well as zero.
    if (!(area > 0)) {
      log.printf("Error in initiation of tunnel flow: no flow area in cross-section i=%d\n", i);
      statusText(mc_message, " Error in geometry, no flow area");
      log.closeAndExit(-3);
    }
  }
  radius[nx + 1] = radius[nx];
  // With index 0 equal to index 1, averaging with i - 1 returns section 1's own value at i = 1.
  radius[0] = radius[1];
  avvelocity[nx + 1] = avvelocity[nx];
  avvelocity[0] = avvelocity[1];
  const double m0 = ManArray[0];
  for (int i = 1; i <= nx; ++i) {
    const double v = 0.5 * (avvelocity[i] + avvelocity[i - 1]);
    grade[i] = v * v / (std::pow(0.5 * (radius[i] + radius[i - 1]), 1.333) * m0 * m0 + 1e-10);
  }
}

void setFlowField(Log& log) {
  const int nx = xnumber, ny = ynumber, nz = znumber;
  const double m0 = ManArray[0];
  // Runs downward because each average needs the unaveraged value at i - 1. Section velocities 1,
  // 2, 4 become 1, 1.5, 3; running upward would give 2.75 for the last.
  for (int i = nx; i >= 1; --i) {
    avvelocity[i] = 0.5 * (avvelocity[i] + avvelocity[i - 1]);
    radius[i] = 0.5 * (radius[i] + radius[i - 1]);
    grade[i] = std::pow(avvelocity[i] / (std::pow(radius[i], 0.6667) * m0 + 1e-10), 2.0);
    log.printf("i=%d V=%lf rad=%lf grad=%e\n", i, avvelocity[i], radius[i], grade[i]);
  }
  grade[nx + 1] = grade[nx];
  grade[0] = grade[1];
  log.printf("After fourth loop\n");

  for (int i = 1; i <= nx; ++i)
    for (int j = 2; j <= ny; ++j)
      for (int k = 2; k <= nz; ++k) xvel[i][j][k] = avvelocity[i] * kblok[i][j] * kblok[i + 1][j];
  // The end copy made in sectionHydraulics predates the averaging, so it is renewed.
  radius[nx + 1] = radius[nx];
  grade[nx + 1] = grade[nx];

  turnInflowSection();
  log.printf("After fifth loop\n");

  for (int i = 1; i <= nx; ++i) {
    if (grade[i] < 0) log.printf("negative grade for i=%d\n", i);
    if (radius[i] < 0) log.printf("negative radius for i=%d\n", i);
    // The clamp keeps a negative slope or radius, logged just above, from putting a NaN into diff.
    const double ustar = std::sqrt(std::fmax(radius[i] * grade[i] * 9.81, 0.0));
    for (int j = 2; j <= ny; ++j) {
      // Radius 1 and grade 0.001 give ustar 0.099, diff 0.0109 and bedshear 9.81.
      for (int k = 2; k <= nz; ++k) diff[i][j][k] = 0.11 * radius[i] * ustar;
      bedshear[i][j] = radius[i] * grade[i] * 9.81 * 1000;
    }
  }
  clearStartVelocities();
}

}  // namespace

void initial_tunnel() {
  bool logged;
  {
    // This scope ends the Log before metric opens its own.
    Log log;
    logged = log.ok();
    statusText(mc_message, "Initializing flow parameters");
    statusText(mc_program, " Initial - tunnel ");
    show();
    log.printf(" In initial - velocity \n\n");
    setActiveColumns();
    checkRoof(log);
    log.printf("Before calling metric\n");
  }
  metric();
  // The hydraulics belong to the bed the flow starts on: replay first.
  if (replayLoggedBed()) {
    Log log;
    checkRoof(log);
  }
  {
    Log log;
    // Once one Log has failed, logged stays false and decides the closing status text.
    logged = logged && log.ok();
    sectionHydraulics(log);
  }
  copyEndSections();
  // An R run keeps the section values but gets no start velocities, diffusivity or bed shear here.
  if (runHas('R')) {
    if (!logged) statusText(mc_message, "cannot open file 'boogie'");
    return;
  }

  Log log;
  logged = logged && log.ok();
  log.printf("After calling gridchange/metric\n");
  setFlowField(log);
  log.printf("End of initial\n\n");
  statusText(mc_message, logged ? "Initiation terminated o.k" : "cannot open file 'boogie'");
}
