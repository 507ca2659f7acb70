// Point Gauss-Seidel solvers of the shared equation system.
#pragma once

// GaussIter symmetric passes (a forward then a backward lexicographic sweep)
// over the six-neighbour system of the field f points at.
void WaterGaussSeidel();
// 19 symmetric passes over the twelve-neighbour system of second-order
// upwinding; with side blocks each pass sweeps the columns next to the joints
// a second time between its forward and backward sweeps.
void WaterGaussSOU();
