// Link tables between the main block and its side blocks.
#pragma once

// Builds Pi1MultiBlock, Pj1MultiBlock, Pj2MultiBlock and MutBlock from the
// side blocks of data set W 3 (MBNo, MBSkjot, MBStart), checks them and logs
// them. A side block with no cells, or one whose joined main sections would
// leave 2..xnumber, is refused before any table is written; inconsistent
// links end the program with exit code 1.
void MultiBlockInit();
