// Concentration files (`conres`, `conres.pre`) and the plan-coordinate file XCYC.
#include "model/conres.h"

#include <cctype>
#include <string>
#include <vector>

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

namespace {

// One line of the file as text (without its line end); false at the end of the file.
bool nextLine(CharSource& in, std::string& line) {
  line.clear();
  int c = in.get();
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = in.get()) line += static_cast<char>(c);
  return true;
}

// Why a conres.pre cannot be the concentrations of this case, or empty when
// it can; `values` then holds them, record by record in the order of the cells
// (i outermost, then j, then k 2..znumber), lnumber + 1 per cell.
std::string readRecords(CharSource& in, std::vector<double>& values) {
  const int sizes = lnumber + 1, levels = znumber - 1;
  const long cells = static_cast<long>(xnumber + 1) * (ynumber + 1) * levels;
  values.assign(static_cast<std::size_t>(cells) * sizes, 0.0);
  std::vector<char> seen(static_cast<std::size_t>(cells), 0);
  long records = 0;
  std::string line;
  while (nextLine(in, line)) {
    CharSource record = CharSource::fromText(line);
    record.skipBlanks();
    if (record.atEnd()) continue;
    ++records;
    int i, j, k;
    if (!record.readInt(i) || !record.readInt(j) || !record.readInt(k))
      return cformat("record %ld is no cell record", records);
    if (i < 1 || i > xnumber + 1 || j < 1 || j > ynumber + 1 || k < 2 || k > znumber)
      return cformat("record %ld is cell %d %d %d, outside the grid of the case", records, i, j, k);
    double c[20];
    int n = 0;
    while (n < 20 && record.readReal(c[n])) ++n;
    record.skipBlanks();
    if (n != sizes || !record.atEnd())
      return cformat("record %ld (cell %d %d %d) does not hold %d concentrations (the sum and %d sizes)", records,
                     i, j, k, sizes, lnumber);
    const long cell = (static_cast<long>(i - 1) * (ynumber + 1) + (j - 1)) * levels + (k - 2);
    if (seen[cell]) return cformat("record %ld repeats cell %d %d %d", records, i, j, k);
    seen[cell] = 1;
    for (int l = 0; l < sizes; ++l) values[cell * sizes + l] = c[l];
  }
  if (records != cells) return cformat("it has %ld cell records, the case %ld cells", records, cells);
  return {};
}

}  // namespace

int readConRes() {
  CharSource in("conres.pre");
  if (!in.ok()) {
    statusText(mc_message, "have not used 'conres.pre ' file ");
    show();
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
  // The file must hold every cell of this case with every size once: a file
  // of another case (other sizes or another grid) would load its values into
  // the wrong sizes and cells. Such a file is refused as a whole.
  std::vector<double> values;
  const std::string mismatch = readRecords(in, values);
  if (!mismatch.empty()) {
    Log log;
    if (log.ok()) log.printf("conres.pre does not fit the case and is not used: %s\n", mismatch.c_str());
    statusText(mc_message, "have not used 'conres.pre ' file ");
    show();
    return 1;
  }
  const int sizes = lnumber + 1;
  std::size_t at = 0;
  for (int i = 1; i <= xnumber + 1; ++i)
    for (int j = 1; j <= ynumber + 1; ++j)
      for (int k = 2; k <= znumber; ++k)
        for (int l = 0; l < sizes; ++l) conc[l][i][j][k] = values[at++];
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
