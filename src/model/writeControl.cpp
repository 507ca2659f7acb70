// The control writers. Every line is written so that the case reader takes it
// back: values in the "C" locale, reals with six decimals, CR LF line ends.
#include "model/writeControl.h"

#include <cmath>
#include <string>

#include "model/files.h"
#include "model/grid.h"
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

// True when the value, written with six decimals, reads back above zero.
bool writtenPositive(double value) { return std::nearbyint(value * 1e6) > 0.0; }

void levels(TextFile& out) {
  out.printf("G 3");
  for (int k = 1; k <= znumber && k < 100; ++k) out.printf(" %lf", zdistrib[k]);
  out.printf("\n");
}

void sizesLine(TextFile& out) { out.printf("G 1 %d %d %d %d\n", xnumber, ynumber, znumber, lnumber); }

void hydraulicsLine(TextFile& out) { out.printf("W 1 %lf %lf %lf\n", ManningInit, discharge, level); }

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
    out.printf("F 4 %lf %d %lf\n", relax_morph, iter_morph, conv_morph);
  if (outside(ConcFormCoeff, 0.0149, 0.0151) || outside(ConcFormTstar, 1.49, 1.51) || outside(ConcFormDstar, 0.29, 0.31))
    out.printf("F 6 %lf %lf %lf\n", ConcFormCoeff, ConcFormTstar, ConcFormDstar);
  out.write("F 7");
  rawField(out, options + 1, 8);
  out.write("\n");
  if (outside(MaxBedChange, 0.09, 0.11)) out.printf("F 8 %lf\n", MaxBedChange);
  if (outside(EddyMult, 0.99, 1.01)) out.printf("F 9 %lf\n", EddyMult);
  if (SedimentFormula != 'R') out.printf("F 10 %c\n", SedimentFormula);
  // The next data set follows on the same line.
  if (outside(density, 2.64, 2.66) || outside(shieldscoeff, 0.046, 0.048))
    out.printf("F 11 %lf %lf", density, shieldscoeff);
  if (outside(Schmidt, 0.99, 1.01)) out.printf("F 12 %lf\n", Schmidt);
  // The reader takes a wall roughness of 0 to 10 m. Without a value (-2.0)
  // and with a roughness derived from a Strickler coefficient below 17.7 the
  // line is left out: the solver set-up derives the roughness again.
  if (!outside(XksWall, 0.0, 10.0)) out.printf("F 16 %lf   roughness in meters\n", XksWall);
  if (TimeStep > 1e-10) out.printf("F 17 %lf time step in seconds", TimeStep);
  if (outside(RelaxRhieChow, 0.99, 1.01)) out.printf("F 21 %lf rhiechow relaxation\n", RelaxRhieChow);
  if (FillPart > 0) out.printf("F 23 %lf %lf accellerated deposition\n", FillPart, FillCriteria);
  if (FlagBedPoros == 1)
    out.printf("F 25 %lf %lf %lf %lf %d\n", MinPorosity, RelaxPorosity, RoughPoros1, RoughPoros2, DiamPoros);
  if (outside(ConvCoef, 0.299, 0.301)) out.printf("F 26 %lf\n", ConvCoef);
  if (SedimentScheme == 1) out.printf("F 27 1\n");
  bool anyBedFlag = false;
  for (int n = 0; n < 6; ++n) anyBedFlag = anyBedFlag || BedFlags[n] != 0;
  if (anyBedFlag)
    out.printf("F 30 %d %d %d %d %d %d\n", BedFlags[0], BedFlags[1], BedFlags[2], BedFlags[3], BedFlags[4],
               BedFlags[5]);
  sizesLine(out);
  levels(out);
  if (iSurf > 0) out.printf("G 6 %d %d %d %lf %lf\n", iSurf, jSurf, kSurf, RelaxSurface, ConvSurface);
}

void tableLines(TextFile& out) {
  for (int n = 1; n <= IONo && n < 20; ++n) {
    const IORecord& r = IO[n];
    out.printf("G 7 %d %d %d %d %d %d %d %d %lf %lf %lf %lf\n", r.type, r.side, r.a1, r.a2, r.b1, r.b2, r.paralell,
               r.update, r.discharge, r.x, r.y, r.z);
  }
  for (int n = 1; n <= MInitNo && n < 20; ++n) {
    const MInitRecord& r = MInit[n];
    out.printf("G 8 %d %d %d %d %d %d %lf %lf %lf\n", r.i1, r.i2, r.j1, r.j2, r.k1, r.k2, r.u, r.v, r.w);
  }
  const int sourceSizes = lnumber < 10 ? lnumber : 10;
  for (int n = 1; n <= SedSourceNo && n < 20; ++n) {
    out.printf("G 12 %d", SedSource[n].block);
    for (int l = 1; l <= sourceSizes; ++l) out.printf(" %lf", SedSource[n].concentration[l]);
    out.printf("\n");
  }
  for (int n = 1; n <= OutBlockNo && n < 20; ++n) {
    const OutBlockRecord& r = OutBlock[n];
    out.printf("G 13 %d %d %d %d %d %d %d\n", r.type, r.i1, r.i2, r.j1, r.j2, r.k1, r.k2);
  }
}

void viewLines(TextFile& out) {
  out.printf("P 2 %lf %lf %lf %lf %lf\n", xscale, yscale, zscale, movex, movey);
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
    out.printf("W 7 %d %d %d %lf %lf\n", a.type, a.i, a.j, a.strength, a.decay);
  }
}

void sedimentLines(TextFile& out) {
  if (!(lnumber > 1 || (gsize[1] > 1e-05 && gsize[1] < 5.0) || SampleNo > 0)) return;
  const int sizes = lnumber < 19 ? lnumber : 19;
  // A size without a grain size or fall velocity is left out: the reader
  // refuses an S data set without them, and the size keeps none.
  for (int k = 1; k <= sizes; ++k)
    if (writtenPositive(gsize[k]) && writtenPositive(fallvelo[k]))
      out.printf("S %d %lf %lf\n", k, gsize[k], fallvelo[k]);
  for (int k = 1; k <= sizes; ++k) out.printf("I %d %lf\n", k, inflow[k]);
  out.printf("N 0 0 0 0 0\n");
}

void solverLines(TextFile& out) {
  out.printf("K 1 %ld %ld\n", static_cast<long>(iterGlobalMax), static_cast<long>(IterSurface));
  out.printf("K 2 %d %d\n", FlagWall, FlagRoof);
  out.printf("K 3 ");
  for (int e = 1; e <= 6; ++e) out.printf("%lf ", relax[e]);
  out.printf("\n");
  equationTable(out, "K 4 ", sweeps);
  equationTable(out, "K 5 ", blockcorr);
  equationTable(out, "K 6 ", sou);
  if (simple != 'Y') out.printf("K 9 N\n");
  if (lcray != 'Y') out.printf("K 10 N\n");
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
  if (!out.close()) failed("cannot open file 'control.new' ");
}
