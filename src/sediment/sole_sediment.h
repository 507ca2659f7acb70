// Linear solvers of the suspended-sediment equations.
//
// Both improve conc[indexl] in place on the equation system of coeffe_setup,
// coeffe_setup2 and the source of the iteration, for the cells
// i 2..xnumber, j 2..ynumber, k 3..znumber: the bed cell k = 2 (set by the
// bed-cell rules) and the surface value k = znumber+1 are the boundaries. A
// cell whose centre coefficient (or line denominator) is not above 1e-30 has
// no usable equation and keeps its value.
#pragma once

// One symmetric point Gauss-Seidel pass: a forward and a backward sweep
// (twelve neighbours with SedimentScheme 1); with side blocks and the power
// law a zigzag pass instead. Single block, power law: the cells of the
// blocked-out boxes are set to 0 first. Does nothing when conc does not exist.
void sole_gauseid();

// Line TDMA (power law only): j-, i- and k-lines on a single block, i- and
// k-lines with side blocks, the blocked-out boxes set to 0 before each set.
void sole_tdma();
