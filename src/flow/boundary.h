// Boundary values that the flow itself determines.
#pragma once

// Without G 7 records: the downstream end (section xnumber+1) as a
// zero-gradient outlet, scaled so that it carries the inflow through
// section 1; no outflow ends the program with 1. With a free surface
// (FlagRoof 1): the layer above the surface copies the top cells, with
// no flow through the surface and k = 0. With G 7 records: each outflow
// record with update 1 gets zero-gradient values on its outflowing faces,
// scaled to the record's discharge.
void boundary();
