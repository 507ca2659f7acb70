#!/bin/sh
# Runs the headless runner on a scratch copy of an example case and checks
# that it computed the run string to its end:
#   run-example.sh [--append <control line>] [--exit <code>] <kvora-run> <example folder> <text>...
# Each text must be in the runner's output, or, written as log:<text>, in
# the run log `boogie`. --append adds a line to the copy's `control` (a later
# data set overrides an earlier one); --exit gives the exit code the runner
# must end with (0 when not given).
set -e
append=
expected=0
while :; do
  case "$1" in
    --append) append=$2; shift 2 ;;
    --exit) expected=$2; shift 2 ;;
    *) break ;;
  esac
done
runner=$1
example=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$example"/* "$work"/
if [ -n "$append" ]; then printf '%s\r\n' "$append" >>"$work"/control; fi
code=0
out=$("$runner" "$work") || code=$?
if [ "$code" -ne "$expected" ]; then
  printf '%s\n' "$out"
  echo "exit code $code, expected $expected"
  exit 1
fi
log=$(cat "$work"/boogie)
for text in "$@"; do
  case "$text" in
    log:*) where=$log; text=${text#log:} ;;
    *) where=$out ;;
  esac
  case "$where" in
    *"$text"*) ;;
    *) printf '%s\n' "$out"; echo "missing: $text"; exit 1 ;;
  esac
done
