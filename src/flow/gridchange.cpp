// Vertical regridding from Z data sets.
//
// The initial water surface fits every column again to the level
// distribution of G 3, so the distributions of the Z data sets are given to
// their columns after it, between the fitted bottom and top, and the cell
// geometry is computed for the new levels.
#include "flow/gridchange.h"

#include <cmath>
#include <vector>

#include "flow/initial.h"
#include "flow/initial_tunnel.h"
#include "flow/metric.h"
#include "flow/smetric.h"
#include "model/control.h"
#include "model/fatal.h"
#include "model/files.h"
#include "model/grid.h"
#include "model/scanner.h"
#include "model/settings.h"
#include "model/status.h"

namespace {

constexpr int LevelTable = 30;  // levels of a Z data set, with the two boundary values

struct ZRecord {
  int i1, i2, j1, j2;
  std::vector<double> percent;  // [1..znumber]
};

const char* const ZError = "Input error for Z in control";

// Reads one Z data set after its letter; a record whose numbers do not all
// convert is skipped and stores nothing.
void readZ(CharSource& in, TextFile& log, std::vector<ZRecord>& records) {
  int box[4];
  if (!in.readInts(box, 4)) return;
  if (!(2 <= box[0] && box[0] <= box[1] && box[1] <= xnumber && 2 <= box[2] && box[2] <= box[3] &&
        box[3] <= ynumber))
    inputError(log, ZError);
  if (znumber + 2 > LevelTable) inputError(log, "Increase array size in okyio2, line 388\n", 2);
  ZRecord record{box[0], box[1], box[2], box[3], std::vector<double>(znumber + 1, 0.0)};
  double previous = 0.0;
  for (int k = 1; k <= znumber; ++k) {
    double p;
    if (!in.readReal(p)) return;
    if (p < previous || !within(p, 0.0, 100.0)) inputError(log, ZError);
    record.percent[k] = p;
    previous = p;
  }
  if (std::fabs(previous - 100.0) > 1e-5) inputError(log, ZError);
  records.push_back(std::move(record));
}

// P 3: the section, line, level and size that the windows show.
void readP(CharSource& in, TextFile& log) {
  int number;
  if (!in.readInt(number)) return;
  in.skipBlanks();
  if (number != 3) return;
  int v[4];
  if (!in.readInts(v, 4)) return;
  // The nodes index the arrays of the windows.
  if (!within(v[0], 1, xnumber + 1LL) || !within(v[1], 1, ynumber + 1LL) || !within(v[2], 1, znumber + 1LL) ||
      !within(v[3], 0, lnumber))
    inputError(log, "Input error for P 3 in control");
  xnode = v[0];
  ynode = v[1];
  znode = v[2];
  lnode = v[3];
}

// The levels of every column of the box between its bottom and top as they stand.
void distribute(const ZRecord& r) {
  const double percent = static_cast<double>(0.01f);
  for (int i = r.i1; i <= r.i2; ++i)
    for (int j = r.j1; j <= r.j2; ++j) {
      double* z = zval[i][j];
      const double zb = z[1], zt = z[znumber];
      for (int k = 1; k <= znumber; ++k) z[k] = zb + (zt - zb) * r.percent[k] * percent;
    }
}

}  // namespace

void gridchange() {
  std::vector<ZRecord> records;
  {
    CharSource in("control");
    if (!in.ok()) {
      statusText(mc_message, " cannot open file 'control'");
      fatal_exit(-3);
    }
    Log log;
    if (!log.ok()) {
      statusText(mc_message, "cannot open file 'boogie'");
      fatal_exit(-3);
    }
    statusText(mc_program, " Gridchange  ");
    log.printf(" In gridchange \n\n");
    for (int c = in.get(); c != EOF; c = in.get()) {
      if (c == 'Z') readZ(in, log, records);
      if (c == 'P') readP(in, log);
    }
    log.printf(" End of gridchange \n\n");
    log.close();
  }
  if (FlagRoof == 0)
    initial_tunnel();
  else
    initial();
  if (!records.empty()) {
    for (const ZRecord& r : records) distribute(r);
    copyEndSections();
    metric();
    smetric();
  }
  statusText(mc_message, " After gridchange  ");
}
