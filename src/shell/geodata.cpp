/*
 * Loads bed points in two passes over the same text: the first counts letters to size the arrays,
 * the second stores the triples. The second pass needs a source opened afresh and the same scan.
 * Allocation must succeed in between, since the reader does not test the arrays.
 */
#include "shell/geodata.h"

#include <cmath>
#include <cstdlib>

#include "model/kyalloc.h"

// Nulling the pointers makes a repeated call harmless, as when the destructor follows a failed
// allocation.
void GeoPoints::release() {
  std::free(x);
  std::free(y);
  std::free(z);
  x = y = z = nullptr;
  count = 0;
}

int countGeoLetters(CharSource& in, GeoScan scan) {
  int letters = 0;
  for (long n = 0; n < scan.bound; ++n) {
    const int c = in.get();
    if (c == EOF || (scan.stopAtN && c == 'N')) break;
    // An upper limit on the points: "E 1E2 3 4" counts 2 here but reads as one point.
    if (c == 'E') ++letters;
  }
  return letters;
}

bool allocateGeoPoints(GeoPoints& points, int letters, TextFile* log) {
  points.release();
  points.letters = letters;
  const std::size_t room = std::size_t(letters) + 2;
  double** arrays[3] = {&points.x, &points.y, &points.z};
  for (int a = 0; a < 3; ++a) {
    *arrays[a] = static_cast<double*>(kyallocBlock(room, sizeof(double)));
    if (!*arrays[a]) {
      // With 3 letters room is 5, so failing on the third array logs 2 * 5 * 8 = 80.
      if (log) log->printf("Allocated %ld byte when out of memory\n", long(a * room * sizeof(double)));
      points.release();
      return false;
    }
  }
  return true;
}

void readGeoPoints(CharSource& in, GeoScan scan, GeoPoints& points, TextFile* log) {
  points.count = 0;
  // The characters of the numbers do not count against the bound; the count
  // of letters bounds the points, so that the arrays never overflow.
  for (long n = 0; n < scan.bound && points.count < points.letters; ++n) {
    const int c = in.get();
    if (c == EOF || (scan.stopAtN && c == 'N')) break;
    if (c != 'E') continue;
    double v[3];
    if (!in.readReals(v, 3)) continue;
    // Counted only after all three numbers converted, so a failed record leaves no gap.
    const int p = ++points.count;
    points.x[p] = v[0];
    points.y[p] = v[1];
    points.z[p] = v[2];
    if (log && std::fabs(v[0]) > 1e6) log->printf("xg = %le\n", v[0]);
  }
}
