// The reader of the result file.
#pragma once

// Reads the flow field of `result` back into the flow arrays, derives the
// diffusivity and the bed shear stress, and marks the flow field as set
// (FlagInitialized = 1). Ends the program with -3 when `boogie` or `result`
// cannot be opened and with -7 when the file belongs to other grid sizes.
void readres();

// readres for the main menu's Read result: when `result` cannot be opened
// (missing or unreadable) it says so in the message line and the log and
// returns false, leaving the flow field as it was; otherwise as readres,
// and true.
bool readresIfReadable();
