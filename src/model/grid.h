// Grid sizes, node coordinates, cell geometry, walls and block links.
//
// Index convention: grid lines 1..n in each direction, cells 2..n (cell i lies
// between lines i-1 and i), boundary values at 1 and n+1, k = 1 the bed.
// Field arrays are row-pointer arrays, a[i][j][k], created by kyalloc.
#pragma once

extern int xnumber, ynumber, znumber, lnumber;  // G 1

// Node coordinates.
extern double **xval, **yval;    // [0..x+1][0..y+1]
extern double ***zval;           // [0..x+1][0..y+1][0..z+1]
extern double ***Xc, ***Yc;      // [0..x+1][0..y+1][0..z+1] plan coordinates per level
extern double zdistrib[100];     // G 3: level of each grid level in percent of the depth
extern double **P, **Q;          // control functions of the elliptic grid generator

// Porous bed layer (option P).
extern double ***PorosityBed, ***LevPorosBed;  // [0..x+1][0..y+1][0..3]

// Cell geometry.
extern double ***m_ar_x, ***m_ar_y, ***m_ar_z;
extern double ***m_dist_x, ***m_dist_y;
extern double ***m_dist_z;       // [0..x+1][0..y+1][0..z+2]
extern double ***m_vec_x, ***m_vec_y;  // [0..x+1][0..y+1][0..1]
extern double ****m_vec_z;       // [0..x+1][0..y+1][0..z+1][0..2]
extern double **m_armap;
extern double **dx1, **dx2, **dy1, **dy2;
extern double ***dz1, ***dz2, ***dz3;
extern double **blevel;          // half height of the first cell above the bed
extern double *xdistance;        // [0..x+1] picture x of section i (longitudinal profile)
extern double **psc;             // pressure at the surface grid corners

// Walls and blocked cells.
extern int **kblok;              // 1 active column, 0 inside the G 2 box
extern int ***WallI, ***WallJ, ***WallK, ***Wall;
extern int ***OBlok;             // 1 active cell, 0 inside a G 13 box
extern int iblok1, iblok2, jblok1, jblok2;  // G 2

// Multi-block links.
extern int MBNo;                 // W 3: number of side blocks
extern int MBSkjot[10], MBStart[10];
extern int ***Pi1MultiBlock;     // [0..x+1][0..y+1][0..2]
extern int **Pj1MultiBlock, **Pj2MultiBlock;  // [0..x+1][0..1]
extern int **MutBlock;
extern int *ISkjotMB;            // [0..x+1]
extern double ****MBFlow;        // [0..MBNo][0..6][0..y+1][0..z+1]

// True for the inner cells i 2..xnumber, j 2..ynumber, k 2..znumber.
inline bool innerCell(int i, int j, int k) {
  return i >= 2 && i <= xnumber && j >= 2 && j <= ynumber && k >= 2 && k <= znumber;
}
