# Ctrl-C on the main menu, a hang-up and a crash all end the program with the
# terminal handed back in line mode with echo.
. "$(dirname "$0")/lib/tmux.sh"
e2e_init "$@"
e2e_copy_data

end_with() {  # how, expected exit status
  e2e_start_at_menu
  if [ "$1" = C-c ]; then
    e2e_keys C-c
  else
    kill "-$1" "$(e2e_program_pid)" || e2e_fail "no program to send SIG$1"
  fi
  e2e_wait_ended
  [ "$(cat "$E2E_AFTER.status")" = "$2" ] ||
    e2e_fail "after $1: exit status $(cat "$E2E_AFTER.status"), expected $2"
  e2e_expect_sane_terminal
  e2e_tmux kill-server
  rm -f "$E2E_AFTER".*
}

end_with C-c 130
end_with HUP 129
end_with SEGV 139
echo "fatal_signals: ok"
