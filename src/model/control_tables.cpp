// The data sets of `control` that fill the case tables, the sediment data sets,
// the second-pass data sets B and W 5, the bed-sample sums and the check of
// the inflow and outflow records (checkIO).
//
// Every record is read into temporaries and stored only when all its numbers
// converted, so a record cut short in the file leaves no half-filled entry and
// does not advance its counter; scanning then goes on at the character that
// stopped the conversion. Each check is made at the point where the record's
// rules place it (some before the reals are read), so a rejected record stops
// the program before anything of it is stored.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "model/control.h"
#include "model/fatal.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/status.h"
#include "model/tables.h"

namespace {

constexpr int TableCapacity = 19;       // G 7, G 8, G 10 and G 11, G 12, G 13
constexpr int DumpCapacity = 29;        // G 14, W 4
constexpr int GridPointCapacity = 199;  // W 6, W 7
constexpr int Samples = 20;             // bed samples 0..19, sizes 0..19


[[noreturn]] void reject(TextFile& log, const std::string& message, int code = 1) {
  inputError(log, message.c_str(), code);
}

// The message of a full table: "Input error for G 10 in control\n" and the limit.
void checkRoom(TextFile& log, int count, int capacity, const char* dataSet) {
  if (count >= capacity)
    reject(log, cformat("Input error for %s in control\nData sets must not exceed %d\n", dataSet, capacity));
}

// A cell box of G 10, G 11 and G 13: cells 2..n+1 in each direction.
bool boxInGrid(const int* box) {
  return box[1] <= xnumber + 1 && box[3] <= ynumber + 1 && box[5] <= znumber + 1 && box[0] >= 2 &&
         box[2] >= 2 && box[4] >= 2;
}

void readG7(CharSource& in, TextFile& log) {
  checkRoom(log, IONo, TableCapacity, "G 7");
  int v[8];
  double r[4];
  if (!in.readInts(v, 8) || !in.readReals(r, 4)) return;
  // The records are checked together after the pass (checkIO).
  IO[++IONo] = IORecord{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], r[0], r[1], r[2], r[3]};
}

void readG8(CharSource& in, TextFile& log) {
  if (MInitNo >= TableCapacity) reject(log, "Increase array for G 8 and recompile\n", -2);
  int v[6];
  double r[3];
  if (!in.readInts(v, 6) || !in.readReals(r, 3)) return;
  // The boxes are clipped to the grid when the start values are set.
  MInit[++MInitNo] = MInitRecord{v[0], v[1], v[2], v[3], v[4], v[5], r[0], r[1], r[2]};
}

// G 10 (the factor is 2.0) and G 11 (the factor is given).
void readVolSource(CharSource& in, TextFile& log, int number) {
  const std::string dataSet = cformat("G %d", number);
  checkRoom(log, VolSourceNo, TableCapacity, dataSet.c_str());
  int box[6];
  double r[2] = {0.0, 2.0};
  if (!in.readInts(box, 6) || !in.readReals(r, number == 10 ? 1 : 2)) return;
  if (!boxInGrid(box)) reject(log, cformat("Input error for %s in control", dataSet.c_str()));
  VolSource[++VolSourceNo] = VolSourceRecord{box[0], box[1], box[2], box[3], box[4], box[5], r[0], r[1]};
}

void readG12(CharSource& in, TextFile& log) {
  checkRoom(log, SedSourceNo, TableCapacity, "G 12");
  SedSourceRecord rec{};
  if (!in.readInt(rec.block)) return;
  if (!within(rec.block, 1, 9)) reject(log, "Input error for G 12, first parameter, in control");
  int sizes = lnumber;
  if (lnumber > 10) {
    log.printf("Warning, only the first 10 sediment sizes\n");
    log.printf("are read on G 12 data sets\n");
    log.printf("To avvoid this, recompiliation is necessary\n\n");
    sizes = 10;
  }
  for (int l = 1; l <= sizes; ++l) {
    if (!in.readReal(rec.concentration[l])) return;
    if (!within(rec.concentration[l], 0.0, 1.0)) reject(log, "Input error for G 12, concentration, in control");
  }
  SedSource[++SedSourceNo] = rec;
}

void readG13(CharSource& in, TextFile& log) {
  checkRoom(log, OutBlockNo, TableCapacity, "G 13");
  int v[7];
  if (!in.readInts(v, 7)) return;
  if (!within(v[0], 0, 3) || !boxInGrid(v + 1)) reject(log, "Input error for G 13 in control");
  OutBlock[++OutBlockNo] = OutBlockRecord{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
}

void readG14(CharSource& in, TextFile& log) {
  checkRoom(log, DebugDumpNo, DumpCapacity, "G 14");
  int v[4];
  if (!in.readInts(v, 4)) return;
  // The dump shows the equation of an inner cell with its second neighbours,
  // so the cell must lie two cells inside the field arrays.
  if (!within(v[0], 1, 6) || !within(v[1], 2, xnumber) || !within(v[2], 2, ynumber) || !within(v[3], 2, znumber))
    reject(log, "Input error for G 14 in control");
  DebugDump[++DebugDumpNo] = DebugDumpRecord{v[0], v[1], v[2], v[3]};
}

// H 1 to H 4: habitat preference curve `curve`.
void readH(CharSource& in, TextFile& log, int curve) {
  int count;
  if (!in.readInt(count)) return;
  if (!within(count, 0, 20))
    reject(log, cformat("Input error for H %d in control\nData points must not exceed 20\n", curve));
  BioCurve read = Bio[curve];
  read.count = count;
  for (int c = 0; c < count; ++c)
    if (!in.readReal(read.limit[c]) || !in.readReal(read.preference[c])) return;
  Bio[curve] = read;
}

void readW4(CharSource& in, TextFile& log) {
  const int record = MWallNo + 1;
  if (MWallNo >= DumpCapacity) reject(log, cformat("Input error for W 4 in control\nMWallNo = %d, too large\n", record));
  int v[7];
  if (!in.readInts(v, 7)) return;
  const MWallRecord w{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
  const char* head = "Input error for W 4 in control\n";
  if (!within(w.dir, 1, 3)) reject(log, cformat("%sMWall(%d).dir = %d\n", head, record, w.dir));
  if (!within(w.posneg, -1, 1)) reject(log, cformat("%sMWall(%d).posneg = %d\n", head, record, w.posneg));
  if (w.a1 < 1 || w.b1 < 1 || w.a2 < w.a1 || w.b2 < w.b1) reject(log, cformat("%sA-MWall(%d)\n", head, record));
  // The plane's axis and the two axes of its ranges.
  const int sizes[3][3] = {{xnumber, ynumber, znumber}, {ynumber, xnumber, znumber}, {znumber, xnumber, ynumber}};
  const int* size = sizes[w.dir - 1];
  if (!within(w.node, 1, size[0])) reject(log, cformat("%sA-MWall(%d).node = %d\n", head, record, w.node));
  if (w.a2 > size[1] || w.b2 > size[2]) reject(log, cformat("%sB-MWall(%d)\n", head, record));
  MWall[++MWallNo] = w;
}

void readW6(CharSource& in, TextFile& log) {
  const int record = FastNo + 1;
  if (FastNo >= GridPointCapacity) reject(log, "Error, too many W 6 data sets\n");
  int v[2];
  if (!in.readInts(v, 2)) return;
  if (!within(v[0], 0, xnumber) || !within(v[1], 0, ynumber))
    reject(log, cformat("Input error for W 6 in control\nW 6 data set no %d: node i = %d, j = %d outside the grid\n",
                        record, v[0], v[1]));
  FastNo = record;
  iFast[record] = v[0];
  jFast[record] = v[1];
}

void readW7(CharSource& in, TextFile& log) {
  const int record = AttractNo + 1;
  if (AttractNo >= GridPointCapacity) reject(log, "Error, too many W 7 data sets\n");
  int v[3];  // type, i, j as the file gives them
  double r[2];
  if (!in.readInts(v, 3)) return;
  if (!within(v[1], 0, xnumber) || !within(v[2], 0, ynumber) || !within(v[0], 0, 3))
    reject(log, cformat("Input error for W 7 in control\n"
                        "W 7 data set no %d: type = %d, node i = %d, j = %d out of range\n",
                        record, v[0], v[1], v[2]));
  if (!in.readReals(r, 2)) return;
  AttractNo = record;
  Attract[record] = AttractRecord{v[1], v[2], v[0], r[0], r[1]};
}

void readN(CharSource& in, TextFile& log) {
  int n, k;
  double value;
  if (!in.readInt(n) || !in.readInt(k) || !in.readReal(value)) return;
  if (!within(n, 0, Samples - 1) || !within(k, 0, Samples - 1) || !within(value, 0.0, 19.0))
    reject(log, "Input error for N in control");
  SedimentSample[n][k] = value;
  if (n > SampleNo) SampleNo = n;
}

void readS(CharSource& in, TextFile& log) {
  int k;
  double r[2];
  if (!in.readInt(k) || !in.readReals(r, 2)) return;
  // A grain needs a size and a fall velocity: the bed-concentration formulas
  // divide by both.
  if (!within(k, 0, lnumber + 1) || k >= Samples || !within(r[0], 0.0, 1e6) || !within(r[1], 0.0, 1e6) ||
      !(r[0] > 0.0) || !(r[1] > 0.0))
    reject(log, "Input error for S in control");
  gsize[k] = r[0];
  fallvelo[k] = r[1];
}

void readI(CharSource& in, TextFile& log) {
  int k;
  if (!in.readInt(k)) return;
  if (!within(k, 0, lnumber) || k >= Samples) reject(log, "Input error for I in control");
  double value;
  if (!in.readReal(value)) return;
  inflow[k] = value;
}

}  // namespace

void resetCaseTables() {
  IONo = 0;
  MInitNo = 0;
  VolSourceNo = 0;
  SedSourceNo = 0;
  OutBlockNo = 0;
  DebugDumpNo = 0;
  MWallNo = 0;
  AttractNo = 0;
  FastNo = 0;
  SampleNo = 0;
  // Sample 0 is all of size 1 unless an N data set changes it.
  SedimentSample[0][1] = 1.0;
}

void readTableRecord(CharSource& in, int letter, int number, TextFile& log) {
  switch (letter) {
    case 'G':
      switch (number) {
        case 7: readG7(in, log); break;
        case 8: readG8(in, log); break;
        case 10:
        case 11: readVolSource(in, log, number); break;
        case 12: readG12(in, log); break;
        case 13: readG13(in, log); break;
        case 14: readG14(in, log); break;
        default: break;
      }
      break;
    case 'H':
      if (within(number, 1, 4)) readH(in, log, number);
      break;
    case 'W':
      switch (number) {
        case 4: readW4(in, log); break;
        case 6: readW6(in, log); break;
        case 7: readW7(in, log); break;
        default: break;
      }
      break;
    case 'N': readN(in, log); break;
    case 'S': readS(in, log); break;
    case 'I': readI(in, log); break;
    default: break;
  }
}

void readB(CharSource& in, TextFile& log) {
  int v[5];
  if (!in.readInts(v, 5)) return;
  const int n = v[0];
  int i1 = v[1], i2 = v[2], j1 = v[3], j2 = v[4];
  // The given box is checked also for sample 0, which then covers the whole bed.
  if (!within(n, 0, Samples - 1) || i1 > xnumber || i2 < 2 || j1 > ynumber || j2 < 2 || j1 > j2 || i1 > i2 ||
      i1 < 0 || j1 < 0 || i2 > xnumber + 1 || j2 > ynumber + 1)
    reject(log, "Input error for B in control");
  if (lnumber < 1 || !bedgrain || !intBedSediment) return;
  if (n == 0) {
    i1 = 2;
    i2 = xnumber;
    j1 = 2;
    j2 = ynumber;
  }
  const int sizes = lnumber < Samples ? lnumber : Samples - 1;
  for (int i = i1; i <= i2; ++i)
    for (int j = j1; j <= j2; ++j) {
      for (int l = 1; l <= sizes; ++l) bedgrain[l][i][j] = SedimentSample[n][l];
      intBedSediment[i][j] = n;
    }
}

void readW5(CharSource& in, TextFile& log) {
  int count;
  if (!in.readInt(count)) return;
  // The pairs go to a copy, which replaces the sections' values only when the
  // whole data set converted.
  if (!ManArray) return;
  std::vector<double> manning(ManArray, ManArray + xnumber + 1);
  for (int p = 0; p < count; ++p) {
    int i;
    double m;
    if (!in.readInt(i)) return;
    if (!within(i, 0, xnumber)) reject(log, "Input error for W 5 in control, wrong integer index");
    if (!in.readReal(m)) return;
    if (!within(m, 1.0, 180.0))
      reject(log, cformat("Input error for W 5 in control, i=%d\nManning's factor outside allowable range\n", i));
    manning[i] = m;
  }
  std::copy(manning.begin(), manning.end(), ManArray);
}

void checkSampleSums(TextFile& log) {
  // A case without sediment sizes has no fractions to add up.
  if (lnumber < 1) return;
  const int sizes = lnumber < Samples ? lnumber : Samples - 1;
  for (int n = 0; n <= SampleNo && n < Samples; ++n) {
    double sum = 0.0;
    for (int l = 1; l <= sizes; ++l) sum += SedimentSample[n][l];
    if (std::fabs(sum - 1.0) > 0.0001) reject(log, cformat("Error, N - data sets : Sum of fractions = %e\n", sum), -4);
  }
}

namespace {

// A box of cells, inclusive, indexed by direction (0 i, 1 j, 2 k).
struct CellBox {
  int lo[3], hi[3];
  bool meets(const CellBox& other) const {
    for (int d = 0; d < 3; ++d)
      if (other.hi[d] < lo[d] || hi[d] < other.lo[d]) return false;
    return true;
  }
};

// The cells behind the faces of an inflow or outflow record: the layer next
// to the face, over the record's a and b ranges. A side block's joint face
// is the i-face at the line `MBSkjot` of the block, behind which lies the
// last section of the block stored before it: there the flow of that block
// leaves (or enters). False for a record that names no face.
bool cellsBehind(const IORecord& io, CellBox& cells) {
  const int side = io.side < 0 ? -io.side : io.side;
  int axis, layer;
  if (side >= 1 && side <= 3) {
    axis = side - 1;
    layer = io.side > 0 ? 2 : (side == 1 ? xnumber : side == 2 ? ynumber : znumber);
  } else if (side > 10 && side - 10 <= MBNo) {
    axis = 0;
    layer = MBSkjot[side - 10];
  } else {
    return false;
  }
  const int a = axis == 0 ? 1 : 0, b = axis == 2 ? 1 : 2;
  cells.lo[axis] = cells.hi[axis] = layer;
  cells.lo[a] = io.a1;
  cells.hi[a] = io.a2;
  cells.lo[b] = io.b1;
  cells.hi[b] = io.b2;
  return true;
}

// The main-block bank cells that the first section of side block n is
// joined to: the sections |MBStart| .. |MBStart| + ynumber - 2, on the right
// bank (j = 2) for an MBStart of 0 or more, else on the left bank.
CellBox jointBankCells(int n) {
  const int s = MBStart[n] < 0 ? -MBStart[n] : MBStart[n];
  const int bank = MBStart[n] < 0 ? ynumber : 2;
  return CellBox{{s, bank, 2}, {s + ynumber - 2, bank, znumber}};
}

}  // namespace

void checkBlockedBoxes(TextFile& log) {
  // The faces of a blocked-out cell carry nothing, whatever the box's type. A
  // box over cells through whose outer faces the case's flow enters or leaves
  // would close them: the flow could not carry its discharge, and the solver
  // would stop at its first iteration with "Error in continuity". The cells
  // on either side of a side block's joint carry the flow between the blocks
  // alike.
  auto refuse = [&](int n, const std::string& where) {
    const OutBlockRecord& b = OutBlock[n];
    reject(log, cformat("Input error for G 13 in control\n"
                        "Blocked-out box %d (type %d, i %d-%d, j %d-%d, k %d-%d) %s\n",
                        n, b.type, b.i1, b.i2, b.j1, b.j2, b.k1, b.k2, where.c_str()));
  };
  // Without inflow and outflow records, or with records but without option C
  // (which sets the default inflow and outflow to zero), the whole first and
  // last sections of cells carry the flow.
  const bool endsOpen = IONo == 0 || FlagInZero != 0;
  for (int n = 1; n <= OutBlockNo; ++n) {
    const OutBlockRecord& b = OutBlock[n];
    if (b.i1 > b.i2 || b.j1 > b.j2 || b.k1 > b.k2) continue;
    const CellBox box{{b.i1, b.j1, b.k1}, {b.i2, b.j2, b.k2}};
    if (endsOpen && b.i1 == 2)
      refuse(n, "lies on the first section of cells (i = 2): it would close the open faces of the grid's "
                "upstream end");
    if (endsOpen && b.i2 >= xnumber)
      refuse(n, cformat("reaches the last section of cells (i = %d): it would close the open faces of the grid's "
                        "downstream end",
                        xnumber));
    for (int r = 1; r <= IONo; ++r) {
      CellBox cells;
      if (cellsBehind(IO[r], cells) && box.meets(cells))
        refuse(n, cformat("covers cells behind the faces of G 7 record %d: it would close faces through which the "
                          "flow %s",
                          r, IO[r].type == 1 ? "leaves" : "enters"));
    }
    for (int s = 1; s <= MBNo; ++s) {
      const int first = MBSkjot[s] + 1;
      if (box.meets(CellBox{{first, 2, 2}, {first, ynumber, znumber}}))
        refuse(n, cformat("lies on the first section of side block %d (i = %d), which is joined to the main "
                          "block's bank: it would close the joint",
                          s, first));
      const CellBox bank = jointBankCells(s);
      if (box.meets(bank))
        refuse(n, cformat("covers the bank cells of the main block (i %d-%d, j = %d) that side block %d is joined "
                          "to: it would close the joint",
                          std::max(bank.lo[0], 2), bank.hi[0], bank.lo[1], s));
    }
  }
}

void checkIO() {
  Log log;
  if (!log.ok()) {
    statusText(mc_message, "cannot open file 'boogie' ");
    fatal_exit(-3);
  }
  bool failed = false;
  for (int n = 1; n <= IONo; ++n) {
    const IORecord& r = IO[n];
    // Logs the record's head line before the lines of each rule it breaks.
    auto fail = [&](const std::string& lines) {
      log.printf("Error in G 7: for wall no: %d\n", n);
      log.write(lines);
      failed = true;
    };
    const int side = std::abs(r.side);
    if (r.type != 0 && r.type != 1) fail("type have to be 0 for inflow or 1 for outflow\n");
    if (r.side == 0 || r.side < -3)
      fail(cformat("side have to range from -3 to +3, but not zero\nside: %d\n", r.side));
    if (r.side > 3 && MBNo == 0)
      fail(cformat("side have to range from -3 to +3, when Multi-Block is not used\nside: %d\n", r.side));
    if (within(r.side, 4, 10)) fail(cformat("side can never range from 4 to 10\nside: %d\n", r.side));
    if (r.side - MBNo > 10)
      fail(cformat("side minus number of Multi-Blocks can not exceed 10\nside: %d MBNo: %d\n", r.side, MBNo));
    if (r.a1 < 2 || r.b1 < 2) fail(cformat("a1 and b1 have to b greater than 1\na1, b1: %d, %d\n", r.a1, r.b1));
    if (r.a1 > r.a2) fail("a2 have to be greater than a1\n");
    if (r.b1 > r.b2) fail("b2 have to be greater than b1\n");
    const std::string ab = cformat("a2, b2: %d, %d\n", r.a2, r.b2);
    if (side == 3 && r.a2 > xnumber) fail(cformat("a2(%d) larger than xnumber(%d)\n", r.a2, xnumber) + ab);
    if (side == 3 && r.b2 > ynumber) fail(cformat("b2(%d) larger than ynumber(%d)\n", r.b2, ynumber) + ab);
    if (side == 2 && r.a2 > xnumber) fail(cformat("a2(%d) larger than xnumber(%d)\n", r.a2, xnumber) + ab);
    if (side == 2 && r.b2 > znumber) fail(cformat("b2 (%d) larger than znumber (%d) \n", r.b2, znumber) + ab);
    // A side block's joint face spans j and k as a face across i does, and
    // its ranges index the joint values of that block.
    if ((side == 1 || side > 3) && r.a2 > ynumber)
      fail(cformat("a2(%d) larger than ynumber(%d)\n", r.a2, ynumber) + ab);
    if ((side == 1 || side > 3) && r.b2 > znumber)
      fail(cformat("b2(%d) larger than znumber(%d)\n", r.b2, znumber) + ab);
    if (!within(r.paralell, 0, 2)) fail(cformat("paralell must be 0,1 or 2\nparalell: %d\n", r.paralell));
    if (r.update != 0 && r.update != 1) fail(cformat("update must be 0 or 1\nupdate: %d\n", r.update));
    if (r.paralell == 2) {
      // A component above 1.0 stands for an absent component.
      double unit = 0.0;
      for (double c : {r.x, r.y, r.z})
        if (c <= 1.0) unit += c * c;
      if (std::fabs(unit - 1.0) > 0.01)
        fail(cformat("Incorrect components for paralell equal 2\nIncorrect Unit = %e\n", unit));
    }
  }
  if (failed) IONo = -10;
  log.close();
}
