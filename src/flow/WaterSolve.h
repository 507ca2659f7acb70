// The water-flow computation: the outer SIMPLE/SIMPLEC iteration.
#pragma once

// How a water flow computation ended. Only the first three leave a result;
// the others leave the field of the failing iteration, which nothing should
// be computed from.
enum class FlowEnd {
  Converged,
  IterationLimit,  // the limit reached before the residuals fell below 0.001
  NoIteration,     // an iteration limit below 1: the field in hand written as it is
  Diverged,        // largest residual above 1e10 or not a number
  Continuity,      // summed mass defect above 0.01 kg/s
  CentreCoefficient,
  Running,  // a computation in hand: its field is no result yet
};
inline bool flowEndedWithResult(FlowEnd end) {
  return end == FlowEnd::Converged || end == FlowEnd::IterationLimit || end == FlowEnd::NoIteration;
}

// Iterates from the current flow field until the largest normalised residual
// falls below 0.001, the computation diverges or loses mass, a centre
// coefficient vanishes, or the iteration limit is reached; writes `result` at
// convergence and at the limit. Takes the model lock for each iteration and
// lets it go between two; clears gFlagFlow on every return. Returns how it
// ended.
FlowEnd WaterSolve();

// The end of the last computation of any thread: Running from the entry of
// WaterSolve on; the end is set before gFlagFlow is cleared, so a task that
// takes that flag next sees it. NoIteration before any computation.
FlowEnd lastFlowEnd();
// The largest normalised residual of the last iteration of that computation.
double lastFlowResidual();
