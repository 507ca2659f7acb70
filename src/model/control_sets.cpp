// The single-setting data sets of `control`: F, G, K, P and W without
// records, and the title T.
//
// Every data set reads its values into temporaries and stores them only when
// all of them converted, so a record cut short leaves the settings as they
// were; scanning then goes on at the character that stopped the conversion.
// Checks made "as the value is read" end the program at the first bad value,
// the others are made once all values of the data set are in.
#include <climits>
#include <cmath>
#include <type_traits>

#include "model/control.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/sediment.h"
#include "model/settings.h"

namespace {

constexpr double kNoLimit = HUGE_VAL;

[[noreturn]] void errorFor(TextFile& log, int letter, int number) {
  inputError(log, cformat("Error for %c %d in control", letter, number).c_str());
}
[[noreturn]] void inputErrorFor(TextFile& log, int letter, int number) {
  inputError(log, cformat("Input error for %c %d in control", letter, number).c_str());
}

// Reads `count` values, each checked against lo..hi as soon as it is read;
// `reject` ends the program at the first bad one.
template <typename T, typename Reject>
bool readChecked(CharSource& in, T* values, int count, T lo, T hi, Reject reject) {
  for (int n = 0; n < count; ++n) {
    bool converted;
    if constexpr (std::is_same_v<T, double>)
      converted = in.readReal(values[n]);
    else
      converted = in.readInt(values[n]);
    if (!converted) return false;
    if (!within(values[n], lo, hi)) reject();
  }
  return true;
}

// The F data sets with a single real: target and inclusive range; with
// `aboveLo` the lower bound itself is refused as well.
struct RealSetting {
  int number;
  double* target;
  double lo, hi;
  bool aboveLo = false;
};
const RealSetting kRealF[] = {
    {3, &convergence, -kNoLimit, kNoLimit}, {8, &MaxBedChange, 0.0, 1.0},
    {9, &EddyMult, 0.1, 10.0},              {12, &Schmidt, 0.0, 5.0},
    {13, &StressDiff, 0.0, 5.0},            {14, &ArtDiff, 0.0, 5e10},
    {16, &XksWall, 0.0, 10.0},              {17, &TimeStep, 1e-10, kNoLimit},
    {18, &SourDens, 0.0001, 100.0},         {19, &InitPres, 0.0, 10.0},
    {21, &RelaxRhieChow, -1.0, 2.0},        {26, &ConvCoef, 0.0, 15.0, true},
};

struct IntSetting {
  int number;
  int* target;
  int lo, hi;
};
const IntSetting kIntF[] = {
    {15, &FlagWallAll, 0, 1},
    {20, &IterF2, 1, INT_MAX},
    {24, &TurbulenceModel, 0, 10},
    {27, &SedimentScheme, 0, 10},
};

// Each option letter of F 7 sets its flag; every other character does nothing.
void applyOptionLetters() {
  for (int n = 1; n <= 8; ++n) {
    switch (options[n]) {
      case 'B': FlagBedslopeCorrection = 1; break;
      case 'D': FlagDoubleI = 1; break;
      case 'J': FlagDoubleJ = 1; break;
      case 'V': FlagPlotVertical = 1; break;
      case 'I': FlagInflowDirection = 1; break;
      case 'A': FlagDiffNonVert = 0; break;
      case 'Z': FlagZ0Small = 1; break;
      case 'X': FlagXCYC = 1; break;
      case 'C': FlagInZero = 0; break;
      case 'P': FlagBedPoros = 1; break;
      case 'E': FlagFlowDirCor = 1; break;
      default: break;
    }
  }
}

void readF(CharSource& in, int number, TextFile& log) {
  auto reject = [&] { errorFor(log, 'F', number); };
  for (const RealSetting& s : kRealF) {
    if (s.number != number) continue;
    double v;
    if (!in.readReal(v)) return;
    if (!within(v, s.lo, s.hi) || (s.aboveLo && !(v > s.lo))) reject();
    *s.target = v;
    if (number == 3) convergenceOfCase = v;
    if (number == 16) XksWallOfCase = v;
    return;
  }
  for (const IntSetting& s : kIntF) {
    if (s.number != number) continue;
    int v;
    if (!in.readInt(v)) return;
    if (!within(v, s.lo, s.hi)) reject();
    *s.target = v;
    if (number == 27) log.printf("Using SOU scheme for sediment calculations\n");
    return;
  }
  switch (number) {
    case 1: {
      char c;
      if (in.readChar(c)) debugging = c;
      return;
    }
    case 2:
      readRawField(in, run, 20);
      return;
    case 4: {
      double relaxValue, conv;
      int iter;
      if (!in.readReal(relaxValue) || !in.readInt(iter) || !in.readReal(conv)) return;
      relax_morph = relaxValue;
      iter_morph = iter;
      conv_morph = conv;
      return;
    }
    case 5: {
      double degrees;
      if (in.readReal(degrees)) SinReposeAngle = std::sin(degrees * 3.1415926 / 180.0);
      return;
    }
    case 6: {
      double v[3];
      if (!in.readReals(v, 3)) return;
      ConcFormCoeff = v[0];
      ConcFormTstar = v[1];
      ConcFormDstar = v[2];
      return;
    }
    case 7:
      readRawField(in, options + 1, 8);
      applyOptionLetters();
      return;
    case 10: {
      char c;
      if (!in.readChar(c)) return;
      switch (c) {
        case 'R': case 'E': case 'M': case 'Y': case 'S': case 'A': case 'I': break;
        default: reject();
      }
      SedimentFormula = c;
      return;
    }
    case 11: {
      double v[2];  // density, shieldscoeff
      if (!in.readReals(v, 2)) return;
      // A relative density of 1 or less leaves the sediment no submerged weight
      // (every transport formula divides by s - 1).
      if (!within(v[1], 0.02, 0.1) || !within(v[0], 1.0, 10.0) || !(v[0] > 1.0)) reject();
      density = v[0];
      shieldscoeff = v[1];
      return;
    }
    case 22: {
      double v[2];  // MinPorosity, RelaxPorosity
      if (!in.readReals(v, 2)) return;
      if (!within(v[0], 0.001, 1.0) || !within(v[1], -1.0, 10.0)) reject();
      MinPorosity = v[0];
      RelaxPorosity = v[1];
      return;
    }
    case 23: {
      double v[2];  // FillPart, FillCriteria
      if (!in.readReals(v, 2)) return;
      if (!within(v[0], 0.0, 1.0) || !within(v[1], 0.0, kNoLimit)) reject();
      FillPart = v[0];
      FillCriteria = v[1];
      return;
    }
    case 25: {
      double v[4];  // MinPorosity, RelaxPorosity, RoughPoros1, RoughPoros2
      int diam;
      if (!in.readReals(v, 4) || !in.readInt(diam)) return;
      if (!within(v[0], 0.001, 1.0) || !within(v[2], 0.001, 1.0) || !within(v[3], 0.001, 1.0) ||
          !within(diam, 0, 5) || !within(v[1], -1.0, 10.0))
        reject();
      MinPorosity = v[0];
      RelaxPorosity = v[1];
      RoughPoros1 = v[2];
      RoughPoros2 = v[3];
      DiamPoros = diam;
      return;
    }
    case 28: {
      int v[3];  // ADFlag, ADSmearNo, ADConvNo
      double lim;
      if (!in.readInts(v, 3) || !in.readReal(lim)) return;
      if (!within(v[0], 0, 1) || v[1] < 0 || v[2] < 0 || !within(lim, 0.0, 100.0)) reject();
      ADFlag = v[0];
      ADSmearNo = v[1];
      ADConvNo = v[2];
      ADSmearLim = lim;
      return;
    }
    case 30: {
      int v[6];
      if (!readChecked(in, v, 6, 0, 2, reject)) return;
      for (int n = 0; n < 6; ++n) BedFlags[n] = v[n];
      return;
    }
    case 31: {
      double v[2];
      if (!in.readReals(v, 2)) return;
      if (!within(v[0], 0.0, 10.0) || !within(v[1], 0.0, 10.0)) reject();
      PorosMult1 = v[0];
      PorosMult2 = v[1];
      return;
    }
    default:  // F 0, F 29 and numbers of no data set
      return;
  }
}

void readK(CharSource& in, int number, TextFile& log) {
  auto reject = [&] { inputErrorFor(log, 'K', number); };
  switch (number) {
    case 1: {
      int v[2];
      if (!in.readInts(v, 2)) return;
      iterGlobalMax = v[0];
      IterSurface = v[1];
      return;
    }
    case 2: {
      int v[2];
      if (!in.readInts(v, 2)) return;
      if (!within(v[0], 0, 1) || !within(v[1], 0, 1)) reject();
      FlagWall = v[0];
      FlagRoof = v[1];
      return;
    }
    case 3: {
      double v[6];
      if (!readChecked(in, v, 6, 0.0, 5.0, reject)) return;
      for (int n = 0; n < 6; ++n) relax[n + 1] = v[n];
      return;
    }
    case 4: case 5: case 6: case 7: {
      int* target[] = {sweeps, blockcorr, sou, corr};
      int v[6];
      if (!readChecked(in, v, 6, 0, number == 4 ? 20 : 1, reject)) return;
      for (int n = 0; n < 6; ++n) target[number - 4][n + 1] = v[n];
      return;
    }
    case 8: case 9: case 10: {
      char* target[] = {&conti, &simple, &lcray};
      char c;
      if (in.readChar(c)) *target[number - 8] = c;
      return;
    }
    default:
      return;
  }
}

void readP(CharSource& in, int number, TextFile& log) {
  switch (number) {
    case 2: {
      double v[5];
      if (!in.readReals(v, 5)) return;
      xscale = v[0];
      yscale = v[1];
      zscale = v[2];
      movex = v[3];
      movey = v[4];
      FlagHomeView = 1;
      return;
    }
    case 3: {
      int v[4];
      if (!in.readInts(v, 4)) return;
      if (!within(v[0], 1, xnumber + 1LL) || !within(v[1], 1, ynumber + 1LL) ||
          !within(v[2], 1, znumber + 1LL) || !within(v[3], 0, lnumber))
        inputErrorFor(log, 'P', 3);
      xnode = v[0];
      ynode = v[1];
      znode = v[2];
      lnode = v[3];
      return;
    }
    case 4: case 7: {
      char c;
      if (in.readChar(c)) (number == 4 ? graph : P7Letter) = c;
      return;
    }
    default:
      return;
  }
}

// G 4 and G 5: the point-source box, already checked, then `lnumber` reals.
// Sizes beyond the table (possible only before G 1 has checked `lnumber`)
// are read but not stored.
void readPointSource(CharSource& in, const int box[6]) {
  double v[20];
  for (int l = 1; l <= lnumber; ++l) {
    double value;
    if (!in.readReal(value)) return;
    if (l < 20) v[l] = value;
  }
  i_pointsource = box[0];
  i2_pointsource = box[1];
  j_pointsource = box[2];
  j2_pointsource = box[3];
  k_pointsource = box[4];
  k2_pointsource = box[5];
  for (int l = 1; l <= lnumber && l < 20; ++l) pointsource[l] = v[l];
}

void readG(CharSource& in, int number, TextFile& log) {
  auto reject = [&] { inputErrorFor(log, 'G', number); };
  const long long size[3] = {xnumber, ynumber, znumber};
  switch (number) {
    case 1: {
      int v[4];
      if (!in.readInts(v, 4)) return;
      if (v[0] < 4 || v[1] < 4 || v[2] < 4 || !within(v[3], 0, 10)) reject();
      xnumber = v[0];
      ynumber = v[1];
      znumber = v[2];
      lnumber = v[3];
      return;
    }
    case 2: {
      int v[4];  // iblok1, iblok2, jblok1, jblok2
      if (!in.readInts(v, 4)) return;
      if (!(2 <= v[0] && v[0] <= v[1] && v[1] <= xnumber && 2 <= v[2] && v[2] <= v[3] &&
            v[3] <= ynumber))
        reject();
      // The sediment sees walls around the blocked columns, but the inflow at
      // the inlet face is fixed: what it carries into columns of the first
      // section would vanish there, and the trap efficiencies would count it
      // as settled.
      if (v[0] == 2)
        inputError(log, cformat("Input error for G 2 in control\n"
                                "The blocked columns of G 2 (i %d-%d, j %d-%d) lie on the inlet section (i = 2): "
                                "the sediment that the inflow carries into them would be lost\n",
                                v[0], v[1], v[2], v[3])
                            .c_str());
      // At the outlet the water leaves through the blocked columns too (the
      // flow does not know them), but the sediment it would carry out stays
      // in the cells beside them and is counted as settled; with the whole
      // section blocked the flow starts with no outflow at all.
      if (v[1] == xnumber)
        inputError(log, cformat("Input error for G 2 in control\n"
                                "The blocked columns of G 2 (i %d-%d, j %d-%d) lie on the outlet section (i = %d): "
                                "the sediment that the outflow carries out of them would be kept\n",
                                v[0], v[1], v[2], v[3], xnumber)
                            .c_str());
      iblok1 = v[0];
      iblok2 = v[1];
      jblok1 = v[2];
      jblok2 = v[3];
      return;
    }
    case 3: {
      // The levels are read and checked to the last, but the table holds
      // levels 1..99 only; kyalloc stops a case with more levels than that.
      double v[100];
      double previous = 0.0;  // zdistrib[0], the bed
      for (int k = 1; k <= znumber; ++k) {
        double value;
        if (!in.readReal(value)) return;
        if (!within(value, 0.0, 100.0) || value < previous) reject();
        if (k < 100) v[k] = value;
        previous = value;
      }
      if (std::fabs(previous - 100.0) > 1e-05) reject();
      for (int k = 1; k <= znumber && k < 100; ++k) zdistrib[k] = v[k];
      return;
    }
    case 4: {
      int v[3];
      if (!in.readInts(v, 3)) return;
      for (int d = 0; d < 3; ++d)
        if (!within(v[d], 0, size[d] + 4)) reject();
      // G 4 gives a single cell: the second indexes keep what they had.
      const int box[6] = {v[0], i2_pointsource, v[1], j2_pointsource, v[2], k2_pointsource};
      readPointSource(in, box);
      return;
    }
    case 5: {
      int box[6];  // i, i2, j, j2, k, k2
      if (!in.readInts(box, 6)) return;
      const char* fault = nullptr;
      for (int d = 0; d < 3 && !fault; ++d)
        if (!within(box[2 * d], 0, size[d] + 4)) fault = "Wrong first indexes";
      for (int d = 0; d < 3 && !fault; ++d)
        if (!within(box[2 * d + 1], 0, size[d] + 4)) fault = "Wrong second indexes";
      for (int d = 0; d < 3 && !fault; ++d)
        if (box[2 * d] > box[2 * d + 1]) fault = "Wrong match beween indexes";
      if (fault) inputError(log, cformat("Input error for G 5 in control\n%s", fault).c_str());
      readPointSource(in, box);
      return;
    }
    case 6: {
      int node[3];
      double v[2];
      if (!in.readInts(node, 3) || !in.readReals(v, 2)) return;
      // The reference node indexes the surface arrays: it must lie in the
      // grid (0 means that none is given). Its level is only compared with
      // the top layer znumber + 1, which the surface update always uses.
      for (int d = 0; d < 3; ++d)
        if (!within(node[d], 0, size[d] + (d == 2 ? 1 : 0))) reject();
      iSurf = node[0];
      jSurf = node[1];
      kSurf = node[2];
      RelaxSurface = v[0];
      ConvSurface = std::fmin(std::fmax(v[1], 0.0001), 100.0);
      return;
    }
    case 9: {
      int v;
      if (!in.readInt(v)) return;
      if (!within(v, 1, xnumber)) errorFor(log, 'G', 9);
      SpecEnergy = v;
      return;
    }
    case 15: {
      double v;
      if (in.readReal(v)) MouseScale = std::fmin(std::fmax(v, 0.5), 2.0);
      return;
    }
    case 7: case 8: case 10: case 11: case 12: case 13: case 14:
      readTableRecord(in, 'G', number, log);
      return;
    default:
      return;
  }
}

void readW(CharSource& in, int number, TextFile& log) {
  auto reject = [&] { inputErrorFor(log, 'W', number); };
  switch (number) {
    case 1: {
      double v[3];  // ManningInit, discharge, level
      if (!in.readReals(v, 3)) return;
      if (!within(v[0], 1.0, 180.0) || !within(v[1], 0.0001, 1e6) || v[2] > 1000.0) reject();
      ManningInit = v[0];
      discharge = v[1];
      level = v[2];
      return;
    }
    case 2: {
      int count;
      if (!in.readInt(count)) return;
      // initarray holds the sections 1..299.
      if (!within(count, 0, 299)) reject();
      int v[300];
      int previous = 0;  // initarray[0]
      for (int n = 1; n <= count; ++n) {
        if (!in.readInt(v[n])) return;
        if (!within(v[n], 1, xnumber) || v[n] < previous) reject();
        previous = v[n];
      }
      initnumber = count;
      for (int n = 1; n <= count; ++n) initarray[n] = v[n];
      return;
    }
    case 3: {
      int count;
      if (!in.readInt(count)) return;
      if (!within(count, 1, 9)) reject();
      int joint[10], start[10];
      for (int n = 1; n <= count; ++n) {
        if (!in.readInt(joint[n]) || !in.readInt(start[n])) return;
        if (!within(joint[n], 1, xnumber) || !within(start[n], -(long long)xnumber, xnumber)) reject();
      }
      MBNo = count;
      for (int n = 1; n <= count; ++n) {
        MBSkjot[n] = joint[n];
        MBStart[n] = start[n];
      }
      return;
    }
    case 4: case 6: case 7:
      readTableRecord(in, 'W', number, log);
      return;
    default:  // W 5 belongs to the second pass
      return;
  }
}

// The data sets whose checks involve the grid sizes of G 1.
bool checkedAgainstTheGrid(int letter, int number) {
  switch (letter) {
    case 'G': return (number >= 2 && number <= 6) || number == 9 || (number >= 10 && number <= 14 && number != 12);
    case 'W': return number == 2 || number == 3 || number == 4 || number == 6 || number == 7;
    case 'P': return number == 3;
    default: return false;
  }
}

}  // namespace

void setControlDefaults() {
  // F
  debugging = 'N';
  convergence = convergenceOfCase = 1e-06;
  relax_morph = 0.5;
  iter_morph = 500;
  conv_morph = 0.01;
  SinReposeAngle = 1.0;
  ConcFormCoeff = 0.015;
  ConcFormTstar = 1.5;
  ConcFormDstar = 0.3;
  MaxBedChange = 0.1;
  EddyMult = 1.0;
  SedimentFormula = 'R';
  density = 2.65;
  shieldscoeff = 0.047;
  Schmidt = 1.0;
  StressDiff = 0.0;
  ArtDiff = 0.0;
  FlagWallAll = 1;
  XksWall = XksWallOfCase = -2.0;
  TimeStep = 0.0;
  SourDens = 0.0;
  InitPres = 0.0;
  IterF2 = 1;
  RelaxRhieChow = 1.0;
  MinPorosity = 0.35;
  RelaxPorosity = 2.0;
  FillPart = 0.0;
  FillCriteria = 0.0;
  TurbulenceModel = 0;
  RoughPoros1 = 0.5;
  RoughPoros2 = 0.8;
  DiamPoros = 0;
  ConvCoef = 0.3;
  SedimentScheme = 0;
  ADFlag = 1;
  ADSmearNo = 2;
  const long long convNo = 10LL * xnumber * ynumber;
  ADConvNo = convNo > INT_MAX ? INT_MAX : convNo < INT_MIN ? INT_MIN : static_cast<int>(convNo);
  ADSmearLim = 1.0;
  for (int& flag : BedFlags) flag = 0;
  PorosMult1 = 0.8;
  PorosMult2 = 0.8;
  // Option letters of F 7
  FlagBedslopeCorrection = 0;
  FlagDoubleI = 0;
  FlagDoubleJ = 0;
  FlagPlotVertical = 0;
  FlagInflowDirection = 0;
  FlagDiffNonVert = 1;
  FlagZ0Small = 0;
  FlagXCYC = 0;
  FlagInZero = 1;
  FlagBedPoros = 0;
  FlagFlowDirCor = 0;
  // K
  iterGlobalMax = 10;
  IterSurface = 9000;
  FlagWall = 0;
  FlagRoof = 1;
  const double relaxDefault[6] = {0.8, 0.8, 0.8, 0.2, 0.5, 0.5};
  const int sweepsDefault[6] = {1, 1, 1, 5, 1, 1};
  for (int n = 0; n < 6; ++n) {
    relax[n + 1] = relaxDefault[n];
    sweeps[n + 1] = sweepsDefault[n];
    blockcorr[n + 1] = 0;
    sou[n + 1] = 0;
    corr[n + 1] = 0;
  }
  conti = 'N';
  simple = 'Y';
  lcray = 'Y';
  // P
  xscale = yscale = zscale = 1.0;
  movex = movey = 0.0;
  FlagHomeView = 0;
  xnode = ynode = znode = 2;
  lnode = 1;
  graph = 'g';
  // G
  iblok1 = iblok2 = jblok1 = jblok2 = 0;
  i_pointsource = 0;
  for (int l = 1; l <= 19; ++l) pointsource[l] = 0.0;
  i2_pointsource = 0;
  iSurf = jSurf = kSurf = 0;
  RelaxSurface = 1.0;
  ConvSurface = 0.01;
  SpecEnergy = 0;
  MouseScale = 1.0;
  // W
  ManningInit = 50.0;
  MBNo = 0;
  // Others
  vgscale = cgscale = dgscale = kgscale = 1.0;
  GaussIter = 10;
  FlagSedimDial = 0;
  FlagSedimSolver = 0;
  BedRecIter = 5;
  FlagInitialized = 0;
}

void noteSkipped(CharSource& in, TextFile& log, const char* dataSet, bool numbered) {
  // Without a number I, N, S and B start a record only when their first value converts.
  if (!in.conversionFailed() || (!numbered && in.valuesConverted() == 0)) return;
  log.printf("Data set %s in control skipped: a value does not convert\n", dataSet);
}

void readDataSet(CharSource& in, int letter, TextFile& log) {
  switch (letter) {
    case 'I': case 'N': case 'S': {
      in.startValues();
      readTableRecord(in, letter, 0, log);
      const char name[2] = {static_cast<char>(letter), '\0'};
      noteSkipped(in, log, name, false);
      return;
    }
    case 'T':
      readTitle(in, Title);
      return;
    case 'F': case 'G': case 'H': case 'K': case 'P': case 'W':
      break;
    default:
      return;
  }
  int number;
  if (!in.readInt(number)) return;
  // Without a grid size (no G 1 taken, neither by the start-up's scan nor
  // earlier in the file) such a data set has nothing to be checked against:
  // the fault is the case's G 1, and it is reported as such.
  if (checkedAgainstTheGrid(letter, number) && (xnumber < 4 || ynumber < 4 || znumber < 4))
    inputError(log, "Input error for G 1 in control");
  if (letter != 'F' && letter != 'G') in.skipBlanks();
  in.startValues();
  switch (letter) {
    case 'F': readF(in, number, log); break;
    case 'G': readG(in, number, log); break;
    case 'H':
      if (within(number, 1, 4)) readTableRecord(in, 'H', number, log);
      break;
    case 'K': readK(in, number, log); break;
    case 'P': readP(in, number, log); break;
    case 'W': readW(in, number, log); break;
  }
  noteSkipped(in, log, cformat("%c %d", letter, number).c_str(), true);
}

void readRawField(CharSource& in, char* dest, int count) {
  // The field ends at its line end (a CR of CR CR LF included), which is left
  // to the scanner: a short line takes nothing of the next one, and the rest
  // of the field is blank.
  int n = 0;
  for (; n < count; ++n) {
    const int c = in.peek();
    if (c == EOF || c == '\n' || c == '\r') break;
    dest[n] = static_cast<char>(in.get());
  }
  for (; n < count; ++n) dest[n] = ' ';
}

void readTitle(CharSource& in, char* dest) {
  // At most 28 characters; the character that ends the title (the first that
  // is not printable, or the 29th) is consumed and stands as a blank.
  for (int n = 0;; ++n) {
    int c = in.get();
    if (n == 28 || c < 32 || c > 126) {
      dest[n] = ' ';
      dest[n + 1] = '\0';
      return;
    }
    dest[n] = static_cast<char>(c);
  }
}

void inputError(TextFile& log, const char* message, int code) {
  log.printf("%s", message);
  log.closeAndExit(code);
}
