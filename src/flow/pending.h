// Routines of the water flow solver that are called here and written elsewhere.
#pragma once
#include "flow/GammaCalc.h"
#include "flow/boundary.h"
#include "flow/porbed.h"
#include "flow/sprintflow.h"
#include "flow/turbulence.h"
#include "flow/startup.h"
#include "flow/wall.h"
void waterflow();
void pressure_correction();
void SimpleCorrections();
void pressure_source();
void surface();
