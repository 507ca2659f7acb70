#!/bin/sh
# Writes a straight channel case into folder $1: $2 x $3 x $4 grid nodes
# along, across and over the depth, 2 m per section, 2 m per line, 1 m deep.
#   straight-channel.sh <folder> <sections> <lines> <levels>
set -e
dir=$1 ni=$2 nj=$3 nk=$4
mkdir -p "$dir"
awk -v ni="$ni" -v nj="$nj" -v nk="$nk" 'BEGIN {
  print "T   straight channel"
  print "G 1 " ni " " nj " " nk " 1"
  line = "G 3"
  for (k = 0; k < nk; ++k) line = line " " 100.0 * k / (nk - 1)
  print line
  print "W 1 40 " (nj - 1) * 1.0 " 1.0"
  print "W 2 3 1 " int(ni / 2) " " ni
  print "K 1 20 9000"
  print "K 2 0 1"
  print "K 3 0.8 0.8 0.8 0.3 0.7 0.7"
  print "K 5 0 0 0 1 0 0"
  print "F 2 W"
}' > "$dir/control"
awk -v ni="$ni" -v nj="$nj" 'BEGIN {
  for (i = 1; i <= ni; ++i)
    for (j = 1; j <= nj; ++j) printf "%d %d %.1f %.1f 0.0\n", i, j, 2.0 * (i - 1), 2.0 * (j - 1)
}' > "$dir/koordina"
