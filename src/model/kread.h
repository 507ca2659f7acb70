// The case reader.
#pragma once

// Reads the case from `control` and `koordina` (and `XCYC` with option X),
// creates the arrays and leaves the model ready for the initial water surface.
// Ends the program itself on every fatal input error.
void kread();

// The start-up's scan of `control` for data set G 1 alone: sets the grid sizes
// when G 1 is found, checks nothing. False when `control` does not exist.
bool scanG1();

class TextFile;

// True when the reference node of the free-surface update (G 6: iSurf, jSurf)
// is a node of the grid.
bool surfaceReferenceInGrid();
// The G 6 error: the reference node is no grid node. Logged in `log` and put
// into mc_message; ends the program with 1.
[[noreturn]] void surfaceReferenceError(TextFile& log);
