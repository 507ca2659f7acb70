// The water-flow computation: the outer SIMPLE/SIMPLEC iteration.
#pragma once

// Iterates from the current flow field until the largest normalised residual
// falls below 0.001, the computation diverges or loses mass, a centre
// coefficient vanishes, or the iteration limit is reached; writes `result` at
// convergence and at the limit. Takes the model lock for each iteration and
// lets it go between two; clears gFlagFlow on every return.
void WaterSolve();
