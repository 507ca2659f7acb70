// Fixtures of the flow-solver tests: small grids with hand-set geometry and
// link tables, and manufactured equation systems with a known solution.
#pragma once

#include <array>
#include <random>
#include <vector>

#include "model/coefficients.h"
#include "model/flowfields.h"
#include "model/grid.h"
#include "support/testcase.h"

struct Cell {
  int i, j, k;
  bool operator==(const Cell&) const = default;
};

// The twelve neighbour slots of a cell equation, in the order of the arrays.
enum Slot { AE, AW, AS, AN, WAB, WAT, AEE, AWW, ASS, ANN, ABB, ATT, SlotCount };

double*** slotArray(Slot s);

class FlowTest : public CaseFolderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sizes the grid and creates the arrays (the second-neighbour arrays too
  // when secondArrays). No scheme switch is set.
  void makeGrid(int x, int y, int z, bool secondArrays = false);
  // Cartesian cells of size dx, dy, dz, viscosity gamma, no flow, no walls.
  void uniformGeometry(double dx, double dy, double dz, double gamma);

  // Two side blocks behind a main block of sections 2..10 on an 18 x 5 x 4
  // grid: sections 11..14 joined to the right bank (MBStart 3: side line j
  // against main section j+1), sections 15..18 joined to the left bank
  // (MBStart -4: side line j against main section 9-j).
  void makeTwoSideBlocks(bool secondArrays);

  // The cell whose value the slot of cell c multiplies: the plain neighbour,
  // or across a joint the cell that lies there.
  Cell neighbour(Cell c, Slot s) const;
  // True where a slot of cell c points across a storage seam between blocks
  // (a coefficient that the coefficient routines leave at 0).
  bool crossesSeam(Cell c, Slot s) const;

  // A random system with the known solution `exact` on every cell of f
  // (boundary and ghost values included): first neighbours positive, second
  // neighbours of either sign (when second), wap = dominance * sum |a|,
  // source to match. f is set to `exact` outside the inner cells and to 0
  // inside.
  void manufacturedSystem(unsigned seed, bool second, double dominance);
  // Largest |f - exact| over the inner cells.
  double maxError() const;
  // Source that makes `exact` the solution of the current coefficients.
  void matchSource(bool second);
  // Sum over the inner cells of |S + source - wap f| (neighbours by `neighbour`).
  double imbalance(bool second) const;

  double& exactAt(int i, int j, int k) { return exact[index(i, j, k)]; }
  double exactAt(int i, int j, int k) const { return exact[index(i, j, k)]; }
  std::size_t index(int i, int j, int k) const {
    return (static_cast<std::size_t>(i) * (ynumber + 3) + j) * (znumber + 3) + k;
  }

  std::vector<double> exact;
};

// Fills every inner-cell coefficient of the given slots with a value.
void setCoefficients(std::initializer_list<Slot> slots, double value);
// Sets wap of every inner cell to the sum of its coefficients plus extra.
void centreFromSum(bool second, double extra = 0.0);
