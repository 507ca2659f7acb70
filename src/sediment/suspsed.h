// Suspended-sediment iteration on the fixed flow field.
#pragma once

// Iterates the concentrations of every size (side sources, a solver pass,
// the bed-cell rules, a second solver pass) until the sediment balance of the
// domain settles: inflow = outflow + deposition, the defect relative to the
// inflow, summed over the sizes and divided by their number, below
// `convergence` (= conv_morph) on a reporting pass; at most iter_morph
// iterations. Leaves outflow and trapped of every size and the bed
// composition. Without `boogie` it goes on unreported (said once in mc_message).
// When it stops at iter_morph iterations without meeting its test it says so
// in the log and mc_message and sets SedimentLimitReached; SedimentResidual
// holds the residual of its last iteration.
// A caller that holds the model lock has it handed over between two
// iterations to a thread that waits for it.
void suspsed();

// conc[0] = the sum of the sizes in the inner cells (k 2..znumber).
void concSum();
