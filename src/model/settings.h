// Settings of the case, as data sets of `control` set them.
#pragma once

// F data sets.
extern char debugging;                   // F 1
extern char run[20];                     // F 2, no terminator
extern double convergence;               // F 3; a sediment run sets conv_morph
extern double convergenceOfCase;         // F 3 as the case gave it (written back)
extern double relax_morph, conv_morph;   // F 4
extern int iter_morph;
extern double SinReposeAngle;            // F 5
extern double ConcFormCoeff, ConcFormTstar, ConcFormDstar;  // F 6
extern char options[20];                 // F 7, [1..8]
extern double MaxBedChange;              // F 8
extern double EddyMult;                  // F 9
extern char SedimentFormula;             // F 10
extern double density, shieldscoeff;     // F 11
extern double Schmidt;                   // F 12
extern double StressDiff;                // F 13
extern double ArtDiff;                   // F 14
extern int FlagWallAll;                  // F 15
extern double XksWall;                   // F 16; without it the set-up derives it
extern double XksWallOfCase;             // F 16 as the case or the dialog gave it
extern double TimeStep;                  // F 17
extern double SourDens;                  // F 18
extern double InitPres;                  // F 19
extern int IterF2;                       // F 20
extern double RelaxRhieChow;             // F 21
extern double MinPorosity, RelaxPorosity;  // F 22, F 25
extern double FillPart, FillCriteria;    // F 23
extern int TurbulenceModel;              // F 24
extern double RoughPoros1, RoughPoros2;  // F 25
extern int DiamPoros;
extern double ConvCoef;                  // F 26
extern int SedimentScheme;               // F 27
extern int ADFlag, ADSmearNo, ADConvNo;  // F 28
extern double ADSmearLim;
extern int BedFlags[10];                 // F 30, [0..5]
extern double PorosMult1, PorosMult2;    // F 31

// Option letters of F 7.
extern int FlagBedslopeCorrection;       // B
extern int FlagDoubleI, FlagDoubleJ;     // D, J: grid doubling while koordina is read
extern int FlagPlotVertical;             // V
extern int FlagInflowDirection;          // I
extern int FlagDiffNonVert;              // A sets 0
extern int FlagZ0Small;                  // Z
extern int FlagXCYC;                     // X
extern int FlagInZero;                   // C sets 0
extern int FlagBedPoros;                 // P
extern int FlagFlowDirCor;               // E

// K data sets.
extern int iterGlobalMax, IterSurface;   // K 1
extern int FlagWall, FlagRoof;           // K 2
extern double relax[7];                  // K 3, by equation number
extern int sweeps[7], blockcorr[7], sou[7], corr[7];  // K 4 .. K 7
extern char conti, simple, lcray;        // K 8 .. K 10

// P data sets: the home view and what the windows show.
extern double xscale, yscale, zscale, movex, movey;   // P 2
// 1 when control's P 2 gave the home view; without one the case preparation
// chooses it from the grid.
extern int FlagHomeView;
extern int xnode, ynode, znode, lnode;   // P 3
extern char graph;                       // P 4
extern char P7Letter;                    // P 7, read and kept

// T: the case title, at most 28 characters and a blank.
extern char Title[32];

// G data sets without records.
extern int i_pointsource, j_pointsource, k_pointsource;     // G 4, G 5
extern int i2_pointsource, j2_pointsource, k2_pointsource;  // G 5
extern int iSurf, jSurf, kSurf;          // G 6
extern double RelaxSurface, ConvSurface;
extern int SpecEnergy;                   // G 9
extern double MouseScale;                // G 15

// W data sets without records.
extern double ManningInit, discharge, level;  // W 1
extern int initnumber;                   // W 2
extern int initarray[300];

// Other settings every read sets.
extern double vgscale, cgscale, dgscale, kgscale;
extern int GaussIter, FlagSedimDial, FlagSedimSolver, BedRecIter;

// Largest concentration, written to the export XCYC.LAS; nothing computes it (0.0).
extern double ConcMax;
