// The sediment's eddy diffusivity over the whole field.
#include "model/diffusivity.h"

#include "model/flowfields.h"
#include "model/grid.h"
#include "model/parallel.h"

// Index 0 is left as it was. Plane i writes only its own part of diff, so the planes can run in
// any order.
void setSedimentDiffusivity() {
  const int ny = ynumber, nz = znumber;
  forEachPlane(1, xnumber + 1, [=](int i) {
    for (int j = 1; j <= ny + 1; ++j) {
      double* d = diff[i][j];
      const double *kin = kinen[i][j], *eps = epsilon[i][j];
      for (int k = 1; k <= nz + 1; ++k) d[k] = sedimentDiffusivity(kin[k], eps[k]);
    }
  });
}
