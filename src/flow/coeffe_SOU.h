// Second-order upwind coefficients of the convection-diffusion equation.
#pragma once

// Zeroes and writes the twelve neighbour coefficients (ae .. wat and the
// second neighbours aee .. att) of the inner cells, and of the side-block
// cells joined to the banks, by second-order upwinding with central
// diffusion. wap and source are left alone. Without the second-neighbour
// arrays it forms the power-law coefficients instead.
void coeffe_SOU();
