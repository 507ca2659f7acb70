// Case tables filled from `control`: fixed tables used from index 1 with a counter.
#pragma once

struct IORecord {         // G 7: inflow, outflow and block-joint faces
  int type;               // 0 inflow, 1 outflow
  int side;               // +-1 across i, +-2 across j, +-3 across k, 11.. side block joint
  int a1, a2, b1, b2;
  int paralell;           // 0, 1 or 2 (2: the given direction)
  int update;             // 0 or 1
  double discharge;       // m3/s
  double x, y, z;         // direction
};

struct MInitRecord {      // G 8: start-velocity box
  int i1, i2, j1, j2, k1, k2;
  double u, v, w;
};

struct VolSourceRecord {  // G 10, G 11: volume resistance
  int i1, i2, j1, j2, k1, k2;
  double coefficient, factor;
};

struct SedSourceRecord {  // G 12: sediment inflow through a side block's joint
  int block;
  double concentration[11];
};

struct OutBlockRecord {   // G 13: blocked-out box
  int type;
  int i1, i2, j1, j2, k1, k2;
};

struct DebugDumpRecord {  // G 14: coefficient dump of one cell
  int equation, i, j, k;
};

struct MWallRecord {      // W 4: wall plane
  int dir, posneg, node, a1, a2, b1, b2;
};

struct AttractRecord {    // W 7: attraction of the elliptic grid generator
  int i, j, type;
  double strength, decay;
};

struct BioCurve {         // H 1 .. H 4: habitat preference curve
  double limit[21], preference[21];
  int count;
};

extern IORecord IO[20];
extern int IONo;
extern MInitRecord MInit[20];
extern int MInitNo;
extern VolSourceRecord VolSource[20];
extern int VolSourceNo;
extern SedSourceRecord SedSource[20];
extern int SedSourceNo;
extern OutBlockRecord OutBlock[20];
extern int OutBlockNo;
extern DebugDumpRecord DebugDump[30];
extern int DebugDumpNo;
extern MWallRecord MWall[30];
extern int MWallNo;
extern AttractRecord Attract[200];
extern int AttractNo;
extern int iFast[200], jFast[200];
extern int FastNo;
extern BioCurve Bio[5];

// Plan points (m) of `interpol` at which sprintflow writes vertical profiles,
// point p at index p from 0.
extern double xint[1000], yint[1000];

// Calls visit(i, j, k) for every cell of blocked-out box n, i outermost
// (a box may reach into the boundary layers i = xnumber+1, j = ynumber+1,
// k = znumber+1).
template <class Visit>
void forEachOutBlockCell(int n, Visit visit) {
  const OutBlockRecord& r = OutBlock[n];
  for (int i = r.i1; i <= r.i2; ++i)
    for (int j = r.j1; j <= r.j2; ++j)
      for (int k = r.k1; k <= r.k2; ++k) visit(i, j, k);
}
// The same for every cell of every box, box by box.
template <class Visit>
void forEachBlockedCell(Visit visit) {
  for (int n = 1; n <= OutBlockNo; ++n) forEachOutBlockCell(n, visit);
}
