// Face mass fluxes from the cell velocities.
#pragma once

// Sets flow1, flow2 and flow3 (kg/s, positive toward increasing index) of
// every face: interior faces from the interpolated velocity with the
// Rhie-Chow pressure smoothing (factor |RelaxRhieChow|, with invFlow when the
// factor is negative and that array exists, else invAP), boundary faces from
// the velocity of the boundary cell, the faces at side-block joints across
// the joint; then the joint inflow (MBFlow), and zero at walls and on every
// face of a blocked-out box.
void waterflow();

// Steps that the corrections repeat after they have changed the fluxes:
// flow1 at each side block's joint line MBSkjot[n] = MBFlow[n][0], for the
// whole section.
void setJointInflow();
// Zero flux through every face that a wall flag of an inner cell names.
void zeroWallFluxes();
// Zero flux through the six faces of every cell of every blocked-out box.
void zeroBlockedFluxes();
