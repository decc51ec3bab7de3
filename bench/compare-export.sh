#!/bin/sh
# Compares what two builds of the data tool write for `export --json`, byte
# for byte, on the bundled catalogue and on catalogues 1, 4 and 16 times its
# size (made by bench_scale):
#   bench/compare-export.sh BEFORE_TOOL AFTER_TOOL BENCH_SCALE [DATA]
# Prints one line a catalogue and exits 1 when any output differs.
set -u
before=$1 after=$2 scale=$3
data=${4:-$(cd "$(dirname "$0")/../data" && pwd)}
work=$(mktemp -d /tmp/pricedesk-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT
status=0
compare() {
  name=$1 folder=$2
  "$before" export "$folder" --json > "$work/before.json" 2>&1
  "$after" export "$folder" --json > "$work/after.json" 2>&1
  if cmp -s "$work/before.json" "$work/after.json"; then
    echo "same     $name ($(wc -c < "$work/after.json") bytes)"
  else
    echo "DIFFERENT $name: $(cmp "$work/before.json" "$work/after.json" | head -1)"
    diff "$work/before.json" "$work/after.json" | head -10
    status=1
  fi
}
compare bundled "$data"
for copies in 1 4 16; do
  "$scale" "$data" "$work/x$copies" "$copies" || exit 2
  compare "${copies}x" "$work/x$copies"
done
exit $status
