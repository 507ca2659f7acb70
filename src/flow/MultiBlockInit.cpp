// Multi-block links.
//
// Side block b is stored behind the main block from section i0 = MBSkjot[b]+1
// on; its first section lies along one bank of the main block, side line j
// against main section m:
//   MBStart s >= 0, right bank (main line 2):        m = j + s - 2
//   MBStart s < 0,  left bank (main line ynumber):   m = ynumber + |s| - j
#include "flow/MultiBlockInit.h"

#include <algorithm>
#include <cstdlib>

#include "model/files.h"
#include "model/grid.h"
#include "model/status.h"

namespace {

[[noreturn]] void inconsistent(Log& log) { log.closeAndExit(1); }

// The side block whose sections hold section m, a section behind the main
// block: the one stored last before m.
int blockHolding(int m) {
  int holder = 0;
  for (int b = 1; b <= MBNo; ++b)
    if (MBSkjot[b] < m && (holder == 0 || MBSkjot[b] > MBSkjot[holder])) holder = b;
  return holder;
}

// Every side block must have cells of its own and join bank cells of the
// main block: sections 2 up to the main block's last section (the first
// MBSkjot), never a boundary row and never the sections of a side block.
void checkJoints(Log& log) {
  if (MBNo > 9) {
    log.printf("Input error for W 3 in control\n");
    log.printf("%d side blocks, at most 9\n", MBNo);
    inconsistent(log);
  }
  int mainEnd = xnumber;
  for (int b = 1; b <= MBNo; ++b) mainEnd = std::min(mainEnd, MBSkjot[b]);
  for (int b = 1; b <= MBNo; ++b) {
    const int i0 = MBSkjot[b] + 1, s = MBStart[b];
    const int first = std::abs(s), last = std::abs(s) + ynumber - 2;
    if (i0 < 2 || i0 > xnumber) {
      log.printf("Input error for W 3 in control\n");
      log.printf("Side block %d: MBSkjot %d leaves it no cells (xnumber %d)\n", b, MBSkjot[b], xnumber);
      inconsistent(log);
    }
    if (first < 2 || last > xnumber) {
      log.printf("Input error for W 3 in control\n");
      log.printf("Side block %d: MBStart %d joins main sections %d to %d, outside 2..%d\n", b, s, first, last,
                 xnumber);
      inconsistent(log);
    }
    if (last > mainEnd) {
      log.printf("Input error for W 3 in control\n");
      log.printf("Side block %d: MBStart %d joins main sections %d to %d, beyond the main block's last section %d "
                 "into side block %d\n",
                 b, s, first, last, mainEnd, blockHolding(std::max(first, mainEnd + 1)));
      inconsistent(log);
    }
  }
}

}  // namespace

void MultiBlockInit() {
  const int nx = xnumber, ny = ynumber;
  Log log;

  if (MBNo < 1) log.printf("Multi-block initiation of %d blocks\n", MBNo);
  checkJoints(log);

  for (int i = 2; i <= nx; ++i) {
    Pj1MultiBlock[i][0] = Pj1MultiBlock[i][1] = 0;
    Pj2MultiBlock[i][0] = Pj2MultiBlock[i][1] = 0;
    for (int j = 2; j <= ny; ++j) {
      Pi1MultiBlock[i][j][0] = Pi1MultiBlock[i][j][1] = Pi1MultiBlock[i][j][2] = 0;
      MutBlock[i][j] = 1;
    }
  }
  if (MBNo < 1) {
    if (!log.close()) statusText(mc_message, "cannot open file 'boogie' ");
    return;
  }

  for (int b = 1; b <= MBNo; ++b) {
    const int s = MBStart[b], i0 = MBSkjot[b] + 1;
    for (int j = 2; j <= ny; ++j) {
      int* link = Pi1MultiBlock[i0][j];
      if (s >= 0) {
        const int m = j + s - 2;
        link[0] = m;
        link[1] = 2;
        link[2] = 3;
        Pj1MultiBlock[m][0] = i0;
        Pj1MultiBlock[m][1] = j;
      } else {
        const int m = ny + std::abs(s) - j;
        link[0] = m;
        link[1] = ny;
        link[2] = ny - 1;
        Pj2MultiBlock[m][0] = i0;
        Pj2MultiBlock[m][1] = j;
      }
    }
  }

  for (int i = 2; i <= nx; ++i) {
    if (Pj1MultiBlock[i][0] != 0) MutBlock[i][2] = 0;
    if (Pj2MultiBlock[i][0] != 0) MutBlock[i][ny] = 0;
    for (int j = 2; j <= ny; ++j)
      if (Pi1MultiBlock[i][j][0] != 0) MutBlock[i][j] = 0;
  }

  // Each main bank cell must be joined by the side cell that names it.
  for (int i = 2; i <= nx; ++i) {
    if (Pj1MultiBlock[i][0] != 0) {
      const int i0 = Pj1MultiBlock[i][0], jj = Pj1MultiBlock[i][1];
      const int* p = Pi1MultiBlock[i0][jj];
      if (p[0] != i) {
        log.printf("Error, MB-1 indekser: %d %d %d %d %d %d", i, i0, p[0], ny + 1, jj, p[1]);
        inconsistent(log);
      }
      if (p[1] != 2) {
        log.printf("Error, MB-2 indekser: %d %d %d %d %d %d", i, i0, p[0], ny + 1, jj, p[1]);
        inconsistent(log);
      }
    } else if (Pj2MultiBlock[i][0] != 0) {
      const int i0 = Pj2MultiBlock[i][0], jj = Pj2MultiBlock[i][1];
      const int* p = Pi1MultiBlock[i0][jj];
      if (p[0] != i) {
        log.printf("Error, MB-3 indekser: %d %d %d %d %d", i, i0, p[0], ny + 1, jj);
        inconsistent(log);
      }
      if (p[1] != ny) {
        log.printf("Error, MB-4 indekser: %d %d %d %d %d", i, i0, p[0], ny + 1, jj);
        inconsistent(log);
      }
    }
  }

  // Each joined side cell must be named by the main bank cell it joins.
  for (int i = 2; i <= nx; ++i) {
    for (int j = 2; j <= ny; ++j) {
      const int m = Pi1MultiBlock[i][j][0];
      if (m == 0) continue;
      const int l = Pi1MultiBlock[i][j][1];
      if (l != 2 && l != ny) {
        log.printf("Error, MB-5 indekser: %d %d %d %d", i, m, j, l);
        inconsistent(log);
      }
      if (l == 2) {
        if (Pj1MultiBlock[m][0] != i || Pj1MultiBlock[m][1] != j) {
          log.printf("Error, MB-6 indekser: %d %d %d %d %d", i, m, Pj1MultiBlock[m][0], j, l);
          inconsistent(log);
        }
      } else if (Pj2MultiBlock[m][0] != i || Pj2MultiBlock[m][1] != j) {
        log.printf("Error, MB-7 indekser: %d %d %d %d %d", i, m, Pj2MultiBlock[m][0], j, l);
        inconsistent(log);
      }
    }
  }

  for (int i = 2; i <= nx; ++i) {
    for (int j = 2; j <= ny; ++j) {
      const int* p = Pi1MultiBlock[i][j];
      if (p[0] != 0 || p[1] != 0) log.printf("Pi1MB(%d,%d)=%d %d\n", i, j, p[0], p[1]);
    }
    if (Pj1MultiBlock[i][0] != 0 || Pj1MultiBlock[i][1] != 0)
      log.printf("Pj1MB(%d)= %d %d\n", i, Pj1MultiBlock[i][0], Pj1MultiBlock[i][1]);
    if (Pj2MultiBlock[i][0] != 0 || Pj2MultiBlock[i][1] != 0)
      log.printf("Pj2MB(%d)= %d %d\n", i, Pj2MultiBlock[i][0], Pj2MultiBlock[i][1]);
  }
  log.printf("Have not found errors in Multi-block initiation\n");
  if (!log.close()) statusText(mc_message, "cannot open file 'boogie' ");
}
