// Sediment set-up: the start of a suspended-sediment computation on a
// computed flow field.
#pragma once

// Sets the bed shear stress of the inlet row (row 2 raised to a mean of the
// entrance shear stress of Strickler's law) and of the outlet row (a copy of
// row xnumber), the bed concentrations of every size by the formula of
// SedimentFormula, the bed composition of the inlet column, a start field of
// concentrations from a vertical profile above each bed cell scaled to the
// given sediment inflow of each size, the point sources, `conres.pre` when
// there is one, and with BedFlags[0] = 1 the bed composition from the local
// shear stress (Shields). The last step of the sediment set-up, after
// bedslope_corr, coeffe_setup and coeffe_setup2.
// Returns 0, or 1 when there is nothing to compute from (no sediment size, a
// size without diameter): the sediment computation must then not run.
int suspinit();
