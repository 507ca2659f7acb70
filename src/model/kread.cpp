// The case reader: settings from `control`, grid nodes from `koordina`.
#include "model/kread.h"

#include <cmath>
#include <cstring>

#include "model/conres.h"
#include "model/control.h"
#include "model/fatal.h"
#include "model/files.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/kyalloc.h"
#include "model/settings.h"
#include "model/status.h"
#include "model/tables.h"

namespace {

constexpr int FirstPassBound = 30000;
constexpr int SecondPassBound = 10000;
constexpr int StartupScanBound = 60000;

bool isFirstPassLetter(int c) { return c != EOF && std::strchr("FGHIKNPSTW", c) != nullptr; }

// A pass that stopped at its bound before the end of the file loses the data
// sets behind the bound; the log says so.
void noteBound(CharSource& in, TextFile& log, int bound) {
  if (!in.atEnd())
    log.printf("Warning: only the first %d characters of control were scanned in this pass\n", bound);
}

void firstPass(CharSource& in, TextFile& log) {
  for (int step = 0; step < FirstPassBound; ++step) {
    int c = in.get();
    if (c == EOF) return;
    if (isFirstPassLetter(c)) readDataSet(in, c, log);
    // Z data sets regrid the levels of a box of columns, which no command of
    // the program does: the case keeps the levels of G 3.
    int box;
    if (c == 'Z' && in.readInt(box))
      log.printf("Z data set in control not applied: the levels of G 3 stand\n");
  }
  noteBound(in, log, FirstPassBound);
}

// Reads only B and W 5, stepping over the raw fields of F 2, F 7 and T exactly
// as the first pass took them.
void secondPass(CharSource& in, TextFile& log) {
  char scratch[64];
  for (int step = 0; step < SecondPassBound; ++step) {
    int c = in.get();
    if (c == EOF) return;
    int number = 0;
    switch (c) {
      case 'F':
        if (!in.readInt(number)) break;
        if (number == 2) readRawField(in, scratch, 20);
        if (number == 7) readRawField(in, scratch, 8);
        break;
      case 'T':
        readTitle(in, scratch);
        break;
      case 'B':
        in.startValues();
        readB(in, log);
        noteSkipped(in, log, "B", false);
        break;
      case 'W':
        if (!in.readInt(number)) break;
        in.skipBlanks();
        if (number != 5) break;
        in.startValues();
        readW5(in, log);
        noteSkipped(in, log, "W 5", true);
        break;
      default:
        break;
    }
  }
  noteBound(in, log, SecondPassBound);
}

[[noreturn]] void tooFewNodes(TextFile& log, long accepted, long needed) {
  log.printf("Error in reading koordina file\n");
  log.printf("Have only read %ld coordinates in koordina file\n", accepted);
  log.printf("Necessary coordinates: %ld\n", needed);
  log.close();
  kyfree();
  fatal_exit(-1);
}

// Reads the node records; returns the number accepted.
long readNodes(CharSource& in, TextFile& log) {
  const long records = 5L * xnumber * ynumber;
  double top = level;
  long count = 0;
  for (long r = 1; r <= records; ++r) {
    int i = 0, j = 0;
    double x = 0, y = 0, zbed = 0, ztop = 0;
    in.skipBlanks();
    if (in.atEnd()) break;
    bool whole = in.readInt(i) && in.readInt(j) && in.readReal(x) && in.readReal(y) && in.readReal(zbed) &&
                 (FlagRoof == 1 || in.readReal(ztop));
    if (!whole) {
      // Reading cannot go on past a record that is no node; the count check decides.
      log.printf("Record %ld of koordina does not convert: reading of nodes stops\n", r);
      break;
    }
    if (i >= 500) break;
    if (i > xnumber + 1 || j > ynumber + 1 || i < 1 || j < 1) continue;
    double t = ztop;
    if (FlagRoof == 1) {
      if (zbed > top - 0.01) top = zbed + 0.01;
      t = top;
    }
    xval[i][j] = x;
    yval[i][j] = y;
    for (int k = 1; k <= znumber; ++k) zval[i][j][k] = zbed + (t - zbed) * zdistrib[k] * 0.01;
    ++count;
  }
  return count;
}

// A node of a doubled direction gets the values of a read node, or the mean of two.
void copyNode(int i, int j, int fi, int fj) {
  xval[i][j] = xval[fi][fj];
  yval[i][j] = yval[fi][fj];
  for (int k = 1; k <= znumber; ++k) zval[i][j][k] = zval[fi][fj][k];
}

void meanNode(int i, int j, int ai, int aj, int bi, int bj) {
  xval[i][j] = 0.5 * (xval[ai][aj] + xval[bi][bj]);
  yval[i][j] = 0.5 * (yval[ai][aj] + yval[bi][bj]);
  for (int k = 1; k <= znumber; ++k) zval[i][j][k] = 0.5 * (zval[ai][aj][k] + zval[bi][bj][k]);
}

// Options D and J: koordina holds every second section (line); the reader
// fills the others with the means of their neighbours.
void doubleGrid(TextFile& log, long accepted) {
  const bool di = FlagDoubleI == 1, dj = FlagDoubleJ == 1;
  // An even count would leave the last grid line without coordinates.
  if ((di && xnumber % 2 == 0) || (dj && ynumber % 2 == 0)) {
    log.printf("Error in reading koordina file\n");
    log.printf("Grid doubling (option %s) needs an odd number of grid lines, not %d\n", di && xnumber % 2 == 0 ? "D" : "J",
               di && xnumber % 2 == 0 ? xnumber : ynumber);
    log.close();
    kyfree();
    fatal_exit(-1);
  }
  const long mx = (xnumber + 1) / 2, my = (ynumber + 1) / 2;
  const long needed = (di ? mx : xnumber) * (dj ? my : ynumber);
  if (accepted < needed) tooFewNodes(log, accepted, needed);
  if (di) {
    for (int ii = static_cast<int>(mx); ii >= 2; --ii)
      for (int j = 1; j <= ynumber + 1; ++j) {
        copyNode(2 * ii - 1, j, ii, j);
        meanNode(2 * ii - 2, j, ii, j, ii - 1, j);
      }
  }
  if (dj) {
    for (int jj = static_cast<int>(my); jj >= 2; --jj)
      for (int i = 1; i <= xnumber + 1; ++i) {
        copyNode(i, 2 * jj - 1, i, jj);
        meanNode(i, 2 * jj - 2, i, jj, i, jj - 1);
      }
  }
}

// SIMPLEC divides by the centre coefficient of the u equation less its
// neighbours, (S + b) / alpha - S: with a velocity relaxation factor alpha of
// 1 or more that is zero or negative wherever b, the centre terms besides the
// neighbours, is small. The solver uses K 3's factor when it lies strictly
// between 0.01 and 2 (else 0.8), so that range is refused from 1 on.
void checkSimplec(TextFile& log) {
  const double alpha = relax[1];
  if (simple == 'Y' || !(alpha > 0.01 && alpha < 2.0) || alpha < 1.0) return;
  log.printf("Input error for K 3 in control\n");
  log.printf("SIMPLEC (K 9) needs a relaxation factor below 1 for the velocities, not %f\n", alpha);
  log.closeAndExit(1);
}

// A free surface that the iteration will move is moved relative to the G 6
// reference node: without one inside the grid the case is refused here,
// before any iteration is computed.
void checkSurfaceReference(TextFile& log) {
  const bool moved = FlagRoof != 0 && IterSurface >= 1 && IterSurface <= iterGlobalMax;
  if (moved && !surfaceReferenceInGrid()) surfaceReferenceError(log);
}

}  // namespace

bool surfaceReferenceInGrid() { return iSurf >= 1 && iSurf <= xnumber && jSurf >= 1 && jSurf <= ynumber; }

void surfaceReferenceError(TextFile& log) {
  log.printf("Error for G 6 in control: the reference point of the surface elevation, i=%d j=%d, "
             "is not a grid node 1..%d, 1..%d\n",
             iSurf, jSurf, xnumber, ynumber);
  statusText(mc_message, "Error for G 6 in control");
  show();
  log.closeAndExit(1);
}

bool scanG1() {
  CharSource in("control");
  if (!in.ok()) return false;
  for (int step = 0; step < StartupScanBound - 1; ++step) {
    int c = in.get();
    if (c == EOF) break;
    if (c != 'G') continue;
    int number = 0;
    if (!in.readInt(number) || number != 1) continue;
    int s[4];
    if (in.readInt(s[0]) && in.readInt(s[1]) && in.readInt(s[2]) && in.readInt(s[3])) {
      xnumber = s[0];
      ynumber = s[1];
      znumber = s[2];
      lnumber = s[3];
    }
    break;
  }
  return true;
}

void kread() {
  Log log(TextFile::Create);
  if (!log.ok()) {
    statusText(mc_message, "cannot open file 'boogie' ");
    fatal_exit(-3);
  }
  {
    CharSource control("control");
    if (!control.ok()) {
      statusText(mc_message, "cannot open file 'control' ");
      log.printf("Error, cannot open file 'control'\n");
      log.closeAndExit(-4);
    }
    statusText(mc_message, " Reading data file    ");
    statusText(mc_program, " In kread         ");
    log.printf(" Multi-block version of KVORA \n");
    log.printf(" In kread \n\n");

    setControlDefaults();
    resetCaseTables();
    firstPass(control, log);
    // Without a G 1 that was taken (none, or one whose numbers do not all
    // convert) the grid has no size: no array could hold the case.
    if (xnumber < 4 || ynumber < 4 || znumber < 4) inputError(log, "Input error for G 1 in control");
  }
  log.printf("In okyio1: IONo = %d\n", IONo);
  log.printf("TurbulenceModel = %d\n", TurbulenceModel);
  checkSimplec(log);
  checkSurfaceReference(log);
  log.close();

  if (IONo > 0) checkIO();

  if (kyalloc() != 0) {
    Log failed;
    failed.printf("Could not allocate enough memory");
    failed.closeAndExit(-3);
  }

  Log log2;
  if (!log2.ok()) {
    statusText(mc_message, "cannot open file 'boogie' ");
    fatal_exit(-3);
  }
  for (int i = 0; i <= xnumber; ++i) ManArray[i] = ManningInit;
  if (IONo < 0) {
    log2.printf("Input error for G 7 in control\n");
    log2.printf("Error = %d\n", IONo);
    log2.closeAndExit(-1);
  }
  checkBlockedBoxes(log2);
  if (std::fabs(ArtDiff) > 1e-20) log2.printf("Warning: using artificial viscosity of %e\n", ArtDiff);
  if (FillPart > 1e-10) log2.printf("Using accellertated deposition routine\n");
  checkSampleSums(log2);
  for (int i = 0; i <= xnumber; ++i) ISkjotMB[i] = 0;
  for (int n = 1; n <= MBNo; ++n)
    if (MBSkjot[n] >= 0 && MBSkjot[n] <= xnumber + 1) ISkjotMB[MBSkjot[n]] = 1;

  {
    CharSource control("control");
    if (!control.ok()) {
      statusText(mc_message, "cannot open file 'control' ");
      log2.closeAndExit(-3);
    }
    secondPass(control, log2);
  }

  for (int i = 1; i <= xnumber + 1; ++i)
    for (int j = 1; j <= ynumber + 1; ++j) {
      bedshear[i][j] = -2.0;
      MutBlock[i][j] = 1;
    }

  {
    CharSource nodes("koordina");
    if (!nodes.ok()) {
      statusText(mc_message, "cannot open file 'koordina' ");
      log2.printf("Error, cannot open file 'koordina'\n");
      log2.closeAndExit(-4);
    }
    long accepted = readNodes(nodes, log2);
    if (FlagDoubleI == 1 || FlagDoubleJ == 1)
      doubleGrid(log2, accepted);
    else if (accepted < static_cast<long>(xnumber) * ynumber)
      tooFewNodes(log2, accepted, static_cast<long>(xnumber) * ynumber);
  }
  log2.close();

  if (FlagXCYC == 1) {
    ReadXCYC();
  } else {
    for (int i = 1; i <= xnumber; ++i)
      for (int j = 1; j <= ynumber; ++j)
        for (int k = 1; k <= znumber; ++k) {
          Xc[i][j][k] = xval[i][j];
          Yc[i][j][k] = yval[i][j];
        }
  }
  statusText(mc_message, " Have read data file    ");
}
