// Reading and preparing a case for the water flow, in the computation
// driver's order.
#pragma once

// kread (after the start-up's G 1 scan), the initial water surface and flow
// field (initial, or initial_tunnel for a closed conduit), the block links,
// the edge vectors and joint geometry, and the solver set-up.
void prepareCase();
