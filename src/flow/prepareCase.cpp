#include "flow/prepareCase.h"

#include <algorithm>

#include "flow/MultiBlockInit.h"
#include "flow/initial.h"
#include "flow/initial_tunnel.h"
#include "flow/smetric.h"
#include "flow/startup.h"
#include "model/coefficients.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/kread.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/status.h"

namespace {

// The initial water surface and flow field of the case read, then the block
// links, the edge vectors and joint geometry, and the solver set-up.
void prepareFlow() {
  if (FlagRoof == 0)
    initial_tunnel();
  else
    initial();
  show();
  MultiBlockInit();
  smetric();
  startup();
}

// Sets a field array of `ni` x `nj` x `nk` values to 0 (nothing when it does
// not exist).
void clear(double*** a, int ni, int nj, int nk) {
  if (!a) return;
  for (int i = 0; i < ni; ++i)
    for (int j = 0; j < nj; ++j) std::fill_n(a[i][j], nk, 0.0);
}

}  // namespace

void startSequence() {
  kread();
  SedimentSetUpState = SedimentSetUp::None;
  prepareFlow();
}

void prepareCase() {
  scanG1();
  startSequence();
}

void initialFlowField() {
  // Every value the water flow computes, or leaves behind in its equation
  // system, as the case reader leaves it; the start sequence then sets the
  // start values as on a case just read.
  const int x = xnumber, y = ynumber, z = znumber;
  for (double*** a : {xvel, yvel, zvel, kinen, epsilon, fPressureCorrection ? fPressureCorrection : f})
    clear(a, x + 3, y + 3, z + 3);
  for (double*** a : {diff, gama, Pres, flow1, flow2, flow3, source, wap, ae, aw, an, as, wat, wab, aee, aww, ann, ass,
                      att, abb, invFlow, invAPC, invAP})
    clear(a, x + 2, y + 2, z + 2);
  for (int i = 1; i <= x + 1; ++i)
    for (int j = 1; j <= y + 1; ++j) bedshear[i][j] = -2.0;
  std::fill(MaxResidual, MaxResidual + 7, 0.0);
  FlagInitialized = 0;
  SedimentSetUpState = SedimentSetUp::None;
  prepareFlow();
}
