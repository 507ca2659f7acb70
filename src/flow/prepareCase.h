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

// The case's initial water surface and flow field once more, as the start
// sequence computes them after reading the case, from the settings and the
// bed now in memory: the flow and its equation system cleared as the reader
// leaves them, the steps of the start sequence after kread, and a fresh
// solver set-up (FlagInitialized 0). For a new start of the water flow when
// the field in hand is that of a computation that ended without a result.
// The caller holds the model lock.
void initialFlowField();
