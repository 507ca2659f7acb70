// The control writers: control.new read back by the case reader gives the
// same settings and tables, the exact text of the lines, the default
// tolerances, values the reader would refuse, and failed writes.
#include <cstring>
#include <filesystem>
#include <cmath>
#include <functional>
#include <type_traits>
#include <variant>
#include <string>
#include <vector>

#include "model/control.h"
#include "model/flowfields.h"
#include "model/files.h"
#include "model/grid.h"
#include "model/kread.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/tables.h"
#include "model/writeControl.h"
#include "support/testcase.h"

namespace {

// Text of a koordina file for an nx by ny grid: one line per node with i, j, the two plan
// coordinates in steps of 10 and 2, and a level of 0. nodes(7, 5) gives 35 lines, the last being
// "7 5 60 8 0".
std::string nodes(int nx, int ny) {
  std::string s;
  for (int i = 1; i <= nx; ++i)
    for (int j = 1; j <= ny; ++j) s += cformat("%d %d %d %d 0\n", i, j, 10 * (i - 1), 2 * (j - 1));
  return s;
}

// A case with most groups of data sets, away from their defaults. Its reals fit in six decimals,
// so the written file can return them exactly. W 3 stands among the G lines on purpose of no
// order: the writer puts it after W 2 whatever its place here. G 1 gives 7 by 5 nodes, which the
// sizes passed to readCase must match.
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
    "G 13 2 3 4 3 4 2 4\n"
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

// Little more than the grid, the hydraulics and K 2. What control.new holds beyond these lines,
// such as K 1 10 9000, comes from the reader's defaults.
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
  // run and options are printed with a precision because they are letter fields that need not end
  // in a zero byte: spoilSettings fills both to the last byte. The letters of options count from
  // index 1.
  std::string s = cformat("Title [%s]\nrun [%.20s] options [%.8s]\n", Title, run, options + 1);
  // K 9 and K 10 keep whether the letter is Y.
  s += cformat("debugging %c formula %c SIMPLE %d TDMA %d\n", debugging, SedimentFormula, simple == 'Y', lcray != 'Y');
  const double reals[] = {relax_morph, conv_morph,  ConcFormCoeff, ConcFormTstar, ConcFormDstar, MaxBedChange,
                          EddyMult,    density,     shieldscoeff,  Schmidt,       XksWallOfCase, TimeStep,
                          RelaxRhieChow, FillPart,  FillCriteria,  MinPorosity,   RelaxPorosity, RoughPoros1,
                          RoughPoros2, ConvCoef,    RelaxSurface,  ConvSurface,   xscale,        yscale,
                          zscale,      movex,       movey,         ManningInit,   discharge,     level};
  // Seventeen significant digits tell any two different doubles apart, so comparing two of these
  // texts compares the values exactly and not within a tolerance.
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
  // The tables count from 1, with the number of records in the matching ...No global. Records are
  // listed in table order, so a writer that changed the order of the G 7 lines would fail the
  // comparison too.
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
    // Only the concentrations of the lnumber sizes in use are listed; entries above that may hold
    // leftovers that the file does not carry.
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
  // Runs before each test and again before each row of the tolerance table. Without it a value
  // such as gsize[2] from one row would still be there in the next and bring an S line into its
  // file.
  std::memset(Title, 0, sizeof Title);
  std::memset(run, 0, sizeof run);
  std::memset(options, 0, sizeof options);
  for (double* table : {gsize, fallvelo, inflow}) std::fill(table, table + 20, 0.0);
  std::memset(SedimentSample, 0, sizeof SedimentSample);
  std::fill(zdistrib, zdistrib + 100, 0.0);
  std::fill(initarray, initarray + 300, 0);
  discharge = level = 0.0;
  initnumber = 0;
  j_pointsource = k_pointsource = j2_pointsource = k2_pointsource = 0;
  P7Letter = '\0';
  std::memset(Bio, 0, sizeof Bio);
}

// Settings that a writer forgets would keep these instead of the file's.
void spoilSettings() {
  // The last byte is left alone, so that a Title ending in a zero byte stays a terminated string
  // even if the reader never sets it.
  std::memset(Title, 'x', sizeof Title - 1);
  std::memset(run, 'R', sizeof run);
  std::memset(options, 'E', sizeof options);
  for (double* table : {gsize, fallvelo, inflow}) std::fill(table, table + 20, 7.0);
  std::fill(zdistrib, zdistrib + 100, 3.0);
  std::fill(initarray, initarray + 300, 3);
  std::fill(MBSkjot, MBSkjot + 10, 5);
  std::fill(MBStart, MBStart + 10, 5);
  // Filling by bytes turns each int into 2139062143 (0x7f7f7f7f) and each double into about
  // 1.4e306, so a field that the reader leaves unset stands out in writtenState.
  std::memset(IO, 0x7f, sizeof IO);
  std::memset(SedSource, 0x7f, sizeof SedSource);
  discharge = level = 99.0;
  initnumber = 0;
}

// Fixture for the write and read-back tests. The settings are globals, so a test goes through them
// in a fixed order: readCase or defaults fills them, writeControl puts them on disk, and readBack
// wipes them and reads the written file in a folder of its own.
class WriteControl : public CaseFolderTest {
 protected:
  void SetUp() override {
    CaseFolderTest::SetUp();
    clearUndefaultedSettings();
  }
  // nx and ny must be the sizes on the G 1 line of the control text, since the node file is made
  // from them. Both files have to be in the folder before the reading starts, and scanG1 runs
  // before kread, as in the other reads here.
  void readCase(const std::string& control, int nx, int ny) {
    writeFile("control", control);
    writeFile("koordina", nodes(nx, ny));
    scanG1();
    kread();
  }
  // Reads `control.new` as the `control` of a fresh case folder.
  void readBack() {
    // The text is taken into memory first, because readFile looks in the fixture's folder and that
    // changes below.
    const std::string written = readFile("control.new");
    const std::string again = folder + "/again";
    std::filesystem::create_directory(again);
    setCaseFolder(again);
    // The sizes are saved before the reset, since the node file for the second read is made after
    // it and must have the same number of nodes.
    const int nx = xnumber, ny = ynumber;
    resetModelState();
    // Spoiling comes after the reset; the other way round the reset could put clean values back
    // and hide a setting that the file lacks. The bed samples are then emptied again, because no
    // read resets them.
    spoilSettings();
    std::memset(SedimentSample, 0, sizeof SedimentSample);
    // setCaseFolder moves the model and this moves the fixture's own readFile and writeFile; the
    // two must name the same folder. It stays so after the return: control.new then means the new
    // folder, and the earlier file is ../control.new.
    folder = again;
    writeFile("control", written);
    writeFile("koordina", nodes(nx, ny));
    scanG1();
    kread();
  }
  // Reads the file anew at each call, so the answer follows the latest write. The lines come
  // without their CR LF.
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
    // The sizes are set by hand because no control file is read in the tests that call this.
    xnumber = nx;
    ynumber = ny;
    znumber = nz;
    lnumber = nl;
    setControlDefaults();
    resetCaseTables();
    // Spreads the levels evenly from 0 to 100: nz = 5 gives 0, 25, 50, 75, 100. nz must be at
    // least 2, or the division is by zero.
    for (int k = 1; k <= nz; ++k) zdistrib[k] = 100.0 * (k - 1) / (nz - 1);
    ManningInit = 40;
    discharge = 10;
    level = 2;
  }
};

TEST_F(WriteControl, ReadBackGivesTheSameSettingsAndTables) {
  readCase(RichControl, 7, 5);
  // The state is taken as text before writing, so the comparison also covers a setting that
  // writeControl itself might change.
  const std::string before = writtenState();
  writeControl();
  readBack();
  EXPECT_EQ(writtenState(), before);
  // Written a second time, the file is the same: nothing grows from cycle to cycle.
  const std::string first = readFile("../control.new");
  // The model now works in the subfolder, so this writes a second file there from the settings
  // just read back and leaves the first one above it untouched.
  writeControl();
  EXPECT_EQ(readFile("control.new"), first);
}

TEST_F(WriteControl, LinesOfEachKind) {
  readCase(RichControl, 7, 5);
  writeControl();
  const std::vector<std::string> lines = writtenLines();
  // Stops the test here if the file is too short, since the next checks index the first three
  // lines directly.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "T   rich case");
  EXPECT_EQ(lines[1], "F 1 D");
  EXPECT_EQ(lines[2], "F 2 WMS                 run choice");
  // Whole lines are compared, blanks at the end included, as in P 3 and K 3 to K 6. F 11 and F 17
  // end without a line break, so F 12 and F 21 stand on the same line and the expected text is the
  // joined one. K 9 C of the case comes out as K 9 N: only Y or not Y is kept.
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
           "G 13 2 3 4 3 4 2 4",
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
  // Each search starts where the last head was found, so a group written too early is not found
  // and the test stops. The match may lie anywhere in a line; the blank in "G 1 " keeps it from
  // matching G 12 or G 13.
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
  // The title field begins right after the T, so the blank there belongs to it, and the reader
  // leaves a blank at the end as well.
  EXPECT_STREQ(Title, " small box ");
  // -2 is what the wall roughness holds when the case gives none; the tolerance table uses the
  // same value for that state.
  EXPECT_EQ(XksWall, -2.0);
  EXPECT_EQ(lnode, 0);
}

// A case with every data set that the reader knows set away from its
// default, several reals with more digits than six decimals give, and the
// bed samples given by boxes.
const char* const EveryDataSet =
    "T   every data set\n"
    "F 1 E\n"
    "F 2 WISM                run choice\n"
    "F 3 2.5e-7\n"
    "F 4 0.5004 500 0.01003\n"
    "F 5 33.3\n"
    "F 6 0.01504 1.5 0.3\n"
    "F 7 BZVIACE\n"
    "F 8 0.1003\n"
    "F 9 1.004\n"
    "F 10 Y\n"
    "F 11 2.6543 0.04712\n"
    "F 12 1.0049\n"
    "F 13 0.25\n"
    "F 14 1e-3\n"
    "F 15 0\n"
    "F 16 0.0123456789012\n"
    "F 17 4e-7\n"
    "F 18 0.5\n"
    "F 19 0.125\n"
    "F 20 2\n"
    "F 21 0.9951\n"
    "F 23 0 0.75\n"
    "F 24 3\n"
    "F 25 0.3 1.5 0.4 0.7 2\n"
    "F 26 0.3004\n"
    "F 27 2\n"
    "F 28 0 3 123 2.5\n"
    "F 30 1 2 0 1 0 2\n"
    "F 31 0.5 1.5\n"
    "G 1 7 5 5 3\n"
    "G 2 3 4 2 3\n"
    "G 3 0 12.3456789012 33.3333333333 66.6666666667 100\n"
    "G 5 2 3 2 3 2 4 0.001 0.002 0.003\n"
    "G 6 3 3 4 0.75 0.02\n"
    "G 7 0 1 2 5 2 5 2 1 3.5 0.6 0.8 0.0\n"
    "G 7 1 -1 2 5 2 5 0 0 3.5 1 0 0\n"
    "G 8 2 3 2 4 2 5 0.5 -0.25 0.333333333333\n"
    "G 9 4\n"
    "G 10 2 3 2 3 2 4 0.123\n"
    "G 11 3 4 2 3 2 4 0.5 3.25\n"
    "G 12 2 0.001 0.002 0.0031\n"
    "G 13 2 3 4 3 4 2 4\n"
    "G 14 1 3 3 3\n"
    "G 15 1.5\n"
    "H 1 3 0.1 0.2 0.5 0.8 1.0 1.0\n"
    "H 3 2 0 0 2.5 1\n"
    "K 1 300 40\n"
    "K 2 1 1\n"
    "K 3 0.75 0.65 0.6 0.25 0.45 0.35\n"
    "K 4 3 1 2 9 2 4\n"
    "K 5 0 1 1 0 1 0\n"
    "K 6 0 1 0 1 0 1\n"
    "K 7 0 1 0 1 1 0\n"
    "K 8 Y\n"
    "K 9 C\n"
    "K 10 Q\n"
    "P 2 2 1.5 3 10 -5\n"
    "P 3 4 3 2 2\n"
    "P 4 v\n"
    "P 7 m\n"
    "W 1 35.123456789 4.5 1.25\n"
    "W 2 3 1 4 7\n"
    "W 3 1 4 2\n"
    "W 4 2 1 3 2 5 2 4\n"
    "W 5 2 3 25 5 33.5\n"
    "W 6 3 2\n"
    "W 7 1 2 3 0.5 0.25\n"
    "S 1 0.0002 0.02\n"
    "S 2 0.00012345 1.2e-6\n"
    "S 3 4e-7 3e-7\n"
    "I 1 0.5\n"
    "I 2 1.5\n"
    "I 3 2.123456789\n"
    "N 0 1 0.3\n"
    "N 0 2 0.4\n"
    "N 0 3 0.3\n"
    "N 1 1 0.2\n"
    "N 1 2 0.8\n"
    "N 2 3 1.0\n"
    "B 0 2 7 2 5\n"
    "B 1 3 4 3 4\n"
    "B 2 6 7 2 2\n";

// Every global that the case reader sets, by name (arrays by element).
struct Global {
  std::string name;
  // A pointer and not a copy, so that one list serves for reading the values and for overwriting
  // them. It is valid only while the tables it points into exist, which is why the list is built
  // again after a reset.
  std::variant<double*, int*, char*> at;
};

// ADD(a, b): the globals a and b under their own names.
template <typename... T>
void addNamed(std::vector<Global>& g, const char* names, T&... globals) {
  // Cuts the macro's argument text at the commas and drops the blanks, including those that line
  // breaks in the argument list turn into. Plain names only: an argument with a comma inside it
  // would shift the names after it.
  std::vector<std::string> split(1);
  for (const char* c = names; *c; ++c)
    if (*c == ',')
      split.emplace_back();
    else if (*c != ' ')
      split.back() += *c;
  // The fold over the comma operator runs from left to right, so n++ gives each global the name at
  // its own position.
  std::size_t n = 0;
  (g.push_back({split[n++], &globals}), ...);
}
// Needs a vector called g in scope, and is undefined again after readerGlobals, its one user.
#define ADD(...) addNamed(g, #__VA_ARGS__, __VA_ARGS__)

// Lists the globals of the case as it stands now. Its length depends on the grid sizes and record
// counts, so it has to be called after a read to cover that case, and two lists can be compared
// entry by entry only if their lengths agree.
std::vector<Global> readerGlobals() {
  std::vector<Global> g;
  auto add = [&g](const std::string& name, auto* at, int count = 1) {
    // Elements are numbered from the pointer given and not from the array's start: add("relax",
    // relax + 1, 6) names relax[1] as "relax[0]". A count of 1 keeps the bare name, and a count of
    // 0 adds nothing.
    for (int n = 0; n < count; ++n) g.push_back({count == 1 ? name : cformat("%s[%d]", name.c_str(), n), at + n});
  };
  const int L = lnumber;
  // F
  ADD(debugging, convergence, convergenceOfCase, relax_morph, conv_morph, SinReposeAngle, ConcFormCoeff, ConcFormTstar, ConcFormDstar,
      MaxBedChange, EddyMult, density, shieldscoeff, Schmidt, StressDiff, ArtDiff, XksWall, XksWallOfCase, TimeStep, SourDens,
      InitPres, RelaxRhieChow, MinPorosity, RelaxPorosity, FillPart, FillCriteria, RoughPoros1, RoughPoros2,
      ConvCoef, ADSmearLim, PorosMult1, PorosMult2, iter_morph, FlagWallAll, IterF2, TurbulenceModel, DiamPoros,
      SedimentScheme, ADFlag, ADSmearNo, ADConvNo, FlagBedslopeCorrection, FlagDoubleI, FlagDoubleJ,
      FlagPlotVertical, FlagInflowDirection, FlagDiffNonVert, FlagZ0Small, FlagXCYC, FlagInZero, FlagBedPoros,
      FlagFlowDirCor);
  add("run", run, 20);
  add("options", options + 1, 8);
  add("SedimentFormula", &SedimentFormula);
  add("BedFlags", BedFlags, 6);
  // K
  ADD(iterGlobalMax, IterSurface, FlagWall, FlagRoof);
  add("relax", relax + 1, 6);
  add("sweeps", sweeps + 1, 6);
  add("blockcorr", blockcorr + 1, 6);
  add("sou", sou + 1, 6);
  add("corr", corr + 1, 6);
  ADD(conti, simple, lcray, graph, P7Letter);
  // P
  ADD(xscale, yscale, zscale, movex, movey, xnode, ynode, znode, lnode);
  // G
  ADD(xnumber, ynumber, znumber, lnumber, iblok1, iblok2, jblok1, jblok2, i_pointsource, j_pointsource,
      k_pointsource, i2_pointsource, j2_pointsource, k2_pointsource, iSurf, jSurf, kSurf, SpecEnergy);
  add("zdistrib", zdistrib + 1, znumber);
  add("pointsource", pointsource + 1, L);
  ADD(RelaxSurface, ConvSurface, MouseScale);
  // W
  ADD(ManningInit, discharge, level);
  add("initnumber", &initnumber);
  add("initarray", initarray + 1, initnumber);
  add("MBNo", &MBNo);
  add("MBSkjot", MBSkjot + 1, MBNo);
  add("MBStart", MBStart + 1, MBNo);
  // Tables
  ADD(IONo, MInitNo, VolSourceNo, SedSourceNo, OutBlockNo, DebugDumpNo, MWallNo, FastNo, AttractNo, SampleNo);
  for (int n = 1; n <= IONo; ++n) {
    // Walks over members as if they were an array: the eight ints from type to update, then the
    // four reals from discharge to z. This relies on members of one type standing side by side in
    // the record, so a change of the record needs a change of these counts. The other tables below
    // are walked in the same way.
    add(cformat("G 7 %d", n), &IO[n].type, 8);
    add(cformat("G 7 %d reals", n), &IO[n].discharge, 4);
  }
  for (int n = 1; n <= MInitNo; ++n) {
    add(cformat("G 8 %d", n), &MInit[n].i1, 6);
    add(cformat("G 8 %d reals", n), &MInit[n].u, 3);
  }
  for (int n = 1; n <= VolSourceNo; ++n) {
    add(cformat("G 10 %d", n), &VolSource[n].i1, 6);
    add(cformat("G 10 %d reals", n), &VolSource[n].coefficient, 2);
  }
  for (int n = 1; n <= SedSourceNo; ++n) {
    add(cformat("G 12 %d", n), &SedSource[n].block);
    add(cformat("G 12 %d reals", n), SedSource[n].concentration + 1, L);
  }
  for (int n = 1; n <= OutBlockNo; ++n) add(cformat("G 13 %d", n), &OutBlock[n].type, 7);
  for (int n = 1; n <= DebugDumpNo; ++n) add(cformat("G 14 %d", n), &DebugDump[n].equation, 4);
  for (int n = 1; n <= MWallNo; ++n) add(cformat("W 4 %d", n), &MWall[n].dir, 7);
  for (int n = 1; n <= FastNo; ++n) {
    add(cformat("W 6 %d i", n), &iFast[n]);
    add(cformat("W 6 %d j", n), &jFast[n]);
  }
  for (int n = 1; n <= AttractNo; ++n) {
    add(cformat("W 7 %d", n), &Attract[n].i, 3);
    add(cformat("W 7 %d reals", n), &Attract[n].strength, 2);
  }
  for (int c = 1; c <= 4; ++c) {
    add(cformat("H %d count", c), &Bio[c].count);
    add(cformat("H %d limits", c), Bio[c].limit, Bio[c].count);
    add(cformat("H %d preferences", c), Bio[c].preference, Bio[c].count);
  }
  // Starts at 0 where the other tables start at 1: the N 0 lines fill a sample of their own that
  // SampleNo does not count.
  for (int n = 0; n <= SampleNo; ++n) add(cformat("N %d", n), SedimentSample[n], 20);
  add("gsize", gsize + 1, L);
  add("fallvelo", fallvelo + 1, L);
  add("inflow", inflow + 1, L);
  // Second pass
  if (ManArray) add("ManArray", ManArray, xnumber + 1);
  // Both arrays must exist before they are indexed. Cells run from 2 to xnumber and 2 to ynumber:
  // 7 by 5 nodes give 24 cells, each with its sample number and, for three sizes, three fractions,
  // 96 entries in all.
  if (bedgrain && intBedSediment)
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j) {
        add(cformat("B %d %d", i, j), &intBedSediment[i][j]);
        for (int l = 1; l <= L; ++l) add(cformat("bedgrain %d %d %d", l, i, j), &bedgrain[l][i][j]);
      }
  return g;
}

#undef ADD

double valueOf(const Global& g) {
  // The ints and chars fit in a double without rounding, so one comparison serves all three types.
  return std::visit([](auto* p) { return static_cast<double>(*p); }, g.at);
}

// A global that a writer forgot would keep this value instead of the file's.
void spoil(const Global& g) {
  std::visit(
      [](auto* p) {
        using T = std::remove_pointer_t<decltype(p)>;
        // Letters get a letter of their own, as 7.25 would become the control character 7. Ints
        // take the 7 and doubles the full 7.25.
        if constexpr (std::is_same_v<T, char>)
          *p = 'q';
        else
          *p = static_cast<T>(7.25);
      },
      g.at);
}

TEST_F(WriteControl, EveryDataSetReadsBackToTheSameCase) {
  readCase(EveryDataSet, 7, 5);
  ASSERT_EQ(lnumber, 3);
  // Checks that the boxes were applied in order: B 0 covers all cells, then B 1 takes cells 3 to 4
  // in both directions, so cell (3, 3) must have sample 1.
  ASSERT_EQ(intBedSediment[3][3], 1);
  const std::vector<Global> globals = readerGlobals();
  std::vector<double> before;
  // The values are copied now because the pointers will lead to other values, or to tables that
  // are gone, once the model is reset. Only the names in globals are used after that.
  for (const Global& g : globals) before.push_back(valueOf(g));
  const std::string title = Title;
  writeControl();
  const std::string first = readFile("control.new");

  // Read back as the control of a fresh case, every global spoilt first.
  const std::string again = folder + "/again";
  std::filesystem::create_directory(again);
  setCaseFolder(again);
  resetModelState();
  // A fresh list is taken after the reset, for the old one points into the tables of the case just
  // written. The loop builds it once, so spoiling a count or a size on the way does not change
  // what is visited.
  for (const Global& g : readerGlobals()) spoil(g);
  std::memset(Title, 'q', sizeof Title - 1);
  // The bed samples and habitat curves, which no read resets, start empty as
  // at program start.
  std::memset(SedimentSample, 0, sizeof SedimentSample);
  std::memset(Bio, 0, sizeof Bio);
  folder = again;
  writeFile("control", first);
  writeFile("koordina", nodes(7, 5));
  scanG1();
  kread();

  const std::vector<Global> after = readerGlobals();
  // A lost or added record changes the length of the list. The test stops here then, since the
  // pairs below would no longer belong together.
  ASSERT_EQ(after.size(), globals.size());
  for (std::size_t n = 0; n < globals.size(); ++n) {
    // The bound is relative, so a zero must come back as exactly zero. For the level 12.3456789012
    // it is about 6e-9; six decimals would give 12.345679, off by about 1e-7, and fail.
    const double was = before[n], is = valueOf(after[n]);
    // Ten significant digits at least.
    EXPECT_LE(std::fabs(is - was), 5e-10 * std::fabs(was)) << globals[n].name << ": " << was << " read back as " << is;
  }
  EXPECT_EQ(std::string(Title), title);
  // Nothing was skipped or refused on the way.
  EXPECT_EQ(readFile("boogie").find("skipped"), std::string::npos) << readFile("boogie");
  // Written again, the file is the same.
  writeControl();
  EXPECT_EQ(readFile("control.new"), first);
}

// One row of the tolerance table: a change to the default case and where it must show in
// control.new. head is looked for in the fixed part only, while rest must be everything that
// follows that part, with null for nothing.
struct Tolerance {
  const char* name;
  std::function<void()> set;
  const char* head;  // the beginning of a line of the fixed part
  bool written;      // whether the fixed part has it
  const char* rest;  // the lines that the rest of the case gives the setting, joined by |, if any
};

// The lines of control.new before and after the end of the fixed part (the
// K 6 line and the K 9 N and K 10 N lines after it).
std::pair<std::vector<std::string>, std::vector<std::string>> splitAtTheRest(const std::vector<std::string>& lines) {
  // Ends as the index just past the last K 6 line and any K 9 N or K 10 N lines directly after it.
  // If there is no K 6 line and the file does not begin with one of those two, it stays 0 and the
  // whole file counts as the rest.
  std::size_t end = 0;
  for (std::size_t n = 0; n < lines.size(); ++n)
    if (lines[n].rfind("K 6 ", 0) == 0) end = n + 1;
  while (end < lines.size() && (lines[end] == "K 9 N" || lines[end] == "K 10 N")) ++end;
  return {std::vector<std::string>(lines.begin(), lines.begin() + end),
          std::vector<std::string>(lines.begin() + end, lines.end())};
}

TEST_F(WriteControl, DefaultsAreLeftOutWithinTheirTolerancesAndFollowAfterwards) {
  // The rows go in pairs around a bound. relax_morph 0.5005 is close enough to its default to be
  // missing from the fixed part and follows later as "F 4 0.500500 500 0.010000", so nothing is
  // lost; 0.502 stands in the fixed part and leaves no rest. The head "F 11 2.650000 0.049000G 1 "
  // runs into the grid line because F 11 has no line break of its own.
  const Tolerance rows[] = {
      {"relax_morph 0.5005", [] { relax_morph = 0.5005; }, "F 4 ", false, "F 4 0.500500 500 0.010000"},
      {"relax_morph 0.502", [] { relax_morph = 0.502; }, "F 4 0.502000 500 0.010000", true, nullptr},
      {"relax_morph on the bound", [] { relax_morph = 0.501; }, "F 4 ", false, "F 4 0.501000 500 0.010000"},
      {"iter_morph 501", [] { iter_morph = 501; }, "F 4 0.500000 501", true, nullptr},
      {"ConcFormDstar 0.32", [] { ConcFormDstar = 0.32; }, "F 6 0.015000 1.500000 0.320000", true, nullptr},
      {"MaxBedChange 0.11", [] { MaxBedChange = 0.11; }, "F 8", false, "F 8 0.110000"},
      {"MaxBedChange 0.111", [] { MaxBedChange = 0.111; }, "F 8 0.111000", true, nullptr},
      {"shieldscoeff 0.049", [] { shieldscoeff = 0.049; }, "F 11 2.650000 0.049000G 1 ", true, nullptr},
      {"shieldscoeff 0.0475", [] { shieldscoeff = 0.0475; }, "F 11", false, "F 11 2.650000 0.047500"},
      {"debugging E", [] { debugging = 'E'; }, "F 1 ", false, "F 1 E"},
      {"debugging C", [] { debugging = 'C'; }, "F 1 C", true, nullptr},
      {"TimeStep 1e-10", [] { TimeStep = 1e-10; }, "F 17", false, "F 17 1e-10"},
      {"TimeStep 4e-7", [] { TimeStep = 4e-7; }, "F 17 4e-07 time step in seconds", true, nullptr},
      {"FillPart 0", [] { FillPart = 0; }, "F 23", false, nullptr},
      {"FillCriteria without FillPart", [] { FillCriteria = 0.5; }, "F 23", false, "F 23 0 0.500000"},
      {"porous bed", [] { FlagBedPoros = 1; }, "F 25 0.350000 2.000000 0.500000 0.800000 0", true, nullptr},
      {"porosity without the porous bed", [] { RoughPoros2 = 0.75; }, "F 25", false,
       "F 25 0.350000 2.000000 0.500000 0.750000 0"},
      {"SedimentScheme 2", [] { SedimentScheme = 2; }, "F 27", false, "F 27 2"},
      {"F 30 1 0 0 0 0 0", [] { BedFlags[0] = 1; }, "F 30 1 0 0 0 0 0", true, nullptr},
      {"iSurf 0", [] { jSurf = 2; }, "G 6", false, "G 6 0 2 0 1.000000 0.010000"},
      {"wall roughness not given", [] { XksWall = XksWallOfCase = -2.0; }, "F 16", false, nullptr},
      {"wall roughness 10", [] { XksWall = XksWallOfCase = 10.0; }, "F 16 10.000000   roughness in meters", true,
       nullptr},
      // What the solver set-up derived from the Strickler numbers is not the case's.
      {"wall roughness from M 15", [] { XksWall = 27.0; }, "F 16", false, nullptr},
      {"wall roughness from M 40", [] { XksWall = std::pow(26 / 40.0, 6); }, "F 16", false, nullptr},
      // Six decimals where they read back to the same value, else the shortest form that does.
      {"wall roughness of many digits", [] { XksWall = XksWallOfCase = 0.0123456789012; },
       "F 16 0.0123456789012   roughness", true, nullptr},
      {"wall roughness of the case from M 40", [] { XksWall = XksWallOfCase = std::pow(26 / 40.0, 6); },
       "F 16 0.07541889062500001   roughness", true, nullptr},
      {"one size with a grain size", [] { lnumber = 1; gsize[1] = 0.001; fallvelo[1] = 0.1; },
       "S 1 0.001000 0.100000", true, nullptr},
      {"one size of clay", [] { lnumber = 1; gsize[1] = 4e-6; fallvelo[1] = 1.2e-6; }, "S 1", false,
       "S 1 0.000004 1.2e-06|I 1 0.000000"},
      {"one size without a grain size", [] { lnumber = 1; inflow[1] = 0.5; }, "I 1", false, "I 1 0.500000"},
      {"samples", [] { lnumber = 1; SampleNo = 1; SedimentSample[1][1] = 1.0; }, "N 0 0 0 0 0", true, "N 1 1 1.000000"},
      {"two sizes without grain sizes", [] { lnumber = 2; }, "S ", false, nullptr},
      {"two sizes: inflows", [] { lnumber = 2; inflow[2] = 0.25; }, "I 2 0.250000", true, nullptr},
      {"a fine size", [] { lnumber = 2; gsize[2] = 4e-7; fallvelo[2] = 1.2e-6; }, "S 2 4e-07 1.2e-06", true, nullptr},
      {"SIMPLE", [] { simple = 'Y'; }, "K 9", false, nullptr},
      {"SIMPLEC", [] { simple = 'x'; }, "K 9 N", true, "K 9 x"},
      {"SIMPLEC written N", [] { simple = 'N'; }, "K 9 N", true, nullptr},
      {"the sum shown without sizes", [] { lnode = 3; }, "P 3 2 2 2 0 ", true, nullptr},
      {"dialog sweeps 49 as they stand", [] { sweeps[2] = 49; }, "K 4 1 49 1 5 1 1 ", true, nullptr},
      {"graph letter", [] { graph = 'h'; }, "P 4", false, "P 4 h"},
  };
  for (const Tolerance& row : rows) {
    clearUndefaultedSettings();
    // The defaults come before row.set(), which would otherwise be overwritten. They give no
    // sizes, so a row about grain sizes or inflows sets lnumber itself.
    defaults(5, 4, 5, 0);
    row.set();
    writeControl();
    const auto [fixed, rest] = splitAtTheRest(writtenLines());
    bool inFixed = false;
    for (const std::string& l : fixed) inFixed = inFixed || l.rfind(row.head, 0) == 0;
    EXPECT_EQ(inFixed, row.written) << row.name << "\n" << readFile("control.new");
    // The rest is compared as a whole, so a second setting that slips out beside the row's own
    // fails the row as well.
    std::string joined;
    for (const std::string& l : rest) joined += (joined.empty() ? "" : "|") + l;
    EXPECT_EQ(joined, row.rest ? row.rest : "") << row.name << "\n" << readFile("control.new");
  }
}

// A case with two sizes and no grain sizes reads back (the reader refuses an S
// data set without grain size or fall velocity).
TEST_F(WriteControl, SizesWithoutGrainsReadBack) {
  readCase("G 1 5 4 5 2\nG 3 0 25 50 75 100\nW 1 40 10 2.0\nW 2 2 1 5\nI 2 0.5\n", 5, 4);
  writeControl();
  // Checked before readBack, after which hasLine would look for control.new in the new folder.
  EXPECT_TRUE(hasLine("I 2 0.500000"));
  readBack();
  // spoilSettings had put 7.0 here, so 0.5 can only come from the I 2 line.
  EXPECT_EQ(inflow[2], 0.5);
  EXPECT_EQ(gsize[1], 7.0);  // as before the read: no S data set
}

TEST_F(WriteControl, FailedWriteKeepsTheEarlierFile) {
  defaults(5, 4, 5, 0);
  writeFile("control.new", "earlier");
  // A directory under the temporary file's name keeps the writer from opening it, which makes the
  // write fail before the earlier file is replaced.
  std::filesystem::create_directory(folder + "/control.new.tmp~");
  // The exit happens in a child process, so the test goes on with its own globals unchanged. What
  // the child did to the files stays, which lets the next lines check the kept file and the log.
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
  // The levels are spread evenly over the 4 given, in steps of 100 / 3, and W 2 names three
  // sections: the first, 3 and the last, 6. K 2 is written with reals, yet FlagWall and FlagRoof
  // must read back as 0 and 1.
  EXPECT_EQ(readFile("control"),
            "T   New case\r\n"
            "G 1 6 5 4 1\r\n"
            "G 3 0.000000 33.333333 66.666667 100.000000\r\n"
            "W 1 50.000000 1.000000 1.000000\r\n"
            "W 2 3 1 3 6\r\n"
            "K 1 10 9000\r\n"
            "K 2 0.0 1.0\r\n");
  // writeControlMin also fills the model's own arrays and not just the file. In memory the level
  // is the full 100 / 3, not the six decimals written.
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
  // The file has 66.666667, about 3e-7 away from 200 / 3, hence a tolerance here where the value
  // in memory was compared as a double.
  EXPECT_NEAR(zdistrib[3], 200.0 / 3, 1e-6);
}

// The reader keeps 28 characters after the T: a longer dialog title is cut
// there, so that its end is not read as data sets.
TEST_F(WriteControl, LongTitleIsCutToTheTitleField) {
  // The three blanks that the writer puts after the T count towards the 28, which leaves 25
  // characters of these 29: the last two nines and their blanks are cut off.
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
  // The title holds a text that looks like a G 1 data set. A size of 4 and not 9 shows that
  // neither scanG1 nor kread took it for one.
  EXPECT_EQ(xnumber, 4);
  EXPECT_STREQ(Title, "   Rapids at the dam G 1 9 9 ");
}

}  // namespace
