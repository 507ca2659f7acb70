// Creation and release of the field arrays.
//
// Every field array is a row-pointer array: one zero-filled element block with
// the last index fastest, and one block of pointers per leading index level,
// so that a[i][j][k] is a chain of loads. The table below lists the arrays in
// the order of creation; that order decides which messages a failure gives.
#include "model/kyalloc.h"

#include <algorithm>
#include <cstdlib>

#include "model/coefficients.h"
#include "model/fatal.h"
#include "model/files.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/status.h"

// Set from the Creator's total at the end of the array pass, after a failure too; releasing the
// arrays does not reset it.
int64_t kyallocBytes = 0;
// A replacement must hand out zero-filled memory that std::free accepts, because Creator and
// Releaser give blocks back with std::free directly.
BlockAllocator kyallocBlock = [](std::size_t count, std::size_t size) { return std::calloc(count, size); };

namespace {

// Strips every pointer level to find the element type, while rankOf counts those levels: double***
// gives double and 3.
template <class T> struct Element { using type = T; };
template <class T> struct Element<T*> { using type = typename Element<T>::type; };
template <class T> constexpr int rankOf = 0;
template <class T> constexpr int rankOf<T*> = 1 + rankOf<T>;

// Enters only the logged total; the pointer blocks themselves are allocated with the real sizeof
// of a pointer.
constexpr std::size_t PointerBytes = 4;  // as the byte total counts them

// Visits every field array in creation order; `check` marks the points of the
// sequence at which the size checks are made.
template <class Visitor> void forEachArray(Visitor& v) {
  // Copied to long so that the sums in the extents are computed in long and fit the initializer
  // lists without narrowing.
  const long x = xnumber, y = ynumber, z = znumber, l = lnumber;
  // Looks at sou[1] to sou[6]; the end pointer sou + 7 is not read.
  const bool anySou = std::any_of(sou + 1, sou + 7, [](int s) { return s == 1; });
  const bool secondOrder = anySou || SedimentScheme == 1;
  // Long enough for a grid line in whichever direction is longest: a grid of 40 x 20 x 10 gives
  // 43.
  const long line = std::max({x, y, z}) + 3;

  v.array(xval, {x + 2, y + 2});
  v.array(yval, {x + 2, y + 2});
  v.array(zval, {x + 2, y + 2, z + 2});
  v.array(Xc, {x + 2, y + 2, z + 2});
  v.array(Yc, {x + 2, y + 2, z + 2});
  v.array(P, {x + 2, y + 2});
  v.array(Q, {x + 2, y + 2});
  // When its condition is false an array stays null, so code using it has to test the same flag.
  // If the flag is set later, another kyalloc call creates the array as a missing one.
  v.array(PorosityBed, {x + 2, y + 2, 4}, FlagBedPoros == 1);
  v.array(LevPorosBed, {x + 2, y + 2, 4}, FlagBedPoros == 1);
  v.array(m_ar_x, {x + 2, y + 2, z + 2});
  v.array(m_ar_y, {x + 2, y + 2, z + 2});
  v.array(m_ar_z, {x + 2, y + 2, z + 2});
  v.array(m_dist_x, {x + 2, y + 2, z + 2});
  v.array(m_dist_y, {x + 2, y + 2, z + 2});
  v.array(m_dist_z, {x + 2, y + 2, z + 3});
  v.array(m_vec_x, {x + 2, y + 2, 2});
  v.array(m_vec_y, {x + 2, y + 2, 2});
  v.array(m_vec_z, {x + 2, y + 2, z + 2, 3});
  v.array(m_armap, {x + 2, y + 2});
  v.array(xvel, {x + 3, y + 3, z + 3});
  v.array(yvel, {x + 3, y + 3, z + 3});
  v.array(zvel, {x + 3, y + 3, z + 3});
  v.array(kinen, {x + 3, y + 3, z + 3});
  v.array(epsilon, {x + 3, y + 3, z + 3});
  v.array(f, {x + 3, y + 3, z + 3});
  v.array(diff, {x + 2, y + 2, z + 2});
  v.array(flow1, {x + 2, y + 2, z + 2});
  v.array(flow2, {x + 2, y + 2, z + 2});
  v.array(flow3, {x + 2, y + 2, z + 2});
  v.array(avvelocity, {x + 2});
  v.array(radius, {x + 2});
  v.array(grade, {x + 2});
  v.array(pt, {line});
  v.array(qt, {line});
  v.array(conc, {l + 2, x + 3, y + 3, z + 3});
  v.array(ae, {x + 2, y + 2, z + 2});
  v.array(aw, {x + 2, y + 2, z + 2});
  v.array(an, {x + 2, y + 2, z + 2});
  v.array(as, {x + 2, y + 2, z + 2});
  v.array(at, {l + 1, x + 2, y + 2, z + 2});
  v.array(ab, {l + 1, x + 2, y + 2, z + 2});
  v.array(ap, {l + 1, x + 2, y + 2, z + 2});
  v.array(catt, {l + 1, x + 2, y + 2, z + 2}, SedimentScheme == 1);
  v.array(cabb, {l + 1, x + 2, y + 2, z + 2}, SedimentScheme == 1);
  v.array(bedgrain, {l + 1, x + 2, y + 2});
  // Here the lnumber index comes last, whereas bedgrain and BedGrainOriginal have it first.
  v.array(bedlevchange, {x + 2, y + 2, l + 1});
  v.array(BedGrainOriginal, {l + 1, x + 2, y + 2});
  v.array(bedshear, {x + 2, y + 2});
  v.array(BedMove, {x + 2, y + 2});
  v.array(blevel, {x + 2, y + 2});
  v.array(bedslope_correction, {x + 2, y + 2});
  v.check(1);
  v.array(xdistance, {x + 2});
  v.array(ManArray, {x + 2});
  v.array(intBedSediment, {x + 2, y + 2});
  v.array(kblok, {x + 2, y + 2});
  v.check(2);
  v.array(aee, {x + 2, y + 2, z + 2}, secondOrder);
  v.array(ann, {x + 2, y + 2, z + 2}, secondOrder);
  v.array(aww, {x + 2, y + 2, z + 2}, secondOrder);
  v.array(ass, {x + 2, y + 2, z + 2}, secondOrder);
  v.array(att, {x + 2, y + 2, z + 2}, secondOrder);
  v.array(abb, {x + 2, y + 2, z + 2}, secondOrder);
  v.array(dx1, {x + 2, y + 2});
  v.array(dx2, {x + 2, y + 2});
  v.array(dy1, {x + 2, y + 2});
  v.array(dy2, {x + 2, y + 2});
  v.array(dz1, {x + 2, y + 2, z + 2});
  v.array(dz2, {x + 2, y + 2, z + 2});
  v.array(dz3, {x + 2, y + 2, z + 2});
  v.array(Pres, {x + 2, y + 2, z + 2});
  v.array(source, {x + 2, y + 2, z + 2});
  v.array(invFlow, {x + 2, y + 2, z + 2}, RelaxRhieChow < 0);
  v.array(invAPC, {x + 2, y + 2, z + 2}, simple != 'Y');
  v.array(invAP, {x + 2, y + 2, z + 2});
  v.array(gama, {x + 2, y + 2, z + 2});
  v.array(wap, {x + 2, y + 2, z + 2});
  v.array(wat, {x + 2, y + 2, z + 2});
  v.array(wab, {x + 2, y + 2, z + 2});
  v.check(3);
  v.array(Xks, {x + 2, y + 2});
  v.array(WallI, {x + 2, y + 2, z + 2});
  v.array(WallJ, {x + 2, y + 2, z + 2});
  v.array(WallK, {x + 2, y + 2, z + 2});
  v.array(Wall, {x + 2, y + 2, z + 2});
  v.array(OBlok, {x + 2, y + 2, z + 2});
  v.array(Pi1MultiBlock, {x + 2, y + 2, 3});
  v.array(Pj1MultiBlock, {x + 2, 2});
  v.array(Pj2MultiBlock, {x + 2, 2});
  v.array(MutBlock, {x + 2, y + 2});
  v.array(ISkjotMB, {x + 2});
  // The first extent leaves room for indices 0..MBNo, so it is still 1, and valid, when MBNo is 0.
  // The cast makes the addition a long one.
  v.array(MBFlow, {long(MBNo) + 1, 7, y + 2, z + 2});
  v.array(psc, {x + 2, y + 2});
}

// Creates the arrays that are missing.
class Creator {
 public:
  explicit Creator(Log& log) : log_(log) {}
  // Once set, every later array and check call returns at once, so creation stops at the first
  // failure and the arrays made before it stay in place.
  bool failed = false;
  int64_t total = 0;

  // Needs one extent per pointer level of the global. The global is either given a complete array
  // or left null, since build frees its partial blocks itself.
  template <class Ptr> void array(Ptr& global, std::initializer_list<long> extents, bool condition = true) {
    static_assert(rankOf<Ptr> >= 1 && rankOf<Ptr> <= 4);
    // An existing array is kept with the extents it was created with. After a change of the grid
    // sizes the arrays must therefore be released before kyalloc can create them in the new size.
    if (failed || !condition || global) return;
    // Levels beyond the array's rank keep the extent 1, so build can multiply all four whatever
    // the rank.
    std::size_t e[4] = {1, 1, 1, 1};
    int r = 0;
    for (long n : extents) {
      // Must come before the cast below, which would turn a negative extent into a huge unsigned
      // one.
      if (n < 1) {
        failed = true;
        return;
      }
      e[r++] = static_cast<std::size_t>(n);
    }
    global = build<Ptr>(e);
  }

  void check(int point) {
    if (failed) return;
    if (point == 1 && lnumber + 1 > 19) {
      log_.printf("Error - icrease array - ns for SedimentSample\n");
      if (lnumber + 1 > 19) log_.printf("Error - icrease array for gsize, inflow and fallvelo\n");
    }
    if (point == 2 && xnumber + 2 > 299) log_.printf("Error - increase initarray index\n");
    // znumber = 97 still passes (99 is not above 99); 98 ends the program with -2, unlike the
    // checks above, which only log.
    if (point == 3 && znumber + 2 > 99) {
      log_.printf("Error - increase zdistrib array\n");
      log_.closeAndExit(-2);
    }
  }

 private:
  // One zero-filled block of `count` items of `size` bytes, counted in the total;
  // null (and failed) when it cannot be had or its size overflows.
  void* block(std::size_t count, std::size_t size, std::size_t countedSize) {
    std::size_t bytes, counted;
    // Three limits are checked: the real size, the counted size, and the running total, which must
    // stay within int64_t. The product in bytes serves only this test, as the allocator takes
    // count and size separately.
    if (__builtin_mul_overflow(count, size, &bytes) || __builtin_mul_overflow(count, countedSize, &counted) ||
        counted > static_cast<std::size_t>(INT64_MAX - total)) {
      failed = true;
      return nullptr;
    }
    void* p = kyallocBlock(count, size);
    if (!p) {
      failed = true;
      return nullptr;
    }
    // Added only once the block exists. If a later block of the same array fails, build frees this
    // one but the total keeps it.
    total += static_cast<int64_t>(counted);
    return p;
  }

  // Allocates the elements first, then the pointer blocks from the innermost level outwards, and
  // links them only when all exist. A failure at any stage frees the earlier blocks of this array
  // and returns null.
  template <class Ptr> Ptr build(const std::size_t* e) {
    using E = typename Element<Ptr>::type;
    constexpr int rank = rankOf<Ptr>;
    std::size_t n01, n012, count;
    // n01 and n012 are also the lengths of the pointer blocks below: n01 has one entry per pair of
    // the first two indices, n012 one per triple.
    if (__builtin_mul_overflow(e[0], e[1], &n01) || __builtin_mul_overflow(n01, e[2], &n012) ||
        __builtin_mul_overflow(n012, e[3], &count)) {
      failed = true;
      return nullptr;
    }
    E* elements = static_cast<E*>(block(count, sizeof(E), sizeof(E)));
    if (!elements) return nullptr;
    if constexpr (rank == 1) {
      return elements;
    } else if constexpr (rank == 2) {
      auto top = static_cast<E**>(block(e[0], sizeof(E*), PointerBytes));
      // The comma operator frees the elements first and then yields the null pointer as the return
      // value.
      if (!top) return std::free(elements), nullptr;
      for (std::size_t i = 0; i < e[0]; ++i) top[i] = elements + i * e[1];
      return top;
    } else if constexpr (rank == 3) {
      auto rows = static_cast<E**>(block(n01, sizeof(E*), PointerBytes));
      if (!rows) return std::free(elements), nullptr;
      auto top = static_cast<E***>(block(e[0], sizeof(E**), PointerBytes));
      if (!top) return std::free(rows), std::free(elements), nullptr;
      // Row r belongs to i * e[1] + j. With extents 5, 4, 6, a[2][1][3] goes through top[2] = rows
      // + 8 to rows[9] = elements + 54, and so to element 57.
      for (std::size_t r = 0; r < n01; ++r) rows[r] = elements + r * e[2];
      for (std::size_t i = 0; i < e[0]; ++i) top[i] = rows + i * e[1];
      return top;
    } else {
      auto rows = static_cast<E**>(block(n012, sizeof(E*), PointerBytes));
      if (!rows) return std::free(elements), nullptr;
      auto planes = static_cast<E***>(block(n01, sizeof(E**), PointerBytes));
      if (!planes) return std::free(rows), std::free(elements), nullptr;
      auto top = static_cast<E****>(block(e[0], sizeof(E***), PointerBytes));
      if (!top) return std::free(planes), std::free(rows), std::free(elements), nullptr;
      // The same chain with one more level. With extents 2, 5, 4, 6, a[1][2][1][3] passes
      // planes[7] = rows + 28 and rows[29] = elements + 174, ending at element 177.
      for (std::size_t r = 0; r < n012; ++r) rows[r] = elements + r * e[3];
      for (std::size_t p = 0; p < n01; ++p) planes[p] = rows + p * e[2];
      for (std::size_t i = 0; i < e[0]; ++i) top[i] = planes + i * e[1];
      return top;
    }
  }

  Log& log_;
};

// Releases the arrays that exist (or only forgets them).
struct Releaser {
  // False makes the visitor set the pointers to null without freeing anything.
  bool release = true;
  // Extents and condition are ignored: only the pointer decides, so arrays are released correctly
  // even when grid sizes or flags have changed since their creation.
  template <class Ptr> void array(Ptr& global, std::initializer_list<long>, bool = true) {
    if (!global) return;
    if (release) {
      constexpr int rank = rankOf<Ptr>;
      if constexpr (rank == 1) {
        std::free(global);
      } else if constexpr (rank == 2) {
        // Entry 0 of a pointer block is the start of the block below it, which is the address the
        // allocator returned. It has to be read before the pointer block itself is freed, hence
        // the order from the elements outwards.
        std::free(global[0]);
        std::free(global);
      } else if constexpr (rank == 3) {
        std::free(global[0][0]);
        std::free(global[0]);
        std::free(global);
      } else {
        std::free(global[0][0][0]);
        std::free(global[0][0]);
        std::free(global[0]);
        std::free(global);
      }
    }
    // Lets a second release pass over the array and a later kyalloc create it again.
    global = nullptr;
  }
  void check(int) {}
};

}  // namespace

// Opens its own Log, as kyfree does; kread closes its log before calling either. After -1 the
// arrays already created remain, and releasing them is left to the caller.
int kyalloc() {
  Log log;
  if (!log.ok()) {
    statusText(mc_message, "cannot open file 'boogie'");
    return 1;
  }
  statusText(mc_message, "Initializing arrays");
  statusText(mc_program, " Initial - arrays ");
  show();
  log.printf(" In initial - arrays \n\n");

  Creator creator(log);
  // Taken before the pass, because afterwards an f created now looks the same as one that was
  // there already.
  const bool hadF = f != nullptr;
  forEachArray(creator);
  // Only a newly created f is recorded: one that existed before may at this moment point at
  // another field.
  if (!hadF && f) fPressureCorrection = f;
  kyallocBytes = creator.total;
  if (creator.failed) {
    log.printf("Allocated %ld byte when out of memory\n", static_cast<long>(creator.total));
    log.close();
    return -1;
  }
  log.printf("End of initial - arrays\n");
  log.printf("Have allocated %7.2f Mbytes\n\n", static_cast<double>(creator.total) * 1e-06);
  statusText(mc_message, "Initiation of arrays o.k");
  log.close();
  return 0;
}

// If the log cannot be opened it returns early and the arrays stay allocated.
void kyfree() {
  Log log;
  if (!log.ok()) {
    statusText(mc_message, "cannot open file 'boogie'");
    return;
  }
  releaseArrays();
  log.printf("End of kyfree - arrays\n");
  log.close();
}

void releaseArrays() {
  // f may point at the field being solved; the array of that name is the
  // pressure correction.
  if (fPressureCorrection) f = fPressureCorrection;
  Releaser releaser;
  forEachArray(releaser);
  // The block it pointed to has just been freed; keeping the address would make the next release
  // put it back into f and free it again.
  fPressureCorrection = nullptr;
}

// Runs over the same table as creation and release, so a new array needs only its one entry there.
// Calling it while arrays exist would lose their memory, as nothing is freed.
void SetArraysZero() {
  Releaser forget;
  forget.release = false;
  forEachArray(forget);
  fPressureCorrection = nullptr;
}
