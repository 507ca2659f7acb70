// Porosity-file tool: the porous bed layer of every cell from the measured bed
// points of `geodata`, written to `porosity` (read by the flow solver as
// `POROSITY`), with working notes in `boogie.por`.
#pragma once

// For each cell i = 2..xnumber, j = 2..ynumber: the plane through the cell's
// four corner nodes, the height t of the highest point within the cell's
// radius above that plane, and the levels zm, zm + 0.33 t, zm + 0.67 t,
// zm + t with the porosities 0, p1, p2, 1 from the shares of the points
// reaching the two inner levels, scaled by PorosMult1 and PorosMult2.
// Returns 0 when `porosity` was written whole, -1 otherwise (the reason is in
// `boogie.por`; an earlier `porosity` then stays as it was). The caller holds
// the model lock.
int porbed();
