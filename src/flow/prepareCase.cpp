/*
 * Takes a case from reading to solver set-up in one fixed sequence, with FlagRoof 0 choosing
 * initial_tunnel instead of initial.
 */
#include "flow/prepareCase.h"

#include "flow/MultiBlockInit.h"
#include "flow/initial.h"
#include "flow/initial_tunnel.h"
#include "flow/smetric.h"
#include "flow/startup.h"
#include "model/kread.h"
#include "model/settings.h"
#include "model/status.h"

void startSequence() {
  kread();
  if (FlagRoof == 0)
    initial_tunnel();
  else
    initial();
  show();
  MultiBlockInit();
  smetric();
  startup();
}

void prepareCase() {
  scanG1();
  startSequence();
}
