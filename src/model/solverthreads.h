// The number of threads the flow and sediment solvers compute with.
//
// Set by the environment variable KVORA_THREADS (a whole number of 1 or
// more); without it, or with a value that is no such number, every core of
// the machine. The window threads of the desktop program are not counted:
// this is the team that each parallel loop of a solver runs with.
#pragma once

int solverThreads();

// Makes solverThreads() give n from now on (n >= 1), or again the count of
// KVORA_THREADS (n = 0): the tests and benchmarks compare team sizes in one
// process with it. Not to be called while a solver runs.
void setSolverThreads(int n);

// The team of a solver loop over `cells` cells: solverThreads(), but no more
// threads than give each about 4000 cells, or KVORA_CELLS_PER_THREAD (on a
// smaller share the threads wait for one another longer than they compute;
// the values are the same with any team). A count chosen by
// setSolverThreads is taken as it is.
int solverTeam(double cells);
