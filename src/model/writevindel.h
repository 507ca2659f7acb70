// Export files of the grid and flow field for outside plotting programs.
#pragma once

// Writes XCYC.LAS, surfbed.dat, surfmap.dat, surfcro.dat, pressure.dat,
// contour.bln and, with a blocked plan box, block.bln. Each replaces its
// earlier file only when it was written whole; a file that cannot be
// written ends the program with -3, the exports written before it stay.
void writevindel();
