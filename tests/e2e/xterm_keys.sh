# In a real xterm with its stock settings (under Xvfb, keys typed through
# the X server with xdotool): Alt-letters, the keypad's + and - and its
# digits reach the program's key reader as the PC keys they are, and xterm's
# Meta mode is as it was once the program has ended.  tmux translates keys
# itself, so only a real terminal shows this.  The key reader is the
# terminal backend's own test child (build/test_platform), which writes the
# code of every key it reads to a file.
#
# Skipped (exit 77) only when Xvfb cannot start at all.
set -u
E2E_BIN=$(realpath "$1")
CHILD=$(dirname "$E2E_BIN")/test_platform
TIMEOUT=${E2E_TIMEOUT:-15}
export LC_ALL=C.UTF-8 LANG=C.UTF-8

fail() {
  echo "FAIL: $*" >&2
  for f in "$TMP"/keys?; do
    [ -f "$f" ] && { echo "keys read ($f):" >&2; tr '\n' ' ' < "$f" >&2; echo >&2; }
  done
  exit 1
}
for tool in Xvfb xterm xdotool; do
  command -v $tool > /dev/null || fail "$tool is needed (tools/ensure-deps.sh installs it)"
done
[ -x "$CHILD" ] || fail "no key reader at $CHILD"

TMP=$(mktemp -d "${TMPDIR:-/tmp}/pricedesk-xterm-keys.XXXXXX")
XVFB_PID="" XTERM_PID=""
cleanup() {
  [ -n "$XTERM_PID" ] && kill "$XTERM_PID" 2> /dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2> /dev/null
  wait 2> /dev/null
  rm -rf "$TMP"
}
trap cleanup EXIT

# Waits until the command succeeds, at most TIMEOUT seconds.
wait_until() {
  local what=$1 deadline=$((SECONDS + TIMEOUT))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# A display of our own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$TMP/display" 2> "$TMP/xvfb.err" &
XVFB_PID=$!
if ! wait_until "Xvfb" test -s "$TMP/display"; then
  echo "xterm_keys: SKIPPED: Xvfb could not start: $(tail -3 "$TMP/xvfb.err")"
  exit 77
fi
export DISPLAY=":$(head -1 "$TMP/display")"

# The window's script: the key reader twice (the second time it is ended by
# a signal), each time followed by xterm's answer to a query of its Meta
# mode (DECRQM: 1 set, 2 reset) once the reader has given the terminal back.
cat > "$TMP/run.sh" << SCRIPT
query_meta_mode() {
  stty raw -echo
  printf '\\033[?1036\$p'
  IFS= read -r -t 3 -d y reply
  stty sane
  printf '%s\\n' "\${reply#*;}" | cut -c1 > "\$1"
}
for run in 1 2; do
  '$CHILD' --terminal-child '$TMP/keys'\$run
  echo \$? > '$TMP/status'\$run
  query_meta_mode '$TMP/meta-mode'\$run
done
sleep 3600
SCRIPT

xterm -geometry 80x25 -title pricedesk-xterm-keys -e bash "$TMP/run.sh" 2> "$TMP/xterm.err" &
XTERM_PID=$!
window_found() { WINDOW=$(xdotool search --name '^pricedesk-xterm-keys$' 2> /dev/null | head -1); [ -n "$WINDOW" ]; }
wait_until "window" window_found || fail "no xterm window: $(cat "$TMP/xterm.err")"
wait_until "key reader" test -e "$TMP/keys1" || fail "the key reader did not start in xterm"
xdotool windowfocus --sync "$WINDOW" 2> /dev/null || xdotool windowfocus "$WINDOW"
sleep 0.3

KEYS=$TMP/keys1
read_count() { wc -l < "$KEYS" 2> /dev/null || echo 0; }
# Types one key by its X name and waits until the reader has taken one more.
type_key() {
  local before
  before=$(read_count)
  xdotool key --clearmodifiers "$1"
  wait_until "key $1" test "$(read_count)" -gt "$before" || fail "the key $1 never arrived"
}

# X key names and the key codes the program must read.
cases=(
  alt+e 318  alt+i 323  alt+s 331  alt+p 325  alt+l 338
  KP_Add 43  KP_Subtract 45  KP_Enter 13
)
# The keypad digits need NumLock on; its state is the server's own.
digits=(KP_0 48 KP_1 49 KP_5 53 KP_9 57)
i=0
while [ $i -lt ${#cases[@]} ]; do type_key "${cases[$i]}"; i=$((i + 2)); done
xdotool key Num_Lock
i=0
while [ $i -lt ${#digits[@]} ]; do type_key "${digits[$i]}"; i=$((i + 2)); done
xdotool key Num_Lock
type_key q

expected=""
i=1
while [ $i -lt ${#cases[@]} ]; do expected="$expected ${cases[$i]}"; i=$((i + 2)); done
i=1
while [ $i -lt ${#digits[@]} ]; do expected="$expected ${digits[$i]}"; i=$((i + 2)); done
expected="$expected 113"
got=" $(tr '\n' ' ' < "$KEYS" | sed 's/ $//')"
[ "$got" = "$expected" ] || fail "keys read:$got
expected:  $expected"

# xterm's Meta mode as it was, after a normal end and after a signal.
meta_mode_back() {
  wait_until "end" test -s "$TMP/meta-mode$1" || fail "xterm did not answer the Meta mode query"
  [ "$(cat "$TMP/status$1")" = "$2" ] || fail "the key reader ended with status $(cat "$TMP/status$1")"
  [ "$(cat "$TMP/meta-mode$1")" = 2 ] ||
    fail "xterm's Meta mode is left at $(cat "$TMP/meta-mode$1") (2: as it was, Esc-prefixed Meta off)"
}
meta_mode_back 1 0

# Again, ended by SIGTERM this time: Alt-E is Alt-E once more.
KEYS=$TMP/keys2
wait_until "key reader" test -e "$KEYS" || fail "the key reader did not start a second time"
type_key alt+e
[ "$(cat "$KEYS")" = 318 ] || fail "the second time Alt-E read as $(cat "$KEYS")"
child_pid=$(pgrep -f -- "--terminal-child $KEYS" | head -1)
[ -n "$child_pid" ] || fail "no key reader process"
kill -TERM "$child_pid"
meta_mode_back 2 143
echo "xterm_keys: ok"
