// The control writers. Every line is written so that the case reader takes it
// back: values in the "C" locale, CR LF line ends, reals with six decimals
// where those read back to the same value, else in the shortest form that
// does.
//
// control.new is the whole case: after the lines of the settings that are
// always written, or written when they are away from their tolerance around
// the default, follow the data sets of every other setting, table and bed
// sample that differs from what the case reader sets by default, in the
// reader's own format, so that copying control.new over control gives the
// same case.
#include "model/writeControl.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "model/files.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/scanner.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/tables.h"

namespace {

// The reader keeps at most 28 characters after the T and scans anything
// beyond them, and anything after a character that is not printable, as
// ordinary text of the file, where a data-set letter would start a data set.
constexpr std::size_t TitleField = 28;

std::string titleLine(const std::string& lead, const char* title) {
  std::string field = lead;
  for (const char* c = title; *c && *c >= 32 && *c <= 126 && field.size() < TitleField; ++c) field += *c;
  return "T" + field + "\n";
}

// A raw field written as it stands; a character that was never set (the
// data set was absent) is written as a blank, which reads back as no letter.
void rawField(TextFile& out, const char* chars, int count) {
  std::string field(chars, static_cast<std::size_t>(count));
  for (char& c : field)
    if (c == '\0') c = ' ';
  out.write(field);
}

bool outside(double value, double lo, double hi) { return value < lo || value > hi; }

// A value as the reader takes it back.
double readBack(const std::string& text) {
  CharSource in = CharSource::fromText(text);
  double value = 0.0;
  return in.readReal(value) ? value : NAN;
}

// A real as written: with six decimals ("%lf") when those read back to the
// same double, else in the shortest form that does (independent of the
// locale, as "C" writes it).
std::string real(double value) {
  const std::string six = cformat("%lf", value);
  if (readBack(six) == value) return six;
  char shortest[64];
  const auto end = std::to_chars(shortest, shortest + sizeof shortest, value);
  return std::string(shortest, end.ptr);
}
const char* R(const std::string& text) { return text.c_str(); }

void levels(TextFile& out) {
  out.printf("G 3");
  for (int k = 1; k <= znumber && k < 100; ++k) out.printf(" %s", R(real(zdistrib[k])));
  out.printf("\n");
}

void sizesLine(TextFile& out) { out.printf("G 1 %d %d %d %d\n", xnumber, ynumber, znumber, lnumber); }

void hydraulicsLine(TextFile& out) {
  out.printf("W 1 %s %s %s\n", R(real(ManningInit)), R(real(discharge)), R(real(level)));
}

void sectionsLine(TextFile& out) {
  const int count = initnumber < 299 ? initnumber : 299;
  out.printf("W 2 %d", count);
  for (int n = 1; n <= count; ++n) out.printf(" %d", initarray[n]);
  out.printf("\n");
}

void equationTable(TextFile& out, const char* head, const int* table) {
  out.printf("%s", head);
  for (int e = 1; e <= 6; ++e) out.printf("%d ", table[e]);
  out.printf("\n");
}

[[noreturn]] void failed(const char* message) { outputFileError(message, -4); }

// F 25 with the five values of the porous bed layer.
void porosityLine(TextFile& out) {
  out.printf("F 25 %s %s %s %s %d\n", R(real(MinPorosity)), R(real(RelaxPorosity)), R(real(RoughPoros1)),
             R(real(RoughPoros2)), DiamPoros);
}

void surfaceLine(TextFile& out) {
  out.printf("G 6 %d %d %d %s %s\n", iSurf, jSurf, kSurf, R(real(RelaxSurface)), R(real(ConvSurface)));
}

void settingsLines(TextFile& out) {
  // The reader's title is the field after the T with a closing blank; the
  // field alone reads back to the same title.
  std::string title = Title;
  if (!title.empty() && title.back() == ' ') title.pop_back();
  out.write(titleLine("", title.c_str()));
  if (debugging == 'D' || debugging == 'C') out.printf("F 1 %c\n", debugging);
  out.write("F 2");
  rawField(out, run, 20);
  out.write(" run choice\n");
  if (outside(relax_morph, 0.499, 0.501) || iter_morph != 500 || outside(conv_morph, 0.0099, 0.0101))
    out.printf("F 4 %s %d %s\n", R(real(relax_morph)), iter_morph, R(real(conv_morph)));
  if (outside(ConcFormCoeff, 0.0149, 0.0151) || outside(ConcFormTstar, 1.49, 1.51) || outside(ConcFormDstar, 0.29, 0.31))
    out.printf("F 6 %s %s %s\n", R(real(ConcFormCoeff)), R(real(ConcFormTstar)), R(real(ConcFormDstar)));
  out.write("F 7");
  rawField(out, options + 1, 8);
  out.write("\n");
  if (outside(MaxBedChange, 0.09, 0.11)) out.printf("F 8 %s\n", R(real(MaxBedChange)));
  if (outside(EddyMult, 0.99, 1.01)) out.printf("F 9 %s\n", R(real(EddyMult)));
  if (SedimentFormula != 'R') out.printf("F 10 %c\n", SedimentFormula);
  // The next data set follows on the same line.
  if (outside(density, 2.64, 2.66) || outside(shieldscoeff, 0.046, 0.048))
    out.printf("F 11 %s %s", R(real(density)), R(real(shieldscoeff)));
  if (outside(Schmidt, 0.99, 1.01)) out.printf("F 12 %s\n", R(real(Schmidt)));
  // The wall roughness the case gave, not the one the solver set-up derived
  // from the Strickler numbers: written back, that one would give every
  // column the roughness of section 0. The reader takes 0 to 10 m.
  if (!outside(XksWallOfCase, 0.0, 10.0)) out.printf("F 16 %s   roughness in meters\n", R(real(XksWallOfCase)));
  if (TimeStep > 1e-10) out.printf("F 17 %s time step in seconds", R(real(TimeStep)));
  if (outside(RelaxRhieChow, 0.99, 1.01)) out.printf("F 21 %s rhiechow relaxation\n", R(real(RelaxRhieChow)));
  if (FillPart > 0)
    out.printf("F 23 %s %s accellerated deposition\n", R(real(FillPart)), R(real(FillCriteria)));
  if (FlagBedPoros == 1) porosityLine(out);
  if (outside(ConvCoef, 0.299, 0.301)) out.printf("F 26 %s\n", R(real(ConvCoef)));
  if (SedimentScheme == 1) out.printf("F 27 1\n");
  bool anyBedFlag = false;
  for (int n = 0; n < 6; ++n) anyBedFlag = anyBedFlag || BedFlags[n] != 0;
  if (anyBedFlag)
    out.printf("F 30 %d %d %d %d %d %d\n", BedFlags[0], BedFlags[1], BedFlags[2], BedFlags[3], BedFlags[4],
               BedFlags[5]);
  sizesLine(out);
  levels(out);
  if (iSurf > 0) surfaceLine(out);
}

void tableLines(TextFile& out) {
  for (int n = 1; n <= IONo && n < 20; ++n) {
    const IORecord& r = IO[n];
    out.printf("G 7 %d %d %d %d %d %d %d %d %s %s %s %s\n", r.type, r.side, r.a1, r.a2, r.b1, r.b2, r.paralell,
               r.update, R(real(r.discharge)), R(real(r.x)), R(real(r.y)), R(real(r.z)));
  }
  for (int n = 1; n <= MInitNo && n < 20; ++n) {
    const MInitRecord& r = MInit[n];
    out.printf("G 8 %d %d %d %d %d %d %s %s %s\n", r.i1, r.i2, r.j1, r.j2, r.k1, r.k2, R(real(r.u)), R(real(r.v)),
               R(real(r.w)));
  }
  const int sourceSizes = lnumber < 10 ? lnumber : 10;
  for (int n = 1; n <= SedSourceNo && n < 20; ++n) {
    out.printf("G 12 %d", SedSource[n].block);
    for (int l = 1; l <= sourceSizes; ++l) out.printf(" %s", R(real(SedSource[n].concentration[l])));
    out.printf("\n");
  }
  for (int n = 1; n <= OutBlockNo && n < 20; ++n) {
    const OutBlockRecord& r = OutBlock[n];
    out.printf("G 13 %d %d %d %d %d %d %d\n", r.type, r.i1, r.i2, r.j1, r.j2, r.k1, r.k2);
  }
}

void viewLines(TextFile& out) {
  out.printf("P 2 %s %s %s %s %s\n", R(real(xscale)), R(real(yscale)), R(real(zscale)), R(real(movex)),
             R(real(movey)));
  // The size shown must be one the case has (0, the sum, when it has none):
  // the reader refuses any other.
  int size = lnode;
  if (size > lnumber) size = lnumber;
  if (size < 0) size = 0;
  out.printf("P 3 %d %d %d %d \n", xnode, ynode, znode, size);
}

void gridLines(TextFile& out) {
  hydraulicsLine(out);
  sectionsLine(out);
  if (MBNo > 0) {
    const int blocks = MBNo < 9 ? MBNo : 9;
    out.printf("W 3 %d", blocks);
    for (int b = 1; b <= blocks; ++b) out.printf(" %d %d", MBSkjot[b], MBStart[b]);
    out.printf("\n");
  }
  for (int n = 1; n <= MWallNo && n < 30; ++n) {
    const MWallRecord& w = MWall[n];
    out.printf("W 4 %d %d %d %d %d %d %d\n", w.dir, w.posneg, w.node, w.a1, w.a2, w.b1, w.b2);
  }
  for (int n = 1; n <= FastNo && n < 200; ++n) out.printf("W 6 %d %d\n", iFast[n], jFast[n]);
  for (int n = 1; n <= AttractNo && n < 200; ++n) {
    const AttractRecord& a = Attract[n];
    out.printf("W 7 %d %d %d %s %s\n", a.type, a.i, a.j, R(real(a.strength)), R(real(a.decay)));
  }
}

bool sedimentLinesWritten() { return lnumber > 1 || (gsize[1] > 1e-05 && gsize[1] < 5.0) || SampleNo > 0; }

// The S and I lines of sizes `first`..`last`. A size without a grain size or
// fall velocity has no S line: the reader refuses an S data set without them,
// and the size keeps none.
void sizeLines(TextFile& out, int first, int last) {
  for (int k = first; k <= last; ++k)
    if (gsize[k] > 0.0 && fallvelo[k] > 0.0) out.printf("S %d %s %s\n", k, R(real(gsize[k])), R(real(fallvelo[k])));
  for (int k = first; k <= last; ++k) out.printf("I %d %s\n", k, R(real(inflow[k])));
}

void sedimentLines(TextFile& out) {
  if (!sedimentLinesWritten()) return;
  sizeLines(out, 1, lnumber < 19 ? lnumber : 19);
  out.printf("N 0 0 0 0 0\n");
}

void solverLines(TextFile& out) {
  out.printf("K 1 %ld %ld\n", static_cast<long>(iterGlobalMax), static_cast<long>(IterSurface));
  out.printf("K 2 %d %d\n", FlagWall, FlagRoof);
  out.printf("K 3 ");
  for (int e = 1; e <= 6; ++e) out.printf("%s ", R(real(relax[e])));
  out.printf("\n");
  equationTable(out, "K 4 ", sweeps);
  equationTable(out, "K 5 ", blockcorr);
  equationTable(out, "K 6 ", sou);
  if (simple != 'Y') out.printf("K 9 N\n");
  if (lcray != 'Y') out.printf("K 10 N\n");
}

// ---- The rest of the case: what the lines above leave to the defaults ----

bool printable(char c) { return c > ' ' && c <= '~'; }

// A character setting whose letter differs from `shown` (what the lines above
// give back) and from the default is written as its own data set.
void letterLine(TextFile& out, const char* dataSet, char value, char shown) {
  if (value != shown && printable(value)) out.printf("%s %c\n", dataSet, value);
}

// Second-pass data sets first, so that they stand as early in the file as the
// reader's bound on its second pass lets them.
//
// B: the bed samples of the columns, as the reader gives them: sample 0 over
// the whole bed, then boxes of the other samples, rows of equal runs merged.
// A column counts as given sample 0 when its bed holds any grain; a column
// of the boundary rows cannot be given by a B data set of its own.
void bedSampleLines(TextFile& out) {
  if (lnumber < 1 || !bedgrain || !intBedSediment) return;
  const int x = xnumber, y = ynumber, L = lnumber < 20 ? lnumber : 19;
  auto sample = [&](int i, int j) {
    if (intBedSediment[i][j] != 0) return intBedSediment[i][j];
    for (int l = 1; l <= L; ++l)
      if (bedgrain[l][i][j] != 0.0) return 0;
    return -1;
  };
  bool wholeBed = false;
  for (int i = 2; i <= x && !wholeBed; ++i)
    for (int j = 2; j <= y && !wholeBed; ++j) wholeBed = sample(i, j) == 0;
  if (wholeBed) out.printf("B 0 2 %d 2 %d\n", x, y);
  struct Run {
    int n, j1, j2;
    bool operator==(const Run&) const = default;
  };
  auto runsOf = [&](int i) {
    std::vector<Run> runs;
    for (int j = 2; j <= y; ++j) {
      const int n = sample(i, j);
      if (n < 1 || n > 19) continue;
      if (!runs.empty() && runs.back().n == n && runs.back().j2 == j - 1)
        runs.back().j2 = j;
      else
        runs.push_back({n, j, j});
    }
    return runs;
  };
  for (int i = 2; i <= x;) {
    const std::vector<Run> runs = runsOf(i);
    int last = i;
    while (last + 1 <= x && runsOf(last + 1) == runs) ++last;
    for (const Run& r : runs) out.printf("B %d %d %d %d %d\n", r.n, i, last, r.j1, r.j2);
    i = last + 1;
  }
}

// W 5: the Strickler numbers of the sections that differ from W 1.
void sectionManningLine(TextFile& out) {
  if (!ManArray) return;
  std::string pairs;
  int count = 0;
  for (int i = 0; i <= xnumber; ++i)
    if (ManArray[i] != ManningInit) {
      pairs += cformat(" %d %s", i, R(real(ManArray[i])));
      ++count;
    }
  if (count > 0) out.printf("W 5 %d%s\n", count, R(pairs));
}

// The F data sets that the lines above leave out or write only away from
// their tolerance around the default.
void restOfTheSettings(TextFile& out) {
  letterLine(out, "F 1", debugging, debugging == 'D' || debugging == 'C' ? debugging : 'N');
  // The limit the case gave, not the sediment iteration's that a run leaves
  // in `convergence`.
  if (convergenceOfCase != 1e-06) out.printf("F 3 %s\n", R(real(convergenceOfCase)));
  const bool morphWritten =
      outside(relax_morph, 0.499, 0.501) || iter_morph != 500 || outside(conv_morph, 0.0099, 0.0101);
  if (!morphWritten && (relax_morph != 0.5 || conv_morph != 0.01))
    out.printf("F 4 %s %d %s\n", R(real(relax_morph)), iter_morph, R(real(conv_morph)));
  // F 5 gives the angle of repose; the sine of it is kept.
  if (SinReposeAngle != 1.0 && std::fabs(SinReposeAngle) <= 1.0)
    out.printf("F 5 %s\n", R(real(std::asin(SinReposeAngle) * 180.0 / 3.1415926)));
  const bool formWritten =
      outside(ConcFormCoeff, 0.0149, 0.0151) || outside(ConcFormTstar, 1.49, 1.51) || outside(ConcFormDstar, 0.29, 0.31);
  if (!formWritten && (ConcFormCoeff != 0.015 || ConcFormTstar != 1.5 || ConcFormDstar != 0.3))
    out.printf("F 6 %s %s %s\n", R(real(ConcFormCoeff)), R(real(ConcFormTstar)), R(real(ConcFormDstar)));
  // Within their tolerance, but not the default.
  struct Near {
    int number;
    double value, lo, hi, fallback;
  };
  const Near nearDefaults[] = {{8, MaxBedChange, 0.09, 0.11, 0.1}, {9, EddyMult, 0.99, 1.01, 1.0},
                               {12, Schmidt, 0.99, 1.01, 1.0},     {21, RelaxRhieChow, 0.99, 1.01, 1.0},
                               {26, ConvCoef, 0.299, 0.301, 0.3}};
  for (const Near& n : nearDefaults)
    if (!outside(n.value, n.lo, n.hi) && n.value != n.fallback) out.printf("F %d %s\n", n.number, R(real(n.value)));
  const bool sedimentWritten = outside(density, 2.64, 2.66) || outside(shieldscoeff, 0.046, 0.048);
  if (!sedimentWritten && (density != 2.65 || shieldscoeff != 0.047))
    out.printf("F 11 %s %s\n", R(real(density)), R(real(shieldscoeff)));
  // The single values that no line above writes, with their defaults.
  struct Single {
    int number;
    double value, fallback;
  };
  const Single reals[] = {{13, StressDiff, 0.0}, {14, ArtDiff, 0.0}, {18, SourDens, 0.0}, {19, InitPres, 0.0}};
  for (const Single& r : reals)
    if (r.value != r.fallback) out.printf("F %d %s\n", r.number, R(real(r.value)));
  if (FlagWallAll != 1) out.printf("F 15 %d\n", FlagWallAll);
  if (TimeStep == 1e-10) out.printf("F 17 %s\n", R(real(TimeStep)));
  if (IterF2 != 1) out.printf("F 20 %d\n", IterF2);
  if (FillPart == 0.0 && FillCriteria != 0.0) out.printf("F 23 0 %s\n", R(real(FillCriteria)));
  if (TurbulenceModel != 0) out.printf("F 24 %d\n", TurbulenceModel);
  if (FlagBedPoros != 1 && (MinPorosity != 0.35 || RelaxPorosity != 2.0 || RoughPoros1 != 0.5 ||
                            RoughPoros2 != 0.8 || DiamPoros != 0))
    porosityLine(out);
  if (SedimentScheme != 0 && SedimentScheme != 1) out.printf("F 27 %d\n", SedimentScheme);
  const long long convNo = 10LL * xnumber * ynumber;
  if (ADFlag != 1 || ADSmearNo != 2 || ADConvNo != convNo || ADSmearLim != 1.0)
    out.printf("F 28 %d %d %d %s\n", ADFlag, ADSmearNo, ADConvNo, R(real(ADSmearLim)));
  if (PorosMult1 != 0.8 || PorosMult2 != 0.8) out.printf("F 31 %s %s\n", R(real(PorosMult1)), R(real(PorosMult2)));
}

// G 4 or G 5: the point source. G 5 when its box is one (each first index
// not above the second); G 4 when only the first indexes are set; otherwise
// a G 5 of the second indexes followed by the G 4 of the first.
void pointSourceLines(TextFile& out) {
  const int sizes = lnumber < 20 ? lnumber : 19;
  std::string reals;
  bool anySource = false;
  for (int l = 1; l <= sizes; ++l) {
    reals += ' ';
    reals += real(pointsource[l]);
    anySource = anySource || pointsource[l] != 0.0;
  }
  const bool seconds = i2_pointsource != 0 || j2_pointsource != 0 || k2_pointsource != 0;
  const bool firsts = i_pointsource != 0 || j_pointsource != 0 || k_pointsource != 0;
  if (!seconds && !firsts && !anySource) return;
  // Indexes the reader would refuse were never read: there is no point source.
  const long long sizes3[3] = {xnumber + 4LL, ynumber + 4LL, znumber + 4LL};
  const int first[3] = {i_pointsource, j_pointsource, k_pointsource};
  const int second[3] = {i2_pointsource, j2_pointsource, k2_pointsource};
  for (int d = 0; d < 3; ++d)
    if (first[d] < 0 || first[d] > sizes3[d] || second[d] < 0 || second[d] > sizes3[d]) return;
  const bool box = i_pointsource <= i2_pointsource && j_pointsource <= j2_pointsource && k_pointsource <= k2_pointsource;
  if (seconds && box) {
    out.printf("G 5 %d %d %d %d %d %d%s\n", i_pointsource, i2_pointsource, j_pointsource, j2_pointsource,
               k_pointsource, k2_pointsource, R(reals));
    return;
  }
  if (seconds)
    out.printf("G 5 %d %d %d %d %d %d%s\n", i2_pointsource, i2_pointsource, j2_pointsource, j2_pointsource,
               k2_pointsource, k2_pointsource, R(reals));
  out.printf("G 4 %d %d %d%s\n", i_pointsource, j_pointsource, k_pointsource, R(reals));
}

void restOfTheGrid(TextFile& out) {
  if (iblok1 != 0 || iblok2 != 0 || jblok1 != 0 || jblok2 != 0)
    out.printf("G 2 %d %d %d %d\n", iblok1, iblok2, jblok1, jblok2);
  pointSourceLines(out);
  if (iSurf <= 0 && (jSurf != 0 || kSurf != 0 || RelaxSurface != 1.0 || ConvSurface != 0.01)) surfaceLine(out);
  if (SpecEnergy != 0) out.printf("G 9 %d\n", SpecEnergy);
  for (int n = 1; n <= VolSourceNo && n < 20; ++n) {
    const VolSourceRecord& r = VolSource[n];
    out.printf("G 11 %d %d %d %d %d %d %s %s\n", r.i1, r.i2, r.j1, r.j2, r.k1, r.k2, R(real(r.coefficient)),
               R(real(r.factor)));
  }
  for (int n = 1; n <= DebugDumpNo && n < 30; ++n) {
    const DebugDumpRecord& r = DebugDump[n];
    out.printf("G 14 %d %d %d %d\n", r.equation, r.i, r.j, r.k);
  }
  if (MouseScale != 1.0) out.printf("G 15 %s\n", R(real(MouseScale)));
  for (int c = 1; c <= 4; ++c) {
    const BioCurve& b = Bio[c];
    if (b.count < 1 || b.count > 20) continue;
    out.printf("H %d %d", c, b.count);
    for (int n = 0; n < b.count; ++n) out.printf(" %s %s", R(real(b.limit[n])), R(real(b.preference[n])));
    out.printf("\n");
  }
}

void restOfTheSolver(TextFile& out) {
  bool corrections = false;
  for (int e = 1; e <= 6; ++e) corrections = corrections || corr[e] != 0;
  if (corrections) equationTable(out, "K 7 ", corr);
  letterLine(out, "K 8", conti, 'N');
  letterLine(out, "K 9", simple, simple == 'Y' ? 'Y' : 'N');
  letterLine(out, "K 10", lcray, lcray == 'Y' ? 'Y' : 'N');
  letterLine(out, "P 4", graph, 'g');
  letterLine(out, "P 7", P7Letter, '\0');
}

// The sizes that the sediment lines leave out and the bed samples: every entry that differs from what the reader starts from
// (sample 0 all of size 1, every other entry 0).
void restOfTheSediment(TextFile& out) {
  const int sizes = lnumber < 19 ? lnumber : 19;
  if (!sedimentLinesWritten()) sizeLines(out, 1, sizes);
  const int samples = SampleNo < 20 ? SampleNo : 19;
  for (int n = 0; n <= samples; ++n) {
    bool any = false;
    for (int k = 0; k < 20; ++k) {
      // (N 0 0 0 0 0 of the sediment lines sets sample 0's entry 0 to 0, its start.)
      const double value = SedimentSample[n][k], start = n == 0 && k == 1 ? 1.0 : 0.0;
      if (value == start) continue;
      out.printf("N %d %d %s\n", n, k, R(real(value)));
      any = true;
    }
    // The highest sample number stands even when that sample is empty.
    if (n == samples && n > 0 && !any) out.printf("N %d 1 %s\n", n, R(real(SedimentSample[n][1])));
  }
}

void restOfTheCase(TextFile& out) {
  bedSampleLines(out);
  sectionManningLine(out);
  restOfTheSettings(out);
  restOfTheGrid(out);
  restOfTheSolver(out);
  restOfTheSediment(out);
}

}  // namespace

void writeControlMin() {
  // A level count beyond the table is written whole (the reader then refuses
  // the case with its own message), but stored only as far as the table goes.
  std::string evenLevels = "G 3";
  for (int k = 1; k <= znumber; ++k) {
    const double percent = 100.0 * (k - 1) / (znumber - 1);
    if (k < 100) zdistrib[k] = percent;
    evenLevels += cformat(" %lf", percent);
  }
  initnumber = 3;
  initarray[1] = 1;
  initarray[2] = xnumber / 2;
  initarray[3] = xnumber;

  TextFile out("control", TextFile::Replace);
  if (!out.ok()) failed("cannot open file 'control' ");
  out.write(titleLine("   ", Title));
  sizesLine(out);
  out.write(evenLevels + "\n");
  hydraulicsLine(out);
  sectionsLine(out);
  out.printf("K 1 %ld %ld\n", 10L, 9000L);
  out.printf("K 2 0.0 1.0\n");
  if (!out.close()) failed("cannot open file 'control' ");
}

void writeControl() {
  TextFile out("control.new", TextFile::Replace);
  if (!out.ok()) failed("cannot open file 'control.new' ");
  settingsLines(out);
  tableLines(out);
  viewLines(out);
  gridLines(out);
  sedimentLines(out);
  solverLines(out);
  restOfTheCase(out);
  if (!out.close()) failed("cannot open file 'control.new' ");
}
