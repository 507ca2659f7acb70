#!/bin/sh
# Runs the headless runner on a scratch copy of an example case with thread
# settings that are not taken as they stand, and checks what it says about
# them: on standard error each refused or surprising setting once and the
# team it computed with; nothing of it in its report on standard output.
#   runner-thread-settings.sh <kvora-run> <example folder>
set -e
runner=$1
example=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$example"/* "$work"/
# run <KVORA_THREADS> <KVORA_CELLS_PER_THREAD> <expected standard error lines>...
run() {
  threads=$1
  cells=$2
  shift 2
  KVORA_THREADS=$threads KVORA_CELLS_PER_THREAD=$cells "$runner" "$work" >"$work/out" 2>"$work/all"
  # The ThreadSanitizer build's OpenMP runtime adds a line of its own.
  grep -v '^Warning: please export TSAN_OPTIONS' "$work/all" >"$work/err" || true
  if grep -q 'KVORA_\|solver team' "$work/out"; then
    echo "the report on standard output speaks of the thread settings:"
    cat "$work/out"
    exit 1
  fi
  n=0
  for re in "$@"; do
    n=$((n + 1))
    if ! sed -n "${n}p" "$work/err" | grep -Eq "^$re\$"; then
      echo "standard error line $n does not match: $re"
      cat "$work/err"
      exit 1
    fi
  done
  if [ "$(wc -l <"$work/err")" -ne "$n" ]; then
    echo "standard error has other lines than the $n expected:"
    cat "$work/err"
    exit 1
  fi
}
run abc 0 \
  'KVORA_THREADS="abc" is not a whole number from 1 to 1024: [0-9]+ threads? (is|are) used instead, the CPUs this process may use' \
  'KVORA_CELLS_PER_THREAD="0" is not a whole number of 1 or more: 4000 cells per thread are used instead' \
  'solver team: 1 thread for [0-9]+ cells \([0-9]+ CPUs? available; at most one thread per 4000 cells\)'
# The channel's 250 cells take 2 threads of 100 cells each.
run 1024 100 \
  'KVORA_THREADS=1024 is more than the [0-9]+ CPUs? this process may use: it is used as set' \
  'solver team: 2 threads for 250 cells \(KVORA_THREADS=1024; [0-9]+ CPUs? available; at most one thread per 100 cells\)'
# Threads bound to places (the runtime binds the main thread to the first
# place before the program starts): the CPUs available are still those of
# all places, as many as without binding.
KVORA_CELLS_PER_THREAD=100 "$runner" "$work" >/dev/null 2>"$work/free"
KVORA_CELLS_PER_THREAD=100 OMP_PROC_BIND=close OMP_PLACES=cores "$runner" "$work" >/dev/null 2>"$work/bound"
free=$(grep -o '[0-9]* CPUs\{0,1\} available' "$work/free")
bound=$(grep -o '[0-9]* CPUs\{0,1\} available' "$work/bound")
if [ -z "$free" ] || [ "$free" != "$bound" ]; then
  echo "bound to places the runner sees other CPUs: \"$bound\" against \"$free\""
  cat "$work/bound"
  exit 1
fi
echo "thread settings said on standard error"
