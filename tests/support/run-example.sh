#!/bin/sh
# Runs the headless runner on a scratch copy of an example case and checks
# that it computed the run string to its end:
#   run-example.sh <kvora-run> <example folder> <text>...
# Each text must be in the runner's output, or, written as log:<text>, in
# the run log `boogie`.
set -e
runner=$1
example=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$example"/* "$work"/
out=$("$runner" "$work")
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
