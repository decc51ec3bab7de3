# First start on a fresh copy of the data: owner-name dialog, title screen
# with the owner, main menu drawn in its box lines and colours; Ctrl-F10
# ends the program and leaves the terminal as it was.  The next start knows
# the owner and asks no more.
. "$(dirname "$0")/lib/tmux.sh"
e2e_init "$@"
e2e_copy_data
sed -i '/^U;/d' "$E2E_DATA/config.93" 2> /dev/null  # as shipped: no owner yet

e2e_start
e2e_wait_for "Enter Your/Company Name"
e2e_expect_at 12 20 "╔═══"
e2e_type "Acme"
e2e_keys Enter  # too short
e2e_wait_for "Name must be over 5 non blank characters."
e2e_keys Space
e2e_wait_gone "Name must be over 5 non blank characters."
e2e_wait_for "Enter Your/Company Name"
e2e_type "Acme Motors"
e2e_keys Enter
e2e_wait_for "Hit any key to continue."
e2e_wait_for "Property of  Acme Motors"
e2e_expect_at 24 30 "Hit any key to continue."
e2e_keys Space

e2e_wait_for "SELECT OPTION"
e2e_expect_at 0 0 "╔══"
e2e_expect_at 24 79 "╝"
e2e_expect_at 6 30 " Users Guide  "
e2e_expect_at 7 30 " Price Auto   "
e2e_expect_at 12 27 "Up/Down=move  ENTER=choice"
# The colour scheme through the terminal: backatr 07 grey on black,
# selectboxatr 17 grey on blue, selectatr 47 grey on red, and the highlight
# its reverse 74, red on grey (BIOS blue 1 and red 4 are ANSI 4 and 1).
e2e_expect_sgr_at 0 0 "37;40"
e2e_expect_sgr_at 5 25 "37;44"
plain="37;41"
lit="31;47"
e2e_expect_sgr_at 7 31 "$plain"
e2e_expect_sgr_at 6 31 "$lit"
e2e_keys Down
e2e_wait_sgr_at 7 31 "$lit"
e2e_expect_sgr_at 6 31 "$plain"

e2e_keys C-F10
e2e_wait_ended
[ "$(cat "$E2E_AFTER.status")" = 0 ] || e2e_fail "exit status $(cat "$E2E_AFTER.status")"
e2e_expect_sane_terminal
grep -q '^U; ' "$E2E_DATA/config.93" || e2e_fail "no owner line written"

# Second start, with the BIOS output switch: straight to the title screen
# with the same owner; the menu in monochrome attributes (selectatr 70, its
# highlight 07) and its frames from the terminal's line-drawing set, which
# has single lines only.
e2e_tmux kill-server
e2e_start b
e2e_wait_for "Hit any key to continue."
e2e_wait_for "Property of  Acme Motors"
e2e_keys Enter
e2e_wait_for "SELECT OPTION"
e2e_expect_at 0 0 "┌──"
e2e_expect_at 5 25 "┌─"
e2e_expect_sgr_at 7 31 "30;47"
e2e_expect_sgr_at 6 31 "37;40"
e2e_keys C-F10
e2e_wait_ended
echo "startup_menu: ok"
