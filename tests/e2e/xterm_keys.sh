# In a real xterm with its stock settings: Alt-letters, the keypad's + and -,
# Enter and digits reach the terminal backend's key reader as the PC keys
# they are, and xterm's Meta mode is as it was once the reader has ended,
# normally or by a signal.  The reader is the backend's own test child
# (build/test_platform), which writes the code of every key it reads.
. "$(dirname "$0")/lib/xterm.sh"
xt_init "$@"
CHILD=$(dirname "$XT_BIN")/test_platform
[ -x "$CHILD" ] || xt_fail "no key reader at $CHILD"

# The reader twice (the second time it is ended by a signal), each time
# followed by xterm's answer to a query of its Meta mode (DECRQM: 1 set,
# 2 reset) once the reader has given the terminal back.
cat > "$XT_TMP/run.sh" << SCRIPT
query_meta_mode() {
  stty raw -echo
  printf '\\033[?1036\$p'
  IFS= read -r -t 3 -d y reply
  stty sane
  printf '%s\\n' "\${reply#*;}" | cut -c1 > "\$1"
}
for run in 1 2; do
  '$CHILD' --terminal-child '$XT_TMP/keys'\$run
  echo \$? > '$XT_TMP/status'\$run
  query_meta_mode '$XT_TMP/meta-mode'\$run
done
sleep 3600
SCRIPT
xt_start "$XT_TMP/run.sh"

KEYS=$XT_TMP/keys1
xt_wait_until test -e "$KEYS" || xt_fail "the key reader did not start in xterm"
read_count() { wc -l < "$KEYS" 2> /dev/null || echo 0; }
# Types one key and waits until the reader has taken one more.
type_key() {
  local before
  before=$(read_count)
  xdotool key --clearmodifiers "$1"
  _more() { [ "$(read_count)" -gt "$before" ]; }
  xt_wait_until _more || xt_fail "the key $1 never arrived; read: $(tr '\n' ' ' < "$KEYS")"
}

# X key names and the key codes the program must read; the keypad digits
# need NumLock on.
cases=(alt+e 318 alt+i 323 alt+s 331 alt+p 325 alt+l 338 KP_Add 43 KP_Subtract 45 KP_Enter 13)
digits=(KP_0 48 KP_1 49 KP_5 53 KP_9 57)
expected=""
# Types each X key name of a list of name-code pairs; notes the codes.
type_pairs() {
  while [ $# -ge 2 ]; do
    type_key "$1"
    expected="$expected $2"
    shift 2
  done
}
type_pairs "${cases[@]}"
xdotool key Num_Lock
type_pairs "${digits[@]}"
xdotool key Num_Lock
type_key q
got=" $(tr '\n' ' ' < "$KEYS" | sed 's/ $//')"
[ "$got" = "$expected 113" ] || xt_fail "keys read:$got
expected:  $expected 113"

# xterm's Meta mode as it was, after a normal end and after a signal.
meta_mode_back() {
  xt_wait_until test -s "$XT_TMP/meta-mode$1" || xt_fail "xterm did not answer the Meta mode query"
  [ "$(cat "$XT_TMP/status$1")" = "$2" ] ||
    xt_fail "the key reader ended with status $(cat "$XT_TMP/status$1")"
  [ "$(cat "$XT_TMP/meta-mode$1")" = 2 ] ||
    xt_fail "xterm's Meta mode is left at $(cat "$XT_TMP/meta-mode$1") (2: as it was, Esc-prefixed Meta off)"
}
meta_mode_back 1 0

# Again, ended by SIGTERM this time: Alt-E is Alt-E once more.
KEYS=$XT_TMP/keys2
xt_wait_until test -e "$KEYS" || xt_fail "the key reader did not start a second time"
type_key alt+e
[ "$(cat "$KEYS")" = 318 ] || xt_fail "the second time Alt-E read as $(cat "$KEYS")"
child_pid=$(pgrep -f -- "--terminal-child $KEYS" | head -1)
[ -n "$child_pid" ] || xt_fail "no key reader process"
kill -TERM "$child_pid"
meta_mode_back 2 143
echo "xterm_keys: ok"
