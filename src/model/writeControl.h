// Writers of the `control` format: the current settings of a running case
// (`control.new`) and the minimal `control` of a new case.
#pragma once

// Writes the minimal control of a new case from the title, the grid sizes and
// the hydraulics of the Main parameters dialog: evenly spaced levels and the
// initial water surface at sections 1, xnumber/2 and xnumber (which it stores
// in zdistrib, initnumber and initarray). A file that cannot be written ends
// the program with -4; an earlier `control` then stays as it was.
void writeControlMin();

// Writes the current settings and case tables to `control.new`: some data
// sets always, some only when they differ from their defaults, many not at
// all (they read back as their defaults). Changes no setting. A file that
// cannot be written ends the program with -4; an earlier `control.new` then
// stays as it was.
void writeControl();
