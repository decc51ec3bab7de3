# Drives the real program in a private tmux server at 80x25.
#
#   . "$(dirname "$0")/lib/tmux.sh"
#   e2e_init "$@"              # arguments: path of pricedesk, source folder
#   e2e_copy_data              # the bundled data, copied into a temp folder
#   e2e_start                  # the program, in that folder
#   e2e_wait_for "Users Guide"
#   e2e_keys Down Enter        # tmux key names: F8, C-F10, NPage, Escape, ...
#   e2e_expect_at 6 30 " Users Guide  "
#
# The pane's TERM is tmux-256color unless E2E_TERM says otherwise.
#
# Every test has its own tmux server, killed on exit whatever happens.  A
# failure prints the screen as it was.

export LC_ALL=C.UTF-8  # rows are cut by characters, box lines are UTF-8

E2E_TIMEOUT=${E2E_TIMEOUT:-10}
# The window is 80x25 unless E2E_COLS / E2E_ROWS say otherwise.

e2e_init() {
  E2E_BIN=$(realpath "$1")
  E2E_SRC=$(realpath "$2")
  [ -x "$E2E_BIN" ] || { echo "e2e: no program at $1" >&2; exit 1; }
  command -v tmux > /dev/null || { echo "e2e: tmux is needed" >&2; exit 1; }
  E2E_NAME="pricedesk-e2e-$(basename "$0" .sh)-$$"
  E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/$E2E_NAME.XXXXXX")
  E2E_DATA="$E2E_TMP/data"
  E2E_PRINTER="$E2E_TMP/printer.out"
  E2E_AFTER="$E2E_TMP/after"  # written by the pane once the program has ended
  trap e2e_cleanup EXIT
}

e2e_cleanup() {
  e2e_tmux kill-server > /dev/null 2>&1
  rm -rf "$E2E_TMP"
}

e2e_tmux() { tmux -L "$E2E_NAME" -f /dev/null "$@"; }

# Copies a data folder (the bundled one by default) to where the program runs.
e2e_copy_data() {
  local from=${1:-$E2E_SRC/data}
  mkdir -p "$E2E_DATA"
  cp -R "$from/." "$E2E_DATA/"
}

# Starts the program with the given switches (and the environment settings
# of E2E_ENV, "NAME=value ...").  The pane runs it under sh and,
# once it has ended, records its exit status and the terminal's modes, then
# shows a marker line and stays open.
e2e_start() {
  _e2e_write_run_script "$@"
  _e2e_new_session "sh '$E2E_TMP/run.sh'"
}

# The program run straight from an interactive shell with job control, as a
# user starts it, so that Ctrl-Z stops it and "fg" brings it back.  Nothing
# is recorded after it ends (the shell puts the terminal modes right itself);
# the shell's prompt "e2e-shell$ " comes back.
e2e_start_from_shell() {
  mkdir -p "$E2E_DATA"
  _e2e_new_session "env PS1='e2e-shell\$ ' bash --norc --noprofile -i"
  e2e_wait_for 'e2e-shell$'
  local a line="'$E2E_BIN'"
  for a in "$@"; do line="$line '$a'"; done
  e2e_type "$line"
  e2e_keys Enter
}

_e2e_write_run_script() {
  mkdir -p "$E2E_DATA"
  local a args=""
  for a in "$@"; do args="$args '$a'"; done
  {
    # Ctrl-C reaches the whole foreground group: the script must outlive the
    # program to report on it.  A trap, unlike an ignored signal, is not
    # passed on to the program.
    echo "trap : INT"
    echo "${E2E_ENV:+env $E2E_ENV }'$E2E_BIN'$args"
    echo "echo \$? > '$E2E_AFTER.status'"
    echo "stty -a > '$E2E_AFTER.stty' 2>&1"
    echo "echo 'E2E PROGRAM ENDED'"
    echo "exec sleep 3600"
  } > "$E2E_TMP/run.sh"
}

# A server killed just before may still be going away on the same socket, and
# a new client then meets "server exited unexpectedly": try again a few times.
_e2e_new_session() {
  local try
  for try in 1 2 3 4 5 6 7 8 9 10; do
    e2e_tmux start-server \; \
      set -g default-terminal "${E2E_TERM:-tmux-256color}" \; \
      set -g status off \; \
      new-session -d -x "${E2E_COLS:-80}" -y "${E2E_ROWS:-25}" -c "$E2E_DATA" \
        -e "LANG=C.UTF-8" -e "LC_ALL=C.UTF-8" -e "PRICEDESK_PRINTER=$E2E_PRINTER" \
        "$1" 2> "$E2E_TMP/tmux-start.err" && return 0
    e2e_tmux kill-server > /dev/null 2>&1
    sleep 0.2
  done
  cat "$E2E_TMP/tmux-start.err" >&2
  e2e_fail "tmux would not start"
}

# The program's process id: the pane is a session of its own.
e2e_program_pid() {
  pgrep -s "$(e2e_tmux display-message -p '#{pane_pid}')" -f -x "$E2E_BIN( .*)?" | head -1
}

# The screen as text, 25 rows with their trailing blanks.
e2e_screen() { e2e_tmux capture-pane -p -N; }
# The same with attributes as SGR sequences.
e2e_screen_attrs() { e2e_tmux capture-pane -p -N -e; }
# One row, 0 at the top.
e2e_row() { e2e_screen | sed -n "$(($1 + 1))p"; }

e2e_fail() {
  {
    echo "FAIL: $*"
    echo "---- screen ----"
    e2e_screen 2> /dev/null
    echo "----------------"
  } >&2
  exit 1
}

# Waits until the text shows anywhere on the screen.
e2e_wait_for() {
  local text=$1 timeout=${2:-$E2E_TIMEOUT}
  local deadline=$((SECONDS + timeout))
  while ! e2e_screen 2> /dev/null | grep -qF -- "$text"; do
    [ $SECONDS -lt $deadline ] || e2e_fail "timed out waiting for \"$text\""
    sleep 0.05
  done
}

# Waits until the text has left the screen.
e2e_wait_gone() {
  local text=$1 timeout=${2:-$E2E_TIMEOUT}
  local deadline=$((SECONDS + timeout))
  while e2e_screen | grep -qF -- "$text"; do
    [ $SECONDS -lt $deadline ] || e2e_fail "timed out waiting for \"$text\" to go"
    sleep 0.05
  done
}

# Sends keys by tmux name, one at a time; a lone Escape gets more than the
# program's escape delay before the next key, so that the two stay apart.
e2e_keys() {
  local k
  for k in "$@"; do
    e2e_tmux send-keys "$k" || e2e_fail "send-keys $k"
    if [ "$k" = Escape ]; then sleep 0.15; else sleep 0.05; fi
  done
}

# Types text literally.
e2e_type() { e2e_tmux send-keys -l -- "$1"; sleep 0.05; }

# The text at a row and column (0-based), of the given length.
e2e_text_at() {
  local line
  line=$(e2e_row "$1")
  printf '%s' "${line:$2:$3}"
}

e2e_expect_at() {
  local got
  got=$(e2e_text_at "$1" "$2" "${#3}")
  [ "$got" = "$3" ] || e2e_fail "row $1 column $2: expected \"$3\", got \"$got\""
}

# Waits until the text stands at the row and column.
e2e_wait_at() {
  local row=$1 col=$2 text=$3 timeout=${4:-$E2E_TIMEOUT}
  local deadline=$((SECONDS + timeout))
  while [ "$(e2e_text_at "$row" "$col" "${#text}")" != "$text" ]; do
    [ $SECONDS -lt $deadline ] ||
      e2e_fail "timed out waiting for \"$text\" at row $row column $col"
    sleep 0.05
  done
}

# The attributes of the cell at a row and column as tmux reports them: the
# SGR parameters in force there, modes first, then foreground and background
# (default colours left out), e.g. "97;44" or "1;5;97".  tmux only sends
# changes, so every row above is read too.
e2e_sgr_at() {
  local row=$1 col=$2 r=0 line rest pos
  _e2e_modes=()
  _e2e_fg=""
  _e2e_bg=""
  while IFS= read -r line; do
    rest=$line
    pos=0
    while [ -n "$rest" ]; do
      if [[ $rest =~ ^$'\e'\[([0-9\;]*)m ]]; then
        _e2e_apply_sgr "${BASH_REMATCH[1]}"
        rest=${rest:${#BASH_REMATCH[0]}}
        continue
      fi
      if [[ $rest == $'\e'[\(\)]* ]]; then rest=${rest:3}; continue; fi  # charset switch
      if [[ $rest == $'\e'* ]]; then rest=${rest:2}; continue; fi
      [ $r -eq "$row" ] && [ $pos -eq "$col" ] && break 2
      pos=$((pos + 1))
      rest=${rest:1}
    done
    r=$((r + 1))
    [ $r -gt "$row" ] && break
  done < <(e2e_screen_attrs)
  local -a out=()
  [ ${#_e2e_modes[@]} -gt 0 ] && mapfile -t out < <(printf '%s\n' "${_e2e_modes[@]}" | sort -nu)
  [ -n "$_e2e_fg" ] && out+=("$_e2e_fg")
  [ -n "$_e2e_bg" ] && out+=("$_e2e_bg")
  (IFS=';'; echo "${out[*]}")
}

_e2e_apply_sgr() {
  local -a ps
  IFS=';' read -ra ps <<< "${1:-0}"
  [ ${#ps[@]} -eq 0 ] && ps=(0)
  local j=0 p n v
  while [ $j -lt ${#ps[@]} ]; do
    p=$((10#${ps[$j]:-0}))
    if [ $p -eq 0 ]; then
      _e2e_modes=(); _e2e_fg=""; _e2e_bg=""
    elif [ $p -eq 38 ] || [ $p -eq 48 ]; then
      n=3
      [ "${ps[$((j + 1))]}" = 2 ] && n=5
      v=$(IFS=';'; echo "${ps[*]:$j:$n}")
      if [ $p -eq 38 ]; then _e2e_fg=$v; else _e2e_bg=$v; fi
      j=$((j + n - 1))
    elif { [ $p -ge 30 ] && [ $p -le 37 ]; } || { [ $p -ge 90 ] && [ $p -le 97 ]; }; then
      _e2e_fg=$p
    elif [ $p -eq 39 ]; then
      _e2e_fg=""
    elif { [ $p -ge 40 ] && [ $p -le 47 ]; } || { [ $p -ge 100 ] && [ $p -le 107 ]; }; then
      _e2e_bg=$p
    elif [ $p -eq 49 ]; then
      _e2e_bg=""
    elif [ $p -ge 21 ] && [ $p -le 29 ]; then  # a mode ends; 22 ends bold and faint
      local m kept=()
      for m in "${_e2e_modes[@]}"; do
        [ "$m" -eq $((p - 20)) ] || { [ $p -eq 22 ] && [ "$m" -eq 1 ]; } || kept+=("$m")
      done
      _e2e_modes=("${kept[@]}")
    else
      _e2e_modes+=("$p")
    fi
    j=$((j + 1))
  done
}

e2e_expect_sgr_at() {
  local got
  got=$(e2e_sgr_at "$1" "$2")
  [ "$got" = "$3" ] || e2e_fail "row $1 column $2: expected attributes \"$3\", got \"$got\""
}

# Waits until the cell at row, column has the attributes (as e2e_sgr_at).
e2e_wait_sgr_at() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until [ "$(e2e_sgr_at "$1" "$2")" = "$3" ]; do
    [ $SECONDS -lt $deadline ] ||
      e2e_fail "row $1 column $2: attributes \"$(e2e_sgr_at "$1" "$2")\", waited for \"$3\""
    sleep 0.05
  done
}

# Waits until a print job has landed in the print file: there, and no longer
# growing.
e2e_wait_printed() {
  local deadline=$((SECONDS + E2E_TIMEOUT)) size=-1 now
  while :; do
    now=$(stat -c %s "$E2E_PRINTER" 2> /dev/null || echo 0)
    [ "$now" -gt 0 ] && [ "$now" = "$size" ] && return 0
    [ $SECONDS -lt $deadline ] || e2e_fail "nothing printed to $E2E_PRINTER"
    size=$now
    sleep 0.2
  done
}

# Waits for the program to end; its exit status is then in
# "$E2E_AFTER.status" and the terminal's modes in "$E2E_AFTER.stty".
e2e_wait_ended() {
  e2e_wait_for "E2E PROGRAM ENDED" "${1:-$E2E_TIMEOUT}"
}

# The terminal was handed back in line mode with echo, as a shell needs it.
e2e_expect_sane_terminal() {
  local modes flag
  modes=$(cat "$E2E_AFTER.stty") || e2e_fail "no terminal modes recorded"
  for flag in icanon echo isig icrnl opost ixon; do
    printf '%s\n' $modes | grep -qx -- "$flag" || e2e_fail "terminal left with -$flag: $modes"
  done
}

# The way to the main menu from a fresh copy of the data: the owner-name
# dialog when the configuration has no owner yet, then the title screen.
e2e_start_at_menu() {
  ${E2E_START:-e2e_start} "$@"
  e2e_wait_for_one_of "Enter Your/Company Name" "Hit any key to continue."
  if e2e_screen | grep -qF "Enter Your/Company Name"; then
    e2e_type "Acme Motors"
    e2e_keys Enter
  fi
  e2e_wait_for "Hit any key to continue."
  e2e_keys Space
  e2e_wait_for "SELECT OPTION"
}

# From the make-and-model list with the model highlighted: Enter twice
# (the model, then its style list), and the first style's options screen.
e2e_first_style_options() {
  e2e_keys Enter
  sleep 0.1
  e2e_keys Enter
  e2e_wait_for "SELECT MODEL STYLE"
  e2e_keys Enter
  e2e_wait_for "SELECT OPTIONS"
}

# From the main menu of the bundled data: Price Auto, the first make file,
# and the options screen of TOLLAND Corsa's first style (C2D).
e2e_corsa_options() {
  e2e_keys Down Enter
  e2e_wait_for "Luxury and Sport Makes"
  e2e_keys Enter
  e2e_wait_for "SELECT MAKE AND MODEL"
  e2e_first_style_options
}

# Waits until any of the texts shows.
e2e_wait_for_one_of() {
  local deadline=$((SECONDS + E2E_TIMEOUT)) text screen
  while :; do
    screen=$(e2e_screen 2> /dev/null)
    for text in "$@"; do
      case $screen in *"$text"*) return 0 ;; esac
    done
    [ $SECONDS -lt $deadline ] || e2e_fail "timed out waiting for one of: $*"
    sleep 0.05
  done
}
