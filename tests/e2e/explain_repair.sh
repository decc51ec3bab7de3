# Why, and how to get it, on the bundled data: CALEM chosen excludes HIALT;
# ? on HIALT names the rule and offers the repair, Enter makes it, the
# summary's totals move to the repair's figures, F7 saves the build and a
# reopened quote shows it again.
. "$(dirname "$0")/lib/tmux.sh"
e2e_init "$@"
e2e_copy_data

totals() { e2e_row 6 | awk '{print $(NF-2), $(NF-1)}'; }

e2e_start_at_menu
e2e_corsa_options
e2e_keys Down Down Down Down Down Down Down Enter   # CALEM chosen
e2e_wait_at 17 2 " 12  CALEM  S"
e2e_wait_at 18 2 " 13  HIALT  e  12"
e2e_keys Down '?'
e2e_wait_for "WHY, AND HOW TO GET IT"
e2e_expect_at 11 4 "excluded by CALEM (its relation e), which you chose"
e2e_expect_at 16 4 "It can be had with one of these changes:"
e2e_expect_at 17 4 "1. remove CALEM; select HIALT"
e2e_expect_at 21 4 "After it: invoice 8610 (-76), list 9965 (-89)"
e2e_keys Enter
e2e_wait_gone "WHY, AND HOW TO GET IT"
e2e_wait_at 17 2 " 12  CALEM  e  13"
e2e_wait_at 18 2 " 13  HIALT  S"
[ "$(totals)" = "8610 9965" ] || e2e_fail "totals after the repair: $(totals)"

# The requirement error box is as it always was; the hint after it names
# the key.
e2e_keys Down Down Down Down Down Down Down Down Down Down   # KEYLESS
e2e_wait_at 23 2 " 23  KEYLES O"
e2e_keys Enter
e2e_wait_for "REQUIRMENT ERROR"
e2e_expect_at 4 20 "Option #22 is required."
e2e_keys Escape
e2e_wait_for "? = why it was refused"
e2e_keys Up
e2e_wait_gone "? = why it was refused"

e2e_keys F7
e2e_wait_for "SAVE QUOTE"
e2e_type "Sam Ortiz"; e2e_keys Enter
e2e_type "555-0199"; e2e_keys Enter
e2e_wait_for "Quote saved for Sam Ortiz"
e2e_keys Space
e2e_wait_gone "Quote saved for"
e2e_keys Escape; e2e_wait_for "SELECT MODEL STYLE"; sleep 0.1
e2e_keys Escape; e2e_wait_for "Esc/Left=previous menu"; sleep 0.1
e2e_keys Escape; e2e_wait_for "Esc/BkSp=previous menu"; sleep 0.1
e2e_keys Escape; e2e_wait_for "Luxury and Sport Makes"; sleep 0.1
e2e_keys Escape; e2e_wait_for "SELECT OPTION"

# Reopened, the quote replays the repair's steps.
e2e_keys F7
e2e_wait_for "Sam Ortiz"
e2e_keys Enter
e2e_wait_for "SELECT OPTIONS"
e2e_screen | grep -qF "DIFFERS" && e2e_fail "reopened on the same data, yet a difference box"
e2e_expect_at 17 2 " 12  CALEM  e  13"
e2e_expect_at 18 2 " 13  HIALT  S"
[ "$(totals)" = "8610 9965" ] || e2e_fail "totals on reopening: $(totals)"
echo "explain and repair: ok"
