// Bed-cell rules and bed composition.
//
// Rules for the bed cell of a size, in this order:
//  1. (active cells) c = max(In / S, cb): at least the equilibrium value,
//     more when the flow brings more;
//  2. one of: the relaxed linear extrapolation of the two cells above it,
//     limited to [cb, Ml] (BedFlags[5] = 1, which makes 3 and 4 inert); the
//     extrapolation alone (BedFlags[2] = 2); c >= the cell above (BedFlags[2] = 1);
//  3. no erosion (BedFlags[3]): c <= In / Out, where E = 0;
//  4. under the inflow value (BedFlags[4]): c <= Ml, the largest boundary value.
// A cell without coefficients (S = 0) takes cb; where nothing can leave the
// cell (Out = 0) it cannot erode, and rule 3 has nothing to limit.
#include "sediment/bedcell.h"

#include <algorithm>
#include <cmath>

#include "model/coefficients.h"
#include "model/files.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/tables.h"

namespace {

constexpr int MaxSizes = 20;

// Linear extrapolation of cells 3 and 4 to the centre of cell 2.
double e1 = 2.0, e2 = -1.0;
double inflowMax[MaxSizes];

// Sediment entering bed cell (i, j) through the joints of side blocks: every
// G 7 joint record of a block with a G 12 record whose section is i, whose
// level range starts at the bed cell and whose j range holds j. The joint's
// water mass flux (kg/s) times 0.001 times the given concentration is m3/s of
// sediment.
double sideSourceIn(int l, int i, int j) {
  if (SedSourceNo < 1 || l > 10) return 0.0;
  double sum = 0.0;
  for (int n = 1; n <= IONo && n < 20; ++n) {
    const IORecord& r = IO[n];
    const int b = r.side - 10;
    if (r.side <= 3 || b < 1 || b > MBNo) continue;
    const SedSourceRecord* s = sedSourceOf(b);
    if (!s || MBSkjot[b] != i || r.b1 != 2 || j < r.a1 || j > r.a2) continue;
    sum += 0.001 * MBFlow[b][0][j][2] * s->concentration[l];
  }
  return sum;
}

}  // namespace

bool activeBed(int i, int j) { return OBlok[i][j][2] != 0 && (!kblok || kblok[i][j] != 0); }

const SedSourceRecord* sedSourceOf(int b) {
  const SedSourceRecord* found = nullptr;
  for (int s = 1; s <= SedSourceNo && s < 20; ++s)
    if (SedSource[s].block == b) found = &SedSource[s];
  return found;
}

BedExchange bedExchange(int l, int i, int j, bool sideSources) {
  double*** c = conc[l];
  double cim = c[i - 1][j][2], cjm = c[i][j - 1][2], cjp = c[i][j + 1][2];
  double outIm = aw[i - 1][j][2], outIp = ae[i + 1][j][2], outJm = an[i][j - 1][2], outJp = as[i][j + 1][2];
  double own;
  if (MBNo > 0) {
    const int* here = Pi1MultiBlock[i][j];
    if (here[0] != 0) {
      cim = c[here[0]][here[1]][2];
      outIm = here[1] == 2 ? as[here[0]][2][2] : an[here[0]][here[1]][2];
    }
    // The last section of a block: what leaves through its end face.
    if (Pi1MultiBlock[i + 1][j][0] != 0) outIp = std::max(0.001 * flow1[i][j][2], 0.0);
    const int* right = Pj1MultiBlock[i];
    if (j == 2 && right[0] != 0) {
      cjm = c[right[0]][right[1]][2];
      outJm = ae[right[0]][right[1]][2];
    }
    const int* left = Pj2MultiBlock[i];
    if (j == ynumber && left[0] != 0) {
      cjp = c[left[0]][left[1]][2];
      outJp = ae[left[0]][left[1]][2];
    }
    own = ap[l][i][j][2];
  } else {
    own = an[i][j][2] + as[i][j][2] + aw[i][j][2] + ae[i][j][2] + at[l][i][j][2];
  }
  BedExchange x;
  x.c = c[i][j][2];
  x.in = an[i][j][2] * cjp + as[i][j][2] * cjm + aw[i][j][2] * c[i + 1][j][2] + ae[i][j][2] * cim +
         at[l][i][j][2] * c[i][j][3];
  if (sideSources) x.in += sideSourceIn(l, i, j);
  x.own = own;
  x.out = outJm + outJp + outIp + outIm + ab[l][i][j][3];
  return x;
}

void bedcell_prepare() {
  const double* d = m_dist_z[2][2];
  const double below = d[3] + d[4];
  if (below > 0.0) {
    e1 = (d[2] + 2.0 * d[3] + d[4]) / below;
    e2 = -(d[2] + d[3]) / below;
  } else {
    e1 = 2.0;
    e2 = -1.0;
  }
  for (int l = 1; l <= lnumber && l < MaxSizes; ++l) {
    double*** c = conc[l];
    double m = 0.0;
    for (int i = 2; i <= xnumber; ++i) m = std::max({m, c[i][1][2], c[i][ynumber + 1][2]});
    for (int j = 2; j <= ynumber; ++j) m = std::max({m, c[1][j][2], c[xnumber + 1][j][2]});
    inflowMax[l] = m;
  }
}

double bedcell_inflowMaximum(int l) { return l >= 1 && l < MaxSizes ? inflowMax[l] : 0.0; }

void bedcell_rules(int l) {
  const double r = relax_morph, ml = bedcell_inflowMaximum(l);
  const bool limited = BedFlags[5] == 1;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      double* col = conc[l][i][j];
      const double cb = col[0] * bedgrain[l][i][j];
      const bool active = activeBed(i, j);
      const BedExchange x = bedExchange(l, i, j, false);
      double c = col[2];
      if (active) {
        const double cn = x.own > 1e-30 ? x.in / x.own : cb;
        c = std::max(cn, cb);
      }
      const double extrapolated = (1.0 - r) * c + r * (e1 * col[3] + e2 * col[4]);
      if (limited) {
        col[2] = std::min(std::max(std::max(col[3], extrapolated), cb), ml);
        continue;
      }
      if (BedFlags[2] == 2)
        c = std::max(col[3], extrapolated);
      else if (BedFlags[2] == 1)
        c = std::max(c, col[3]);
      if (BedFlags[3] >= 1 && active && x.out > 1e-30) c = std::min(c, x.in / x.out);
      if (BedFlags[4] >= 1) c = std::min(c, ml);
      col[2] = c;
    }
}

namespace {

// By deposition: the sizes that deposit take the composition of the deposit,
// d = E / (sum of the positive E), mixed half and half into their old
// fraction; the others keep theirs. The column is then scaled to add up to 1.
void byDeposition(int i, int j) {
  const int L = lnumber;
  double E[MaxSizes], positive = 0.0;
  for (int l = 1; l <= L; ++l) {
    E[l] = bedExchange(l, i, j, true).deposition();
    if (E[l] > 0.0) positive += E[l];
  }
  if (!(positive > 0.0)) return;
  double sum = 0.0;
  for (int l = 1; l <= L; ++l) {
    double& p = bedgrain[l][i][j];
    if (E[l] > 0.0) p = 0.5 * p + 0.5 * E[l] / positive;
    sum += p;
  }
  if (sum > 1e-20)
    for (int l = 1; l <= L; ++l) bedgrain[l][i][j] /= sum;
}

// By erosion and deposition: a relaxed fixed-point iteration of the column's
// fractions; false when it did not settle in 1000 passes.
bool byErosionAndDeposition(int i, int j, double& change) {
  const int L = lnumber;
  double in[MaxSizes], leaving[MaxSizes], mean = 0.0;
  for (int l = 1; l <= L; ++l) {
    const BedExchange x = bedExchange(l, i, j, true);
    in[l] = x.in;
    leaving[l] = x.out * x.c;
    mean += x.in - leaving[l];
  }
  mean /= L;
  const double P = std::max(mean, 0.0);
  for (int pass = 0; pass < 1000; ++pass) {
    change = 0.0;
    double sum = 0.0, old[MaxSizes];
    for (int l = 1; l <= L; ++l) {
      double& p = bedgrain[l][i][j];
      old[l] = p;
      const double R = std::max(0.0, -mean * BedGrainOriginal[l][i][j]);
      const double f = (in[l] + R) / (leaving[l] + P + 1e-20);
      p = std::max(0.0, 0.5 * p + 0.5 * f);
      sum += p;
    }
    if (sum > 1.0) {
      for (int l = 1; l <= L; ++l) bedgrain[l][i][j] /= sum;
    } else if (in[1] < 1e-20) {
      bedgrain[1][i][j] = 1.0 - (sum - bedgrain[1][i][j]);
    }
    // The size of the change, not its sign: opposite changes must not cancel.
    for (int l = 1; l <= L; ++l) change += std::fabs(bedgrain[l][i][j] - old[l]);
    change /= L;
    if (change < 0.0001) return true;
  }
  return false;
}

}  // namespace

bool bedcell_compositionActive() {
  return lnumber >= 2 && lnumber < MaxSizes && (BedFlags[1] == 1 || BedFlags[1] == 2 || BedFlags[5] == 2);
}

void bedcell_composition(TextFile& log) {
  if (!bedcell_compositionActive()) return;
  const bool deposition = BedFlags[1] == 1;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      if (!activeBed(i, j)) continue;
      if (deposition) {
        byDeposition(i, j);
        continue;
      }
      double change = 0.0;
      if (!byErosionAndDeposition(i, j, change))
        log.printf("Non-convergence for bed composition, %d %d %e\n", i, j, change);
    }
}
