// The pressure force in the momentum equations.
//
// The force on a cell is minus the sum of p A n over its faces; with the
// pressure differences D across the cell in each grid direction it is
// projected as the face vector areas times D: the mean of both faces of a
// direction (exact for a linear pressure on any cell shape). The
// single-block form takes it with the two-cell difference (2 D, hence the
// factor 0.25 on two faces); the multi-block form with the one-cell
// difference and the joints (the bank face that closes a side block's first
// section upstream).
#include "flow/pressure_source.h"

#include "flow/SimpleCorrections.h"
#include "flow/faceVectors.h"
#include "model/coefficients.h"
#include "model/fatal.h"
#include "model/files.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/parallel.h"

namespace {

template <bool MultiBlock, bool Boxes>
void subtractPressureForce(int component) {
  const int nx = xnumber, ny = ynumber, nz = znumber;
  forEachPlane(2, nx, [=](int i) {
    for (int j = 2; j <= ny; ++j) {
      const double *arX = m_ar_x[i][j], *arXlow = m_ar_x[i - 1][j], *arY = m_ar_y[i][j], *arYlow = m_ar_y[i][j - 1];
      const double* arZ = m_ar_z[i][j];
      double* const* nZ = m_vec_z[i][j];
      const double armap = m_armap[i][j];
      double* s = source[i][j];
      if (MultiBlock) {
        // The mean vector areas of both faces with the one-cell differences.
        for (int k = 2; k <= nz; ++k) {
          double di, dj, dk, S[3][3];
          cellDifferences<MultiBlock, Boxes>(Pres, i, j, k, di, dj, dk);
          meanFaceVectors(i, j, k, S);
          s[k] -= S[0][component] * di + S[1][component] * dj + S[2][component] * dk;
        }
        continue;
      }
      if (component == 2) {
        for (int k = 2; k <= nz; ++k) {
          double di, dj, dk;
          cellDifferences<MultiBlock, Boxes>(Pres, i, j, k, di, dj, dk);
          s[k] -= armap * dk;  // 0.5 m_armap times the two-cell difference
        }
        continue;
      }
      const double nXhigh = m_vec_x[i][j][component], nXlow = m_vec_x[i - 1][j][component];
      const double nYhigh = m_vec_y[i][j][component], nYlow = m_vec_y[i][j - 1][component];
      for (int k = 2; k <= nz; ++k) {
        double di, dj, dk;
        cellDifferences<MultiBlock, Boxes>(Pres, i, j, k, di, dj, dk);
        // 0.25 times both faces times the two-cell differences 2 D.
        s[k] -= 0.5 * ((arXlow[k] * nXlow + arX[k] * nXhigh) * di + (arYlow[k] * nYlow + arY[k] * nYhigh) * dj +
                       (arZ[k - 1] * nZ[k - 1][component] + arZ[k] * nZ[k][component]) * dk);
      }
    }
  });
}

}  // namespace

void pressure_source() {
  if (Equation < 1 || Equation > 3) {
    Log log;
    log.printf("Error for pressure gradient calculation");
    log.closeAndExit(-5);
  }
  const int component = Equation - 1;
  withCellDifferences(
      [component]<bool MultiBlock, bool Boxes>() { subtractPressureForce<MultiBlock, Boxes>(component); });
}
