// Reading and preparing a case for the water flow, in the computation
// driver's order.
#pragma once

// The computation driver's start sequence: kread, the initial water surface
// and flow field (initial, or initial_tunnel for a closed conduit), show (so
// the texts left so far reach the results monitor), the block links, the
// edge vectors and joint geometry, and the solver set-up. The caller holds
// the model lock.
void startSequence();

// The start-up's G 1 scan, then the start sequence.
void prepareCase();
