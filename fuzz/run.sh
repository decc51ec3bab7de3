#!/bin/sh
# Runs every fuzz target for a while: run.sh BUILD_DIR SECONDS [TARGET...]
# New inputs go to BUILD_DIR/fuzz/work/<target> (the seeds under
# fuzz/corpus stay as they are); crashes are kept in BUILD_DIR/fuzz/crashes/.
# Exit status 1 when any target found a crash.  FUZZ_SEED fixes libFuzzer's
# seed, so that a run repeats the inputs of an earlier one (CI uses it).
set -u
build=$(cd "$1" && pwd)
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
bindir=$build/fuzz
targets=${*:-$(cd "$bindir" && ls fuzz_* 2>/dev/null | grep -v '\.' | sed 's/^fuzz_//')}
mkdir -p "$bindir/crashes"
status=0
for t in $targets; do
  work=$bindir/work/$t
  mkdir -p "$work"
  echo "== fuzz_$t for ${seconds}s"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$bindir/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 ${FUZZ_SEED:+-seed=$FUZZ_SEED} \
    -print_final_stats=0 -artifact_prefix="$bindir/crashes/$t-" \
    "$work" "$here/corpus/$t" >"$bindir/fuzz_$t.log" 2>&1
  rc=$?
  tail -n 3 "$bindir/fuzz_$t.log"
  if [ $rc -ne 0 ]; then
    echo "fuzz_$t FAILED (log: $bindir/fuzz_$t.log)"
    status=1
  fi
done
exit $status
