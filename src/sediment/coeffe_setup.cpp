// Sediment coefficients.
//
// Horizontal faces: convection F = 0.001 flow (m3/s) and diffusion
// conductance D = Gamma A / (dP + dN) from the eddy diffusivity diff
// interpolated to the face, combined by Patankar's power law:
//   low cell toward high: D A(P) + max(-F, 0),  high toward low: D A(P) + max(F, 0),
// P = |F| / D. The inlet, outlet and bank faces, and every face under option
// A, carry convection only.
//
// Vertical faces: F = 0.001 flow3 - w A_plan, so the settling flux w A c
// crosses every horizontal face downwards. The bed face carries no
// coefficient (the bed cell's centre coefficient keeps the settling flux out
// through it: that is the deposition, which the bed-cell rules balance), and
// the surface face keeps only the settling part, toward a surface value that
// holds no sediment: nothing crosses the water surface. A wall face (WallK)
// carries nothing; the centre coefficient of its cell is corrected by the
// settling flux the face no longer carries. Blocked-out boxes get 1e30 added
// to their centre coefficient and blocked columns 1e25 in it, in both schemes;
// the faces toward a blocked column are closed like walls.
//
// The second-order scheme extrapolates the convected face value from the two
// upwind cells (the flow's face rule) except next to the bed, the surface and
// walls, where the face is first-order upwind on both sides, so that the
// flux that leaves one cell is the flux the next one receives.
#include "sediment/coeffe_setup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "flow/EquationSystem.h"
#include "flow/coeffe_SOU.h"
#include "flow/coeffe_flow.h"
#include "model/coefficients.h"
#include "model/fatal.h"
#include "model/files.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/parallel.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/status.h"
#include "model/tables.h"

namespace {

constexpr double BlockedBox = 1e30;
constexpr double BlockedColumn = 1e25;

bool quiet() { return debugging == 'E'; }

void openOrExit(Log& log) {
  if (log.ok()) return;
  statusText(mc_message, "cannot open file 'boogie' ");
  fatal_exit(-3);
}

// One face of the power law; without diffusion where `diffusive` is false.
inline void powerLawFace(double F, double D, bool diffusive, double& lowToHigh, double& highToLow) {
  const double peclet = std::min(std::fabs(F / (D + 1e-20)), 20.0);
  const double DA = diffusive ? D * powerLawFactor(peclet) : 0.0;
  lowToHigh = DA + std::max(-F, 0.0);
  highToLow = DA + std::max(F, 0.0);
}

// Plane i writes aw of plane i and ae of plane i + 1 across i (no other
// plane writes them) and an and as of its own cells across j.
void horizontalFaces() {
  const int x = xnumber, y = ynumber, z = znumber;
  const bool diffusion = FlagDiffNonVert != 0;
  forEachPlane(1, x, [=](int i) {
    const bool diffusive = diffusion && i != 1 && i != x;
    for (int j = 2; j <= y; ++j) {
      const double *F = flow1[i][j], *d1 = m_dist_x[i][j], *d2 = m_dist_x[i + 1][j];
      const double *g1 = diff[i][j], *g2 = diff[i + 1][j], *a = m_ar_x[i][j];
      double *low = aw[i][j], *high = ae[i + 1][j];
      for (int k = 2; k <= z; ++k)
        powerLawFace(0.001 * F[k], faceConductance(d1[k], d2[k], g1[k], g2[k], a[k]), diffusive, low[k], high[k]);
    }
    if (i < 2) return;
    for (int j = 1; j <= y; ++j) {
      const bool diffusive = diffusion && j != 1 && j != y;
      const double *F = flow2[i][j], *d1 = m_dist_y[i][j], *d2 = m_dist_y[i][j + 1];
      const double *g1 = diff[i][j], *g2 = diff[i][j + 1], *a = m_ar_y[i][j];
      double *low = an[i][j], *high = as[i][j + 1];
      for (int k = 2; k <= z; ++k)
        powerLawFace(0.001 * F[k], faceConductance(d1[k], d2[k], g1[k], g2[k], a[k]), diffusive, low[k], high[k]);
    }
  });
}

// Runs a coefficient routine of the flow for the sediment equation: its
// effective viscosity is the sediment diffusivity in mass units, and the
// equation is a scalar one (no momentum stress term), whatever equation the
// flow solver assembled last.
void flowRoutine(void (*routine)()) {
  const int x = xnumber, y = ynumber, z = znumber;
  forEachPlane(0, x + 1, [=](int i) {
    for (int j = 0; j <= y + 1; ++j)
      for (int k = 0; k <= z + 1; ++k) gama[i][j][k] = 1000.0 * diff[i][j][k];
  });
  const int equation = Equation;
  Equation = 5;
  routine();
  Equation = equation;
}

// After a flow routine: the inlet and outlet entries, then kg/s to m3/s.
void toVolumeUnits(bool second) {
  const int x = xnumber, y = ynumber, z = znumber;
  for (int j = 2; j <= y; ++j)
    for (int k = 2; k <= z; ++k) {
      ae[x + 1][j][k] = std::max(flow1[x][j][k], 0.0);
      aw[1][j][k] = std::max(-flow1[1][j][k], 0.0);
    }
  double*** first[] = {an, as, aw, ae};
  double*** seconds[] = {ann, ass, aww, aee};
  forEachPlane(1, x + 1, [&](int i) {
    for (int j = 1; j <= y + 1; ++j)
      for (int k = 2; k <= z; ++k) {
        for (double*** a : first) a[i][j][k] *= 0.001;
        if (second)
          for (double*** a : seconds) a[i][j][k] *= 0.001;
      }
  });
}

// The vertical face flux of size l between cells k and k+1 of column (i, j).
inline double verticalFlux(int i, int j, int k, double w) { return 0.001 * flow3[i][j][k] - w * m_armap[i][j]; }

inline double verticalConductance(int i, int j, int k) {
  const double* dz = m_dist_z[i][j];
  const double* g = diff[i][j];
  return faceConductance(dz[k], dz[k + 1], g[k], g[k + 1], m_armap[i][j]);
}

// A wall between cells k and k+1 of the column.
inline bool wallFace(const int* wk, int k) { return wk[k] == -1 || wk[k + 1] == 1; }

void verticalPowerLaw() {
  const int z = znumber;
  for (int l = 1; l <= lnumber; ++l) {
    const double w = fallvelo[l];
    forEachPlane(2, xnumber, [=](int i) {
      for (int j = 2; j <= ynumber; ++j) {
        double *top = at[l][i][j], *bottom = ab[l][i][j];
        for (int k = 2; k <= z; ++k) {
          const double F = verticalFlux(i, j, k, w);
          double DA = 0.0;  // the surface face carries no diffusion
          if (k < z) {
            const double D = verticalConductance(i, j, k);
            DA = D * powerLawFactor(std::min(std::fabs(F / (D + 1e-30)), 20.0));
          }
          top[k] = DA + std::max(-F, 0.0);
          bottom[k + 1] = DA + std::max(F, 0.0);
        }
        bottom[2] = 0.0;
        bottom[z + 1] = 0.0;
      }
    });
  }
}

// The last face conductance times power-law factor of a column, for the dump.
double lastDA;

void verticalSecondOrder() {
  const int z = znumber;
  // The last DA of each plane, taken over in the order of the planes.
  std::vector<double> planeDA(static_cast<std::size_t>(xnumber + 1));
  std::vector<char> planeHasDA(static_cast<std::size_t>(xnumber + 1));
  for (int l = 1; l <= lnumber; ++l) {
    const double w = fallvelo[l];
    std::fill(planeHasDA.begin(), planeHasDA.end(), 0);
    forEachPlane(2, xnumber, [&, w](int i) {
      for (int j = 2; j <= ynumber; ++j) {
        double *top = at[l][i][j], *bottom = ab[l][i][j], *top2 = catt[l][i][j], *bottom2 = cabb[l][i][j];
        const double* dz = m_dist_z[i][j];
        const int* wk = WallK[i][j];
        for (int k = 2; k <= z + 1; ++k) top[k] = bottom[k] = top2[k] = bottom2[k] = 0.0;
        for (int k = 2; k <= z - 1; ++k) {
          if (wallFace(wk, k)) continue;
          const double F = verticalFlux(i, j, k, w);
          const double D = verticalConductance(i, j, k);
          const double DA = D * powerLawFactor(std::fabs(F / (D + 1e-30)));
          planeDA[i] = DA;
          planeHasDA[i] = 1;
          // The bed cell is a boundary value with no second neighbour: no
          // stencil reaches it but the one of the face above it, which is
          // first-order on both sides. Walls cut the extrapolation as well.
          const bool firstUp = k <= 3 || wallFace(wk, k - 1);
          const bool firstDown = k == 2 || k + 1 == z || wallFace(wk, k + 1);
          souFace(F, DA, {dz[k], dz[k + 1], dz[k - 1], dz[k + 2]}, firstUp, firstDown,
                  {top[k], bottom[k + 1], bottom[k], top[k + 1], top2[k], bottom2[k + 1]});
        }
        // The surface face: only settling, toward a surface value without sediment.
        top[z] = std::max(-verticalFlux(i, j, z, w), 0.0);
        bottom[z + 1] = 0.0;
      }
    });
    for (int i = 2; i <= xnumber; ++i)
      if (planeHasDA[i]) lastDA = planeDA[i];
  }
}

// Wall faces carry nothing. Across i and j (power law only: the flow's
// routines have zeroed their own wall faces); across k for every size, with
// the settling flux that the closed face no longer carries put into the
// centre coefficient (not in the bed cell, whose settling flux is the deposition).
void walls(bool horizontal) {
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) {
        if (horizontal) {
          const int wi = WallI[i][j][k], wj = WallJ[i][j][k];
          if (wi == 1) ae[i][j][k] = aw[i - 1][j][k] = 0.0;
          if (wi == -1) aw[i][j][k] = ae[i + 1][j][k] = 0.0;
          if (wj == 1) as[i][j][k] = an[i][j - 1][k] = 0.0;
          if (wj == -1) an[i][j][k] = as[i][j + 1][k] = 0.0;
        }
        const int wk = WallK[i][j][k];
        if (wk != 1 && wk != -1) continue;
        for (int l = 1; l <= lnumber; ++l) {
          const double settling = fallvelo[l] * m_armap[i][j];
          if (wk == 1) {
            ab[l][i][j][k] = at[l][i][j][k - 1] = 0.0;
            if (k != 2) ap[l][i][j][k] = -settling;
          } else {
            at[l][i][j][k] = ab[l][i][j][k + 1] = 0.0;
            if (k != 2) ap[l][i][j][k] = settling;
          }
        }
      }
}

void blockedBoxes() {
  for (int n = 1; n <= OutBlockNo && n < 20; ++n) {
    const OutBlockRecord& b = OutBlock[n];
    for (int l = 1; l <= lnumber; ++l)
      for (int i = b.i1; i <= b.i2; ++i)
        for (int j = b.j1; j <= b.j2; ++j)
          for (int k = b.k1; k <= b.k2; ++k) ap[l][i][j][k] += BlockedBox;
  }
}

// Blocked columns (G 2) hold no water for the sediment: the faces toward a
// blocked column carry nothing, as walls, so that no sediment enters or
// leaves it (its centre coefficient of 1e25 would otherwise make it a sink).
// The water flow does not know these columns and may still cross such a
// face; the cell beside it then gets the water that crosses the face into
// its centre coefficient (F leaving through the face: ap -= F), as the face's
// two coefficients gave it before, so that what it sends on is what it
// receives and no sediment is made or lost: water from the blocked column
// comes clear, and the sediment that water would carry into it stays in the
// cell. With the second-order scheme the second neighbours that reach into
// or across a blocked column are cut as well.
void blockedColumns(bool second) {
  if (iblok1 < 2 || !kblok) return;
  const int x = xnumber, y = ynumber;
  auto open = [&](int i, int j) { return i >= 2 && i <= x && j >= 2 && j <= y && kblok[i][j] != 0; };
  for (int i = 2; i <= x; ++i)
    for (int j = 2; j <= y; ++j) {
      if (kblok[i][j] != 0) continue;
      for (int k = 2; k <= znumber; ++k) {
        // Per neighbour: its coefficient toward the blocked column, and the
        // blocked column's toward it.
        struct Face {
          int i, j;
          double toward, from;
        } faces[4] = {{i - 1, j, aw[i - 1][j][k], ae[i][j][k]},
                      {i + 1, j, ae[i + 1][j][k], aw[i][j][k]},
                      {i, j - 1, an[i][j - 1][k], as[i][j][k]},
                      {i, j + 1, as[i][j + 1][k], an[i][j][k]}};
        for (const Face& f : faces)
          if (open(f.i, f.j))
            for (int l = 1; l <= lnumber; ++l) ap[l][f.i][f.j][k] += f.toward - f.from;
        ae[i][j][k] = aw[i][j][k] = as[i][j][k] = an[i][j][k] = 0.0;
        aw[i - 1][j][k] = ae[i + 1][j][k] = an[i][j - 1][k] = as[i][j + 1][k] = 0.0;
        if (!second) continue;
        aee[i][j][k] = aww[i][j][k] = ass[i][j][k] = ann[i][j][k] = 0.0;
        aww[i - 1][j][k] = aee[i + 1][j][k] = ann[i][j - 1][k] = ass[i][j + 1][k] = 0.0;
        if (i >= 3) aww[i - 2][j][k] = 0.0;
        if (i + 2 <= x + 1) aee[i + 2][j][k] = 0.0;
        if (j >= 3) ann[i][j - 2][k] = 0.0;
        if (j + 2 <= y + 1) ass[i][j + 2][k] = 0.0;
      }
    }
}

// The water flow knows only the blocked-out boxes of G 13, not the blocked
// columns of G 2: where its flow enters the G 2 box the sediment sees walls
// that the water does not. One warning line names the box and the water that
// flows into it (kg/s).
void warnFlowIntoBlockedColumns(Log& log) {
  if (iblok1 < 2 || !flow1 || !flow2) return;
  double into = 0.0;
  for (int k = 2; k <= znumber; ++k) {
    for (int j = jblok1; j <= jblok2; ++j)
      into += std::max(flow1[iblok1 - 1][j][k], 0.0) + std::max(-flow1[iblok2][j][k], 0.0);
    for (int i = iblok1; i <= iblok2; ++i)
      into += std::max(flow2[i][jblok1 - 1][k], 0.0) + std::max(-flow2[i][jblok2][k], 0.0);
  }
  if (into > 1e-3)
    log.printf("Warning: the water flow enters the blocked columns of G 2 (i %d-%d, j %d-%d): %g kg/s, "
               "which the sediment takes as walls\n",
               iblok1, iblok2, jblok1, jblok2, into);
}

void dumpCell(Log& log, int i, int j, int k, int l) {
  log.printf("after last coefficient calculation\n");
  log.printf("i=%d j=%d k=%d l=%d ap = %e\n", i, j, k, l, ap[l][i][j][k]);
  log.printf("y+ = %e y- = %e x- = %e x+ = %e\n", an[i][j][k], as[i][j][k], ae[i][j][k], aw[i][j][k]);
  log.printf("y++ = %e y-- = %e x-- = %e x++ = %e\n", ann[i][j][k], ass[i][j][k], aee[i][j][k], aww[i][j][k]);
  log.printf("top = %e top++ = %e bot = %e \n", at[l][i][j][k], catt[l][i][j][k], cabb[l][i][j][k]);
  log.printf("asc = %e diff = %e\n", lastDA, diff[i][j][k]);
}

// ap = the sum of the neighbour coefficients plus the wall and box terms;
// 1e25 in blocked columns. 1 after the first cell without a usable value.
int centreCoefficients(Log& log, bool second) {
  const int z = znumber;
  for (int l = 1; l <= lnumber; ++l) {
    for (int i = 2; i <= xnumber; ++i) {
      for (int j = 2; j <= ynumber; ++j) {
        double* c = ap[l][i][j];
        const double *e = ae[i][j], *w = aw[i][j], *s = as[i][j], *n = an[i][j];
        const double *t = at[l][i][j], *b = ab[l][i][j];
        for (int k = 2; k <= z; ++k) {
          double sum = n[k] + s[k] + e[k] + w[k] + t[k] + b[k];
          if (second)
            sum += ann[i][j][k] + ass[i][j][k] + aee[i][j][k] + aww[i][j][k] + catt[l][i][j][k] + cabb[l][i][j][k];
          c[k] = kblok[i][j] == 0 ? BlockedColumn : sum + c[k];
          if (second && debugging == 'C' && i == 22 && l == 2) dumpCell(log, i, j, k, l);
          if (quiet()) continue;
          if (!second && !(c[k] >= 1e-8) && Pi1MultiBlock[i][j][0] == 0) {
            log.printf("Error, ap(%d,%d,%d,%d) = %g\n", i, j, k, l, c[k]);
            statusText(mc_message, "ap(%d,%d,%d,%d) is zero", i, j, k, l);
            return 1;
          }
          if (second && !(c[k] > 0.0)) {
            log.printf("ap is zero for x= %d y=%d z=%d\n", i, j, k);
            statusText(mc_message, "ap is zero for x= %d y=%d ", i, j);
            return 1;
          }
        }
      }
      if (!second && !quiet()) {
        statusText(mc_message, "In coeffe-setup2, i = %d, l = %d", i, l);
        show();
      }
    }
    if (second && !quiet()) {
      statusText(mc_message, "Have generated coeff. for size %d", l);
      show();
    }
  }
  return 0;
}

}  // namespace

void coeffe_setup() {
  {
    Log log;
    openOrExit(log);
    if (!quiet()) {
      log.printf("In the beginning of coeff-generator\n");
      statusText(mc_program, "In coeff-generator ");
      show();
    }
    horizontalFaces();
  }
  const bool second = SedimentScheme == 1;
  const bool flowRoutines = second || MBNo > 0;
  if (second)
    flowRoutine(coeffe_SOU);
  else if (MBNo > 0)
    flowRoutine(coeffe_flow);
  Log log;
  openOrExit(log);
  if (flowRoutines) toVolumeUnits(second && secondNeighboursExist());
  if (!quiet()) {
    statusText(mc_message, "Have generated metric coeff.");
    show();
  }
}

int coeffe_setup2() {
  Log log;
  if (!log.ok()) statusText(mc_message, "cannot open file 'boogie' ");
  for (int l = 1; l <= lnumber; ++l)
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) ap[l][i][j][k] = 0.0;
  if (!quiet()) {
    statusText(mc_message, "In coeffe_setup2");
    show();
  }
  const bool second = SedimentScheme == 1 && catt && cabb && secondNeighboursExist();
  if (second)
    verticalSecondOrder();
  else
    verticalPowerLaw();
  walls(!second);
  blockedColumns(second);
  warnFlowIntoBlockedColumns(log);
  blockedBoxes();
  const int status = centreCoefficients(log, second);
  if (status != 0) return status;
  if (!quiet()) {
    statusText(mc_message, "Have generated coeff. for size %d", lnumber);
    show();
  }
  return 0;
}
