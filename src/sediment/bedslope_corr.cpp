// Bed-slope correction.
//
// The bed face of a column has the upward unit normal n (metric); the bed
// slopes are sx = nx/nz, sy = ny/nz, and t = sx ex + sy ey is the slope along
// the unit direction e of the near-bed velocity, positive where the bed falls
// in the direction of the flow. G = 1/sqrt(t^2 + 1) is the cosine of that
// slope: a grain is easier to move downslope (factor G < 1) and harder
// upslope (1/G > 1). Only the slope along the flow counts; the transverse
// slope and the angle of repose take no part.
#include "sediment/bedslope_corr.h"

#include <cmath>

#include "flow/EquationSystem.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/sediment.h"

void bedslope_corr() {
  // The factors are computed whether or not the log can be opened; nothing
  // is written to it.
  touchLog();
  const int x = xnumber, y = ynumber;
  for (int i = 2; i <= x; ++i)
    for (int j = 2; j <= y; ++j) {
      const double* n = m_vec_z[i][j][1];
      const double sx = n[0] / (n[2] + 1e-10), sy = n[1] / (n[2] + 1e-10);
      const double u = xvel[i][j][2], v = yvel[i][j][2];
      const double s = std::sqrt(u * u + v * v) + 1e-10;
      const double t = sx * (u / s) + sy * (v / s);
      const double G = std::sqrt(1.0 / (t * t + 1.0));
      bedslope_correction[i][j] = t > 1e-20 ? G : 1.0 / (G + 1e-10);
    }
  for (int j = 2; j <= y; ++j) {
    bedslope_correction[1][j] = bedslope_correction[2][j];
    bedslope_correction[x + 1][j] = bedslope_correction[x][j];
  }
}
