# Runs a command in a real xterm with its stock settings on a private
# virtual X display (Xvfb), and types keys into it through the X server
# with xdotool, as a user's keyboard would.  tmux translates keys itself and
# so hides what real terminals send; this shows it.
#
#   . "$(dirname "$0")/lib/xterm.sh"
#   xt_init "$@"               # arguments: path of pricedesk, source folder
#   xt_start "$XT_TMP/run.sh"  # a bash script, run in the xterm
#   xt_wait_log "SELECT OPTION"  # waits for text the xterm was sent
#   xt_key alt+e               # X key names: KP_Add, KP_1, ctrl+F10, ...
#
# What the xterm is sent goes to a log file ($XT_LOG), xterm's own logging;
# it changes nothing of the keyboard.  The script exits 77 (skipped) only
# when Xvfb cannot start at all; a missing tool or an xterm that does not
# come up is a failure.
set -u
export LC_ALL=C.UTF-8 LANG=C.UTF-8
XT_TIMEOUT=${XT_TIMEOUT:-15}

xt_fail() {
  echo "FAIL: $*" >&2
  if [ -s "$XT_LOG" ]; then
    echo "---- the last of what the xterm was sent ----" >&2
    tail -c 600 "$XT_LOG" | tr -c '[:print:]\n' '.' >&2
    echo >&2
  fi
  exit 1
}

xt_init() {
  XT_BIN=$(realpath "$1")
  XT_SRC=$(realpath "$2")
  local tool
  for tool in Xvfb xterm xdotool; do
    command -v $tool > /dev/null || { echo "FAIL: $tool is needed (tools/ensure-deps.sh installs it)" >&2; exit 1; }
  done
  XT_TMP=$(mktemp -d "${TMPDIR:-/tmp}/pricedesk-xterm.XXXXXX")
  XT_LOG=$XT_TMP/xterm.log
  XT_XVFB="" XT_XTERM=""
  trap _xt_cleanup EXIT
  # Two of these scripts starting at once can race for one display number,
  # and the loser's server goes away after naming it: a display is taken
  # only once a client has talked to it, else a new server is started.
  local attempt
  for attempt in 1 2 3; do
    _xt_start_xvfb && return 0
    kill "$XT_XVFB" 2> /dev/null
    wait "$XT_XVFB" 2> /dev/null
  done
  echo "$(basename "$0" .sh): SKIPPED: Xvfb could not start: $(tail -3 "$XT_TMP/xvfb.err")"
  exit 77
}

# Xvfb picks a free display number and writes it to fd 3.
_xt_start_xvfb() {
  rm -f "$XT_TMP/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$XT_TMP/display" 2> "$XT_TMP/xvfb.err" &
  XT_XVFB=$!
  xt_wait_until test -s "$XT_TMP/display" || return 1
  export DISPLAY=":$(head -1 "$XT_TMP/display")"
  local deadline=$((SECONDS + XT_TIMEOUT))
  until xdotool getdisplaygeometry > /dev/null 2>&1; do
    kill -0 "$XT_XVFB" 2> /dev/null && [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

_xt_cleanup() {
  [ -n "$XT_XTERM" ] && kill "$XT_XTERM" 2> /dev/null
  [ -n "$XT_XVFB" ] && kill "$XT_XVFB" 2> /dev/null
  wait 2> /dev/null
  rm -rf "$XT_TMP"
}

# Waits until the command succeeds, at most XT_TIMEOUT seconds.
xt_wait_until() {
  local deadline=$((SECONDS + XT_TIMEOUT))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# Starts an 80x25 xterm running the bash script, and waits for its window
# and for the keyboard focus on it.
xt_start() {
  xterm -geometry 80x25 -title pricedesk-xterm-e2e -l -lf "$XT_LOG" -e bash "$1" \
    2> "$XT_TMP/xterm.err" &
  XT_XTERM=$!
  # The window once it is mapped; the keyboard focus can be given only then.
  _xt_window_found() {
    XT_WINDOW=$(xdotool search --onlyvisible --name '^pricedesk-xterm-e2e$' 2> /dev/null | head -1)
    [ -n "$XT_WINDOW" ]
  }
  _xt_focused() {
    xdotool windowfocus "$XT_WINDOW" 2> /dev/null
    [ "$(xdotool getwindowfocus 2> /dev/null)" = "$XT_WINDOW" ]
  }
  xt_wait_until _xt_window_found || xt_fail "no xterm window: $(cat "$XT_TMP/xterm.err")"
  xt_wait_until _xt_focused || xt_fail "the xterm window does not take the keyboard focus"
}

_xt_log_size() { stat -c %s "$XT_LOG" 2> /dev/null || echo 0; }
XT_SEEN=0  # how much of the log the waits have gone through

# Waits until the text has been sent to the xterm after what the last
# wait found.
xt_wait_log() {
  local text=$1 at
  _xt_find() {
    at=$(tail -c +$((XT_SEEN + 1)) "$XT_LOG" 2> /dev/null | grep -aboF -- "$text" | head -1)
    [ -n "$at" ]
  }
  xt_wait_until _xt_find || xt_fail "timed out waiting for \"$text\""
  XT_SEEN=$((XT_SEEN + ${at%%:*} + ${#text}))
}

# Waits until the program has answered a key: the log has grown and then
# stayed the same for a moment.
xt_settle() {
  local before=$1 deadline=$((SECONDS + XT_TIMEOUT)) size last=-1
  while :; do
    size=$(_xt_log_size)
    [ "$size" -gt "$before" ] && [ "$size" = "$last" ] && break
    [ $SECONDS -lt $deadline ] || xt_fail "no answer to the key $2"
    last=$size
    sleep 0.15
  done
}

# Types keys one at a time (X key names), each once the program has drawn
# its answer to the one before.
xt_key() {
  local k before
  for k in "$@"; do
    before=$(_xt_log_size)
    xdotool key --clearmodifiers "$k"
    xt_settle "$before" "$k"
  done
}
