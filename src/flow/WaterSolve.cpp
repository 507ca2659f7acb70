// The outer iteration of the water flow: momentum, pressure correction,
// turbulence, the iteration report, the stop tests, the free surface and the
// bed shear stress, with the change requests served at the top of each
// iteration.
#include "flow/WaterSolve.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "flow/BlockCorrection.h"
#include "flow/EquationSolve.h"
#include "flow/Residual.h"
#include "flow/WaterGaussSeidel.h"
#include "flow/WaterTDMA.h"
#include "flow/coeffe_SOU.h"
#include "flow/coeffe_flow.h"
#include "flow/metric.h"
#include "flow/porbed.h"
#include "flow/GammaCalc.h"
#include "flow/SimpleCorrections.h"
#include "flow/boundary.h"
#include "flow/pressure_correction.h"
#include "flow/sprintflow.h"
#include "flow/startup.h"
#include "flow/surface.h"
#include "flow/waterflow.h"
#include "flow/smetric.h"
#include "model/coefficients.h"
#include "model/diffusivity.h"
#include "model/fatal.h"
#include "model/files.h"
#include "model/flags.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/kyalloc.h"
#include "model/parallel.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/status.h"

namespace {

std::atomic<FlowEnd> flowEnd{FlowEnd::NoIteration};
std::atomic<double> flowResidual{0.0};

// Tests and clears a change request under the flag lock.
bool takeRequest(int& request) {
  std::lock_guard<std::mutex> hold(flagLock);
  if (request != 1) return false;
  request = 0;
  return true;
}

// Records how the computation ended, then clears gFlagFlow.
FlowEnd finish(FlowEnd end) {
  flowEnd = end;
  std::lock_guard<std::mutex> hold(flagLock);
  gFlagFlow = 0;
  return end;
}

void momentumCoefficients(int e) {
  Equation = e;
  GammaCalc();
  if (sou[e] == 1)
    coeffe_SOU();
  else
    coeffe_flow();
}

void pressureCorrectionStep(double*** pressureArray) {
  Equation = 4;
  f = pressureArray;
  waterflow();
  pressure_correction();
  forEachPlane(2, xnumber, [](int i) {
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k)
        wap[i][j][k] = ae[i][j][k] + aw[i][j][k] + an[i][j][k] + as[i][j][k] + wat[i][j][k] + wab[i][j][k];
  });
  Residual();
  forEachPlane(0, xnumber + 1, [](int i) {
    for (int j = 0; j <= ynumber + 1; ++j) std::fill_n(f[i][j], znumber + 2, 0.0);
  });
  for (int s = 0; s < sweeps[4]; ++s) {
    if (blockcorr[4] == 1) BlockCorrection();
    if (lcray == 'Y')
      WaterGaussSeidel();
    else
      WaterTDMA();
  }
  SimpleCorrections();
}

struct MassBalance {
  double sum = 0, largest = 0;
  int i = 2, j = 2, k = 2;
};

// The mass defects summed per plane i and then over the planes in order;
// the largest defect is the first cell, in the order of the cells, that has
// the largest magnitude.
MassBalance massBalance() {
  thread_local std::vector<MassBalance> planes;
  planes.assign(static_cast<std::size_t>(xnumber + 1), MassBalance{});
  MassBalance* plane = planes.data();
  forEachPlane(2, xnumber, [plane](int i) {
    MassBalance m;
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) {
        const double d = source[i][j][k];
        m.sum += d;
        if (std::fabs(d) > m.largest) {
          m.largest = std::fabs(d);
          m.i = i;
          m.j = j;
          m.k = k;
        }
      }
    plane[i] = m;
  });
  MassBalance m;
  for (int i = 2; i <= xnumber; ++i) {
    m.sum += plane[i].sum;
    if (plane[i].largest > m.largest) {
      m.largest = plane[i].largest;
      m.i = plane[i].i;
      m.j = plane[i].j;
      m.k = plane[i].k;
    }
  }
  return m;
}

// The iteration report and the specific energy need the log.
void requireLog(const Log& log) {
  if (log.ok()) return;
  statusText(mc_message, "cannot open file 'boogie' ");
  fatal_exit(-3);
}

void logSpecificEnergy() {
  if (SpecEnergy < 1) return;
  const int i = SpecEnergy;
  double area = 0, energy = 0;
  for (int j = 2; j <= ynumber; ++j)
    for (int k = 2; k <= znumber; ++k) {
      const double a = m_ar_x[i][j][k];
      area += a;
      if (a != 0.0) energy += 5.0969e-08 * flow1[i][j][k] * flow1[i][j][k] / a;
      energy += 0.5 * a * (Pres[i][j][k] + Pres[i + 1][j][k]);
    }
  Log log;
  requireLog(log);
  log.printf("Specifice energy for section %d = %e\n", i, area != 0.0 ? energy / area : 0.0);
}

void setBedShear() {
  for (int i = 1; i <= xnumber + 1; ++i)
    for (int j = 2; j <= ynumber; ++j) bedshear[i][j] = 300.0 * kinen[i][j][2];
}

void resetPlanCoordinates() {
  for (int i = 1; i <= xnumber; ++i)
    for (int j = 1; j <= ynumber; ++j)
      for (int k = 1; k <= znumber; ++k) {
        Xc[i][j][k] = xval[i][j];
        Yc[i][j][k] = yval[i][j];
      }
}

}  // namespace

FlowEnd lastFlowEnd() { return flowEnd; }
double lastFlowResidual() { return flowResidual; }

FlowEnd WaterSolve() {
  flowEnd = FlowEnd::Running;
  flowResidual = 0.0;
  std::unique_lock model(modelLock);
  // The field that a sediment set-up was made on is about to change.
  SedimentSetUpState = SedimentSetUp::None;
  if (takeRequest(FlagFlowParamChange)) kyalloc();
  double*** const pressureArray = fPressureCorrection ? fPressureCorrection : f;
  startup();
  if (FlagInitialized == 0) {
    boundary();
    waterflow();
  }
  FlagInitialized = 1;
  Iter = 1;
  if (iterGlobalMax < 1) {
    sprintflow();
    return finish(FlowEnd::NoIteration);
  }
  requireInletFlow();

  for (;;) {
    statusText(mc_program, " ZE-Vire             ");
    if (takeRequest(FlagGridChange)) {
      metric();
      smetric();
      startup();
      requireInletFlow();
      // The porous layer was read on the first iteration and is not read
      // again: the roughness that startup recomputed keeps the layer's limit.
      if (FlagBedPoros == 1 && Iter > 1) limitPorousRoughness();
      boundary();
      waterflow();
      resetPlanCoordinates();
    }
    if (takeRequest(FlagFlowParamChange)) kyalloc();
    if (Iter != 1) boundary();

    momentumCoefficients(1);
    for (int e = 1; e <= 3; ++e) {
      Equation = e;
      if (!solveEquation(e)) {
        f = pressureArray;
        return finish(FlowEnd::CentreCoefficient);
      }
    }
    pressureCorrectionStep(pressureArray);
    const MassBalance mass = massBalance();
    logSpecificEnergy();
    coefficientDump(4);

    if (TurbulenceModel <= 1) {
      for (int e = 5; e <= 6; ++e) {
        momentumCoefficients(e);
        solveEquation(e);
      }
      f = pressureArray;
    }
    // The sediment reads its diffusivity from the k and epsilon of the last
    // iteration, as it does from a result file, not from the Prandtl-scaled
    // viscosity of the epsilon equation.
    setSedimentDiffusivity();

    // Iteration report.
    Log log;
    requireLog(log);
    double largest = 0;
    int equation = 1;
    bool finite = std::isfinite(mass.sum);
    for (int e = 1; e <= 6; ++e) {
      if (!std::isfinite(MaxResidual[e])) finite = false;
      if (MaxResidual[e] > largest) largest = MaxResidual[e];
    }
    for (int e = 1; e <= 6; ++e)
      if (MaxResidual[e] == largest) {
        equation = e;
        break;
      }
    log.printf("Iter: %ld, Resid: %8.2e %8.2e %8.2e %8.2e %8.2e %8.2e\n", static_cast<long>(Iter), MaxResidual[1],
               MaxResidual[2], MaxResidual[3], MaxResidual[4], MaxResidual[5], MaxResidual[6]);
    log.printf("Cont: %8.2e, DefMax: %8.2e, U,V,W(%d,%d,%d): %8.2e %8.2e %8.2e\n", mass.sum, mass.largest, mass.i,
               mass.j, mass.k, xvel[mass.i][mass.j][mass.k], yvel[mass.i][mass.j][mass.k],
               zvel[mass.i][mass.j][mass.k]);
    statusText(mc_v2, "zvel[2][2][2]: %8.2e", zvel[2][2][2]);
    statusText(mc_message, "%ld ResMax: %8.2e for eq: %d", static_cast<long>(Iter), largest, equation);
    publishResiduals();
    show();
    flowResidual = largest;

    // Stop tests. A residual or mass defect that is no number is a diverged run.
    if (finite && largest < 0.001) {
      log.printf("Solution converged\n");
      statusText(mc_message, "Solution converged  ");
      log.close();
      finish(FlowEnd::Converged);
      sprintflow();
      return FlowEnd::Converged;
    }
    if (!finite || largest > 1e10) {
      log.printf("Solution diverged\n");
      statusText(mc_message, "Solution diverged  ");
      finish(FlowEnd::Diverged);
      log.close();
      return FlowEnd::Diverged;
    }
    if (std::fabs(mass.sum) > 0.01) {
      log.printf("Error in continuity\n");
      statusText(mc_message, "Error in continuity  ");
      finish(FlowEnd::Continuity);
      log.close();
      return FlowEnd::Continuity;
    }
    // The last iteration ends the run at its limit: the result is written,
    // but the field has not converged, and the log says so.
    if (Iter >= iterGlobalMax)
      log.printf("Solution not converged in %ld iterations, largest residual %8.2e\n", static_cast<long>(Iter),
                 largest);
    log.close();

    // Free surface every IterSurface-th iteration (never with IterSurface 0).
    if (IterSurface != 0 && std::fabs(std::fmod(static_cast<double>(Iter), static_cast<double>(IterSurface))) < 0.001 &&
        largest < ConvSurface)
      surface();
    setBedShear();

    ++Iter;
    if (Iter > iterGlobalMax) {
      // The program line says so too, and where the limit is set (the
      // Waterflow parameters' No. iterations), first, where the monitor's
      // line shows it; the message line gets the result writer's text.
      statusText(mc_program, " Not converged: %d it. (Waterflow), resid.: %8.2e", iterGlobalMax, largest);
      sprintflow();
      return finish(FlowEnd::IterationLimit);
    }
    // Between two iterations a thread that waits for the model gets it.
    modelLock.handOver();
  }
}
