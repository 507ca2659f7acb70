// The measured bed points of `geodata`.
//
// A point is the letter 'E' followed by its x, y and bed level z as free-format
// numbers. Every 'E' starts a record, also inside a comment or a word; an 'E'
// inside a number of a record is read with that number. An 'E' that no number
// follows starts no point, and a record whose three numbers do not all convert
// stores nothing. Each reader scans a fixed number of characters and stops at
// the end of the file (the porosity tool also at the letter 'N').
#pragma once

#include "model/files.h"
#include "model/scanner.h"

// The points of one run, numbered from 1 in file order: x[1..count] and so on,
// with room for the N + 2 points that the letters 'E' counted allow.
struct GeoPoints {
  double* x = nullptr;
  double* y = nullptr;
  double* z = nullptr;
  int letters = 0;  // N, the letters 'E' counted
  int count = 0;    // the points read
  GeoPoints() = default;
  GeoPoints(const GeoPoints&) = delete;
  GeoPoints& operator=(const GeoPoints&) = delete;
  ~GeoPoints() { release(); }
  void release();
};

// How far a reader scans: at most `bound` characters, and when `stopAtN` is
// set not past the letter 'N'.
struct GeoScan {
  long bound;
  bool stopAtN;
};

// The scan of the bed interpolation, which the grid editor's map shares so
// that it shows the points the interpolation uses.
constexpr GeoScan BedPointScan{3600000, false};

// The number of letters 'E' within the scan (N).
int countGeoLetters(CharSource& in, GeoScan scan);

// Creates the three arrays (N + 2 zero-filled doubles each, through the model's
// block allocator). On failure logs "Allocated %ld byte when out of memory"
// with the bytes allocated before the failing request and returns false.
// Without a log (null) the failure is only returned.
bool allocateGeoPoints(GeoPoints& points, int letters, TextFile* log);
inline bool allocateGeoPoints(GeoPoints& points, int letters, TextFile& log) {
  return allocateGeoPoints(points, letters, &log);
}

// Reads the records within the scan, at most `letters` points; logs
// "xg = %le" for a point whose |x| exceeds 1e6 (the point is kept) when it
// has a log.
void readGeoPoints(CharSource& in, GeoScan scan, GeoPoints& points, TextFile* log);
inline void readGeoPoints(CharSource& in, GeoScan scan, GeoPoints& points, TextFile& log) {
  readGeoPoints(in, scan, points, &log);
}
