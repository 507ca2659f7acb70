// Porous bed layer: a rock fill or very rough bed that the water flows
// through with a drag growing with the solid fraction.
//
// Each column's layer has four rising levels L0..L3 (bottom to top) with a
// porosity n at each. Walking a column down from the top, a cell takes part
// when its top face lies below L3. The first such cell (the transition cell,
// unless the layer reaches the top cell) gets the rough-wall friction of the
// layer's top; the cells below it get the drag 3000 (1 - n) / n^3 V |u| u / d
// of grains of size d, and a fixed k. Epsilon is fixed in every cell whose
// top face lies at or below L3.
#include "flow/porbed.h"

#include <algorithm>
#include <cmath>

#include "model/coefficients.h"
#include "model/fatal.h"
#include "model/files.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/kyalloc.h"
#include "model/scanner.h"
#include "model/settings.h"
#include "model/status.h"

namespace {

// Wall factor of the transition cell: max(ln(30 h / h), 1), the wall distance
// and the roughness both taken as the cell height.
const double WallFactor = std::log(30.0);

// Mean level of the four corner nodes of column (i, j) at level k: the top
// face of cell k.
double faceLevel(int i, int j, int k) {
  return 0.25 * (zval[i - 1][j - 1][k] + zval[i][j - 1][k] + zval[i - 1][j][k] + zval[i][j][k]);
}

double cellVolume(int i, int j, int k) { return 2.0 * m_armap[i][j] * m_dist_z[i][j][k]; }

double cellHeight(int i, int j, int k) { return faceLevel(i, j, k) - faceLevel(i, j, k - 1); }

double floorK(double k) { return std::max(k, 1e-09); }

// A bed roughness higher than the first cell is cut to that cell's height,
// which the wall law can take; the porous layer stands for the rest.
// Returns the roughness before the cut.
double cutRoughness(int i, int j) {
  const double r = Xks[i][j];
  if (r > 2.0 * blevel[i][j]) Xks[i][j] = 2.0 * blevel[i][j];
  return r;
}

void readLayers(Log& log) {
  const int nx = xnumber, ny = ynumber;
  CharSource in("POROSITY");
  if (!in.ok()) {
    log.printf("Error, cannot open file 'POROSITY' ");
    log.closeAndExit(-7);
  }
  // Every column starts without a layer: four levels at its bed, porous as a
  // layer's bottom and top are (solid below, open above).
  for (int i = 2; i <= nx; ++i)
    for (int j = 2; j <= ny; ++j) {
      const double bed = faceLevel(i, j, 1);
      for (int l = 0; l < 4; ++l) LevPorosBed[i][j][l] = bed;
      PorosityBed[i][j][0] = MinPorosity;
      for (int l = 1; l < 4; ++l) PorosityBed[i][j][l] = 1.0;
    }
  // Records "P i j" with four levels and four porosities, to the end of the
  // file; a record whose values do not all convert stores nothing.
  for (int c = in.get(); c != EOF; c = in.get()) {
    if (c != 'P') continue;
    int i, j;
    if (!in.readInt(i) || !in.readInt(j)) continue;
    if (i < 2 || i > nx || j < 2 || j > ny) continue;
    double value[8];
    int n = 0;
    while (n < 8 && in.readReal(value[n])) ++n;
    if (n < 8) continue;
    for (int l = 0; l < 4; ++l) {
      LevPorosBed[i][j][l] = value[l];
      const double porosity = value[4 + l];
      if (porosity < 0.0 || porosity > 1.0) log.printf("Error, PorosityBed(%d,%d,%d)=%lf\n", i, j, l, porosity);
      PorosityBed[i][j][l] = std::max(porosity, MinPorosity);
    }
  }
  log.printf("Have read porosity file\n");

  for (int i = 2; i <= nx; ++i)
    for (int j = 2; j <= ny; ++j) {
      double* level = LevPorosBed[i][j];
      double* porosity = PorosityBed[i][j];
      // A roughness higher than the first cell becomes a porous layer of its
      // height; the wall law keeps the height of the first cell.
      const double r = cutRoughness(i, j);
      if (r > 2.0 * blevel[i][j]) {
        if (r > level[3] - level[0]) {
          const double bottom = level[0];
          level[1] = bottom + 0.33 * r;
          level[2] = bottom + 0.67 * r;
          level[3] = bottom + r;
          porosity[1] = RoughPoros1;
          porosity[2] = RoughPoros2;
        }
      }
      for (int l = 1; l <= 3; ++l)
        if (level[l] < level[l - 1]) {
          log.printf("Error in levels of porosity, i,j,k=%d %d %d\n", i, j, l);
          log.printf("Values : %e < %e\n", level[l], level[l - 1]);
          log.close();
          kyfree();
          fatal_exit(-3);
        }
      for (int l = 1; l <= 3; ++l)
        if (porosity[l] < porosity[l - 1]) {
          log.printf("Warning,  in porosity values, i,j,k=%d %d %d\n", i, j, l);
          log.printf("Values : %e < %e\n", porosity[l], porosity[l - 1]);
        }
    }
}

// Walks every column down from the top cell, calling `transition` for the
// transition cell and `inside` for each cell inside the layer.
template <class Transition, class Inside> void walkLayer(Transition transition, Inside inside) {
  const int nz = znumber;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      const double top = LevPorosBed[i][j][3];
      bool inLayer = false;
      for (int k = nz; k >= 2; --k) {
        const double z = faceLevel(i, j, k);
        if (!(z < top)) continue;
        // A layer that reaches the top cell has no transition cell.
        if (k == nz) inLayer = true;
        if (inLayer) {
          inside(i, j, k, z);
        } else {
          transition(i, j, k);
          inLayer = true;
        }
      }
    }
}

// The porosity at level z inside the layer of column (i, j), and the index m
// of the first level above z (0 below the layer).
struct LayerPoint {
  double porosity;
  int m;
};

LayerPoint layerPoint(int i, int j, double z) {
  const double* level = LevPorosBed[i][j];
  const double* porosity = PorosityBed[i][j];
  if (z < level[0]) return {MinPorosity, 0};
  int m = 1;
  while (m < 3 && !(level[m] > z)) ++m;
  // Linear between the levels around z; two levels closer than the 1e-6
  // guard give the lower level's porosity instead of a division by zero.
  const double span = level[m] - level[m - 1] - 1e-06;
  const double t = span > 0.0 ? std::min((level[m] - z) / span, 1.0) : 1.0;
  return {std::max((1.0 - t) * porosity[m] + t * porosity[m - 1], MinPorosity), m};
}

double grainSize(int i, int j, int k, int m) {
  const double* level = LevPorosBed[i][j];
  switch (DiamPoros) {
    case 0:
      return std::max(Xks[i][j], level[m] - level[0]);
    case 1:
      return std::max(Xks[i][j], 0.33 * (level[m] - level[0]));
    case 2:
      return 2.0 * blevel[i][j];
    case 3:
      return std::max(blevel[i][j], level[m] - level[0]);
    case 4: {
      double d = m_dist_z[i][j][k];
      for (int q = 3; q <= k - 1; ++q) d += 2.0 * m_dist_z[i][j][q];
      return d;
    }
    default:
      return Xks[i][j];
  }
}

void velocityTerms(Log& log) {
  double*** phi = Equation == 1 ? xvel : Equation == 2 ? yvel : zvel;
  walkLayer(
      [](int i, int j, int k) {
        wap[i][j][k] += 31.62 * Xkappa * std::sqrt(300.0 * floorK(kinen[i][j][k])) * m_armap[i][j] / WallFactor;
      },
      [&](int i, int j, int k, double z) {
        const LayerPoint p = layerPoint(i, j, z);
        const double d = grainSize(i, j, k, p.m);
        if (!(d > 0.0)) {
          // Only a bed roughness that is not positive gives no grain size.
          log.printf("Error, grain size %e of porous layer not positive for i=%d j=%d k=%d\n", d, i, j, k);
          log.closeAndExit(1);
        }
        // A porosity above 1 (logged when read) is open water: no drag.
        const double n = std::min(p.porosity, 1.0);
        const double drag = (1.0 - n) / (n * n * n + 1e-07);
        const double u = phi[i][j][k];
        const double t = std::fabs(3000.0 * drag * cellVolume(i, j, k) * u / d);
        wap[i][j][k] += RelaxPorosity * t;
        source[i][j][k] += (RelaxPorosity - 1.0) * t * u;
      });
}

void kTerms() {
  walkLayer(
      [](int i, int j, int k) {
        const double kk = floorK(kinen[i][j][k]);
        const double u = xvel[i][j][k], v = yvel[i][j][k], w = zvel[i][j][k];
        const double volumeOverHeight = cellVolume(i, j, k) / cellHeight(i, j, k);
        const double tau = 31.62 * std::sqrt(300.0 * kk) * Xkappa / WallFactor;
        wap[i][j][k] += 164.3 * std::sqrt(kk) * (WallFactor / Xkappa) * volumeOverHeight;
        source[i][j][k] += tau * (u * u + v * v + w * w) * volumeOverHeight;
      },
      [](int i, int j, int k, double) {
        wap[i][j][k] += 1e30;
        source[i][j][k] += 2e28;
      });
}

void epsilonTerms() {
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      const double top = LevPorosBed[i][j][3];
      for (int k = 2; k <= znumber; ++k) {
        if (!(faceLevel(i, j, k) <= top)) continue;
        const double kk = floorK(kinen[i][j][k]);
        wap[i][j][k] += 1e30;
        source[i][j][k] += 0.1643168 * 1e30 * kk * std::sqrt(kk) / (Xkappa * cellHeight(i, j, k));
      }
    }
}

}  // namespace

void limitPorousRoughness() {
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) cutRoughness(i, j);
}

void extra_source() {
  Log log;
  if (!log.ok()) statusText(mc_message, "cannot open file 'boogie' ");
  if (FlagBedPoros != 1) {
    log.printf("Error, bed porosity attempted calcualted when\n");
    log.printf("F 7 data set not marked by P\n");
    log.closeAndExit(-6);
  }
  if (Iter == 1 && Equation == 1) readLayers(log);
  switch (Equation) {
    case 1:
    case 2:
    case 3:
      velocityTerms(log);
      break;
    case 5:
      kTerms();
      break;
    case 6:
      epsilonTerms();
      break;
    default:
      break;
  }
  log.close();
}
