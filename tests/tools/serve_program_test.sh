#!/bin/bash
# pricedesk-data serve runs the server program beside its own executable:
#   serve_program_test.sh BUILD_DIR DATA_DIR
# The options reach the server, its workers answer and one that dies is
# replaced, a signal ends them all cleanly (answering the requests under
# way) and even during the load, a taken
# address and a bad --listen exit 2, binding beyond loopback warns, and a
# copy of the tool with no server beside it says so and exits 2 (it must
# not look on PATH).
build=$1 data=$2
fail() { echo "FAIL: $*"; exit 1; }
tmp=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill -KILL $p 2>/dev/null; done; rm -rf "$tmp"' EXIT

# Starts a server in the background; its pid in $pid, its port in $port.
start() {
  # Gone first, so that no line of the server before is taken for this one's.
  rm -f "$tmp/out" "$tmp/err"
  "$build/pricedesk-data" serve "$@" >"$tmp/out" 2>"$tmp/err" &
  pid=$!
  pids+=($pid)
  for _ in $(seq 100); do grep -qs listening "$tmp/out" && break; sleep 0.05; done
  port=$(sed -n 's/^pricedesk-data serve: listening on .*:\([0-9]*\)$/\1/p' "$tmp/out")
}
# Waits up to two seconds for pid to end; its exit status in $rc.
ends() {
  for _ in $(seq 40); do kill -0 "$1" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$1" 2>/dev/null && return 1
  wait "$1"
  rc=$?
}
# The processes pid started, one a line (its workers).
children() { tr ' ' '\n' <"/proc/$1/task/$1/children" | grep .; }
health() { /usr/bin/python3 -c "import urllib.request,sys; print(urllib.request.urlopen('http://127.0.0.1:$1/v1/health', timeout=2).status)"; }

start "$data" --listen 127.0.0.1:0 --workers 2
[ -n "$port" ] || fail "no listening line: $(cat "$tmp/out" "$tmp/err")"
[ -s "$tmp/err" ] && fail "loopback warned: $(cat "$tmp/err")"
[ "$(health $port)" = 200 ] || fail "no health answer"
workers=$(children $pid | wc -l)
[ "$workers" = 2 ] || fail "$workers workers, not 2"

# A second server on the taken address.
"$build/pricedesk-data" serve "$data" --listen 127.0.0.1:$port >"$tmp/out2" 2>"$tmp/err2"
[ $? -eq 2 ] || fail "second server on a taken address not exit 2"
grep -q "cannot listen on 127.0.0.1:$port: address already in use" "$tmp/err2" || fail "taken address message: $(cat "$tmp/err2")"

# A worker that dies is replaced.
victim=$(children $pid | head -1)
kill -KILL $victim
for _ in $(seq 60); do [ "$(children $pid | grep -vc "^$victim$")" = 2 ] && break; sleep 0.05; done
[ "$(children $pid | grep -vc "^$victim$")" = 2 ] || fail "the dead worker was not replaced"
grep -q "worker [12] ended (killed by signal 9); another takes its place" "$tmp/err" || fail "no line for the dead worker: $(cat "$tmp/err")"
[ "$(health $port)" = 200 ] || fail "no health answer after a worker died"

# SIGTERM: a request on its way is still answered, an idle connection is
# closed, and the server ends with 0 and takes its workers with it.
children=$(children $pid)
/usr/bin/python3 - $port $pid >"$tmp/drain" 2>&1 <<'PY' || fail "draining: $(cat "$tmp/drain")"
import os, signal, socket, sys, time
port, pid = int(sys.argv[1]), int(sys.argv[2])
body = b'{"make_file":1,"make":"TOLLAND","model":"Corsa","style":"C4D"}'
head = b"POST /v1/quote HTTP/1.1\r\nHost: t\r\nContent-Length: %d\r\n\r\n" % len(body)
idle = [socket.create_connection(("127.0.0.1", port)) for _ in range(4)]
busy = [socket.create_connection(("127.0.0.1", port)) for _ in range(4)]
for s in busy: s.sendall(head + body[:10])
time.sleep(0.2)
os.kill(pid, signal.SIGTERM)
time.sleep(0.2)
for s in busy: s.sendall(body[10:])
for s in busy:
    s.settimeout(2)
    answer = b""
    while True:
        got = s.recv(65536)
        if not got: break
        answer += got
    assert answer.startswith(b"HTTP/1.1 200"), answer[:80]
    assert b"Connection: close" in answer.split(b"\r\n\r\n")[0], answer[:200]
for s in idle:
    s.settimeout(2)
    assert s.recv(1) == b"", "an idle connection was left open"
PY
ends $pid || fail "server did not end on SIGTERM"
[ $rc -eq 0 ] || fail "server did not end with 0 on SIGTERM"
for c in $children; do kill -0 $c 2>/dev/null && fail "worker $c outlived the server"; done

# Beyond loopback: a warning on standard error, and it still serves.
start "$data" --listen 0.0.0.0:0 --workers 1
grep -q "warning: 0.0.0.0 can be reached from other machines" "$tmp/err" || fail "no warning for 0.0.0.0: $(cat "$tmp/err")"
kill -TERM $pid
ends $pid || fail "server on 0.0.0.0 did not end"

# A load that cannot finish (a FIFO nobody writes to) is refused or ends on SIGTERM.
mkdir "$tmp/fifo"
cp -r "$data"/. "$tmp/fifo/"
rm "$tmp/fifo/config.93"
mkfifo "$tmp/fifo/config.93"
"$build/pricedesk-data" serve "$tmp/fifo" --listen 127.0.0.1:0 >"$tmp/out" 2>"$tmp/err" &
pid=$!
pids+=($pid)
sleep 0.3
kill -TERM $pid 2>/dev/null
ends $pid || fail "a server loading a FIFO did not end on SIGTERM"

"$build/pricedesk-data" serve "$data" --listen nowhere 2>"$tmp/err"
[ $? -eq 2 ] || fail "bad --listen not exit 2"
grep -q 'listen needs ADDR:PORT, not nowhere' "$tmp/err" || fail "bad --listen message: $(cat "$tmp/err")"
"$build/pricedesk-data" serve "$data" --workers 0 2>"$tmp/err"
[ $? -eq 2 ] || fail "bad --workers not exit 2"
grep -q 'workers needs a number from 1 to' "$tmp/err" || fail "bad --workers message: $(cat "$tmp/err")"

mkdir "$tmp/alone" "$tmp/path"
cp "$build/pricedesk-data" "$tmp/alone/"
cp "$build/pricedesk-data-serve" "$tmp/path/"
PATH="$tmp/path:$PATH" "$tmp/alone/pricedesk-data" serve "$data" --listen 127.0.0.1:0 >"$tmp/out" 2>"$tmp/err"
[ $? -eq 2 ] || fail "missing server program not exit 2: $(cat "$tmp/out")"
grep -q "$tmp/alone/pricedesk-data-serve is missing" "$tmp/err" || fail "missing message: $(cat "$tmp/err")"
echo ok
