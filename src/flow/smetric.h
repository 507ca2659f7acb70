// Cell edge vectors and the geometry of the cells at block joints.
#pragma once

// Sets dx1, dy1, dx2, dy2, dz1, dz2 and dz3 of every cell and, for every
// side-block cell joined to a bank of the main block (Pj1MultiBlock,
// Pj2MultiBlock), recomputes its geometry with the bank nodes as its upstream
// corners. Runs after metric and MultiBlockInit. A degenerate joint cell ends
// the program with -1 after the arrays are released.
void smetric();
