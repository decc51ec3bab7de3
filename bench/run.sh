#!/bin/sh
# Runs the benchmarks of a build made with PRICEDESK_BENCH=ON:
#   bench/run.sh BUILD_DIR
set -e
build=$(cd "$1" && pwd)
echo "== price book (bench_pricebook)"
"$build/bench/bench_pricebook"
echo "== saved quotes (bench_quotes)"
"$build/bench/bench_quotes"
echo "== terminal (bench_terminal)"
"$build/bench/bench_terminal" "$build/pricedesk" "$build/bench/bench_minimal_curses"
echo "== deal worksheet (bench_deal)"
"$build/bench/bench_deal"
