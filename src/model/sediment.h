// Sediment state: concentrations, bed composition, bed change and size tables.
#pragma once

extern double ****conc;          // [0..l+1][0..x+2][0..y+2][0..z+2], volume fractions
extern double ****at, ****ab, ****ap;    // [0..l][0..x+1][0..y+1][0..z+1]
extern double ****catt, ****cabb;        // second-order upwind, F 27 = 1
extern double ***bedgrain;       // [0..l][0..x+1][0..y+1]
extern double ***BedGrainOriginal;
extern double ***bedlevchange;   // [0..x+1][0..y+1][0..l]
extern double **BedMove, **bedslope_correction;
extern int **intBedSediment;     // bed sample of column (i, j)

// Per-size tables, [0..l+1] at most.
extern double gsize[20], fallvelo[20], inflow[20], outflow[20], trapped[20], pointsource[20];
extern double SedimentSample[20][20];  // [sample][size]
extern int SampleNo;

extern double stime;             // duration of the last morphological step (s)
extern int indexl;               // the size the sediment solvers work on

// Outcome of the last suspended-sediment iteration.
extern int SedimentLimitReached;  // 1 when it ran iter_morph iterations without meeting its test
extern double SedimentResidual;   // the residual of its last iteration (per size)

// Bed change bookkeeping.
extern int FlagBedChangePending;  // 1 while bedlevchange holds a computed change not yet applied
extern int FlagLoggfilReplayed;   // 1 once loggfil.pre has been replayed for the case
extern int FlagBedChangeApplied;  // 1 while the last applied change can be taken back

// The sediment set-up (bed-slope correction, sediment coefficients, start
// field) of the flow field and the bed in hand: none yet, or none since the
// field or the bed changed (a water flow, a result read, a bed change or its
// undo, a new water surface); made; or stopped, leaving coefficients that
// nothing may be computed from.
enum class SedimentSetUp { None, Made, Stopped };
extern SedimentSetUp SedimentSetUpState;
