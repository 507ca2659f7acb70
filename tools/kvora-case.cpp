// Reads a case the way the program does at start and prints what it read.
//   kvora-case [case-folder]
#include <cstdio>
#include <string>

#include "model/files.h"
#include "model/kread.h"
#include "model/kyalloc.h"
#include "model/grid.h"
#include "model/settings.h"

int main(int argc, char** argv) {
  // The folder must be set before the readers below look for their files; without an argument the
  // default folder stays.
  if (argc > 1) setCaseFolder(argv[1]);
  SetArraysZero();
  // A false result is only reported; kread runs all the same.
  if (!scanG1()) std::printf("no control in %s\n", caseFolder().c_str());
  kread();
  std::printf("case folder:  %s\n", caseFolder().c_str());
  std::printf("title:        \"%s\"\n", Title);
  std::printf("grid lines:   %d x %d x %d (i x j x k), %d sediment sizes\n", xnumber, ynumber, znumber, lnumber);
  // The precision stops the output after ten characters, even if no terminator follows them.
  std::printf("task letters: \"%.10s\" (%d pass%s)\n", run, IterF2, IterF2 == 1 ? "" : "es");
  std::printf("water:        Q = %g m3/s, level %g m, Strickler M = %g\n", discharge, level, ManningInit);
  // Decimal megabytes: 2500000 bytes print as 2.50.
  std::printf("memory:       %.2f Mbytes in the field arrays\n", static_cast<double>(kyallocBytes) * 1e-6);
  std::printf("log:          %s\n", casePath("boogie").c_str());
  return 0;
}
