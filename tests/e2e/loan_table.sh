# The loan table for 20000: the 72-month row at 6% shows the payment 332 and
# the total interest 3865; F8 prints the table.
. "$(dirname "$0")/lib/tmux.sh"
e2e_init "$@"
e2e_copy_data
e2e_start_at_menu

e2e_keys Down Down
sleep 0.1
e2e_keys Enter
e2e_wait_for "Enter Loan Amount (no commas):"
e2e_expect_at 8 27 "DETERMINE MONTHLY PAYMENTS"
e2e_type "20000"
e2e_keys Enter
e2e_wait_for "F8=print    Any other key to continue"
e2e_expect_at 10 2 "mo     3%    4%    5%    6%"
e2e_expect_at 16 2 "72"
e2e_expect_at 16 25 " 332"
e2e_expect_at 16 19 " 323"  # 5%
e2e_expect_at 16 31 " 341"  # 7%
e2e_expect_at 17 30 " Total Interst on Loan."
e2e_expect_at 23 25 " 3865"
# The menu above row 8 is still there.
e2e_expect_at 5 35 "SELECT OPTION"

e2e_keys F8
e2e_wait_gone "F8=print    Any other key to continue"
e2e_wait_for "SELECT OPTION"
grep -q 'MONTHLY PAYMENT TABLE for \$20000 Loan' "$E2E_PRINTER" || e2e_fail "no printed table"
grep -a '^  72 ' "$E2E_PRINTER" | head -1 | grep -q ' 332 ' || e2e_fail "printed 72-month row without 332"
[ "$(tail -c 1 "$E2E_PRINTER")" = $'\f' ] || e2e_fail "printout does not end in a form feed"

e2e_keys C-F10
e2e_wait_ended
e2e_expect_sane_terminal
echo "loan_table: ok"
