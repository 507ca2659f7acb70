#!/bin/sh
# Writes into folder $1 a channel whose bed drops by 0.5 m: 6 m wide, 1 m of
# water upstream at 1 m/s (6 m3/s), a rigid lid (the surface is never moved),
# 141 x 20 x 30 cells of 0.1 m along, 0.3 m across and a thirtieth of the
# depth (0.05 m below the drop); the first 3 m lie upstream of the drop.
#   bed-drop.sh <folder> [cells] [lines]
# cells: the number of sections the bed falls over (default 3); 0 builds the
# drop as a backward-facing step: a flat bed at -0.5 m with a blocked-out box
# (type 2, its top and sides walls) under the first 3 m, the inflow entering
# above it (G 7 with option C) and the outflow leaving through the whole
# last section. lines: the grid lines across (default 21: 20 cells of 0.3 m).
set -e
dir=$1 cells=${2:-3} lines=${3:-21}
mkdir -p "$dir"
awk -v cells="$cells" -v nj="$lines" 'BEGIN {
  ni = 142; nk = 31; first = 31
  print "T   bed drop of 0.5 m"
  print "G 1 " ni " " nj " " nk " 0"
  line = "G 3"
  for (k = 0; k < nk; ++k) line = line " " 100.0 * k / (nk - 1)
  print line
  print "W 1 50 6.0 1.0"
  print "W 2 3 1 71 " ni
  if (cells == 0) {
    print "F 7 C      "  # the 8 characters of the field, so that the next line keeps its letter
    print "G 7 0 1 2 " nj " 12 " nk " 0 0 6.0 1.0 0.0 0.0"
    print "G 7 1 -1 2 " nj " 2 " nk " 0 1 6.0 1.0 0.0 0.0"
    print "G 13 2 2 " first " 2 " nj " 2 11"
  }
  print "K 1 3000 90000"
  print "K 2 0 1"
  print "K 3 0.8 0.8 0.8 0.3 0.7 0.7"
  print "K 5 0 0 0 1 0 0"
  print "F 2 W"
}' > "$dir/control"
awk -v cells="$cells" -v nj="$lines" 'BEGIN {
  ni = 142; first = 31
  for (i = 1; i <= ni; ++i) {
    if (cells == 0) z = -0.5
    else if (i <= first) z = 0.0
    else if (i >= first + cells) z = -0.5
    else z = -0.5 * (i - first) / cells
    for (j = 1; j <= nj; ++j) printf "%d %d %.1f %.4f %.4f\n", i, j, 0.1 * (i - 1), 6.0 * (j - 1) / (nj - 1), z
  }
}' > "$dir/koordina"
