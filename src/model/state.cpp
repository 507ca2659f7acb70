// The model state: every global of the case, defined once.
#include "model/coefficients.h"
#include "model/flags.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/tables.h"

// Grid and geometry.
int xnumber, ynumber, znumber, lnumber;
// Static storage starts these pointers at null; bedSampleLines and sectionManningLine rely on
// that, testing their arrays before they index them.
double **xval, **yval;
double ***zval, ***Xc, ***Yc;
// Level heights in percent, used from index 1. writeControlMin spreads them evenly: a znumber of 5
// gives 0, 25, 50, 75, 100. Index 99 is the last that fits, so the writers stop storing and
// reading there.
double zdistrib[100];
double **P, **Q;
double ***PorosityBed, ***LevPorosBed;
double ***m_ar_x, ***m_ar_y, ***m_ar_z, ***m_dist_x, ***m_dist_y, ***m_dist_z;
double ***m_vec_x, ***m_vec_y;
double ****m_vec_z;
double **m_armap;
double **dx1, **dx2, **dy1, **dy2;
double ***dz1, ***dz2, ***dz3;
double **blevel;
double *xdistance;
double **psc;
int **kblok;
int ***WallI, ***WallJ, ***WallK, ***Wall, ***OBlok;
int iblok1, iblok2, jblok1, jblok2;
int MBNo;
int MBSkjot[10], MBStart[10];
int ***Pi1MultiBlock;
int **Pj1MultiBlock, **Pj2MultiBlock, **MutBlock;
int *ISkjotMB;
double ****MBFlow;

// Flow fields.
double ***xvel, ***yvel, ***zvel, ***kinen, ***epsilon, ***f, ***fPressureCorrection;
double ***diff, ***gama, ***Pres, ***flow1, ***flow2, ***flow3;
double *avvelocity, *radius, *grade, *ManArray;
double **bedshear, **Xks;
double MaxResidual[7], NormResidual[7];
int Equation;
int FlagInitialized;
double InflowKRef, InflowEpsRef;
int Iter;
double Xkappa;
double relaxVelocity, relaxPressure, relaxK, relaxEpsilon;

// Coefficients.
double ***ae, ***aw, ***an, ***as, ***wap, ***wat, ***wab;
double ***aee, ***aww, ***ann, ***ass, ***att, ***abb;
double ***source, ***invFlow, ***invAPC, ***invAP;
double *pt, *qt;

// Sediment.
double ****conc, ****at, ****ab, ****ap, ****catt, ****cabb;
double ***bedgrain, ***BedGrainOriginal, ***bedlevchange;
double **BedMove, **bedslope_correction;
// Sample number per bed column. A 0 is ambiguous: bedSampleLines takes it as sample 0 if
// bedgrain[l][i][j] is nonzero for some size l, else as a column with no sample.
int **intBedSediment;
double gsize[20], fallvelo[20], inflow[20], outflow[20], trapped[20], pointsource[20];
double SedimentSample[20][20];
// The highest sample number, not a count: samples run from 0 to SampleNo inclusive.
int SampleNo;
double stime;
int indexl;
int SedimentLimitReached;
double SedimentResidual;

// Settings.
char debugging;
// Raw characters, not a terminated string: the control writer puts out all 20 and turns each NUL
// into a blank.
char run[20];
double convergence, convergenceOfCase, relax_morph, conv_morph;
int iter_morph;
// A sine, so 0.5 is written back as about 30 degrees; at 1.0 the F 5 line is left out.
double SinReposeAngle, ConcFormCoeff, ConcFormTstar, ConcFormDstar;
char options[20];
double MaxBedChange, EddyMult;
char SedimentFormula;
double density, shieldscoeff, Schmidt, StressDiff, ArtDiff;
int FlagWallAll;
double XksWall, XksWallOfCase, TimeStep, SourDens, InitPres;
int IterF2;
double RelaxRhieChow, MinPorosity, RelaxPorosity, FillPart, FillCriteria;
int TurbulenceModel;
double RoughPoros1, RoughPoros2;
int DiamPoros;
double ConvCoef;
int SedimentScheme;
// The default of ADConvNo follows the grid, 10 * xnumber * ynumber: on a 20 by 10 grid, 2000
// counts as unchanged and any other value brings out F 28.
int ADFlag, ADSmearNo, ADConvNo;
double ADSmearLim;
int BedFlags[10];
double PorosMult1, PorosMult2;
int FlagBedslopeCorrection, FlagDoubleI, FlagDoubleJ, FlagPlotVertical, FlagInflowDirection;
int FlagDiffNonVert, FlagZ0Small, FlagXCYC, FlagInZero, FlagBedPoros, FlagFlowDirCor;
int iterGlobalMax, IterSurface, FlagWall, FlagRoof;
double relax[7];
int sweeps[7], blockcorr[7], sou[7], corr[7];
char conti, simple, lcray;
double xscale, yscale, zscale, movex, movey;
int FlagHomeView;
int xnode, ynode, znode, lnode;
char graph, P7Letter;
char Title[32];
// Zero in all six, with every pointsource entry zero, means no point source. A box needs each
// first index no greater than its second.
int i_pointsource, j_pointsource, k_pointsource, i2_pointsource, j2_pointsource, k2_pointsource;
int iSurf, jSurf, kSurf;
double RelaxSurface, ConvSurface;
int SpecEnergy;
double MouseScale;
double ManningInit, discharge, level;
int initnumber;
// Used from index 1, so 299 sections fit. For an xnumber of 40, writeControlMin stores 1, 20 and
// 40.
int initarray[300];
double vgscale, cgscale, dgscale, kgscale;
int GaussIter, FlagSedimDial, FlagSedimSolver, BedRecIter;

// Case tables.
IORecord IO[20];
int IONo;
MInitRecord MInit[20];
int MInitNo;
VolSourceRecord VolSource[20];
int VolSourceNo;
SedSourceRecord SedSource[20];
int SedSourceNo;
OutBlockRecord OutBlock[20];
// Also the last used index, at most 19: forEachBlockedCell runs up to it with no bound of its own.
int OutBlockNo;
DebugDumpRecord DebugDump[30];
int DebugDumpNo;
MWallRecord MWall[30];
int MWallNo;
AttractRecord Attract[200];
int AttractNo;
int iFast[200], jFast[200];
int FastNo;
// Curves sit at 1 to 4, but the points within a curve start at index 0, unlike the tables above. A
// count outside 1 to 20 keeps the curve out of control.new.
BioCurve Bio[5];

// Busy flags, change requests and locks.
ModelLock modelLock;
std::mutex flagLock;
int gFlagInit, gFlagFlow, gFlagSedim, gFlagRead, gFlagWriteR, gFlagWriteX;
int gFlagMap, gFlagLong, gFlagCross, gFlag3D, gFlagAnim, gFlagEdit;
int FlagGridChange, FlagFlowParamChange;

// Bed change bookkeeping.
int FlagBedChangePending, FlagLoggfilReplayed, FlagBedChangeApplied;
SedimentSetUp SedimentSetUpState = SedimentSetUp::None;

// Points of interpol.
double xint[1000], yint[1000];

// Written to the exports only.
double ConcMax;
