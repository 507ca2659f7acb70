// Porous bed layer (option P).
#pragma once

// Adds the porous layer's terms to wap and source of the equation Equation
// being set up: the quadratic drag inside the layer and a rough-wall friction
// on the cell just below the layer's top (u, v, w), the production of that
// cell and a k fixed at 0.02 inside the layer (k), and epsilon fixed inside
// it; nothing for other equations. On the first outer iteration's u equation
// it first reads the layers from `POROSITY` (found without regard to case)
// into LevPorosBed and PorosityBed, raises every porosity to MinPorosity,
// turns a bed roughness higher than the first cell into a layer (cutting
// Xks to that height) and checks the levels. A column the file does not list
// has no layer: its four levels lie at its bed.
// Ends the program without option P (-6), without `POROSITY` (-7) and on
// levels of a column that do not rise (-3, after the arrays are released).
void extra_source();


// Cuts the bed roughness Xks of every column to the height of its first cell
// (twice blevel), as reading the layer does. The solver calls it when it
// recomputes the roughness for a grid change after the layer was read, so
// that the limit holds for the rest of the run.
void limitPorousRoughness();
