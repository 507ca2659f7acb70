#!/bin/sh
# Runs the headless runner on a scratch copy of an example case and checks
# that it computed the run string to its end:
#   run-example.sh [--append <control line>] [--exit <code>] [--no-log] <kvora-run> <example folder> <text>...
# Each text must be in the runner's output, or, written as log:<text>, in
# the run log `boogie`, or, written as err:<text>, in its error output.
# --append adds a line to the copy's `control` (a later data set overrides an
# earlier one); --exit gives the exit code the runner must end with (0 when
# not given); --no-log puts a folder where `boogie` would be, so that the log
# cannot be opened.
set -e
append=
expected=0
nolog=
while :; do
  case "$1" in
    --append) append=$2; shift 2 ;;
    --exit) expected=$2; shift 2 ;;
    --no-log) nolog=1; shift ;;
    *) break ;;
  esac
done
runner=$1
example=$2
shift 2
work=$(mktemp -d)
errors=$(mktemp)
trap 'rm -rf "$work" "$errors"' EXIT
cp "$example"/* "$work"/
if [ -n "$append" ]; then printf '%s\r\n' "$append" >>"$work"/control; fi
if [ -n "$nolog" ]; then mkdir "$work"/boogie; fi
code=0
out=$("$runner" "$work" 2>"$errors") || code=$?
err=$(cat "$errors")
if [ "$code" -ne "$expected" ]; then
  printf '%s\n%s\n' "$out" "$err"
  echo "exit code $code, expected $expected"
  exit 1
fi
log=
if [ -z "$nolog" ]; then log=$(cat "$work"/boogie); fi
for text in "$@"; do
  case "$text" in
    log:*) where=$log; text=${text#log:} ;;
    err:*) where=$err; text=${text#err:} ;;
    *) where=$out ;;
  esac
  case "$where" in
    *"$text"*) ;;
    *) printf '%s\n%s\n' "$out" "$err"; echo "missing: $text"; exit 1 ;;
  esac
done
