// Initial flow field of a closed conduit.
#pragma once

// For a full conduit (FlagRoof 0, bed and roof levels from koordina):
// computes the cell geometry (metric), replays `loggfil.pre` once per case,
// then every section's flow area, hydraulic radius (bed and roof as wetted
// perimeter) and mean velocity. Unless the run string holds an R it sets a
// uniform start velocity per section, the eddy diffusivity and the bed shear
// stress. A roof below the bed or a section without flow area ends the
// program (-3) after its log lines.
void initial_tunnel();
