// The single-setting data sets of `control`: values, defaults, checks and the
// scanner rules that decide which characters a data set takes.
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "model/control.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "support/testcase.h"

namespace {

// The sizes the start-up's scan of G 1 leaves before the read.
constexpr int kX = 11, kY = 6, kZ = 6, kL = 2;

// Runs control text through the reader in the test's own case folder and lets the tests look at
// what came out: the global settings, and the text of the log file. The settings are plain
// globals, so they outlive a read and have to be set back before the next one.
class ControlSetsTest : public CaseFolderTest {
 protected:
  // The sizes go in before the defaults because setControlDefaults derives one of them, ADConvNo,
  // from xnumber and ynumber. With 11 and 6 it becomes 10 x 11 x 6 = 660.
  void SetUp() override {
    CaseFolderTest::SetUp();
    xnumber = kX;
    ynumber = kY;
    znumber = kZ;
    lnumber = kL;
    setControlDefaults();
  }

  // The case reader's first pass over `text`: every first-pass letter starts
  // its data set, every other character is skipped. Returns the log.
  std::string firstPass(const std::string& text) {
    {
      // The inner block ends the log's life before boogie is read back below. Each call must also
      // begin with an empty log, since some rows compare the whole text after earlier rows have
      // logged something.
      Log log(TextFile::Create);
      CharSource in = CharSource::fromText(text);
      // The bound only keeps a reader that never reaches the end of its text from hanging the
      // test. It counts turns of this loop, not characters, as one call of readDataSet may take
      // many.
      for (int n = 0; n < 30000; ++n) {
        int c = in.get();
        if (c == EOF) break;
        // strchr also finds the terminating zero of its string, so without the test for 0 a zero
        // byte in the text would pass as a letter. What readDataSet takes from `in` is gone for
        // this loop; what it leaves is looked at here as ordinary text, which is how leftover
        // values and letters in comments come to be scanned.
        if (c != 0 && std::strchr("FGHIKNPSTW", c)) readDataSet(in, c, log);
      }
    }
    return readFile("boogie");
  }

  // The length is given because `run` is 20 characters that need not end in a zero. Zeros inside
  // are kept as well: the short text "F 2 W" is expected as a blank, the W and 18 zeros.
  std::string runText() const { return std::string(run, 20); }
};

// One control text and the expectations on the globals after its read. The check gets the log too,
// for rows where a message, or the lack of one, matters.
struct Case {
  std::string text;
  std::function<void(const std::string& log)> check;
};

TEST_F(ControlSetsTest, DataSetsSetTheirGlobals) {
  std::string w2Full = "W 2 299";
  for (int n = 0; n < 299; ++n) w2Full += " 11";
  const std::vector<Case> cases = {
      {w2Full, [](auto&) { EXPECT_EQ(initnumber, 299); EXPECT_EQ(initarray[299], 11); }},
      // A record that does not fully convert stores nothing; its later
      // values are scanned as text, so the next data set is read.
      {"K 2 0.0 1.0", [](auto&) { EXPECT_EQ(FlagWall, 0); EXPECT_EQ(FlagRoof, 1); }},
      {"K 2 1.0 0", [](auto&) { EXPECT_EQ(FlagWall, 0); EXPECT_EQ(FlagRoof, 1); }},
      {"K 2 1 0", [](auto&) { EXPECT_EQ(FlagWall, 1); EXPECT_EQ(FlagRoof, 0); }},
      {"K 3 0.1 0.2 0.3 F 8 0.5",
       [](auto&) { EXPECT_EQ(relax[1], 0.8); EXPECT_EQ(relax[4], 0.2); EXPECT_EQ(MaxBedChange, 0.5); }},
      {"W 1 30 x 2 G 15 1.5", [](auto&) { EXPECT_EQ(ManningInit, 50.0); EXPECT_EQ(MouseScale, 1.5); }},
      {"G 1 20 20 x 1", [](auto&) { EXPECT_EQ(xnumber, kX); EXPECT_EQ(ynumber, kY); }},
      {"W 2 3 1 6 x", [](auto&) { EXPECT_EQ(initnumber, -7); EXPECT_EQ(initarray[1], -7); }},
      // Letters without a number and numbers of no data set start nothing.
      {"FK 1 5 6 F 29 0.7 G 0 3 P 5 F 8 0.4 W 5 1 3 40 F 99 F 9 2",
       [](auto&) {
         EXPECT_EQ(iterGlobalMax, 5);
         EXPECT_EQ(IterSurface, 6);
         EXPECT_EQ(MaxBedChange, 0.4);
         EXPECT_EQ(EddyMult, 2.0);
       }},
      // Letters inside comments start data sets.
      {"c the bed moves at most by F 8 0.5 per step\n", [](auto&) { EXPECT_EQ(MaxBedChange, 0.5); }},
      // Title: 28 characters and a blank; the 29th (P) is eaten, the rest leaks.
      {"T Glomma reach at Rena, 1995 P4 x F 8 0.2\n",
       [](auto&) {
         EXPECT_STREQ(Title, " Glomma reach at Rena, 1995  ");
         EXPECT_EQ(graph, 'g');
         EXPECT_EQ(MaxBedChange, 0.2);
       }},
      {"T  short\r\nF 8 0.3", [](auto&) { EXPECT_STREQ(Title, "  short "); EXPECT_EQ(MaxBedChange, 0.3); }},
      // F 5 stores the sine of the angle; the default 1.0 is stored as such.
      {"F 5 30", [](auto&) { EXPECT_NEAR(SinReposeAngle, 0.5, 1e-7); }},
      {"F 4 0.3 200 0.001 F 6 0.02 1.2 0.25",
       [](auto&) {
         EXPECT_EQ(relax_morph, 0.3);
         EXPECT_EQ(iter_morph, 200);
         EXPECT_EQ(conv_morph, 0.001);
         EXPECT_EQ(ConcFormCoeff, 0.02);
         EXPECT_EQ(ConcFormTstar, 1.2);
         EXPECT_EQ(ConcFormDstar, 0.25);
       }},
      {"F 1 D F 10 E F 11 2.5 0.1 F 8 1 F 16 0 F 20 3",
       [](auto&) {
         EXPECT_EQ(debugging, 'D');
         EXPECT_EQ(SedimentFormula, 'E');
         EXPECT_EQ(density, 2.5);
         EXPECT_EQ(shieldscoeff, 0.1);
         EXPECT_EQ(MaxBedChange, 1.0);
         EXPECT_EQ(XksWall, 0.0);
         EXPECT_EQ(IterF2, 3);
       }},
      {"F 25 0.4 1.5 0.6 0.9 3 F 28 0 3 500 50 F 31 0.5 1.5 F 23 0.5 2",
       [](auto&) {
         EXPECT_EQ(MinPorosity, 0.4);
         EXPECT_EQ(RelaxPorosity, 1.5);
         EXPECT_EQ(RoughPoros1, 0.6);
         EXPECT_EQ(RoughPoros2, 0.9);
         EXPECT_EQ(DiamPoros, 3);
         EXPECT_EQ(ADFlag, 0);
         EXPECT_EQ(ADSmearNo, 3);
         EXPECT_EQ(ADConvNo, 500);
         EXPECT_EQ(ADSmearLim, 50.0);
         EXPECT_EQ(PorosMult1, 0.5);
         EXPECT_EQ(PorosMult2, 1.5);
         EXPECT_EQ(FillPart, 0.5);
         EXPECT_EQ(FillCriteria, 2.0);
       }},
      // F 30 takes exactly six integers.
      {"F 30 1 2 0 1 2 1 2 2 2",
       [](auto&) {
         const int expected[10] = {1, 2, 0, 1, 2, 1, 0, 0, 0, 0};
         for (int n = 0; n < 10; ++n) EXPECT_EQ(BedFlags[n], expected[n]) << n;
       }},
      // F 27 logs the scheme line for any valid value.
      {"F 27 0", [](const std::string& log) {
         EXPECT_EQ(SedimentScheme, 0);
         EXPECT_EQ(log, "Using SOU scheme for sediment calculations\r\n");
       }},
      // A raw field ends at its line end (CR LF counts as one) and is blank
      // to its length: a short line takes nothing of the next data set. A
      // padded line, as the writer makes it, gives its 20 characters and the
      // comment after them is text.
      {"F 2 WIS\nF 4 0.5 2000 0.0001\n",
       [this](auto&) {
         EXPECT_EQ(runText(), " WIS" + std::string(16, ' '));
         EXPECT_EQ(iter_morph, 2000);
         EXPECT_EQ(conv_morph, 0.0001);
       }},
      {"F 2 WS\r\nK 1 5 6\r\n", [this](auto&) { EXPECT_EQ(runText(), " WS" + std::string(17, ' ')); EXPECT_EQ(iterGlobalMax, 5); }},
      {"F 2 W", [this](auto&) { EXPECT_EQ(runText(), " W" + std::string(18, ' ')); }},
      {"F 2\nK 1 5 6", [this](auto&) { EXPECT_EQ(runText(), std::string(20, ' ')); EXPECT_EQ(iterGlobalMax, 5); }},
      {"F 2 WIS                 run choice F 8 0.3\n",
       [this](auto&) { EXPECT_EQ(runText(), " WIS" + std::string(16, ' ')); EXPECT_EQ(MaxBedChange, 0.3); }},
      // F 7: the eight characters after the number, each an option letter.
      {"F 7 P\nF 8 0.2",
       [](auto&) {
         EXPECT_EQ(std::string(options + 1, 8), " P" + std::string(6, ' '));
         EXPECT_EQ(FlagBedPoros, 1);
         EXPECT_EQ(MaxBedChange, 0.2);
       }},
      {"F 7 BXPDJVIA Z\n",
       [](auto&) {
         EXPECT_EQ(std::string(options + 1, 8), " BXPDJVI");
         EXPECT_EQ(FlagBedslopeCorrection, 1);
         EXPECT_EQ(FlagXCYC, 1);
         EXPECT_EQ(FlagBedPoros, 1);
         EXPECT_EQ(FlagDiffNonVert, 1);
         EXPECT_EQ(FlagZ0Small, 0);
       }},
      {"F 7 DJVIAZC\nF 7 Ebxxxxxx",
       [](auto&) {
         EXPECT_EQ(FlagDoubleI, 1);
         EXPECT_EQ(FlagDoubleJ, 1);
         EXPECT_EQ(FlagPlotVertical, 1);
         EXPECT_EQ(FlagInflowDirection, 1);
         EXPECT_EQ(FlagDiffNonVert, 0);
         EXPECT_EQ(FlagZ0Small, 1);
         EXPECT_EQ(FlagInZero, 0);
         EXPECT_EQ(FlagFlowDirCor, 1);
         EXPECT_EQ(FlagBedslopeCorrection, 0);
       }},
      // Clamps without a message.
      {"G 6 0 0 0 0.5 0", [](auto&) { EXPECT_EQ(ConvSurface, 0.0001); EXPECT_EQ(RelaxSurface, 0.5); }},
      {"G 6 11 6 6 1.0 500",
       [](const std::string& log) {
         EXPECT_EQ(ConvSurface, 100.0);
         EXPECT_EQ(iSurf, 11);
         EXPECT_EQ(jSurf, 6);
         EXPECT_EQ(kSurf, 6);
         EXPECT_EQ(log, "");
       }},
      // The level the surface update works with, the top layer.
      {"G 6 11 3 7 0.5 0.1", [](const std::string& log) { EXPECT_EQ(kSurf, 7); EXPECT_EQ(log, ""); }},
      {"G 15 3", [](auto&) { EXPECT_EQ(MouseScale, 2.0); }},
      {"G 15 0.1", [](auto&) { EXPECT_EQ(MouseScale, 0.5); }},
      // Grid sizes: checks use those of an earlier G 1, else the start-up's.
      {"G 3 0 20 40 60 80 100 G 1 12 7 5 1 G 3 0 25 50 75 100 P 3 13 8 6 1 G 9 12",
       [](auto&) {
         EXPECT_EQ(xnumber, 12);
         EXPECT_EQ(znumber, 5);
         EXPECT_EQ(lnumber, 1);
         EXPECT_EQ(zdistrib[4], 75.0);
         EXPECT_EQ(zdistrib[5], 100.0);
         EXPECT_EQ(zdistrib[6], 100.0);  // from the first G 3
         EXPECT_EQ(xnode, 13);
         EXPECT_EQ(ynode, 8);
         EXPECT_EQ(znode, 6);
         EXPECT_EQ(SpecEnergy, 12);
       }},
      {"G 2 3 10 3 6 G 4 15 10 10 0.5 0.25",
       [](auto&) {
         EXPECT_EQ(iblok1, 3);
         EXPECT_EQ(iblok2, 10);
         EXPECT_EQ(jblok1, 3);
         EXPECT_EQ(jblok2, 6);
         EXPECT_EQ(i_pointsource, 15);
         EXPECT_EQ(j_pointsource, 10);
         EXPECT_EQ(k_pointsource, 10);
         EXPECT_EQ(pointsource[1], 0.5);
         EXPECT_EQ(pointsource[2], 0.25);
       }},
      {"G 5 2 3 4 5 0 10 1 2",
       [](auto&) {
         EXPECT_EQ(i_pointsource, 2);
         EXPECT_EQ(i2_pointsource, 3);
         EXPECT_EQ(j_pointsource, 4);
         EXPECT_EQ(j2_pointsource, 5);
         EXPECT_EQ(k_pointsource, 0);
         EXPECT_EQ(k2_pointsource, 10);
         EXPECT_EQ(pointsource[2], 2.0);
       }},
      {"W 1 40 10 2.0 W 2 3 1 6 11 W 3 2 5 0 8 -11",
       [](auto&) {
         EXPECT_EQ(ManningInit, 40.0);
         EXPECT_EQ(discharge, 10.0);
         EXPECT_EQ(level, 2.0);
         EXPECT_EQ(initnumber, 3);
         EXPECT_EQ(initarray[3], 11);
         EXPECT_EQ(MBNo, 2);
         EXPECT_EQ(MBSkjot[2], 8);
         EXPECT_EQ(MBStart[1], 0);
         EXPECT_EQ(MBStart[2], -11);
       }},
      {"K 3 0 1 2 3 4 5 K 4 0 20 1 2 3 4 K 5 1 1 0 0 1 1 K 6 0 1 0 0 0 0 K 7 1 0 0 0 0 0 K 8 Y K 9 N K 10 N",
       [](auto&) {
         EXPECT_EQ(relax[6], 5.0);
         EXPECT_EQ(sweeps[2], 20);
         EXPECT_EQ(blockcorr[1], 1);
         EXPECT_EQ(blockcorr[3], 0);
         EXPECT_EQ(sou[2], 1);
         EXPECT_EQ(corr[1], 1);
         EXPECT_EQ(conti, 'Y');
         EXPECT_EQ(simple, 'N');
         EXPECT_EQ(lcray, 'N');
       }},
      {"P 2 2 3 4 5 6 P 4 h P 7 z",
       [](auto&) {
         EXPECT_EQ(xscale, 2.0);
         EXPECT_EQ(movey, 6.0);
         EXPECT_EQ(graph, 'h');
         EXPECT_EQ(P7Letter, 'z');
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    xnumber = kX;
    ynumber = kY;
    znumber = kZ;
    lnumber = kL;
    setControlDefaults();
    initnumber = initarray[1] = -7;
    c.check(firstPass(c.text));
  }
}

// A text that must end the program, and the complete log it has to leave, compared for equality
// and not just searched.
struct Rejected {
  std::string text;
  const char* log;
};

TEST_F(ControlSetsTest, RejectedValuesEndTheReadWithTheirMessage) {
  // The child must write into this test's case folder: fork without re-exec
  // (no threads run in these tests).
  GTEST_FLAG_SET(death_test_style, "fast");
  std::string w2Long = "W 2 300";
  for (int n = 0; n < 300; ++n) w2Long += " 1";
  const std::vector<Rejected> cases = {
      {"F 16 -2", "Error for F 16 in control"},
      {"F 11 2.65 0.01", "Error for F 11 in control"},
      {"F 11 0.5 0.05", "Error for F 11 in control"},
      {"F 11 1 0.05", "Error for F 11 in control"},  // no submerged weight
      {"F 8 1.01", "Error for F 8 in control"},
      {"F 10 Q", "Error for F 10 in control"},
      {"F 17 0", "Error for F 17 in control"},
      {"F 20 0", "Error for F 20 in control"},
      {"F 26 0", "Error for F 26 in control"},  // no solids in the deposit
      {"F 26 -0.2", "Error for F 26 in control"},
      {"F 25 0.4 1.5 0.6 0.9 6", "Error for F 25 in control"},
      {"F 27 11", "Error for F 27 in control"},
      {"F 28 2 0 0 0", "Error for F 28 in control"},
      {"F 30 0 1 3", "Error for F 30 in control"},  // checked as read
      {"F 31 0 11", "Error for F 31 in control"},
      {"K 2 2 0", "Input error for K 2 in control"},
      {"K 3 0.5 6", "Input error for K 3 in control"},
      {"K 4 1 21", "Input error for K 4 in control"},
      {"K 6 0 2", "Input error for K 6 in control"},
      {"P 3 2 2 2 3", "Input error for P 3 in control"},
      {"P 3 13 2 2 0", "Input error for P 3 in control"},
      {"G 1 3 6 6 2", "Input error for G 1 in control"},
      {"G 1 11 6 6 11", "Input error for G 1 in control"},
      {"G 2 5 4 2 3", "Input error for G 2 in control"},
      {"G 2 3 12 2 3", "Input error for G 2 in control"},
      // The inflow's sediment would vanish in blocked columns on the inlet section.
      {"G 2 2 3 2 6", "Input error for G 2 in control\r\nThe blocked columns of G 2 (i 2-3, j 2-6) lie on the inlet "
                       "section (i = 2): the sediment that the inflow carries into them would be lost\r\n"},
      // The outflow's sediment would be kept beside blocked columns on the outlet section.
      {"G 2 10 11 4 4", "Input error for G 2 in control\r\nThe blocked columns of G 2 (i 10-11, j 4-4) lie on the "
                        "outlet section (i = 11): the sediment that the outflow carries out of them would be kept\r\n"},
      {"G 3 0 20 40 60 80 99", "Input error for G 3 in control"},
      {"G 3 0 20 10", "Input error for G 3 in control"},  // checked as read
      {"G 1 12 7 5 1\nG 3 0 20 40 60 80 100", "Input error for G 3 in control"},
      {"G 4 16 0 0", "Input error for G 4 in control"},  // before the reals
      {"G 5 16 16 0 0 0 0", "Input error for G 5 in control\r\nWrong first indexes"},
      {"G 5 0 0 0 0 0 11", "Input error for G 5 in control\r\nWrong second indexes"},
      {"G 5 3 2 0 0 0 0", "Input error for G 5 in control\r\nWrong match beween indexes"},
      {"G 6 12 0 0 1 0.01", "Input error for G 6 in control"},
      {"G 6 0 7 0 1 0.01", "Input error for G 6 in control"},
      {"G 6 0 0 -1 1 0.01", "Input error for G 6 in control"},
      {"G 6 11 3 8 1 0.01", "Input error for G 6 in control"},
      {"G 9 0", "Error for G 9 in control"},
      {"G 9 12", "Error for G 9 in control"},
      {"W 1 0.5 10 2", "Input error for W 1 in control"},
      {"W 1 40 10 1001", "Input error for W 1 in control"},
      {w2Long, "Input error for W 2 in control"},
      {"W 2 -1", "Input error for W 2 in control"},
      {"W 2 3 1 12 13", "Input error for W 2 in control"},
      {"W 2 3 5 4", "Input error for W 2 in control"},  // checked as read
      {"W 3 10", "Input error for W 3 in control"},     // before any pair
      {"W 3 1 5 -12", "Input error for W 3 in control"},
      {"W 3 1 12 0", "Input error for W 3 in control"},
  };
  for (const Rejected& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EXIT(firstPass(c.text), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(readFile("boogie"), c.log);
  }
}

TEST_F(ControlSetsTest, DefaultsAreThoseOfTheFormat) {
  // Every global gets a value no default has; those without a default keep it.
  for (double* d : {&convergence, &convergenceOfCase, &relax_morph, &conv_morph, &SinReposeAngle, &MaxBedChange, &discharge,
                    &level, &zdistrib[3]})
    *d = -99.0;
  std::memset(BedFlags, 7, sizeof BedFlags);
  std::memcpy(run, "12345678901234567890", 20);
  std::memcpy(Title, "kept", 5);
  options[3] = 'q';
  initnumber = 42;
  j2_pointsource = k2_pointsource = j_pointsource = 42;
  P7Letter = 'q';
  pointsource[1] = pointsource[19] = 9.0;
  FlagInitialized = 1;
  xnumber = 40;
  ynumber = 12;
  setControlDefaults();

  EXPECT_EQ(debugging, 'N');
  EXPECT_EQ(convergence, 1e-06);
  EXPECT_EQ(relax_morph, 0.5);
  EXPECT_EQ(iter_morph, 500);
  EXPECT_EQ(conv_morph, 0.01);
  EXPECT_EQ(SinReposeAngle, 1.0);
  EXPECT_EQ(ConcFormCoeff, 0.015);
  EXPECT_EQ(ConcFormTstar, 1.5);
  EXPECT_EQ(ConcFormDstar, 0.3);
  EXPECT_EQ(MaxBedChange, 0.1);
  EXPECT_EQ(EddyMult, 1.0);
  EXPECT_EQ(SedimentFormula, 'R');
  EXPECT_EQ(density, 2.65);
  EXPECT_EQ(shieldscoeff, 0.047);
  EXPECT_EQ(Schmidt, 1.0);
  EXPECT_EQ(StressDiff, 0.0);
  EXPECT_EQ(ArtDiff, 0.0);
  EXPECT_EQ(FlagWallAll, 1);
  EXPECT_EQ(XksWall, -2.0);
  EXPECT_EQ(TimeStep, 0.0);
  EXPECT_EQ(SourDens, 0.0);
  EXPECT_EQ(InitPres, 0.0);
  EXPECT_EQ(IterF2, 1);
  EXPECT_EQ(RelaxRhieChow, 1.0);
  EXPECT_EQ(MinPorosity, 0.35);
  EXPECT_EQ(RelaxPorosity, 2.0);
  EXPECT_EQ(FillPart, 0.0);
  EXPECT_EQ(FillCriteria, 0.0);
  EXPECT_EQ(TurbulenceModel, 0);
  EXPECT_EQ(RoughPoros1, 0.5);
  EXPECT_EQ(RoughPoros2, 0.8);
  EXPECT_EQ(DiamPoros, 0);
  EXPECT_EQ(ConvCoef, 0.3);
  EXPECT_EQ(SedimentScheme, 0);
  EXPECT_EQ(ADFlag, 1);
  EXPECT_EQ(ADSmearNo, 2);
  EXPECT_EQ(ADConvNo, 4800);  // 10 x 40 x 12
  EXPECT_EQ(ADSmearLim, 1.0);
  for (int n = 0; n < 10; ++n) EXPECT_EQ(BedFlags[n], 0) << n;
  EXPECT_EQ(PorosMult1, 0.8);
  EXPECT_EQ(PorosMult2, 0.8);

  EXPECT_EQ(FlagBedslopeCorrection, 0);
  EXPECT_EQ(FlagDoubleI, 0);
  EXPECT_EQ(FlagDoubleJ, 0);
  EXPECT_EQ(FlagPlotVertical, 0);
  EXPECT_EQ(FlagInflowDirection, 0);
  EXPECT_EQ(FlagDiffNonVert, 1);
  EXPECT_EQ(FlagZ0Small, 0);
  EXPECT_EQ(FlagXCYC, 0);
  EXPECT_EQ(FlagInZero, 1);
  EXPECT_EQ(FlagBedPoros, 0);
  EXPECT_EQ(FlagFlowDirCor, 0);

  EXPECT_EQ(iterGlobalMax, 10);
  EXPECT_EQ(IterSurface, 9000);
  EXPECT_EQ(FlagWall, 0);
  EXPECT_EQ(FlagRoof, 1);
  const double relaxDefault[7] = {0, 0.8, 0.8, 0.8, 0.2, 0.5, 0.5};
  const int sweepsDefault[7] = {0, 1, 1, 1, 5, 1, 1};
  for (int e = 1; e <= 6; ++e) {
    EXPECT_EQ(relax[e], relaxDefault[e]) << e;
    EXPECT_EQ(sweeps[e], sweepsDefault[e]) << e;
    EXPECT_EQ(blockcorr[e], 0) << e;
    EXPECT_EQ(sou[e], 0) << e;
    EXPECT_EQ(corr[e], 0) << e;
  }
  EXPECT_EQ(conti, 'N');
  EXPECT_EQ(simple, 'Y');
  EXPECT_EQ(lcray, 'Y');

  EXPECT_EQ(xscale, 1.0);
  EXPECT_EQ(yscale, 1.0);
  EXPECT_EQ(zscale, 1.0);
  EXPECT_EQ(movex, 0.0);
  EXPECT_EQ(movey, 0.0);
  EXPECT_EQ(xnode, 2);
  EXPECT_EQ(ynode, 2);
  EXPECT_EQ(znode, 2);
  EXPECT_EQ(lnode, 1);
  EXPECT_EQ(graph, 'g');

  EXPECT_EQ(iblok1, 0);
  EXPECT_EQ(iblok2, 0);
  EXPECT_EQ(jblok1, 0);
  EXPECT_EQ(jblok2, 0);
  EXPECT_EQ(i_pointsource, 0);
  EXPECT_EQ(i2_pointsource, 0);
  EXPECT_EQ(pointsource[1], 0.0);
  EXPECT_EQ(pointsource[19], 0.0);
  EXPECT_EQ(iSurf, 0);
  EXPECT_EQ(jSurf, 0);
  EXPECT_EQ(kSurf, 0);
  EXPECT_EQ(RelaxSurface, 1.0);
  EXPECT_EQ(ConvSurface, 0.01);
  EXPECT_EQ(SpecEnergy, 0);
  EXPECT_EQ(MouseScale, 1.0);
  EXPECT_EQ(ManningInit, 50.0);
  EXPECT_EQ(MBNo, 0);

  EXPECT_EQ(vgscale, 1.0);
  EXPECT_EQ(cgscale, 1.0);
  EXPECT_EQ(dgscale, 1.0);
  EXPECT_EQ(kgscale, 1.0);
  EXPECT_EQ(GaussIter, 10);
  EXPECT_EQ(FlagSedimDial, 0);
  EXPECT_EQ(FlagSedimSolver, 0);
  EXPECT_EQ(BedRecIter, 5);
  EXPECT_EQ(FlagInitialized, 0);

  // No default: these keep what they had.
  EXPECT_EQ(std::string(run, 20), "12345678901234567890");
  EXPECT_STREQ(Title, "kept");
  EXPECT_EQ(options[3], 'q');
  EXPECT_EQ(discharge, -99.0);
  EXPECT_EQ(level, -99.0);
  EXPECT_EQ(zdistrib[3], -99.0);
  EXPECT_EQ(initnumber, 42);
  EXPECT_EQ(j_pointsource, 42);
  EXPECT_EQ(j2_pointsource, 42);
  EXPECT_EQ(k2_pointsource, 42);
  EXPECT_EQ(P7Letter, 'q');
  EXPECT_EQ(xnumber, 40);
}

TEST_F(ControlSetsTest, DefaultWorkLimitOfHugeGridsDoesNotOverflow) {
  xnumber = 100000;
  ynumber = 100000;
  setControlDefaults();
  // 10 x 100000 x 100000 is 1e11, far above the largest int of 2147483647, so the limit has to
  // stop at INT_MAX instead of wrapping round.
  EXPECT_EQ(ADConvNo, INT_MAX);
}

// zdistrib holds levels 1..99; more levels are read and checked but not
// stored (kyalloc ends such a case later). Run under ASan this also proves
// that nothing is written past the table.
TEST_F(ControlSetsTest, LevelsBeyondTheTableAreCheckedButNotStored) {
  // Set directly, without a G 1, so that G 3 expects 120 levels.
  znumber = 120;
  std::string text = "G 3";
  // Level k is (k - 1) x 100 / 119: 0 for the first and exactly 100 for the 120th, as the check on
  // the last level demands.
  for (int k = 1; k <= 120; ++k) text += cformat(" %.4f", (k - 1) * 100.0 / 119);
  firstPass(text);
  // The text carries four decimals, so the value read, about 82.3529, can be off by up to 0.00005;
  // hence the tolerance.
  EXPECT_NEAR(zdistrib[99], 98 * 100.0 / 119, 1e-4);
  EXPECT_EQ(zdistrib[1], 0.0);
  EXPECT_EQ(readFile("boogie"), "");

  // A bad level after the 99th is still caught.
  std::string bad = "G 3";
  // Levels 1 to 99 are 0 and the rest 100, except the 1 at level 110. That is the only fall in the
  // row, and the last level is still 100, so the refusal must come from a level that has no place
  // in the table.
  for (int k = 1; k <= 120; ++k) bad += k == 110 ? " 1" : cformat(" %d", k < 100 ? 0 : 100);
  // GoogleTest restores its flags after each test, so the setting made in the rejection test does
  // not last until here. The forked child also inherits the znumber of 120.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(firstPass(bad), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(readFile("boogie"), "Input error for G 3 in control");
}

}  // namespace
