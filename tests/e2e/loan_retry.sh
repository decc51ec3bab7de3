# The loan table on a real terminal: a negative amount is refused and asked
# for again, so the digits typed next are the amount; an Enter with nothing
# typed asks again; Esc leaves; a print is confirmed on row 23 of the menu
# until the next key, and the menu names F7 under its box.
. "$(dirname "$0")/lib/tmux.sh"
e2e_init "$@"
e2e_copy_data
e2e_start_at_menu
e2e_expect_at 13 33 "F7=Saved quotes"

e2e_keys Down Down
sleep 0.1
e2e_keys Enter
e2e_wait_for "Enter Loan Amount (no commas):"
e2e_type "-5000"
e2e_keys Enter
e2e_wait_for "Loan amount must not be negative."
e2e_keys Space
e2e_wait_gone "Loan amount must not be negative."
e2e_expect_at 10 25 "Adj for TT&L, rebate, etc."
e2e_type "5000"
e2e_keys Enter
e2e_wait_for "F8=print    Any other key to continue"
e2e_expect_at 9 52 "5000"
e2e_expect_at 11 2 "12    424"

e2e_keys F8
e2e_wait_for "Printed: the job was added to"
e2e_expect_at 5 35 "SELECT OPTION"
grep -q 'MONTHLY PAYMENT TABLE for \$5000 Loan' "$E2E_PRINTER" || e2e_fail "no printed table"
e2e_keys Up
e2e_wait_gone "Printed:"

# Nothing typed: asked again, no table; Esc leaves.
e2e_keys Down Enter
e2e_wait_for "Enter Loan Amount (no commas):"
e2e_keys Enter
sleep 0.3
e2e_expect_at 10 25 "Adj for TT&L, rebate, etc."
e2e_screen | grep -qF "F8=print" && e2e_fail "a table was drawn for no amount"
e2e_keys Escape
e2e_wait_gone "Enter Loan Amount (no commas):"
e2e_expect_at 5 35 "SELECT OPTION"

e2e_keys C-F10
e2e_wait_ended
e2e_expect_sane_terminal
echo "loan_retry: ok"
