// Vertical regridding of column boxes from the Z data sets of `control`.
#pragma once

// Reads the Z data sets of `control` (a box of vertical grid lines and the
// level of each grid level in percent of the column height) and the shown
// nodes of P 3, recomputes the initial water surface and flow field, then
// gives every column of each box its distribution between the column's bottom
// and top and recomputes the cell geometry. A bad Z or P 3 data set ends the
// program with 1, more than 28 levels with 2, a missing `control` or `boogie`
// with -3.
void gridchange();
