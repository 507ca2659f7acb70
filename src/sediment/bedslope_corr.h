// Bed-slope correction of the critical bed shear stress.
#pragma once

// Sets bedslope_correction[i][j] for the columns i 2..xnumber, j 2..ynumber
// from the bed slope along the near-bed flow (xvel, yvel at k = 2): the
// cosine G of the slope angle where the flow runs down the slope, 1/G where
// it runs up it or the bed is flat; rows 1 and xnumber+1 copy rows 2 and
// xnumber. The bed-concentration formulas multiply the critical shear stress
// by it under option B.
void bedslope_corr();
