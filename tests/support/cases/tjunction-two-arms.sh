#!/bin/sh
# Writes into folder $1 the T-junction example with a second side arm, on
# the left bank across from the first one: two side blocks, the second
# stored behind the first; the inflow of the side arm enters at its end.
#   tjunction-two-arms.sh <folder>
set -e
dir=$1
example=$(cd "$(dirname "$0")/../../../examples/tjunction" && pwd)
mkdir -p "$dir"
cp "$example"/* "$dir"/
sed -e 's/^G 1 27 6 6 1/G 1 33 6 6 1/' -e 's/^W 2 4 1 11 21 27/W 2 5 1 11 21 27 33/' \
    -e 's/^W 3 1 21 8/W 3 2 21 8 27 -13/' "$example/control" > "$dir/control"
awk 'BEGIN {
  for (i = 28; i <= 33; ++i)
    for (j = 1; j <= 6; ++j) printf "%d %d %.1f %.1f %.2f\n", i, j, 34.0 - 2.0 * (j - 1), 10.0 + 2.0 * (i - 27), 0.05 * (i - 27)
}' >> "$dir/koordina"
