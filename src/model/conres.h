// Concentration files and the plan-coordinate file XCYC.
#pragma once

// Writes `conres`: 0 when written, 1 when it cannot be created.
int writeConRes();
// Reads `conres.pre` into conc: 0 when read, 1 when there is none or it does
// not hold exactly the cells and sizes of this case (logged; conc unchanged).
int readConRes();
// Reads Xc, Yc and zval from `XCYC`; ends the program when it is missing.
void ReadXCYC();
