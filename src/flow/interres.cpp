// Vertical profiles at the plan points of `interpol`, written to `interres`:
// each profile is the inverse-distance mean of the four cells around the grid
// node nearest to the point.
#include "flow/interres.h"

#include <cmath>

#include "model/files.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/sediment.h"
#include "model/tables.h"

namespace {

constexpr int MaxPoints = 1000;
constexpr int InterpolScanBound = 30000;
// Nodes at this plan distance or farther are never the nearest.
constexpr double FarDistance = 10000.0;

// The four cells around node (i, j) with their weights.
struct CellFan {
  int i[4], j[4];
  double w[4], sum;
  double mean(double*** a, int k) const {
    double s = 0;
    for (int c = 0; c < 4; ++c) s += w[c] * a[i[c]][j[c]][k];
    return s / sum;
  }
};

// The nearest node over i 1..x+1, j 1..y+1; the first of equally near nodes wins.
bool nearestNode(double xp, double yp, int& ni, int& nj) {
  double best = FarDistance;
  bool found = false;
  for (int i = 1; i <= xnumber + 1; ++i)
    for (int j = 1; j <= ynumber + 1; ++j) {
      const double d = std::sqrt((xval[i][j] - xp) * (xval[i][j] - xp) + (yval[i][j] - yp) * (yval[i][j] - yp));
      if (d < best) {
        best = d;
        ni = i;
        nj = j;
        found = true;
      }
    }
  return found;
}

// Cells (i, j), (i+1, j), (i, j+1), (i+1, j+1); cell (a, b) lies between grid
// lines a-1, a and b-1, b, its centre the mean of its four corner nodes.
CellFan fanAround(int i, int j, double xp, double yp) {
  CellFan f{};
  for (int c = 0; c < 4; ++c) {
    const int a = i + c % 2, b = j + c / 2;
    const double xc = 0.25 * (xval[a][b] + xval[a - 1][b] + xval[a][b - 1] + xval[a - 1][b - 1]);
    const double yc = 0.25 * (yval[a][b] + yval[a - 1][b] + yval[a][b - 1] + yval[a - 1][b - 1]);
    f.i[c] = a;
    f.j[c] = b;
    f.w[c] = 1.0 / (std::sqrt((xc - xp) * (xc - xp) + (yc - yp) * (yc - yp)) + 1e-06);
    f.sum += f.w[c];
  }
  return f;
}

// The level of profile line k, taken at the node: the top node, the bed node,
// else midway between the nodes below and above the cell centre.
double levelAt(int i, int j, int k) {
  if (k == znumber + 1) return zval[i][j][znumber];
  if (k == 1) return zval[i][j][1];
  return 0.5 * (zval[i][j][k] + zval[i][j][k - 1]);
}

}  // namespace

int readInterpol(CharSource& in) {
  int n = 0;
  for (int step = 0; step < InterpolScanBound && n < MaxPoints; ++step) {
    const int c = in.get();
    if (c == EOF) break;
    if (c != 'M') continue;
    double x = 0, y = 0;
    // A point whose two values do not both convert is skipped.
    if (in.readReal(x) && in.readReal(y)) {
      xint[n] = x;
      yint[n] = y;
      ++n;
    }
  }
  return n;
}

void writeInterres(int points) {
  TextFile out("interres", TextFile::Replace);
  if (!out.ok()) outputFileError("cannot open file 'interres' ");
  // After a sediment computation the profiles are concentrations.
  const bool velocities = conc[lnumber][2][2][0] < 1e-08;
  for (int p = 0; p < points; ++p) {
    const double xp = xint[p], yp = yint[p];
    int i = 0, j = 0;
    if (!nearestNode(xp, yp, i, j) || i <= 1 || i >= xnumber || j <= 1 || j >= ynumber) {
      out.printf("M %lf %lf not inside geometry\n", xp, yp);
      continue;
    }
    const CellFan fan = fanAround(i, j, xp, yp);
    if (velocities) {
      out.printf("M %lf %lf\n", xp, yp);
      for (int k = znumber + 1; k >= 1; --k)
        out.printf("%lf %lf %lf %lf %lf %lf\n", levelAt(i, j, k), fan.mean(xvel, k), fan.mean(yvel, k),
                   fan.mean(zvel, k), fan.mean(kinen, k), fan.mean(epsilon, k));
    } else {
      for (int l = 0; l <= lnumber; ++l) {
        out.printf("C %lf %lf, size = %d\n", xp, yp, l);
        for (int k = znumber + 1; k >= 1; --k) out.printf("%lf %e\n", levelAt(i, j, k), fan.mean(conc[l], k));
      }
    }
  }
  if (!out.close()) outputFileError("cannot open file 'interres' ");
}
