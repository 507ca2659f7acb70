// Routines of the water flow solver that are called here and written elsewhere.
#pragma once
void startup();
void boundary();
void GammaCalc();
void waterflow();
void pressure_correction();
void SimpleCorrections();
void pressure_source();
void turbulence();
void wallall();
void wall();
void extra_source();
void sprintflow();
void surface();
