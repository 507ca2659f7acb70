// Coefficients of the suspended-sediment equations on the converged flow.
//
// All coefficients are volume fluxes (m3/s): the face mass fluxes of the flow
// (kg/s) times 0.001. The cell equation of size l is
//   ap c = ae c(i-1) + aw c(i+1) + as c(j-1) + an c(j+1) + ab c(k-1) + at c(k+1)
//          [+ aee c(i-2) + aww c(i+2) + ass c(j-2) + ann c(j+2) + cabb c(k-2) + catt c(k+2)] + source
// with ap the sum of the neighbour coefficients (the flux field, settling
// included, is free of divergence) plus the wall and blocked-cell terms.
#pragma once

// The horizontal coefficients ae, aw, as, an (and the second neighbours with
// SedimentScheme 1), shared by every size. Power law on diff; with the
// second-order scheme or side blocks the flow's own coefficient routines on
// the same diffusivity. Ends the program (-3) when `boogie` cannot be opened.
void coeffe_setup();

// Per size: the vertical coefficients at, ab (catt, cabb with SedimentScheme
// 1), which carry the settling flux w A through every horizontal face, and
// the centre coefficient ap. Runs after coeffe_setup. Returns 0, or 1 when a
// centre coefficient came out without a usable value (logged; the sizes and
// cells after it keep ap = 0, and the sediment computation must not go on).
int coeffe_setup2();
