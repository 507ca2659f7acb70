#!/bin/sh
# Computes an example case through the headless runner once for each solver
# thread count (KVORA_THREADS) and checks that every written file (result,
# conres, the log boogie) and the runner's report (residuals, iteration
# counts, sediment balances) are byte-identical to those of the first count:
#   compare-threads.sh <kvora-run> <example folder> "<control lines>" <count>...
# The control lines (may be empty) are added to the end of the case's
# control file, to compute the case with other solver settings. In place of
# an example folder, <script>.sh:<argument>:... names a script that writes
# the case into the folder given as its first argument, before its own.
set -e
runner=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
example=$2
extra=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
first=
for threads in "$@"; do
  case_dir="$work/threads-$threads"
  mkdir "$case_dir"
  case $example in
    *.sh:* | *.sh)
      script=${example%%:*}
      arguments=$(printf '%s' "${example#"$script"}" | tr ':' ' ')
      # shellcheck disable=SC2086
      sh "$script" "$case_dir" $arguments ;;
    *) cp "$example"/* "$case_dir"/ ;;
  esac
  if [ -n "$extra" ]; then printf '%s\n' "$extra" >> "$case_dir/control"; fi
  (cd "$case_dir" && KVORA_THREADS=$threads "$runner" . > runner-report) || {
    echo "the run with $threads threads failed"
    tail -n 20 "$case_dir/runner-report"
    exit 1
  }
  if [ -z "$first" ]; then
    first=$case_dir
    if [ ! -f "$first/result" ]; then
      echo "the run with $threads threads wrote no result"
      tail -n 20 "$first/runner-report"
      exit 1
    fi
    continue
  fi
  for file in $(cd "$first" && ls); do
    if ! cmp -s "$first/$file" "$case_dir/$file"; then
      echo "$file differs between $(basename "$first") and threads-$threads:"
      diff "$first/$file" "$case_dir/$file" | head -n 20
      exit 1
    fi
  done
  if [ "$(ls "$first" | wc -l)" != "$(ls "$case_dir" | wc -l)" ]; then
    echo "threads-$threads wrote other files than $(basename "$first")"
    exit 1
  fi
done
echo "identical for thread counts $*"
