// The export files for plotting programs on small grids with known fields.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "flow/testgrid.h"
#include "model/files.h"
#include "model/flags.h"
#include "model/flowfields.h"
#include "model/settings.h"
#include "model/status.h"
#include "model/writevindel.h"

namespace {

// The expected texts are written with plain line feeds, while the exports end their lines with CR
// LF. "a\nb" becomes "a\r\nb".
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// Fixture for the export tests: grid builds the nodes and fields then fills the arrays up to the
// sizes it set, so grid has to be called first. A test changes single values after both and calls
// writevindel.
class Exports : public GeometryTest {
 protected:
  // Nodes (i, j) at (2 (i-1), j-1) for i, j 1..n (the nodes n+1 stay at 0),
  // the bed falling 0.05 m and the top 0.01 m per section from 0 and 1.2 m.
  void grid(int nx = 4, int ny = 4, int nz = 4) {
    makeGrid(nx, ny, nz);
    fillNodes(1, nx, [](int i, int j, double& x, double& y, double& bed, double& top) {
      x = (i - 1) * 2.0;
      y = (j - 1) * 1.0;
      bed = -0.05 * (i - 1);
      top = 1.2 - 0.01 * (i - 1);
    });
  }
  // Known fields and settings (the expected files were computed from them by hand).
  void fields() {
    // The loops include 0 and one past the sizes, so border values are known too. For example
    // xvel[1][2][2] = 0.5 + 0.1 + 0.04 + 0.06 = 0.70 and yvel[1][2][2] = 0.01 - 0.04 + 0.01 =
    // -0.02, the first profile line of XCYC.LAS.
    for (int i = 0; i <= xnumber + 1; ++i) {
      avvelocity[i] = 0.6 + 0.1 * i;
      for (int j = 0; j <= ynumber + 1; ++j) {
        bedshear[i][j] = 0.5 + 0.1 * i + 0.01 * j;
        for (int k = 0; k <= znumber + 1; ++k) {
          xvel[i][j][k] = 0.5 + 0.1 * i + 0.02 * j + 0.03 * k;
          yvel[i][j][k] = 0.01 * i - 0.02 * j + 0.005 * k;
          kinen[i][j][k] = 0.001 * (i + j + k);
          Pres[i][j][k] = 100.0 * i + 10.0 * j + 1000.0 * k;
          m_dist_z[i][j][k] = 0.05 + 0.01 * k + 0.001 * i;
        }
      }
    }
    radius[1] = 0.9;
    ManArray[0] = 35.0;
    EddyMult = 1.5;
    XksWall = 0.05;
    ConcMax = 0.0;
    xnode = 3;
    iterGlobalMax = 200;
    IterSurface = 9000;
    FlagWall = 1;
    FlagRoof = 1;
    // Element 0 is a filler, because the equations count from 1 to 6.
    const double r[] = {0, 0.5, 0.5, 0.5, 0.2, 0.8, 0.8};
    for (int e = 1; e <= 6; ++e) {
      relax[e] = r[e];
      sweeps[e] = e;
      blockcorr[e] = e % 2;
      sou[e] = e >= 5;
      // Gives 1 and 2 for equations 5 and 6. These end the eighth line of XCYC.LAS, whose first
      // four numbers are the blocked box.
      corr[e] = e - 4;
    }
    iblok1 = iblok2 = jblok1 = jblok2 = 0;
    conti = 'Y';
    simple = 'N';
    lcray = 'N';
  }
};

// An export file and its text, with plain line feeds that crlf converts before the comparison.
struct Expected {
  const char* name;
  const char* text;
};

// Computed by hand from the fields and settings above.
const Expected Golden[] = {
    {"XCYC.LAS", R"(   4   4   4
    200   9000
  1  1
 0.50  0.50  0.50  0.20  0.80  0.80 
  1  2  3  4  5  6
  1  0  1  0  1  0
  0  0  0  0  1  1
  0  0  0  0  1  2
   1
   3
   0
  0.0000 0.050000 0.050000 0.050000
 0.7000   -0.0200   0.016592   0.00323877
 0.7300   -0.0150   0.013274   0.00167500
 0.7600   -0.0100   0.009955   0.00094219
 0.7200   -0.0400   0.016592   0.00323877
 0.7500   -0.0350   0.013274   0.00167500
 0.7800   -0.0300   0.009955   0.00094219
 0.7400   -0.0600   0.016592   0.00323877
 0.7700   -0.0550   0.013274   0.00167500
 0.8000   -0.0500   0.009955   0.00094219
   0.0000   0.0000   0.0000   0.0000
   0.0000   0.0000   0.0000   0.0000
   0.0000   0.0000   0.0000   0.0000
   0.0000   0.0000   0.0000   0.0000
   2.0000   2.0000   2.0000   2.0000
   2.0000   2.0000   2.0000   2.0000
   2.0000   2.0000   2.0000   2.0000
   2.0000   2.0000   2.0000   2.0000
   4.0000   4.0000   4.0000   4.0000
   4.0000   4.0000   4.0000   4.0000
   4.0000   4.0000   4.0000   4.0000
   4.0000   4.0000   4.0000   4.0000
   6.0000   6.0000   6.0000   6.0000
   6.0000   6.0000   6.0000   6.0000
   6.0000   6.0000   6.0000   6.0000
   6.0000   6.0000   6.0000   6.0000
   0.0000   0.0000   0.0000   0.0000
   1.0000   1.0000   1.0000   1.0000
   2.0000   2.0000   2.0000   2.0000
   3.0000   3.0000   3.0000   3.0000
   0.0000   0.0000   0.0000   0.0000
   1.0000   1.0000   1.0000   1.0000
   2.0000   2.0000   2.0000   2.0000
   3.0000   3.0000   3.0000   3.0000
   0.0000   0.0000   0.0000   0.0000
   1.0000   1.0000   1.0000   1.0000
   2.0000   2.0000   2.0000   2.0000
   3.0000   3.0000   3.0000   3.0000
   0.0000   0.0000   0.0000   0.0000
   1.0000   1.0000   1.0000   1.0000
   2.0000   2.0000   2.0000   2.0000
   3.0000   3.0000   3.0000   3.0000
  0.00000  0.40000  0.80000  1.20000
  0.00000  0.40000  0.80000  1.20000
  0.00000  0.40000  0.80000  1.20000
  0.00000  0.40000  0.80000  1.20000
 -0.05000  0.36333  0.77667  1.19000
 -0.05000  0.36333  0.77667  1.19000
 -0.05000  0.36333  0.77667  1.19000
 -0.05000  0.36333  0.77667  1.19000
 -0.10000  0.32667  0.75333  1.18000
 -0.10000  0.32667  0.75333  1.18000
 -0.10000  0.32667  0.75333  1.18000
 -0.10000  0.32667  0.75333  1.18000
 -0.15000  0.29000  0.73000  1.17000
 -0.15000  0.29000  0.73000  1.17000
 -0.15000  0.29000  0.73000  1.17000
 -0.15000  0.29000  0.73000  1.17000
)"},
    {"surfbed.dat", R"(0.000000 0.000000 -0.200000
0.000000 1.000000 -0.200000
0.000000 2.000000 -0.200000
0.000000 3.000000 -0.200000
0.000000 0.000000 -0.200000
2.000000 0.000000 -0.250000
2.000000 1.000000 -0.250000
2.000000 2.000000 -0.250000
2.000000 3.000000 -0.250000
0.000000 0.000000 -0.200000
4.000000 0.000000 -0.300000
4.000000 1.000000 -0.300000
4.000000 2.000000 -0.300000
4.000000 3.000000 -0.300000
0.000000 0.000000 -0.200000
6.000000 0.000000 -0.350000
6.000000 1.000000 -0.350000
6.000000 2.000000 -0.350000
6.000000 3.000000 -0.350000
0.000000 0.000000 -0.200000
0.000000 0.000000 -0.200000
0.000000 0.000000 -0.200000
0.000000 0.000000 -0.200000
0.000000 0.000000 -0.200000
0.000000 0.000000 -0.200000
)"},
    {"surfmap.dat", R"(1.000000e+00 5.000000e-01 4.800000e-01 3.669995e-01 8.889583e-01
1.000000e+00 1.500000e+00 4.866667e-01 3.759687e-01 9.117207e-01
1.000000e+00 2.500000e+00 4.933333e-01 3.851329e-01 9.349853e-01
3.000000e+00 5.000000e-01 5.466667e-01 4.030833e-01 1.000000e+00
3.000000e+00 1.500000e+00 5.533333e-01 4.117716e-01 1.022464e+00
3.000000e+00 2.500000e+00 5.600000e-01 4.206360e-01 1.045390e+00
5.000000e+00 5.000000e-01 6.133333e-01 4.380313e-01 1.111167e+00
5.000000e+00 1.500000e+00 6.200000e-01 4.464724e-01 1.133388e+00
5.000000e+00 2.500000e+00 6.266667e-01 4.550735e-01 1.156036e+00
)"},
    {"surfcro.dat", R"(0.500000 0.113333 1.000000
1.500000 0.113333 1.022464
2.500000 0.113333 1.045390
0.500000 0.540000 1.033348
1.500000 0.540000 1.055687
2.500000 0.540000 1.078479
0.500000 0.966667 1.066725
1.500000 0.966667 1.088946
2.500000 0.966667 1.111611
)"},
    {"pressure.dat", R"( dist, Pressure level, surface level,bed level for j=2
4.000000 -0.020387 0.020000 -0.806667
8.000000 -0.010194 0.010000 -0.843333
12.000000 0.000000 0.000000 -0.880000
)"},
    {"contour.bln", R"(13 0
0.000000 0.000000
0.000000 1.000000
0.000000 2.000000
0.000000 3.000000
2.000000 3.000000
4.000000 3.000000
6.000000 3.000000
6.000000 2.000000
6.000000 1.000000
6.000000 0.000000
4.000000 0.000000
2.000000 0.000000
0.000000 0.000000
)"},
};

// In the order in which writevindel writes them, which the test of failed writes relies on.
// block.bln comes last and is written only when a box is blocked.
const char* const ExportNames[] = {"XCYC.LAS",     "surfbed.dat", "surfmap.dat", "surfcro.dat",
                                   "pressure.dat", "contour.bln", "block.bln"};

TEST_F(Exports, TheFilesOfASmallGridHaveTheirExactText) {
  grid();
  fields();
  // Set to 1 so that the check at the end can show that writevindel puts it back to 0.
  gFlagWriteX = 1;
  writevindel();
  // Compares each file as a whole. In surfmap.dat, for instance, the third number of the first
  // line is bedshear[2][2] over 300 kinen[1][2][2]: 0.72 / 1.5 = 0.48.
  for (const Expected& e : Golden) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(readFile(e.name), crlf(e.text));
  }
  // No blocked plan box: no outline of it.
  EXPECT_FALSE(fileExists("block.bln"));
  EXPECT_STREQ(mc_program, " In writevindel             ");
  EXPECT_STREQ(mc_message, " Have written griddata ");
  EXPECT_EQ(gFlagWriteX, 0);
}

TEST_F(Exports, TheBlockedBoxOutlineRunsThroughTheNodesAroundItsCells) {
  grid();
  fields();
  // The blocked cells and the expected outline. Its first number counts the points, with the
  // starting node repeated at the end: one cell gives 4 + 1 = 5, two by two cells give 8 + 1 = 9.
  struct Row {
    int i1, i2, j1, j2;
    const char* text;
  };
  const Row rows[] = {
      // Around cell (3, 3): nodes (2, 2), (2, 3), (3, 3), (3, 2), (2, 2).
      {3, 3, 3, 3, "5 1\n2.000000 1.000000\n2.000000 2.000000\n4.000000 2.000000\n4.000000 1.000000\n2.000000 1.000000\n"},
      // Around cells 2..3 by 2..3: nodes (1, 1), (1, 2), (1, 3), (2, 3), (3, 3), (3, 2), (3, 1), (2, 1), (1, 1).
      {2, 3, 2, 3,
       "9 1\n0.000000 0.000000\n0.000000 1.000000\n0.000000 2.000000\n2.000000 2.000000\n4.000000 2.000000\n"
       "4.000000 1.000000\n4.000000 0.000000\n2.000000 0.000000\n0.000000 0.000000\n"},
  };
  for (const Row& row : rows) {
    iblok1 = row.i1;
    iblok2 = row.i2;
    jblok1 = row.j1;
    jblok2 = row.j2;
    writevindel();
    EXPECT_EQ(readFile("block.bln"), crlf(row.text));
    // The settings line carries the box.
    EXPECT_EQ(linesOf(readFile("XCYC.LAS"))[7], cformat(" %2d %2d %2d %2d  1  2", row.i1, row.i2, row.j1, row.j2));
  }
}

TEST_F(Exports, CoordinateColumnsBreakAfterThe8thThe16thAndThe24thValue) {
  // Eight levels fill a line exactly and nine need one value more, the two sides of the break.
  for (int nz : {8, 9}) {
    SCOPED_TRACE(nz);
    resetModelState();
    grid(4, 4, nz);
    fields();
    writevindel();
    const std::vector<std::string> lines = linesOf(readFile("XCYC.LAS"));
    // 12 settings lines and a profile line per cell of section 1.
    const std::size_t first = 12 + 3 * (nz - 1);
    std::string eight;
    for (int k = 0; k < 8; ++k) eight += "   2.0000";
    ASSERT_GT(lines.size(), first + 16 * 2);
    // The x block from node (2, 1) on: 4 columns of node i = 1 before it.
    const std::size_t node21 = first + 4 * 2;
    EXPECT_EQ(lines[node21], eight);
    // The break comes after the eighth value even when none follows, which leaves an empty line
    // for nz = 8. With nz = 9 the ninth value stands there.
    EXPECT_EQ(lines[node21 + 1], nz == 8 ? "" : "   2.0000");
    // Three blocks of 16 columns, two lines each.
    EXPECT_EQ(lines.size(), first + 3 * 16 * 2);
  }
}

TEST_F(Exports, AnOddLineCountTakesTheLowerMiddleLine) {
  grid(4, 7, 4);
  fields();
  // The reference bed velocity of the map is xvel[3][3][2].
  xvel[3][3][2] = 2.0 * xvel[2][2][2];
  writevindel();
  EXPECT_EQ(linesOf(readFile("pressure.dat"))[0], " dist, Pressure level, surface level,bed level for j=3");
  const std::string map = linesOf(readFile("surfmap.dat"))[0];
  const double sb = std::sqrt(xvel[2][2][2] * xvel[2][2][2] + yvel[2][2][2] * yvel[2][2][2]);
  // The last column is the speed next to the bed in cell (2, 2) over that reference: about 0.80006
  // / 1.6 = 0.50004.
  EXPECT_EQ(map.substr(map.rfind(' ') + 1), cformat("%e", sb / xvel[3][3][2]));
  // The reference shear stress is 300 kinen[1][3][2] = 1.8.
  EXPECT_EQ(map.substr(26, 12), cformat("%e", bedshear[2][2] / 1.8));
}

TEST_F(Exports, ValuesWithoutAReferenceAreWrittenAsZero) {
  grid();
  fields();
  // No flow in the sections: no bed shear stress, no mean velocity.
  for (int i = 0; i <= xnumber + 1; ++i) avvelocity[i] = 0.0;
  // A column without depth.
  for (int k = 1; k <= znumber; ++k) zval[2][2][k] = 0.0;
  writevindel();
  for (const char* name : ExportNames) {
    // No box is blocked in this test, so block.bln is not expected and is passed over.
    if (!fileExists(name)) continue;
    const std::string text = readFile(name);
    EXPECT_EQ(text.find("nan"), std::string::npos) << name;
    EXPECT_EQ(text.find("inf"), std::string::npos) << name;
  }
  EXPECT_EQ(linesOf(readFile("surfcro.dat"))[0], "0.500000 0.113333 0.000000");
  // Index 12 is the first profile line. The velocities are still written, and the two values after
  // them become 0.
  EXPECT_EQ(linesOf(readFile("XCYC.LAS"))[12], " 0.7000   -0.0200   0.000000   0.00000000");
  EXPECT_EQ(linesOf(readFile("surfmap.dat"))[0].substr(39, 12), "0.000000e+00");
  const std::string log = readFile("boogie");
  // The nine are the profile cells, j 2 to 4 by k 2 to 4; surfcro.dat has nine lines with one
  // ratio each. For surfmap.dat the number is left open.
  EXPECT_NE(log.find("Warning: 9 undefined values written as 0 in XCYC.LAS\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("undefined values written as 0 in surfmap.dat\r\n"), std::string::npos);
  EXPECT_NE(log.find("Warning: 9 undefined values written as 0 in surfcro.dat\r\n"), std::string::npos);
}

TEST_F(Exports, AShownSectionOutsideTheGridGivesAnEmptyCrossSection) {
  grid();
  fields();
  // Gives section 6 on a grid of four sections. The run goes on: surfcro.dat ends up without lines
  // and the log tells why.
  xnode = xnumber + 2;
  writevindel();
  EXPECT_EQ(readFile("surfcro.dat"), "");
  EXPECT_NE(readFile("boogie").find("Warning: section 6 outside the grid, surfcro.dat has no lines\r\n"),
            std::string::npos);
}

TEST_F(Exports, AFileThatCannotBeWrittenEndsTheProgramAndKeepsTheEarlierOne) {
  grid();
  fields();
  // Message n belongs to ExportNames[n], so both lists must keep the same order.
  const char* const messages[] = {" cannot open file xcyc.las",         "cannot open file 'surfbed.dat' ",
                                  "cannot open file 'surfmap.dat' ",     "cannot open file 'surfcro.dat' ",
                                  "cannot open file 'pressure.dat' ",    "cannot open file 'contour.bln' ",
                                  "cannot open file 'block.bln' "};
  // Blocks cell (3, 3), so that block.bln is written too and its failure can be tested.
  iblok1 = iblok2 = jblok1 = jblok2 = 3;
  for (int n = 0; n < 7; ++n) {
    SCOPED_TRACE(ExportNames[n]);
    // Files of the round before would spoil the check below of which exports exist.
    for (const char* name : ExportNames) std::filesystem::remove(folder + "/" + name);
    writeFile(ExportNames[n], "earlier");
    const std::string blocker = folder + "/" + ExportNames[n] + ".tmp~";
    // A directory in place of the temporary file makes just this export fail. It is removed after
    // the call, so that the next round is stopped by its own blocker alone.
    std::filesystem::create_directory(blocker);
    // Runs in a child process that ends with code 253; its files and log remain on disk for the
    // checks that follow.
    EXPECT_EXIT(writevindel(), ::testing::ExitedWithCode(253), "");
    std::filesystem::remove(blocker);
    EXPECT_EQ(readFile(ExportNames[n]), "earlier");
    EXPECT_NE(readFile("boogie").find(std::string(messages[n]) + "\r\n"), std::string::npos);
    // The exports before it are written, those after it are not.
    for (int m = 0; m < 7; ++m)
      if (m != n) {
        // The program ends at the failing file: with n = 2, XCYC.LAS and surfbed.dat exist and the
        // four after surfmap.dat do not.
        EXPECT_EQ(fileExists(ExportNames[m]), m < n) << ExportNames[m];
      }
  }
}

}  // namespace
