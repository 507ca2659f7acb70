// The stencil rule and the small helpers shared by the linear solvers.
#include "flow/EquationSystem.h"

#include "model/files.h"
#include "model/settings.h"
#include "model/status.h"

bool secondNeighboursExist() { return aee && aww && ass && ann && abb && att; }

bool secondOrderScheme(int e) {
  int scheme;
  if (e >= 1 && e <= 3)
    scheme = sou[1];
  else if (e == 5 || e == 6)
    scheme = sou[e];
  else
    return false;
  // Without the arrays scheme 1 falls back to six neighbours, so no solver is handed missing rows.
  return scheme == 1 && secondNeighboursExist();
}

void touchLog() {
  Log log;
  if (!log.ok()) statusText(mc_message, "cannot open file 'boogie' ");
}

// MBSkjot[b] is the section just before the block: a value of 20 makes 21 its first section.
bool isSideBlockStart(int i) {
  for (int b = 1; b <= MBNo && b < 10; ++b)
    if (MBSkjot[b] + 1 == i) return true;
  return false;
}
