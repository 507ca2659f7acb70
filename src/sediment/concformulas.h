// Bed concentrations from the bed shear stress: the equilibrium
// concentration of every size at the reference level blevel above the bed,
// stored in conc[l][i][j][0] for i 1..xnumber+1, j 2..ynumber.
#pragma once

// Van Rijn's reference concentration (formula letter R).
void concRijn();

// The concentration whose equilibrium suspended transport over the column
// equals the transport rate of the formula of SedimentFormula: Engelund-Hansen
// (E), Ackers-White (A), Shen-Hung (S), Yang (Y), Meyer-Peter-Mueller (M) or
// Einstein (I). Another letter leaves the bed concentrations as they are.
void concEngelund();
