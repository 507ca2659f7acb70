// Concentration files (`conres`, `conres.pre`) and the plan-coordinate file XCYC.
#include "model/conres.h"

#include <cctype>

#include "model/files.h"
#include "model/grid.h"
#include "model/scanner.h"
#include "model/sediment.h"
#include "model/status.h"

namespace {
const char* const ConcHeader = "Concentrations in volume fractions.\n i, j, k, concentration(size):\n\n";
}

int writeConRes() {
  TextFile out("conres", TextFile::Replace);
  if (out.ok()) {
    out.write(ConcHeader, std::char_traits<char>::length(ConcHeader));
    std::string line;
    for (int i = 1; i <= xnumber + 1; ++i)
      for (int j = 1; j <= ynumber + 1; ++j)
        for (int k = 2; k <= znumber; ++k) {
          line = cformat("%d %d %d ", i, j, k);
          for (int l = 0; l <= lnumber; ++l) line += cformat("%e ", conc[l][i][j][k]);
          line += '\n';
          out.write(line);
        }
    if (out.close()) return 0;
  }
  statusText(mc_message, "cannot open file 'conres' ");
  show();
  return 1;
}

int readConRes() {
  CharSource in("conres.pre");
  if (!in.ok()) {
    statusText(mc_message, "have not used 'conres.pre ' file ");
    return 1;
  }
  // The header's words are matched; blanks and line ends match any run of
  // blanks and line ends. The records are read from the first difference on.
  for (const char* h = ConcHeader; *h; ++h) {
    if (isBlankOrLineEnd(static_cast<unsigned char>(*h))) {
      in.skipBlanks();
      continue;
    }
    if (in.peek() != static_cast<unsigned char>(*h)) break;
    in.get();
  }
  const long records = static_cast<long>(xnumber + 1) * (ynumber + 1) * (znumber + 1);
  double value[20];
  for (long r = 0; r < records; ++r) {
    int i, j, k;
    if (!in.readInt(i) || !in.readInt(j) || !in.readInt(k)) break;
    int n = 0;
    while (n <= lnumber && in.readReal(value[n])) ++n;
    if (i < 0 || i > xnumber + 1 || j < 0 || j > ynumber + 1 || k < 0 || k > znumber + 1) continue;
    for (int l = 0; l < n; ++l) conc[l][i][j][k] = value[l];
  }
  return 0;
}

void ReadXCYC() {
  Log log;
  if (!log.ok()) {
    statusText(mc_message, "cannot open file 'boogie' ");
    log.closeAndExit(-3);
  }
  CharSource in("XCYC");
  if (!in.ok()) {
    log.printf("cannot open file 'XCYC' ");
    log.closeAndExit(-3);
  }
  log.printf("Reading data from XCYC\n");
  double*** blocks[3] = {Xc, Yc, zval};
  for (double*** a : blocks)
    for (int i = 1; i <= xnumber; ++i)
      for (int j = 1; j <= ynumber; ++j)
        for (int k = 1; k <= znumber; ++k)
          // Values missing at the end leave their nodes as they were.
          if (!in.readReal(a[i][j][k])) return;
}
