# With TERM=xterm-256color (as many terminals set it) the keypad acts as the
# main keyboard's keys: keypad + and - change the year on the model list and
# select and deselect an option, the keypad's digits and Enter type a loan
# amount.
. "$(dirname "$0")/lib/tmux.sh"
E2E_TERM=xterm-256color
e2e_init "$@"
e2e_copy_data "$E2E_SRC/tests/fixtures/catalogue/data"
e2e_start_at_menu

e2e_keys Down Enter
e2e_wait_for "Import Cars"
e2e_keys Enter
e2e_wait_for "SELECT MAKE AND MODEL  1993"
e2e_keys Enter
e2e_wait_at 10 46 "Sedan 4dr            15K"
e2e_keys KP+
e2e_wait_for "SELECT MAKE AND MODEL  1994"
e2e_keys KP-
e2e_wait_for "SELECT MAKE AND MODEL  1993"
e2e_keys KPEnter
e2e_wait_for "SELECT MODEL STYLE"
e2e_keys Enter
e2e_wait_for "SELECT OPTIONS"
e2e_keys Down
e2e_keys KP+
e2e_wait_at 11 2 "  4  AIR    S"
e2e_keys KP-
e2e_wait_at 11 2 "  4  AIR    O"

e2e_keys F9
e2e_wait_for "Enter Loan Amount (no commas):"
e2e_keys KP1 KP0 KP0 KP0 KP0 KPEnter
e2e_wait_for "F8=print    Any other key to continue"
e2e_expect_at 11 7 " 847"  # 3% over 12 months on 10000
e2e_keys Space
e2e_wait_for "SELECT OPTIONS"
e2e_keys C-F10
echo "keypad_xterm256: ok"
