#!/bin/sh
# Runs every benchmark of a build made with PRICEDESK_BENCH=ON:
#   bench/run.sh BUILD_DIR
# Each benchmark prints its figures and exits 1 when it missed a goal; this
# script runs them all and exits 1 when any did.  A new benchmark is one more
# line at the end.
build=$(cd "$1" && pwd)
data=$(cd "$(dirname "$0")/../data" && pwd)
status=0
bench() {
  name=$1
  shift
  echo "== $name"
  "$@"
  rc=$?
  if [ $rc -ne 0 ]; then
    echo "== $name: exit status $rc (a goal missed, or the benchmark could not run)"
    status=1
  fi
}
bench "price book (bench_pricebook)" "$build/bench/bench_pricebook" "$data"
bench "saved quotes (bench_quotes)" "$build/bench/bench_quotes"
bench "quote store at 100,000 quotes (bench_quote_store)" "$build/bench/bench_quote_store" "$build/pricedesk-data"
bench "quote per call (bench_quote)" "$build/bench/bench_quote" "$build/pricedesk-data" "$build/bench/bench_hello" "$data"
bench "terminal (bench_terminal)" "$build/bench/bench_terminal" "$build" "$data"
bench "deal worksheet (bench_deal)" "$build/bench/bench_deal"
bench "reasons and repairs (bench_explain)" "$build/bench/bench_explain" "$data"
bench "search (bench_search)" "$build/bench/bench_search" "$build/pricedesk"
# Both enter the data folder, so they are given whole paths.
bench "quote --batch (bench_batch)" "$build/bench/bench_batch" "$build/pricedesk-data" "$data" 10000
bench "export's memory (bench_export)" "$build/bench/bench_export" "$build/pricedesk-data" "$data"
bench "serve under load (bench_serve)" "$build/bench/bench_serve" "$build" "$data" 20000 20
bench "serve against hostile clients (bench_serve_hostile)" "$build/bench/bench_serve_hostile" "$build" "$data" 20
# The page in a headless Chromium (the test tools of ensure-deps.sh test).
bench "the page (bench_page)" /usr/bin/python3 "$(dirname "$0")/bench_page.py" "$build/pricedesk-data" "$data" \
  "$(cd "$(dirname "$0")/../web" && pwd)" 400
exit $status
