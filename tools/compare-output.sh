#!/bin/sh
# Runs two pricedesk-data binaries over the comparison corpus and compares
# their stdout, stderr and exit status byte for byte (tools/compare-output.py
# says how).  Usage: tools/compare-output.sh BEFORE AFTER [WORKDIR]
# A reference build of another commit:
#   git worktree add /tmp/base COMMIT && cmake -S /tmp/base -B /tmp/base/build &&
#   cmake --build /tmp/base/build --target pricedesk-data
set -e
[ $# -ge 2 ] || { sed -n '2,7p' "$0" >&2; exit 2; }
here=$(dirname "$0")
work=${3:-${TMPDIR:-/tmp}/pricedesk-compare.$$}
python3 "$here/compare-output.py" run "$1" "$work/before"
python3 "$here/compare-output.py" run "$2" "$work/after"
python3 "$here/compare-output.py" compare "$work/before" "$work/after"
