// The case reader.
#pragma once

// Reads the case from `control` and `koordina` (and `XCYC` with option X),
// creates the arrays and leaves the model ready for the initial water surface.
// Ends the program itself on every fatal input error.
void kread();

// The start-up's scan of `control` for data set G 1 alone: sets the grid sizes
// when G 1 is found, checks nothing. False when `control` does not exist.
bool scanG1();
