// The shared equation system: coefficients, source and line-solver work vectors.
#pragma once

// [0..x+1][0..y+1][0..z+1]
extern double ***ae, ***aw, ***an, ***as;        // toward i-1, i+1, j+1, j-1
extern double ***wap, ***wat, ***wab;            // centre, toward k+1, k-1
extern double ***aee, ***aww, ***ann, ***ass, ***att, ***abb;  // second neighbours
extern double ***source;
extern double ***invFlow, ***invAPC, ***invAP;
extern double *pt, *qt;          // [0..max(x, y, z)+2]
