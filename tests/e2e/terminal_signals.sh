# A window too small at the start or later shows a note until it is big
# enough; a larger one shows the screen centred.  The terminal is
# given back sane when the program is ended by a signal on the main menu;
# Ctrl-Z followed by "fg" brings the screen back whole.
. "$(dirname "$0")/lib/tmux.sh"
e2e_init "$@"
e2e_copy_data

# Started in too small a window: the note until the window is big enough.
E2E_COLS=70 E2E_ROWS=20 e2e_start
e2e_wait_for "Please make the terminal at least 80 columns by 25 lines."
e2e_expect_at 1 0 "It is 70 columns by 20 lines now."
e2e_tmux resize-window -x 80 -y 25
e2e_wait_for_one_of "Enter Your/Company Name" "Hit any key to continue."
e2e_tmux kill-server

e2e_start_at_menu

# Too small a window: a note, keys are not taken; back to size: the menu.
e2e_tmux resize-window -x 70 -y 20
e2e_wait_for "Please make the terminal at least 80 columns by 25 lines."
e2e_keys Down
e2e_tmux resize-window -x 80 -y 25
e2e_wait_for "SELECT OPTION"
e2e_expect_at 6 30 " Users Guide  "
lit=$(e2e_sgr_at 6 31)
[ "$lit" != "$(e2e_sgr_at 7 31)" ] || e2e_fail "the Down typed into the note reached the menu"
# A larger window: the 80x25 screen in the middle, nothing beyond it; a
# resize keeps it there.
for size in 100x30 91x28; do
  cols=${size%x*} rows=${size#*x}
  top=$(((rows - 25) / 2)) left=$(((cols - 80) / 2))
  e2e_tmux resize-window -x "$cols" -y "$rows"
  e2e_wait_at $((top + 24)) "$left" "╚══"
  e2e_expect_at "$top" "$left" "╔══"
  e2e_expect_at "$top" $((left + 79)) "╗"
  e2e_expect_at $((top + 6)) $((left + 30)) " Users Guide  "
  row=0
  while IFS= read -r line; do
    if [ $row -ge "$top" ] && [ $row -lt $((top + 25)) ]; then
      beyond="${line:0:$left}${line:$((left + 80))}"
    else
      beyond=$line
    fi
    [ -z "${beyond// /}" ] || e2e_fail "$size: text outside the 80x25 screen on row $row: \"$beyond\""
    row=$((row + 1))
  done < <(e2e_screen)
  [ $row -eq "$rows" ] || e2e_fail "the window has $row rows, not $rows"
done
e2e_tmux resize-window -x 80 -y 25
e2e_wait_at 24 0 "╚══"

kill -TERM "$(e2e_program_pid)"
e2e_wait_ended
[ "$(cat "$E2E_AFTER.status")" = 143 ] || e2e_fail "exit status $(cat "$E2E_AFTER.status"), not SIGTERM's"
e2e_expect_sane_terminal

# Ctrl-Z: the program stops with the terminal restored; "fg" repaints it;
# Ctrl-F10 gives the shell back.
e2e_tmux kill-server
E2E_START=e2e_start_from_shell e2e_start_at_menu
e2e_keys C-z
e2e_wait_for "Stopped"
e2e_wait_gone "SELECT OPTION"
e2e_type "fg"
e2e_keys Enter
e2e_wait_for "SELECT OPTION"
e2e_expect_at 0 0 "╔══"
e2e_expect_at 12 27 "Up/Down=move  ENTER=choice"
e2e_expect_at 24 0 "╚══"
e2e_keys Down  # and it takes keys again
e2e_wait_sgr_at 7 31 "$lit"
prompts() { e2e_screen | grep -c '^e2e-shell\$'; }
before=$(prompts)
e2e_keys C-F10
deadline=$((SECONDS + E2E_TIMEOUT))
until [ "$(prompts)" -gt "$before" ]; do
  [ $SECONDS -lt $deadline ] || e2e_fail "no shell prompt after Ctrl-F10"
  sleep 0.05
done
echo "terminal_signals: ok"
