#include "shell/bedinter.h"

#include <cmath>
#include <mutex>

#include "model/files.h"
#include "model/flags.h"
#include "model/grid.h"
#include "model/scanner.h"
#include "model/status.h"
#include "shell/geodata.h"

namespace {

constexpr GeoScan BedScan = BedPointScan;

// A quadrant's distance starts here, so a point this far or farther is never taken.
constexpr double FarAway = 10000.0;
// A point nearer than this gives the node its level directly.
constexpr double ExactDistance = 0.05;

double planDistance(double x, double y, double xn, double yn) {
  return std::sqrt((x - xn) * (x - xn) + (y - yn) * (y - yn));
}

double squared(double d) { return d * d; }

// Search radius of the points that refine node (i, j); 0 on the lines j = 1
// and j = ynumber, which are not refined. Inside, half the root of the summed
// squared diagonals of the node's four cells; on the lines i = 1 and
// i = xnumber, from the node to its two diagonal neighbours on the next line.
double searchRadius(int i, int j) {
  const int nx = xnumber, ny = ynumber;
  if (j < 2 || j > ny - 1) return 0.0;
  double** x = xval;
  double** y = yval;
  if (i >= 2 && i <= nx - 1)
    return 0.5 * std::sqrt(squared(x[i - 1][j - 1] - x[i + 1][j + 1]) + squared(y[i - 1][j - 1] - y[i + 1][j + 1]) +
                           squared(x[i + 1][j - 1] - x[i - 1][j + 1]) + squared(y[i + 1][j - 1] - y[i - 1][j + 1]));
  const int e = i == 1 ? 2 : nx - 1;  // the next line inward
  return std::sqrt(squared(x[i][j] - x[e][j + 1]) + squared(y[i][j] - y[e][j + 1]) + squared(x[i][j] - x[e][j - 1]) +
                   squared(y[i][j] - y[e][j - 1]));
}

// Nearest point of one quadrant: its number (0: none) and distance.
struct Nearest {
  int point = 0;
  double distance = FarAway;
};

// Points within the search radius in one sector: count, mean and lowest level.
struct Sector {
  int count = 0;
  double sum = 0.0;
  double lowest = FarAway;
  void add(double z) {
    ++count;
    sum += z;
    if (z < lowest) lowest = z;
  }
  double meanAndLowest() const { return 0.5 * (sum / count + lowest); }
};

double nodeLevel(int i, int j, const GeoPoints& p, TextFile& log) {
  const double xn = xval[i][j], yn = yval[i][j];
  // Q1 (x >= xn, y >= yn), Q2 (x < xn, y >= yn), Q3 (x < xn, y < yn), Q4 (x >= xn, y < yn).
  Nearest q[5];
  for (int n = 1; n <= p.count; ++n) {
    const double d = planDistance(p.x[n], p.y[n], xn, yn);
    const bool east = p.x[n] >= xn, north = p.y[n] >= yn;
    Nearest& near = q[north ? (east ? 1 : 2) : (east ? 4 : 3)];
    if (d < near.distance) near = {n, d};
  }
  for (int k : {4, 3, 2, 1}) {
    if (q[k].point != 0 && q[k].distance < ExactDistance) {
      const double z = p.z[q[k].point];
      log.printf("Using exact value for %d %d: %f\n", i, j, z);
      return z;
    }
  }
  log.printf("First: %6d %6d %6d %6d %6d %6d\n", i, j, q[1].point, q[2].point, q[3].point, q[4].point);
  // Opposite quadrants, the nearer point weighing more.
  auto pair = [&](const Nearest& a, const Nearest& b, double& level) {
    if (a.point == 0 || b.point == 0) return false;
    const double w = a.distance / (a.distance + b.distance);
    level = (1.0 - w) * p.z[a.point] + w * p.z[b.point];
    return true;
  };
  double zA = 0.0, zB = 0.0;
  const bool hasA = pair(q[4], q[2], zA), hasB = pair(q[3], q[1], zB);
  double level = 0.0;
  if (hasA && hasB)
    level = 0.5 * zA + 0.5 * zB;
  else if (hasA)
    level = zA;
  else if (hasB)
    level = zB;
  else
    log.printf("Warning, null value first loop for i,j=%d %d\n", i, j);

  const double radius = searchRadius(i, j);
  if (radius <= 0.0) return level;
  // Points on the node's own x or y line belong to no sector.
  Sector g1, g2, g3;
  for (int n = 1; n <= p.count; ++n) {
    const double x = p.x[n], y = p.y[n];
    if (!(planDistance(x, y, xn, yn) < radius)) continue;
    if (x > xn && y > yn)
      g1.add(p.z[n]);
    else if (x < xn && y > yn)
      g2.add(p.z[n]);
    else if (y < yn && x != xn)
      g3.add(p.z[n]);
  }
  log.printf("Internal: %6d %6d %6d %6d %6d %6d\n", i, j, g1.count, g2.count, g3.count, 0);
  if (g1.count == 0 && g2.count == 0 && g3.count == 0) {
    log.printf("Could not use internal intepolation for i,j=%d %d\n", i, j);
    return level;
  }
  if (g1.count > 0 && g3.count > 0) return 0.5 * (g1.meanAndLowest() + g3.meanAndLowest());
  log.printf("Warning, using scewed value for i,j= %d %d\n", i, j);
  double sum = 0.0;
  int groups = 0;
  for (const Sector* g : {&g1, &g2, &g3})
    if (g->count > 0) {
      sum += g->meanAndLowest();
      ++groups;
    }
  return sum / groups;
}

}  // namespace

void bedinter() {
  TextFile log("boogie.bed", TextFile::Create);
  if (!log.ok()) return;
  GeoPoints points;
  {
    CharSource in("geodata");
    if (!in.ok()) {
      log.printf("Could not open file geodata\n");
      log.close();
      return;
    }
    points.letters = countGeoLetters(in, BedScan);
  }
  log.printf("NoGeo: %d\n", points.letters);
  if (!allocateGeoPoints(points, points.letters, log)) {
    log.close();
    return;
  }
  {
    CharSource in("geodata");
    if (!in.ok()) {
      log.printf("Could not open file geodata\n");
      statusText(mc_message, "could not open file geodata ");
      log.close();
      return;
    }
    readGeoPoints(in, BedScan, points, log);
  }
  log.printf("NoGeo: %d\n", points.letters);

  for (int i = 1; i <= xnumber; ++i) {
    statusText(mc_message, " calculating section %d ", i);
    for (int j = 1; j <= ynumber; ++j) zval[i][j][1] = nodeLevel(i, j, points, log);
    // Between two sections the grid editor (or a window) that waits for the
    // model gets it, so the editor stays usable during a long run.
    modelLock.handOver();
  }
  points.release();
  statusText(mc_message, "Finished bed interpolation");
  log.close();
}

void BedInterThread() {
  std::lock_guard lock(modelLock);
  bedinter();
}
