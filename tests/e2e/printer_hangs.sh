# Printing to a command that never reads its job: the program gives the
# user back the screen within seconds with the printer error, and nothing
# the command writes shows on the screen.
. "$(dirname "$0")/lib/tmux.sh"
e2e_init "$@"
e2e_copy_data
E2E_PRINTER="|sh -c 'echo spooler: no such queue >&2; exec sleep 1000'"
e2e_start_at_menu

e2e_keys Enter  # " Users Guide  " is the first entry
e2e_wait_for "Arrows/PgUp/PgDn=Move    Esc=Exit   F8=Print"
start=$(date +%s%N)
e2e_keys F8
e2e_wait_for "No printer or print error." 10
took=$((($(date +%s%N) - start) / 1000000))
echo "printer_hangs: the error box came after ${took} ms"
[ "$took" -lt 8000 ] || e2e_fail "the printer held the program for ${took} ms"
e2e_screen | grep -qF "spooler" && e2e_fail "the printer command wrote onto the screen"

e2e_keys Space
e2e_wait_gone "No printer or print error."
e2e_screen | grep -qF "spooler" && e2e_fail "the printer command's output showed after the box"
e2e_keys Escape
e2e_wait_for "SELECT OPTION"
e2e_keys C-F10
e2e_wait_ended
e2e_expect_sane_terminal
echo "printer_hangs: ok"
