// Morphology step: one step of bed evolution on the fixed flow field.
#pragma once

// Runs the suspended-sediment iteration, turns the net deposition of every
// bed cell into a rate of bed-level change of its column (E / (ConvCoef A)),
// chooses the step duration stime so that no column's bed moves by more than
// MaxBedChange times half its depth, optionally accelerates and smooths the
// deposition of a filling reservoir (F 23, F 28), and leaves the change of the
// step in BedMove and bedlevchange[..][..][0] (the rates of the sizes in
// bedlevchange[..][..][l]) for the bed change to apply (FlagBedChangePending
// = 1). Writes `conres` at the end. Holds the model lock while it runs,
// except between the iterations of the suspended-sediment iteration; the
// caller clears gFlagSedim when it returns.
void morphology();
