// Rough-wall laws of the cells that touch a wall.
//
// Both give, from the log law with ln(30 d / ks), friction on the velocity
// along the wall face, the production and dissipation of k next to the wall
// and a fixed epsilon, for the equation Equation (1, 2, 3, 5 or 6) being set up.
// A turbulence model other than 0 or 1 ends the program with -3 after the
// arrays are released; an equation number out of range, a wall distance below
// 1e-10 (-5) and a roughness height that is not positive (1) end it as well.
#pragma once

// FlagWallAll 0: zeroes wap and source of every wall cell, then adds the
// terms of each of its wall faces.
void wallall();
// FlagWallAll not 0: assigns wap and source of every wall cell from its
// nearest wall alone.
void wall();
