#!/bin/bash
# pricedesk-data serve runs the server program beside its own executable:
#   serve_program_test.sh BUILD_DIR DATA_DIR
# The options reach the server, a signal ends it cleanly, and a copy of the
# tool with no server beside it says so and exits 2 (it must not look on PATH).
build=$1 data=$2
fail() { echo "FAIL: $*"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$build/pricedesk-data" serve "$data" --listen 127.0.0.1:0 >"$tmp/out" 2>"$tmp/err" &
pid=$!
for _ in $(seq 100); do grep -q listening "$tmp/out" && break; sleep 0.05; done
grep -q '^pricedesk-data serve: listening on 127.0.0.1:[1-9]' "$tmp/out" || fail "no listening line: $(cat "$tmp/out" "$tmp/err")"
kill -TERM $pid
wait $pid
[ $? -eq 0 ] || fail "server did not end with 0 on SIGTERM"

"$build/pricedesk-data" serve "$data" --listen nowhere 2>"$tmp/err"
[ $? -eq 2 ] || fail "bad --listen not exit 2"
grep -q 'listen needs ADDR:PORT, not nowhere' "$tmp/err" || fail "bad --listen message: $(cat "$tmp/err")"

mkdir "$tmp/alone" "$tmp/path"
cp "$build/pricedesk-data" "$tmp/alone/"
cp "$build/pricedesk-data-serve" "$tmp/path/"
PATH="$tmp/path:$PATH" "$tmp/alone/pricedesk-data" serve "$data" --listen 127.0.0.1:0 >"$tmp/out" 2>"$tmp/err"
[ $? -eq 2 ] || fail "missing server program not exit 2: $(cat "$tmp/out")"
grep -q "$tmp/alone/pricedesk-data-serve is missing" "$tmp/err" || fail "missing message: $(cat "$tmp/err")"
echo ok
