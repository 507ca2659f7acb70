// Flow fields, roughness and residual bookkeeping of the water flow solver.
#pragma once

// [0..x+2][0..y+2][0..z+2]
extern double ***xvel, ***yvel, ***zvel, ***kinen, ***epsilon;
// The pressure-correction array; while an equation is solved, the field being solved.
extern double ***f;
extern double ***fPressureCorrection;  // the array allocated under the name f
// [0..x+1][0..y+1][0..z+1]
extern double ***diff, ***gama, ***Pres;
extern double ***flow1, ***flow2, ***flow3;  // face mass fluxes (kg/s)

// Section hydraulics of the initial water surface, [0..x+1].
extern double *avvelocity, *radius, *grade;
extern double *ManArray;         // Strickler M of cross-section i

extern double **bedshear;        // N/m2, -2.0 until computed
extern double **Xks;             // bed roughness ks (m)

extern double MaxResidual[7], NormResidual[7];  // by equation number 1..6
extern int Equation;             // 1 u, 2 v, 3 w, 4 pressure correction, 5 k, 6 epsilon
extern int FlagInitialized;      // 1 once the flow arrays hold a flow field
// The inflow's turbulence reference of the G 7 faces (mean k and epsilon of
// the start profile at section 1), taken on the fresh start and kept for the
// run: later set-ups find the last run's face values at section 1.
extern double InflowKRef, InflowEpsRef;

// Settings of the solver set-up and the outer iteration.
extern int Iter;                 // outer iteration in progress, from 1
extern double Xkappa;            // von Karman constant of the wall laws
extern double relaxVelocity, relaxPressure, relaxK, relaxEpsilon;
