// Export files for plotting programs: the grid with start profiles of k and
// epsilon (XCYC.LAS), tables of the bed, the map, a cross-section and the
// longitudinal line (surfbed.dat, surfmap.dat, surfcro.dat, pressure.dat),
// and blanking polygons of the grid outline and the blocked plan box.
#include "model/writevindel.h"

#include <cmath>

#include "model/files.h"
#include "model/flags.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/settings.h"
#include "model/status.h"

namespace {

// One export file, written under a temporary name and put in place whole.
// A value the formulas leave undefined (a column of no depth, a reference
// velocity or shear stress of zero) is written as 0 and counted in the log.
class ExportFile {
 public:
  ExportFile(const char* name, const char* failure) : out(name, TextFile::Replace), name_(name), failure_(failure) {
    if (!out.ok()) fail();
  }
  double value(double v) {
    if (std::isfinite(v)) return v;
    ++undefined_;
    return 0.0;
  }
  void finish() {
    if (!out.close()) fail();
    if (undefined_ == 0) return;
    Log log;
    log.printf("Warning: %ld undefined values written as 0 in %s\n", undefined_, name_);
    log.close();
  }
  TextFile out;

 private:
  [[noreturn]] void fail() { outputFileError(failure_); }
  const char* name_;
  const char* failure_;
  long undefined_ = 0;
};

double depthAt(int i, int j) { return zval[i][j][znumber] - zval[i][j][1]; }
double speed(int i, int j, int k) { return std::sqrt(xvel[i][j][k] * xvel[i][j][k] + yvel[i][j][k] * yvel[i][j][k]); }

// Start profiles of u, v, k and epsilon at the inflow section from the mean
// velocity, hydraulic radius and Strickler coefficient of section 1.
void startProfiles(ExportFile& f) {
  const double U = avvelocity[1], R = radius[1], M = ManArray[0];
  const double tau0 = 1000.0 * 9.81 * U * U / (M * M * std::pow(R, 0.3333));
  const double ustar = std::sqrt(tau0 / 1000.0);
  const double nuMean = 0.11 * R * ustar * EddyMult;
  const double k0 = std::sqrt(EddyMult) * tau0 / 300.0;
  for (int j = 2; j <= ynumber; ++j) {
    const double h = 0.5 * ((zval[1][j][znumber] - zval[1][j][1]) + (zval[1][j - 1][znumber] - zval[1][j - 1][1]));
    const double y1 = 0.25 * ((zval[1][j][2] - zval[1][j][1]) + (zval[1][j - 1][2] - zval[1][j - 1][1]));
    const double nuWall = 0.09 * k0 * k0 * 0.4 * y1 * 31622.8 / std::pow(tau0, 1.5);
    double z = 0;
    for (int k = 2; k <= znumber; ++k) {
      const double d =
          0.25 * ((zval[1][j][k] - zval[1][j][k - 1]) + (zval[1][j - 1][k] - zval[1][j - 1][k - 1]));
      z += d;  // the cell centre
      double nu = nuWall + (z - y1) * (nuMean - nuWall) / (0.3 * h - y1);
      if (nu > nuMean) nu = nuMean;
      const double kk = k0 * (1.0 - 0.5 * (z - y1) / (h - y1));
      const double eps = 0.09 * kk * kk / nu;
      f.out.printf(" %6.4lf   %6.4lf   %lf   %10.8lf\n", f.value(xvel[1][j][k]), f.value(yvel[1][j][k]),
                   f.value(kk), f.value(eps));
      z += d;  // the cell top
    }
  }
}

// One block of node values: per node column the values of k 1..n_z, with a
// line end after the 8th, 16th and 24th value and after the column's last.
template <class Value>
void coordinateBlock(ExportFile& f, const char* format, Value v) {
  for (int i = 1; i <= xnumber; ++i)
    for (int j = 1; j <= ynumber; ++j) {
      for (int k = 1; k <= znumber; ++k) {
        f.out.printf(format, f.value(v(i, j, k)));
        if (k == 8 || k == 16 || k == 24) f.out.printf("\n");
      }
      f.out.printf("\n");
    }
}

void writeXcycLas() {
  ExportFile f("XCYC.LAS", " cannot open file xcyc.las");
  TextFile& o = f.out;
  o.printf(" %3d %3d %3d\n", xnumber, ynumber, znumber);
  o.printf(" %6ld %6ld\n", static_cast<long>(iterGlobalMax), static_cast<long>(IterSurface));
  o.printf(" %2d %2d\n", FlagWall, FlagRoof);
  for (int e = 1; e <= 6; ++e) o.printf(" %4.2lf ", relax[e]);
  o.printf("\n");
  for (const int* table : {sweeps, blockcorr, sou}) {
    for (int e = 1; e <= 6; ++e) o.printf(" %2d", table[e]);
    o.printf("\n");
  }
  o.printf(" %2d %2d %2d %2d %2d %2d\n", iblok1, iblok2, jblok1, jblok2, corr[5], corr[6]);
  o.printf(conti == 'Y' ? "   1\n" : "   0\n");
  o.printf(simple == 'Y' ? "   2\n" : "   3\n");
  o.printf(lcray == 'Y' ? "   1\n" : "   0\n");
  o.printf(" %7.4lf %8.6lf %8.6lf %8.6lf\n", ConcMax, XksWall, XksWall, XksWall);
  startProfiles(f);
  coordinateBlock(f, " %8.4lf", [](int i, int j, int) { return xval[i][j]; });
  coordinateBlock(f, " %8.4lf", [](int i, int j, int) { return yval[i][j]; });
  coordinateBlock(f, " %8.5lf", [](int i, int j, int k) { return zval[i][j][k]; });
  f.finish();
}

void writeSurfbed() {
  ExportFile f("surfbed.dat", "cannot open file 'surfbed.dat' ");
  // The bed lowered by 0.2 m taken in single precision, as the plots expect.
  const double lowering = static_cast<double>(0.2f);
  for (int i = 1; i <= xnumber + 1; ++i)
    for (int j = 1; j <= ynumber + 1; ++j)
      f.out.printf("%lf %lf %lf\n", xval[i][j], yval[i][j], f.value(zval[i][j][1] - lowering));
  f.finish();
}

void writeSurfmap() {
  ExportFile f("surfmap.dat", "cannot open file 'surfmap.dat' ");
  const int jr = ynumber / 2;
  const double Ua = avvelocity[3], Ub = xvel[3][jr][2];
  double tauRef = 300.0 * kinen[1][jr][2];
  if (!(tauRef > 1e-5)) tauRef = 1e-5;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      const double xc = 0.25 * (xval[i][j] + xval[i - 1][j] + xval[i][j - 1] + xval[i - 1][j - 1]);
      const double yc = 0.25 * (yval[i][j] + yval[i - 1][j] + yval[i][j - 1] + yval[i - 1][j - 1]);
      double sum = 0;
      for (int k = 2; k <= znumber; ++k) sum += 2.0 * m_dist_z[i][j][k] * speed(i, j, k);
      const double meanSpeed = sum / depthAt(i, j);
      f.out.printf("%e %e %e %e %e\n", xc, yc, f.value(bedshear[i][j] / tauRef), f.value(meanSpeed / Ua),
                   f.value(speed(i, j, 2) / Ub));
    }
  f.finish();
}

void writeSurfcro() {
  ExportFile f("surfcro.dat", "cannot open file 'surfcro.dat' ");
  const int i = xnode;
  if (i < 1 || i > xnumber + 1) {
    // The shown section lies outside the grid: no section to write.
    Log log;
    log.printf("Warning: section %d outside the grid, surfcro.dat has no lines\n", i);
    log.close();
  } else {
    for (int k = 2; k <= znumber; ++k)
      for (int j = 2; j <= ynumber; ++j) {
        const double yc = 0.5 * (yval[i][j] + yval[i][j - 1]);
        const double zc = 0.25 * (zval[i][j][k] + zval[i][j - 1][k] + zval[i][j - 1][k - 1] + zval[i][j][k - 1]);
        f.out.printf("%lf %lf %lf\n", yc, zc, f.value(speed(i, j, k) / avvelocity[3]));
      }
  }
  f.finish();
}

void writePressure() {
  ExportFile f("pressure.dat", "cannot open file 'pressure.dat' ");
  const int jm = static_cast<int>(ynumber * 0.5);
  const int n = xnumber, top = znumber + 1;
  f.out.printf(" dist, Pressure level, surface level,bed level for j=%d\n", jm);
  double dist = 0;
  for (int i = 2; i <= n; ++i) {
    const double dx = xval[i][jm] - xval[i - 1][jm], dy = yval[i][jm] - yval[i - 1][jm];
    dist += 2.0 * std::sqrt(dx * dx + dy * dy);
    f.out.printf("%lf %lf %lf %lf\n", dist, (Pres[i][jm][top] - Pres[n][jm][top]) / 9810.0,
                 zval[i][jm][znumber] - zval[n][jm][znumber], zval[i][jm][2] - zval[n][jm][znumber]);
  }
  f.finish();
}

// Vertices of a blanking polygon: grid nodes, one "x y" line each.
struct Polygon {
  ExportFile& f;
  void vertex(int i, int j) { f.out.printf("%lf %lf\n", xval[i][j], yval[i][j]); }
};

void writeContour() {
  ExportFile f("contour.bln", "cannot open file 'contour.bln' ");
  const int nx = xnumber, ny = ynumber;
  f.out.printf("%d 0\n", 2 * (nx + ny) - 3);
  Polygon p{f};
  for (int j = 1; j <= ny - 1; ++j) p.vertex(1, j);
  for (int i = 1; i <= nx - 1; ++i) p.vertex(i, ny);
  for (int j = ny; j >= 2; --j) p.vertex(nx, j);
  for (int i = nx; i >= 1; --i) p.vertex(i, 1);
  f.finish();
}

// The outline of the blocked plan box through the nodes around its cells.
void writeBlock() {
  ExportFile f("block.bln", "cannot open file 'block.bln' ");
  f.out.printf("%d 1\n", 2 * (iblok2 + jblok2 - iblok1 - jblok1 + 2) + 1);
  Polygon p{f};
  for (int j = jblok1 - 1; j <= jblok2 - 1; ++j) p.vertex(iblok1 - 1, j);
  for (int i = iblok1 - 1; i <= iblok2 - 1; ++i) p.vertex(i, jblok2);
  for (int j = jblok2; j >= jblok1; --j) p.vertex(iblok2, j);
  for (int i = iblok2; i >= iblok1 - 1; --i) p.vertex(i, jblok1 - 1);
  f.finish();
}

}  // namespace

void writevindel() {
  statusText(mc_program, " In writevindel             ");
  show();
  writeXcycLas();
  writeSurfbed();
  writeSurfmap();
  writeSurfcro();
  writePressure();
  writeContour();
  if (iblok1 > 1) writeBlock();
  statusText(mc_message, " Have written griddata ");
  show();
  std::lock_guard<std::mutex> hold(flagLock);
  gFlagWriteX = 0;
}
