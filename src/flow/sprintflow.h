// The writer of the computed flow field.
#pragma once

// Writes the flow field: the file `result`, one record per cell, or, when a
// file `interpol` exists, the vertical profiles at its points into `interres`
// instead. Ends the program with -3 when the file cannot be written; an
// earlier file of the same name then stays as it was.
void sprintflow();
