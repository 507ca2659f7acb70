// The control writers: control.new read back by the case reader gives the
// same settings and tables, the exact text of the lines, the default
// tolerances, values the reader would refuse, and failed writes.
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/control.h"
#include "model/files.h"
#include "model/grid.h"
#include "model/kread.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/tables.h"
#include "model/writeControl.h"
#include "support/testcase.h"

namespace {

std::string nodes(int nx, int ny) {
  std::string s;
  for (int i = 1; i <= nx; ++i)
    for (int j = 1; j <= ny; ++j) s += cformat("%d %d %d %d 0\n", i, j, 10 * (i - 1), 2 * (j - 1));
  return s;
}

const char* const RichControl =
    "T   rich case\n"
    "F 1 D\n"
    "F 2 WMS                 \n"
    "F 4 0.6 300 0.02\n"
    "F 6 0.02 1.2 0.25\n"
    "F 7 PBZ    \n"
    "F 8 0.2\n"
    "F 9 2\n"
    "F 10 E\n"
    "F 11 2.5 0.05\n"
    "F 12 1.5\n"
    "F 16 0.05\n"
    "F 17 2.5\n"
    "F 21 0.5\n"
    "F 23 0.25 0.02\n"
    "F 25 0.3 1.5 0.4 0.7 2\n"
    "F 26 0.5\n"
    "F 27 1\n"
    "F 30 1 0 2 0 0 1\n"
    "G 1 7 5 5 2\n"
    "G 3 0 10 30 60 100\n"
    "G 6 3 3 5 0.75 0.02\n"
    "W 3 2 4 2 6 -3\n"
    "G 7 0 1 2 5 2 5 2 1 3.5 0.6 0.8 0.0\n"
    "G 7 1 -1 2 5 2 5 0 0 3.5 1.0 0.0 0.0\n"
    "G 7 0 12 2 5 2 5 0 0 1.25 1 0 0\n"
    "G 8 2 3 2 4 2 5 0.5 -0.25 0\n"
    "G 12 2 0.001 0.002\n"
    "G 13 2 3 4 2 3 2 4\n"
    "P 2 2 1.5 3 10 -5\n"
    "P 3 4 3 2 2\n"
    "W 1 35 4.5 1.25\n"
    "W 2 3 1 4 7\n"
    "W 4 2 1 3 2 5 2 4\n"
    "W 6 3 2\n"
    "W 7 1 2 3 0.5 0.25\n"
    "S 1 0.0002 0.02\n"
    "S 2 0.002 0.2\n"
    "I 1 0.5\n"
    "I 2 1.5\n"
    "K 1 200 50\n"
    "K 2 1 1\n"
    "K 3 0.7 0.7 0.6 0.3 0.4 0.4\n"
    "K 4 2 2 2 8 3 3\n"
    "K 5 1 0 1 0 0 1\n"
    "K 6 1 1 0 0 1 0\n"
    "K 9 C\n"
    "K 10 N\n";

const char* const SmallControl =
    "T small box\n"
    "G 1 5 4 5 0\n"
    "G 3 0 25 50 75 100\n"
    "W 1 40 10 2.0\n"
    "W 2 2 1 5\n"
    "K 2 0 1\n"
    "F 2 W                   \n";

// Every setting and table entry that writeControl writes, as text.
std::string writtenState() {
  std::string s = cformat("Title [%s]\nrun [%.20s] options [%.8s]\n", Title, run, options + 1);
  // K 9 and K 10 keep whether the letter is Y.
  s += cformat("debugging %c formula %c SIMPLE %d TDMA %d\n", debugging, SedimentFormula, simple == 'Y', lcray != 'Y');
  const double reals[] = {relax_morph, conv_morph,  ConcFormCoeff, ConcFormTstar, ConcFormDstar, MaxBedChange,
                          EddyMult,    density,     shieldscoeff,  Schmidt,       XksWall,       TimeStep,
                          RelaxRhieChow, FillPart,  FillCriteria,  MinPorosity,   RelaxPorosity, RoughPoros1,
                          RoughPoros2, ConvCoef,    RelaxSurface,  ConvSurface,   xscale,        yscale,
                          zscale,      movex,       movey,         ManningInit,   discharge,     level};
  for (double v : reals) s += cformat("%.17g ", v);
  const int ints[] = {iter_morph, DiamPoros, SedimentScheme, FlagBedPoros, xnumber, ynumber, znumber, lnumber,
                      iSurf,      jSurf,     kSurf,          xnode,        ynode,   znode,   lnode,   initnumber,
                      MBNo,       iterGlobalMax, IterSurface,  FlagWall,     FlagRoof};
  s += "\n";
  for (int v : ints) s += cformat("%d ", v);
  s += "\nBedFlags";
  for (int n = 0; n < 6; ++n) s += cformat(" %d", BedFlags[n]);
  s += "\nzdistrib";
  for (int k = 1; k <= znumber; ++k) s += cformat(" %.17g", zdistrib[k]);
  s += "\ninitarray";
  for (int n = 1; n <= initnumber; ++n) s += cformat(" %d", initarray[n]);
  s += "\nblocks";
  for (int b = 1; b <= MBNo; ++b) s += cformat(" %d/%d", MBSkjot[b], MBStart[b]);
  for (int e = 1; e <= 6; ++e)
    s += cformat("\neq %d: %.17g %d %d %d", e, relax[e], sweeps[e], blockcorr[e], sou[e]);
  for (int n = 1; n <= IONo; ++n) {
    const IORecord& r = IO[n];
    s += cformat("\nG7 %d %d %d %d %d %d %d %d %.17g %.17g %.17g %.17g", r.type, r.side, r.a1, r.a2, r.b1, r.b2,
                 r.paralell, r.update, r.discharge, r.x, r.y, r.z);
  }
  for (int n = 1; n <= MInitNo; ++n) {
    const MInitRecord& r = MInit[n];
    s += cformat("\nG8 %d %d %d %d %d %d %.17g %.17g %.17g", r.i1, r.i2, r.j1, r.j2, r.k1, r.k2, r.u, r.v, r.w);
  }
  for (int n = 1; n <= SedSourceNo; ++n) {
    s += cformat("\nG12 %d", SedSource[n].block);
    for (int l = 1; l <= lnumber; ++l) s += cformat(" %.17g", SedSource[n].concentration[l]);
  }
  for (int n = 1; n <= OutBlockNo; ++n) {
    const OutBlockRecord& r = OutBlock[n];
    s += cformat("\nG13 %d %d %d %d %d %d %d", r.type, r.i1, r.i2, r.j1, r.j2, r.k1, r.k2);
  }
  for (int n = 1; n <= MWallNo; ++n) {
    const MWallRecord& w = MWall[n];
    s += cformat("\nW4 %d %d %d %d %d %d %d", w.dir, w.posneg, w.node, w.a1, w.a2, w.b1, w.b2);
  }
  for (int n = 1; n <= FastNo; ++n) s += cformat("\nW6 %d %d", iFast[n], jFast[n]);
  for (int n = 1; n <= AttractNo; ++n) {
    const AttractRecord& a = Attract[n];
    s += cformat("\nW7 %d %d %d %.17g %.17g", a.type, a.i, a.j, a.strength, a.decay);
  }
  for (int k = 1; k <= lnumber; ++k) s += cformat("\nsize %d: %.17g %.17g %.17g", k, gsize[k], fallvelo[k], inflow[k]);
  return s + "\n";
}

// The settings that no reader default restores: as at program start.
void clearUndefaultedSettings() {
  std::memset(Title, 0, sizeof Title);
  std::memset(run, 0, sizeof run);
  std::memset(options, 0, sizeof options);
  for (double* table : {gsize, fallvelo, inflow}) std::fill(table, table + 20, 0.0);
  std::memset(SedimentSample, 0, sizeof SedimentSample);
  std::fill(zdistrib, zdistrib + 100, 0.0);
  std::fill(initarray, initarray + 300, 0);
  discharge = level = 0.0;
  initnumber = 0;
}

// Settings that a writer forgets would keep these instead of the file's.
void spoilSettings() {
  std::memset(Title, 'x', sizeof Title - 1);
  std::memset(run, 'R', sizeof run);
  std::memset(options, 'E', sizeof options);
  for (double* table : {gsize, fallvelo, inflow}) std::fill(table, table + 20, 7.0);
  std::fill(zdistrib, zdistrib + 100, 3.0);
  std::fill(initarray, initarray + 300, 3);
  std::fill(MBSkjot, MBSkjot + 10, 5);
  std::fill(MBStart, MBStart + 10, 5);
  std::memset(IO, 0x7f, sizeof IO);
  std::memset(SedSource, 0x7f, sizeof SedSource);
  discharge = level = 99.0;
  initnumber = 0;
}

class WriteControl : public CaseFolderTest {
 protected:
  void SetUp() override {
    CaseFolderTest::SetUp();
    clearUndefaultedSettings();
  }
  void readCase(const std::string& control, int nx, int ny) {
    writeFile("control", control);
    writeFile("koordina", nodes(nx, ny));
    scanG1();
    kread();
  }
  // Reads `control.new` as the `control` of a fresh case folder.
  void readBack() {
    const std::string written = readFile("control.new");
    const std::string again = folder + "/again";
    std::filesystem::create_directory(again);
    setCaseFolder(again);
    const int nx = xnumber, ny = ynumber;
    resetModelState();
    spoilSettings();
    std::memset(SedimentSample, 0, sizeof SedimentSample);
    folder = again;
    writeFile("control", written);
    writeFile("koordina", nodes(nx, ny));
    scanG1();
    kread();
  }
  std::vector<std::string> writtenLines() const { return linesOf(readFile("control.new")); }
  bool hasLine(const std::string& line) const {
    for (const std::string& l : writtenLines())
      if (l == line) return true;
    return false;
  }
  bool hasLineStarting(const std::string& head) const {
    for (const std::string& l : writtenLines())
      if (l.compare(0, head.size(), head) == 0) return true;
    return false;
  }
  // Settings as the reader leaves them for a case of the given sizes.
  void defaults(int nx, int ny, int nz, int nl) {
    xnumber = nx;
    ynumber = ny;
    znumber = nz;
    lnumber = nl;
    setControlDefaults();
    resetCaseTables();
    for (int k = 1; k <= nz; ++k) zdistrib[k] = 100.0 * (k - 1) / (nz - 1);
    ManningInit = 40;
    discharge = 10;
    level = 2;
  }
};

TEST_F(WriteControl, ReadBackGivesTheSameSettingsAndTables) {
  readCase(RichControl, 7, 5);
  const std::string before = writtenState();
  writeControl();
  readBack();
  EXPECT_EQ(writtenState(), before);
  // Written a second time, the file is the same: nothing grows from cycle to cycle.
  const std::string first = readFile("../control.new");
  writeControl();
  EXPECT_EQ(readFile("control.new"), first);
}

TEST_F(WriteControl, LinesOfEachKind) {
  readCase(RichControl, 7, 5);
  writeControl();
  const std::vector<std::string> lines = writtenLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "T   rich case");
  EXPECT_EQ(lines[1], "F 1 D");
  EXPECT_EQ(lines[2], "F 2 WMS                 run choice");
  for (const char* line : {
           "F 4 0.600000 300 0.020000",
           "F 6 0.020000 1.200000 0.250000",
           "F 7 PBZ    ",
           "F 8 0.200000",
           "F 9 2.000000",
           "F 10 E",
           "F 11 2.500000 0.050000F 12 1.500000",
           "F 16 0.050000   roughness in meters",
           "F 17 2.500000 time step in secondsF 21 0.500000 rhiechow relaxation",
           "F 23 0.250000 0.020000 accellerated deposition",
           "F 25 0.300000 1.500000 0.400000 0.700000 2",
           "F 26 0.500000",
           "F 27 1",
           "F 30 1 0 2 0 0 1",
           "G 1 7 5 5 2",
           "G 3 0.000000 10.000000 30.000000 60.000000 100.000000",
           "G 6 3 3 5 0.750000 0.020000",
           "G 7 0 1 2 5 2 5 2 1 3.500000 0.600000 0.800000 0.000000",
           "G 8 2 3 2 4 2 5 0.500000 -0.250000 0.000000",
           "G 12 2 0.001000 0.002000",
           "G 13 2 3 4 2 3 2 4",
           "P 2 2.000000 1.500000 3.000000 10.000000 -5.000000",
           "P 3 4 3 2 2 ",
           "W 1 35.000000 4.500000 1.250000",
           "W 2 3 1 4 7",
           "W 3 2 4 2 6 -3",
           "W 4 2 1 3 2 5 2 4",
           "W 6 3 2",
           "W 7 1 2 3 0.500000 0.250000",
           "S 1 0.000200 0.020000",
           "S 2 0.002000 0.200000",
           "I 1 0.500000",
           "I 2 1.500000",
           "N 0 0 0 0 0",
           "K 1 200 50",
           "K 2 1 1",
           "K 3 0.700000 0.700000 0.600000 0.300000 0.400000 0.400000 ",
           "K 4 2 2 2 8 3 3 ",
           "K 5 1 0 1 0 0 1 ",
           "K 6 1 1 0 0 1 0 ",
           "K 9 N",
           "K 10 N",
       })
    EXPECT_TRUE(hasLine(line)) << line;
  // The order of the groups: settings, grid, tables, view, hydraulics, sediment, solver.
  const std::string text = readFile("control.new");
  std::size_t at = 0;
  for (const char* head : {"F 30", "G 1 ", "G 3", "G 6", "G 7", "G 8", "G 12", "G 13", "P 2", "P 3", "W 1", "W 2",
                           "W 3", "W 4", "W 6", "W 7", "S 1", "I 1", "N 0", "K 1", "K 2", "K 3", "K 4", "K 5",
                           "K 6", "K 9", "K 10"}) {
    const std::size_t next = text.find(head, at);
    ASSERT_NE(next, std::string::npos) << head;
    at = next;
  }
}

// A case with every setting at its default: the whole file, and it reads back.
TEST_F(WriteControl, DefaultCaseWritesTheAlwaysLinesAndReadsBack) {
  readCase(SmallControl, 5, 4);
  writeControl();
  EXPECT_EQ(readFile("control.new"),
            "T small box\r\n"
            "F 2 W                   run choice\r\n"
            "F 7        \r\n"
            "G 1 5 4 5 0\r\n"
            "G 3 0.000000 25.000000 50.000000 75.000000 100.000000\r\n"
            "P 2 1.000000 1.000000 1.000000 0.000000 0.000000\r\n"
            "P 3 2 2 2 0 \r\n"
            "W 1 40.000000 10.000000 2.000000\r\n"
            "W 2 2 1 5\r\n"
            "K 1 10 9000\r\n"
            "K 2 0 1\r\n"
            "K 3 0.800000 0.800000 0.800000 0.200000 0.500000 0.500000 \r\n"
            "K 4 1 1 1 5 1 1 \r\n"
            "K 5 0 0 0 0 0 0 \r\n"
            "K 6 0 0 0 0 0 0 \r\n");
  readBack();
  EXPECT_STREQ(Title, " small box ");
  EXPECT_EQ(XksWall, -2.0);
  EXPECT_EQ(lnode, 0);
}

struct Tolerance {
  const char* name;
  std::function<void()> set;
  const char* head;  // the line's beginning
  bool written;
};

TEST_F(WriteControl, DefaultsAreLeftOutWithinTheirTolerances) {
  const Tolerance rows[] = {
      {"relax_morph 0.5005", [] { relax_morph = 0.5005; }, "F 4 ", false},
      {"relax_morph 0.502", [] { relax_morph = 0.502; }, "F 4 0.502000 500 0.010000", true},
      {"relax_morph on the bound", [] { relax_morph = 0.501; }, "F 4 ", false},
      {"iter_morph 501", [] { iter_morph = 501; }, "F 4 0.500000 501", true},
      {"ConcFormDstar 0.32", [] { ConcFormDstar = 0.32; }, "F 6 0.015000 1.500000 0.320000", true},
      {"MaxBedChange 0.11", [] { MaxBedChange = 0.11; }, "F 8", false},
      {"MaxBedChange 0.111", [] { MaxBedChange = 0.111; }, "F 8 0.111000", true},
      {"shieldscoeff 0.049", [] { shieldscoeff = 0.049; }, "F 11 2.650000 0.049000G 1 ", true},
      {"debugging E", [] { debugging = 'E'; }, "F 1 ", false},
      {"debugging C", [] { debugging = 'C'; }, "F 1 C", true},
      {"TimeStep 1e-10", [] { TimeStep = 1e-10; }, "F 17", false},
      {"FillPart 0", [] { FillPart = 0; }, "F 23", false},
      {"porous bed", [] { FlagBedPoros = 1; }, "F 25 0.350000 2.000000 0.500000 0.800000 0", true},
      {"SedimentScheme 2", [] { SedimentScheme = 2; }, "F 27", false},
      {"F 30 1 0 0 0 0 0", [] { BedFlags[0] = 1; }, "F 30 1 0 0 0 0 0", true},
      {"iSurf 0", [] { jSurf = 2; }, "G 6", false},
      {"wall roughness not given", [] { XksWall = -2.0; }, "F 16", false},
      {"wall roughness 10", [] { XksWall = 10.0; }, "F 16 10.000000   roughness in meters", true},
      {"wall roughness from M 15", [] { XksWall = 27.0; }, "F 16", false},
      {"one size with a grain size", [] { lnumber = 1; gsize[1] = 0.001; fallvelo[1] = 0.1; },
       "S 1 0.001000 0.100000", true},
      {"one size without a grain size", [] { lnumber = 1; }, "I 1", false},
      {"samples", [] { lnumber = 1; SampleNo = 1; }, "N 0 0 0 0 0", true},
      {"two sizes without grain sizes", [] { lnumber = 2; }, "S ", false},
      {"two sizes: inflows", [] { lnumber = 2; inflow[2] = 0.25; }, "I 2 0.250000", true},
      {"SIMPLE", [] { simple = 'Y'; }, "K 9", false},
      {"SIMPLEC", [] { simple = 'x'; }, "K 9 N", true},
      {"the sum shown without sizes", [] { lnode = 3; }, "P 3 2 2 2 0 ", true},
      {"dialog sweeps 49 as they stand", [] { sweeps[2] = 49; }, "K 4 1 49 1 5 1 1 ", true},
  };
  for (const Tolerance& row : rows) {
    clearUndefaultedSettings();
    defaults(5, 4, 5, 0);
    row.set();
    writeControl();
    EXPECT_EQ(hasLineStarting(row.head), row.written) << row.name << "\n" << readFile("control.new");
  }
}

// A case with two sizes and no grain sizes reads back (the reader refuses an S
// data set without grain size or fall velocity).
TEST_F(WriteControl, SizesWithoutGrainsReadBack) {
  readCase("G 1 5 4 5 2\nG 3 0 25 50 75 100\nW 1 40 10 2.0\nW 2 2 1 5\nI 2 0.5\n", 5, 4);
  writeControl();
  EXPECT_TRUE(hasLine("I 2 0.500000"));
  readBack();
  EXPECT_EQ(inflow[2], 0.5);
  EXPECT_EQ(gsize[1], 7.0);  // as before the read: no S data set
}

TEST_F(WriteControl, FailedWriteKeepsTheEarlierFile) {
  defaults(5, 4, 5, 0);
  writeFile("control.new", "earlier");
  std::filesystem::create_directory(folder + "/control.new.tmp~");
  EXPECT_EXIT(writeControl(), ::testing::ExitedWithCode(252), "");
  EXPECT_EQ(readFile("control.new"), "earlier");
  EXPECT_EQ(readFile("boogie"), "cannot open file 'control.new' \r\n");

  writeFile("control", "earlier control");
  std::filesystem::create_directory(folder + "/control.tmp~");
  EXPECT_EXIT(writeControlMin(), ::testing::ExitedWithCode(252), "");
  EXPECT_EQ(readFile("control"), "earlier control");
}

TEST_F(WriteControl, MinimalControlOfANewCaseReads) {
  std::strcpy(Title, "New case");
  xnumber = 6;
  ynumber = 5;
  znumber = 4;
  lnumber = 1;
  ManningInit = 50.0;
  discharge = 1.0;
  level = 1.0;
  writeControlMin();
  EXPECT_EQ(readFile("control"),
            "T   New case\r\n"
            "G 1 6 5 4 1\r\n"
            "G 3 0.000000 33.333333 66.666667 100.000000\r\n"
            "W 1 50.000000 1.000000 1.000000\r\n"
            "W 2 3 1 3 6\r\n"
            "K 1 10 9000\r\n"
            "K 2 0.0 1.0\r\n");
  EXPECT_EQ(initarray[2], 3);
  EXPECT_DOUBLE_EQ(zdistrib[2], 100.0 / 3);
  resetModelState();
  writeFile("koordina", nodes(6, 5));
  scanG1();
  kread();
  EXPECT_STREQ(Title, "   New case ");
  EXPECT_EQ(xnumber, 6);
  EXPECT_EQ(lnumber, 1);
  EXPECT_EQ(initnumber, 3);
  EXPECT_EQ(iterGlobalMax, 10);
  EXPECT_EQ(FlagWall, 0);
  EXPECT_EQ(FlagRoof, 1);
  EXPECT_NEAR(zdistrib[3], 200.0 / 3, 1e-6);
}

// The reader keeps 28 characters after the T: a longer dialog title is cut
// there, so that its end is not read as data sets.
TEST_F(WriteControl, LongTitleIsCutToTheTitleField) {
  std::strcpy(Title, "Rapids at the dam G 1 9 9 9 9");
  xnumber = ynumber = znumber = 4;
  lnumber = 1;
  ManningInit = discharge = level = 1.0;
  writeControlMin();
  EXPECT_EQ(linesOf(readFile("control"))[0], "T   Rapids at the dam G 1 9 9");
  resetModelState();
  writeFile("koordina", nodes(4, 4));
  scanG1();
  kread();
  EXPECT_EQ(xnumber, 4);
  EXPECT_STREQ(Title, "   Rapids at the dam G 1 9 9 ");
}

}  // namespace
