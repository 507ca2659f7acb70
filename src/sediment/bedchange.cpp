// Bed change: apply, undo, log and replay.
//
// A change moves every bed node to the mean of the bed values of the cells
// around it (cell value = mean of its four corner beds plus its change),
// weighted by 1/sqrt(plan area) inside the grid; boundary nodes rise by at
// least 0.05 m. Each column is then stretched between its new bed and its
// kept surface by the level distribution of G 3.
#include "sediment/bedchange.h"

#include <cmath>
#include <system_error>
#include <vector>

#include "flow/metric.h"
#include "flow/smetric.h"
#include "model/files.h"
#include "model/grid.h"
#include "model/scanner.h"
#include "model/sediment.h"
#include "model/status.h"

namespace {

// Least water depth a bed change leaves at a node (the case reader's own).
constexpr double MinDepth = 0.01;
// Least rise of a boundary node on each applied change.
constexpr double BankMargin = 0.05;
constexpr int ReplayPasses = 499;

// What the last applied change replaced: the levels k 1..z of the nodes
// i 1..x, j 1..y, and the surface each column had after the change.
struct UndoStore {
  std::vector<double> levels;
  std::vector<double> surface;
  int nx = 0, ny = 0, nz = 0;
};
UndoStore undo;

void saveLevels() {
  const int nx = xnumber, ny = ynumber, nz = znumber;
  undo.levels.resize(std::size_t(nx) * std::size_t(ny) * std::size_t(nz));
  double* out = undo.levels.data();
  for (int i = 1; i <= nx; ++i)
    for (int j = 1; j <= ny; ++j)
      for (int k = 1; k <= nz; ++k) *out++ = zval[i][j][k];
  undo.nx = nx;
  undo.ny = ny;
  undo.nz = nz;
  FlagBedChangeApplied = 1;
}

void saveSurface() {
  undo.surface.resize(std::size_t(xnumber) * std::size_t(ynumber));
  double* out = undo.surface.data();
  for (int i = 1; i <= xnumber; ++i)
    for (int j = 1; j <= ynumber; ++j) *out++ = zval[i][j][znumber];
}

// A column whose surface has not moved since the change gets its levels back
// exactly; one whose surface a free-surface update has moved since gets its
// old bed back under the surface it has now.
void restoreLevels() {
  const int nz = undo.nz;
  const double* in = undo.levels.data();
  const double* surface = undo.surface.data();
  for (int i = 1; i <= undo.nx; ++i)
    for (int j = 1; j <= undo.ny; ++j, in += nz, ++surface) {
      double* z = zval[i][j];
      if (z[nz] == *surface) {
        for (int k = 1; k <= nz; ++k) z[k] = in[k - 1];
      } else {
        stretchColumn(i, j, in[0]);
      }
    }
  FlagBedChangeApplied = 0;
}

// The first cell without a usable plan area (its weight would be infinite),
// or false when every cell has one.
bool zeroPlanArea(int& ci, int& cj) {
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j)
      if (!(std::fabs(m_armap[i][j]) > 0)) {
        ci = i;
        cj = j;
        return true;
      }
  return false;
}

// Bed value of cell (i, j) after the change.
double cellBed(int i, int j) {
  return 0.25 * (zval[i][j][1] + zval[i - 1][j][1] + zval[i][j - 1][1] + zval[i - 1][j - 1][1]) +
         bedlevchange[i][j][0];
}

double weight(int i, int j) { return 1.0 / std::sqrt(std::fabs(m_armap[i][j])); }

// The new bed of a boundary node: never below its old level plus the margin.
void bankMargin(int i, int j, double v) {
  const double lifted = zval[i][j][1] + BankMargin;
  blevel[i][j] = v < lifted ? lifted : v;
}

// Applies bedlevchange to the bed nodes and stretches the columns. Returns
// the number of nodes held MinDepth below the surface, which the change
// would have lifted to or beyond it.
int applyChange() {
  const int nx = xnumber, ny = ynumber, nz = znumber;
  // New node beds, collected in blevel before any node moves.
  for (int i = 2; i <= nx - 1; ++i) {
    for (int j = 2; j <= ny - 1; ++j) {
      const double w1 = weight(i, j), w2 = weight(i + 1, j), w3 = weight(i, j + 1), w4 = weight(i + 1, j + 1);
      blevel[i][j] = (w1 * cellBed(i, j) + w2 * cellBed(i + 1, j) + w3 * cellBed(i, j + 1) +
                      w4 * cellBed(i + 1, j + 1)) /
                     (w1 + w2 + w3 + w4);
    }
  }
  for (int i = 2; i <= nx - 1; ++i) {
    bankMargin(i, 1, 0.5 * (cellBed(i, 2) + cellBed(i + 1, 2)));
    bankMargin(i, ny, 0.5 * (cellBed(i, ny) + cellBed(i + 1, ny)));
  }
  for (int j = 2; j <= ny - 1; ++j) {
    bankMargin(1, j, 0.5 * (cellBed(2, j) + cellBed(2, j + 1)));
    bankMargin(nx, j, 0.5 * (cellBed(nx, j) + cellBed(nx, j + 1)));
  }
  bankMargin(1, 1, cellBed(2, 2));
  bankMargin(nx, 1, cellBed(nx, 2));
  bankMargin(nx, ny, cellBed(nx, ny));
  bankMargin(1, ny, cellBed(2, ny));

  int held = 0;
  for (int i = 1; i <= nx; ++i) {
    for (int j = 1; j <= ny; ++j) {
      double* z = zval[i][j];
      const double t = z[nz];
      double b = blevel[i][j];
      // A bed at or above the surface would turn the column inside out.
      const double highest = t - MinDepth > z[1] ? t - MinDepth : z[1];
      if (b > highest) {
        b = highest;
        ++held;
      }
      stretchColumn(i, j, b);
      blevel[i][j] = m_dist_z[i][j][2];
    }
  }
  return held;
}

void logHeldNodes(Log& log, int held) {
  if (held > 0) log.printf("Bed change: %d nodes held %.2f m below the surface\n", held, MinDepth);
}

void writeSnapshot(TextFile& out) {
  out.printf("T  %lf seconds\n\n", stime);
  for (int i = 2; i <= xnumber; ++i) {
    for (int j = 2; j <= ynumber; ++j) {
      out.printf("a %4d %4d %9.6lf ", i, j, bedlevchange[i][j][0]);
      for (int l = 1; l <= lnumber; ++l) out.printf("%5.3lf ", bedgrain[l][i][j]);
      out.printf("\n");
    }
  }
  out.printf("\n\n");
}

// One bed-change record after its letter a: i, j, the change and the bed
// fractions. Stored only when every number converts and the cell exists.
// False when the record lies outside the cells.
bool readRecord(CharSource& in) {
  int i = 0, j = 0;
  double change = 0, fraction[11] = {};
  const int sizes = lnumber < 10 ? lnumber : 10;
  if (!in.readInt(i) || !in.readInt(j) || !in.readReal(change)) return true;
  for (int l = 1; l <= sizes; ++l)
    if (!in.readReal(fraction[l])) return true;
  in.skipBlanks();
  if (i < 2 || i > xnumber || j < 2 || j > ynumber) return false;
  bedlevchange[i][j][0] = change;
  for (int l = 1; l <= sizes; ++l) bedgrain[l][i][j] = fraction[l];
  return true;
}

}  // namespace

void stretchColumn(int i, int j, double bed) {
  double* z = zval[i][j];
  const double t = z[znumber];
  for (int k = 1; k <= znumber; ++k) z[k] = bed + zdistrib[k] * 0.01 * (t - bed);
}

void bedchange() {
  if (!FlagBedChangePending) {
    statusText(mc_message, "No new bed change to apply ");
    show();
    return;
  }
  int ci, cj;
  if (zeroPlanArea(ci, cj)) {
    statusText(mc_message, "Bed change refused: no plan area at i=%d j=%d ", ci, cj);
    show();
    return;
  }
  // The log is opened before any node moves, so that a change is never
  // applied without its entry.
  TextFile out("loggfil", TextFile::Append);
  if (!out.ok()) {
    statusText(mc_message, "cannot open file 'loggfil' ");
    show();
    return;
  }
  saveLevels();
  const int held = applyChange();
  saveSurface();
  FlagBedChangePending = 0;
  SedimentSetUpState = SedimentSetUp::None;
  writeSnapshot(out);
  const bool written = out.close();
  metric();
  smetric();
  if (held > 0) {
    Log log;
    logHeldNodes(log, held);
  }
  if (!written) {
    statusText(mc_message, "cannot write file 'loggfil' ");
    show();
  }
}

void nbedchange() {
  if (!FlagBedChangeApplied || undo.nx != xnumber || undo.ny != ynumber || undo.nz != znumber) {
    statusText(mc_message, "No applied bed change to take back ");
    show();
    return;
  }
  restoreLevels();
  FlagBedChangePending = 1;
  SedimentSetUpState = SedimentSetUp::None;
  // The undo touches no file: the log keeps the snapshot of the change.
  metric();
  smetric();
}

void bed_logg() {
  // The saved log holds changes made to the bed the case starts from: it is
  // replayed once, when the case is prepared, never on a re-initialisation.
  if (FlagLoggfilReplayed) return;
  FlagLoggfilReplayed = 1;
  Log log;
  const bool logged = log.ok();
  CharSource in("loggfil.pre");
  if (!in.ok()) {
    statusText(mc_message, "have not used 'loggfil.pre' ");
    log.printf("\nNo loggfile observed\n\n");
    log.close();
    show();
    return;
  }
  int ci, cj;
  if (zeroPlanArea(ci, cj)) {
    statusText(mc_message, "have not used 'loggfil.pre' ");
    log.printf("\nLoggfile not replayed: no plan area at i=%d j=%d\n\n", ci, cj);
    log.close();
    show();
    return;
  }
  FlagBedChangeApplied = 0;

  const long bound = 2L * xnumber * ynumber - 1;
  int snapshots = 0, outside = 0, held = 0;
  bool atT = false, atEnd = false;
  int pass = 0;
  for (; pass < ReplayPasses && !atEnd; ++pass) {
    if (!atT) {
      const int c = in.get();
      if (c == EOF) break;
      if (c != 'T') continue;
    }
    atT = false;
    in.readReal(stime);
    in.skipBlanks();
    log.printf("\nLoggfile, time = %lf \n\n", stime);
    // Cells a snapshot does not list take the change of the snapshot before.
    for (long n = 0; n < bound; ++n) {
      const int c = in.get();
      if (c == EOF) {
        atEnd = true;
        break;
      }
      if (c == 'T') {
        atT = true;
        break;
      }
      if (c == 'a' && !readRecord(in)) ++outside;
    }
    held += applyChange();
    ++snapshots;
  }
  if (pass == ReplayPasses && !atEnd && !in.atEnd())
    log.printf("Loggfile replay stopped after %d passes before the end of the file\n", ReplayPasses);
  log.printf("Loggfile: %d snapshots replayed\n", snapshots);
  if (outside > 0) log.printf("Loggfile: %d records outside the grid skipped\n", outside);
  logHeldNodes(log, held);
  FlagBedChangePending = 0;
  log.close();
  if (!logged) statusText(mc_message, "cannot open file 'boogie' ");
  show();
}
