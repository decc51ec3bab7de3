# Two copies of the program and the data tool on one store of quotes, on
# each engine (the SQLite file; a PostgreSQL database of a server this
# script starts itself): copy A saves a quote, copy B reopens and updates
# it, A's update is refused with "changed by someone else since you opened
# it; reopen it"; the tool deletes the quote, A is told and saves its build
# as a new quote; no update is lost and no number given twice.
. "$(dirname "$0")/lib/tmux.sh"
e2e_init "$@"
e2e_copy_data
TOOL=$(dirname "$E2E_BIN")/pricedesk-data
NAME_A=$E2E_NAME
NAME_B=$E2E_NAME-b
on_b() { local E2E_NAME=$NAME_B; "$@"; }
stop_b() { on_b e2e_tmux kill-server > /dev/null 2>&1; }

# A PostgreSQL server of the test's own, run by an unprivileged user.
PG_DIR=""
PG_USER=""
run_pg() { if [ -n "$PG_USER" ]; then runuser -u "$PG_USER" -- "$@"; else "$@"; fi; }
start_postgres() {
  local bin
  bin=$(ls -d /usr/lib/postgresql/*/bin 2> /dev/null | tail -1)
  [ -x "$bin/initdb" ] || return 1
  PG_DIR=$(mktemp -d /tmp/pde2e.XXXXXX)
  if [ "$(id -u)" = 0 ]; then
    # The server refuses to run as root.
    PG_USER=postgres
    id "$PG_USER" > /dev/null 2>&1 || PG_USER=nobody
    chown "$PG_USER" "$PG_DIR"
  fi
  run_pg "$bin/initdb" -D "$PG_DIR/data" -A trust -U pricedesk --no-sync > "$PG_DIR/initdb.log" 2>&1 &&
    run_pg "$bin/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w -t 30 \
      -o "-k $PG_DIR -c listen_addresses='' -c fsync=off" start > /dev/null 2>&1 &&
    run_pg "$bin/createdb" -h "$PG_DIR" -U pricedesk quotes > /dev/null 2>&1 || return 1
  PG_STOP="run_pg '$bin/pg_ctl' -D '$PG_DIR/data' -m immediate -w stop"
}
cleanup_all() {
  stop_b
  [ -n "${PG_STOP:-}" ] && eval "$PG_STOP" > /dev/null 2>&1
  [ -n "$PG_DIR" ] && rm -rf "$PG_DIR"
  e2e_cleanup
}
trap cleanup_all EXIT

# One round on the store named by PRICEDESK_QUOTES ($1).
shared_round() {
  local store=$1 out
  E2E_ENV="PRICEDESK_QUOTES='$store'"  # quoted: a URL holds &
  e2e_start_at_menu
  on_b e2e_start_at_menu

  # A saves a quote for Alice.
  e2e_corsa_options
  e2e_keys F7
  e2e_wait_for "SAVE QUOTE"
  e2e_type "Alice Adams"; e2e_keys Enter
  e2e_type "alice note"; e2e_keys Enter
  e2e_wait_for "Quote saved for Alice Adams"
  e2e_keys Space
  e2e_wait_gone "Quote saved for"

  # B reopens it from the list and saves it with a note of its own.
  on_b e2e_keys F7
  on_b e2e_wait_for "Alice Adams"
  on_b e2e_keys Enter
  on_b e2e_wait_for "SELECT OPTIONS"
  on_b e2e_wait_for "Customer: Alice Adams"
  on_b e2e_keys F7
  on_b e2e_wait_for "SAVE QUOTE"
  on_b e2e_keys Enter
  on_b e2e_type " (B)"; on_b e2e_keys Enter
  on_b e2e_wait_for "Quote saved for Alice Adams"
  on_b e2e_keys Space

  # A's F7 would overwrite B's update: refused, and no new quote either.
  e2e_keys F7
  e2e_wait_for "changed by someone else since you opened it; reopen it"
  e2e_keys Space
  e2e_wait_for "Save this build as a new quote? (Y/N)"
  e2e_keys n
  e2e_wait_gone "Save this build as a new quote?"
  out=$("$TOOL" quotes --store "$store" list 2>&1) || e2e_fail "quotes list: $out"
  [ "$(echo "$out" | wc -l)" = 1 ] || e2e_fail "one quote expected: $out"
  echo "$out" | grep -qF "alice note (B)" || e2e_fail "B's update is lost: $out"
  local first
  first=$(echo "$out" | cut -f1)

  # The tool deletes it; A is told and keeps its build as a new quote.
  "$TOOL" quotes --store "$store" delete "$first" || e2e_fail "quotes delete $first"
  e2e_keys F7
  e2e_wait_for "was deleted since you opened it"
  e2e_keys Space
  e2e_wait_for "Save this build as a new quote? (Y/N)"
  e2e_keys y
  e2e_wait_for "SAVE QUOTE"
  e2e_keys Enter Enter
  e2e_wait_for "Quote saved for Alice Adams"
  e2e_keys Space
  out=$("$TOOL" quotes --store "$store" list 2>&1) || e2e_fail "quotes list: $out"
  [ "$(echo "$out" | wc -l)" = 1 ] || e2e_fail "one quote expected: $out"
  echo "$out" | grep -qP "\talice note$" || e2e_fail "A's quote is not there: $out"
  [ "$(echo "$out" | cut -f1)" -gt "$first" ] || e2e_fail "quote number $first given again: $out"

  e2e_tmux kill-server > /dev/null 2>&1
  stop_b
  sleep 0.2
}

shared_round "$E2E_DATA/quotes.db"
if start_postgres; then
  shared_round "postgresql:///quotes?host=$PG_DIR&user=pricedesk"
  echo "saved quotes shared: ok (SQLite and PostgreSQL)"
elif [ -n "${CI:-}" ]; then
  e2e_fail "PostgreSQL server cannot start: $(tail -3 "$PG_DIR/initdb.log" 2> /dev/null)"
else
  echo "saved quotes shared: ok on SQLite; PostgreSQL skipped, the server cannot start"
fi
