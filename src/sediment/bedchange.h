// Bed change: apply, undo, log and replay.
#pragma once

// Moves the bed nodes by the computed cell changes (bedlevchange[..][..][0]),
// stretches every column between the new bed and its kept surface, appends
// the change to `loggfil` and recomputes the geometry (metric, smetric).
// A change is applied once: it needs FlagBedChangePending, which it clears.
void bedchange();

// Takes the last applied change back: restores the node levels it replaced,
// removes its snapshot from `loggfil` and recomputes the geometry.
void nbedchange();

// Puts the levels of the column of node (i, j) between the bed level `bed`
// and the column's kept surface (or roof) zval[i][j][znumber] by the level
// distribution of G 3 (zdistrib, percent of the depth from the bed).
void stretchColumn(int i, int j, double bed);

// Replays `loggfil.pre` snapshot by snapshot onto the grid, once per case;
// the caller recomputes the geometry.
void bed_logg();
