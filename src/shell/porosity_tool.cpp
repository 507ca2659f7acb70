/*
 * Derives a porosity record for each grid cell from the measured points near its centre. porbed()
 * opens the log and makePorosityFile() reads `geodata` twice, first to count and then to fill the
 * points, before writeCell() handles the cells. The first cell without a plane ends the run as
 * failed. The grid is read without locking here, so the caller must hold the model lock.
 */
#include "shell/porosity_tool.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "model/files.h"
#include "model/grid.h"
#include "model/scanner.h"
#include "model/settings.h"
#include "shell/geodata.h"

namespace {

struct Vec3 {
  double x, y, z;
};

Vec3 node(int i, int j) { return {xval[i][j], yval[i][j], zval[i][j][1]}; }

Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Writes the record of cell (i, j); false when the cell's corners give no plane.
bool writeCell(int i, int j, const GeoPoints& p, TextFile& out, TextFile& log) {
  const Vec3 k1 = node(i - 1, j - 1), k2 = node(i, j - 1), k3 = node(i - 1, j), k4 = node(i, j);
  const Vec3 d1 = k4 - k1, d2 = k2 - k3;
  // Normal of the plane spanned by the diagonals, upward on a grid with i
  // along x and j along y.
  Vec3 n{d1.z * d2.y - d1.y * d2.z, d2.z * d1.x - d1.z * d2.x, d1.y * d2.x - d1.x * d2.y};
  const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (length <= 1e-20) {
    log.printf("Error for i,j=%d %d\n", i, j);
    log.printf("Error for i,j=%d %d\n", i, j);
    return false;
  }
  n = {n.x / length, n.y / length, n.z / length};
  const double xm = 0.25 * (k1.x + k2.x + k3.x + k4.x);
  const double ym = 0.25 * (k1.y + k2.y + k3.y + k4.y);
  const double zm = 0.25 * (k1.z + k2.z + k3.z + k4.z);
  const double konst = n.x * xm + n.y * ym + n.z * zm;
  // A 4 by 4 cell has diagonals (4, 4) and (4, -4), giving 0.25 * sqrt(64) = 2: the circle touches
  // the sides and leaves out the corners.
  const double radius = 0.25 * std::sqrt(d1.x * d1.x + d1.y * d1.y + d2.x * d2.x + d2.y * d2.y);
  auto distance = [&](int q) { return std::sqrt((p.x[q] - xm) * (p.x[q] - xm) + (p.y[q] - ym) * (p.y[q] - ym)); };
  // Height of a point above the cell's bed plane.
  auto above = [&](int q) { return p.z[q] - (konst - n.x * p.x[q] - n.y * p.y[q]) / (n.z + 1e-10); };

  // Largest height above the plane, never below 0; without points in the circle all four levels
  // written equal zm.
  double t = 0.0;
  for (int q = 1; q <= p.count; ++q) {
    const double dist = distance(q);
    if (!(dist < radius)) continue;
    const double delz = above(q);
    t = std::max(t, delz);
    // Such heights are only logged; they still count in t.
    if (std::fabs(delz) > 8.0) {
      log.printf("i,j,delz = %d %d %lf\n", i, j, delz);
      log.printf("ii,xg,yg,zg = %ld %le %le %le\n", long(q), p.x[q], p.y[q], p.z[q]);
      log.printf("dist,radius,konst = %lf %lf %lf\n", dist, radius, konst);
      log.printf("xm,ym,zm = %lf %lf %lf\n", xm, ym, zm);
      log.printf("dx,dy,dz = %lf %lf %lf\n", n.x, n.y, n.z);
    }
  }
  // A second pass is needed because the thresholds depend on the final t.
  int inside = 0, overLow = 0, overHigh = 0;
  for (int q = 1; q <= p.count; ++q) {
    if (!(distance(q) < radius)) continue;
    const double delz = above(q);
    ++inside;
    if (delz > 0.33 * t) ++overLow;
    if (delz > 0.67 * t) ++overHigh;
  }
  // With 10 points inside, 4 of them over the threshold and a multiplier of 1, p1 is 6 / 10.5,
  // about 0.57. The 0.5 keeps the divisor above zero for an empty circle, where p1 becomes 1 -
  // PorosMult1.
  const double p1 = 1.0 - (1.0 - (inside - overLow) / (inside + 0.5)) * PorosMult1;
  const double p2 = 1.0 - (1.0 - (inside - overHigh) / (inside + 0.5)) * PorosMult2;
  out.printf("P %d %d %lf %lf %lf %lf %lf %lf %lf %lf\n", i, j, zm, zm + 0.33 * t, zm + 0.67 * t, zm + t, 0.0, p1, p2,
             1.0);
  return true;
}

// The whole run once the log is open; false on any failure.
bool makePorosityFile(TextFile& log) {
  GeoPoints points;
  // Opened before the output, so a missing `geodata` ends the run before `porosity` is touched.
  // The optional lets the reader be destroyed before the file is opened again from its start.
  std::optional<CharSource> first(std::in_place, "geodata");
  if (!first->ok()) {
    log.printf("Could not open file geodata\n");
    return false;
  }
  TextFile out("porosity", TextFile::Replace);
  if (!out.ok()) {
    log.printf("Could not open file porosity\n");
    return false;
  }
  const int letters = countGeoLetters(*first, {500000, true});
  first.reset();
  log.printf("NoGeo: %d\n", letters);
  if (!allocateGeoPoints(points, letters, log)) return false;
  {
    CharSource in("geodata");
    if (!in.ok()) {
      log.printf("Could not open file geodata\n");
      return false;
    }
    readGeoPoints(in, {50L * letters, true}, points, log);
  }
  log.printf("NoGeo: %d\n", letters);

  // Cell (i, j) uses the nodes at i - 1 and j - 1, so the indices start at 2.
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j)
      if (!writeCell(i, j, points, out, log)) return false;
  points.release();
  if (!out.close()) {
    log.printf("Could not write file porosity\n");
    return false;
  }
  return true;
}

}  // namespace

int porbed() {
  TextFile log("boogie.por", TextFile::Create);
  if (!log.ok()) return -1;
  const bool made = makePorosityFile(log);
  log.close();
  return made ? 0 : -1;
}
