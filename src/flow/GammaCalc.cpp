// Effective viscosity: one pass that reads k and epsilon and writes gama.
#include "flow/GammaCalc.h"

#include "model/flowfields.h"
#include "model/grid.h"
#include "model/parallel.h"
#include "model/settings.h"

void GammaCalc() {
  const int nx = xnumber, ny = ynumber, nz = znumber;
  // 1000 Cmu: standard 0.09, RNG 0.085; other models get the standard
  // constant without factor (the wall laws stop them).
  double cm = 90.0, factor = 1.0;
  if (TurbulenceModel == 0 && Equation == 6) factor = 0.7692;
  if (TurbulenceModel == 1) {
    cm = 85.0;
    if (Equation >= 5) factor = 1.39;
  }
  forEachPlane(1, nx + 1, [&](int i) {
    for (int j = 1; j <= ny + 1; ++j) {
      double* g = gama[i][j];
      const double* kin = kinen[i][j];
      const double* eps = epsilon[i][j];
      const bool inner = i >= 2 && i <= nx && j >= 2 && j <= ny;
      g[1] = 0.001;
      for (int k = 2; k <= nz + 1; ++k)
        g[k] = inner ? (0.001 + cm * kin[k] * kin[k] / (eps[k] + 1e-20)) * factor : 0.001;
    }
  });
}
