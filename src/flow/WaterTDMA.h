// Line-by-line tridiagonal solver of the shared equation system.
#pragma once

// One sweep of exact line solves of the field f points at: all i-lines, then
// all j-lines, then all k-lines, each set in a rising and a falling order,
// every term across the line taken explicitly with the current values.
void WaterTDMA();

// One pass of it: the i-lines (direction 1), j-lines (2) or k-lines (3).
void WaterTDMAPass(int direction);
