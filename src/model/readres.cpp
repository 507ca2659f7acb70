// The result file read back: the flow records of the writer (D), the older
// record kinds A, B and E, and bed shear records S.
#include "model/readres.h"

#include "model/diffusivity.h"
#include "model/fatal.h"
#include "model/files.h"
#include "model/flags.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/scanner.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/status.h"

namespace {

// Where the reals of each cell record kind go, in the order of the file
// (addresses of the array globals, read when a record is taken).
double**** const TargetsA[] = {&xvel, &yvel, &zvel, &Pres, &kinen, &epsilon};
double**** const TargetsB[] = {&xvel, &yvel, &zvel, &kinen, &epsilon, &flow1, &flow2, &flow3};
double**** const TargetsD[] = {&xvel, &yvel, &zvel, &kinen, &epsilon, &flow1, &flow2, &flow3, &Pres};

// A cell record: i, j, k and the reals. A record outside the cells 1..n+1 is
// dropped after its indices, its reals then pass the scanner as characters.
void cellRecord(CharSource& in, double**** const* targets, int count) {
  int c[3];
  if (!in.readInts(c, 3)) return;
  const int i = c[0], j = c[1], k = c[2];
  if (i < 1 || i > xnumber + 1 || j < 1 || j > ynumber + 1 || k < 1 || k > znumber + 1) return;
  double v[9];
  if (!in.readReals(v, count)) return;
  for (int m = 0; m < count; ++m) (*targets[m])[i][j][k] = v[m];
  diff[i][j][k] = sedimentDiffusivity(kinen[i][j][k], epsilon[i][j][k]);
}

void shearRecord(CharSource& in) {
  int c[2];
  double tau;
  if (!in.readInts(c, 2)) return;
  if (c[0] < 2 || c[0] > xnumber || c[1] < 1 || c[1] > ynumber) return;
  if (!in.readReal(tau)) return;
  bedshear[c[0]][c[1]] = tau;
}

// False, after the messages, when `result` cannot be opened and the caller
// goes on; the case's run string ends the program there.
bool readResult(bool endWhenMissing) {
  Log log;
  if (!log.ok()) {
    statusText(mc_message, "cannot open file 'boogie' ");
    log.closeAndExit(-3);
  }
  CharSource in("result");
  if (!in.ok()) {
    statusText(mc_message, "cannot open file 'result' ");
    log.printf(" cannot open file 'result' ");
    log.close();
    show();
    if (endWhenMissing) fatal_exit(-3);
    return false;
  }
  statusText(mc_program, " Readres-reading results ");
  log.printf(" In readres \n\n");
  show();

  // The bound counts the characters the scan itself examines, not those of
  // the records' numbers.
  const long bound = 20L * (static_cast<long>(xnumber) * ynumber * znumber + static_cast<long>(xnumber) * ynumber);
  for (long step = 0; step < bound; ++step) {
    const int c = in.get();
    if (c == EOF) break;
    switch (c) {
      case 'C': {
        int n[3];
        if (in.readInts(n, 3) && (n[0] != xnumber || n[1] != ynumber || n[2] != znumber)) {
          statusText(mc_message, " Error in reading result file");
          log.printf(" Error in reading result file\n");
          log.closeAndExit(-7);
        }
        break;
      }
      case 'A':
        cellRecord(in, TargetsA, 6);
        break;
      case 'B':
        cellRecord(in, TargetsB, 8);
        break;
      case 'D':
      case 'E':
        cellRecord(in, TargetsD, 9);
        break;
      case 'S':
        shearRecord(in);
        break;
      default:
        break;
    }
  }
  for (int i = 1; i <= xnumber + 1; ++i)
    for (int j = 2; j <= ynumber; ++j) bedshear[i][j] = 300.0 * kinen[i][j][2];

  log.printf("Have read result file\n");
  log.close();
  FlagInitialized = 1;
  SedimentSetUpState = SedimentSetUp::None;
  statusText(mc_message, " Have finished reading 'result'");
  show();
  std::lock_guard<std::mutex> hold(flagLock);
  gFlagRead = 0;
  return true;
}

}  // namespace

void readres() { readResult(true); }

bool readresIfReadable() { return readResult(false); }
