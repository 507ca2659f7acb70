// Normalised residual of the equation just assembled.
#pragma once

// Sets MaxResidual[Equation] to the sum over the inner cells of the absolute
// imbalance of each cell equation at the current f, divided by
// NormResidual[Equation]; logs the cells whose imbalance is large.
void Residual();
