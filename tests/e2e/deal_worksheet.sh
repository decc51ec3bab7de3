# The deal worksheet from the options screen of a bundled model: Alt-D, fields
# typed in place, the figures the data tool gives for the same inputs, the
# schedule viewer (F2), the printed deal sheet (F8) and Esc back.
. "$(dirname "$0")/lib/tmux.sh"
e2e_init "$@"
e2e_copy_data
e2e_start_at_menu
TOOL="$(dirname "$E2E_BIN")/pricedesk-data"

e2e_keys Down Enter
e2e_wait_for "American Makes"
e2e_keys Enter
e2e_wait_for "SELECT MAKE AND MODEL"
e2e_first_style_options

e2e_keys M-d
e2e_wait_for "DEAL WORKSHEET"
# The price starts at the summary's list total: 9475 + shipping.
list_total=$("$TOOL" deal "$E2E_DATA" --make-file 1 --make TOLLAND --model Corsa --style C2D --json |
  /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin)["inputs"]["price"])')
e2e_expect_at 1 2 "Selling price"
shown=$(e2e_text_at 1 28 14 | tr -d ' ,')
[ "$shown" = "$list_total" ] || e2e_fail "price $shown, list total $list_total"

e2e_type "21000"; e2e_keys Enter
e2e_keys Down Down Down Down Down Down Down
e2e_type "2000"; e2e_keys Down
e2e_type "6.25"; e2e_keys Down Down Down
e2e_type "5.9"; e2e_keys Down
e2e_type "72"; e2e_keys Down
e2e_type "36"; e2e_keys Down
e2e_type "55"; e2e_keys Down Down
e2e_type "0.00125"; e2e_keys Enter
e2e_wait_at 10 67 "   0.001250"

"$TOOL" deal "$E2E_DATA" --make-file 1 --make TOLLAND --model Corsa --style C2D --price 21000 \
  --down 2000 --tax 6.25 --apr 5.9 --term 72 --lease 36 --residual-percent 55 \
  --money-factor 0.00125 --json > "$E2E_TMP/deal.json" || e2e_fail "pricedesk-data deal failed"
# A figure of the JSON (plain digits) with the thousands commas the screen shows.
figure() {
  /usr/bin/python3 -c 'import json,sys,decimal; d=json.load(open(sys.argv[1])); print(f"{decimal.Decimal(d[sys.argv[2]][sys.argv[3]]):,}")' \
    "$E2E_TMP/deal.json" "$1" "$2"
}
e2e_expect_at 1 67 "$(printf '%11s' "$(figure loan monthly_payment)")"
e2e_expect_at 1 67 "     335.68"
e2e_expect_at 3 67 "$(printf '%11s' "$(figure loan final_payment)")"
e2e_expect_at 16 28 "$(printf '%14s' "$(figure sale sales_tax)")"
e2e_expect_at 17 28 "$(printf '%14s' "$(figure sale amount_financed)")"
e2e_expect_at 19 67 "$(printf '%11s' "$(figure lease base_monthly_payment)")"
e2e_expect_at 21 67 "$(printf '%11s' "$(figure lease monthly_payment)")"
e2e_expect_at 22 67 "$(printf '%11s' "$(figure lease amount_due_at_signing)")"
e2e_expect_at 20 44 "335.68"  # the grid: 72 months with the typed cash down

# F2: the schedule, 72 months, scrolling to the last.
e2e_keys F2
e2e_wait_for "Month        Payment"
e2e_expect_at 1 2 "      1         335.68"
e2e_keys End
e2e_wait_for " 72 of 72"
e2e_expect_at 21 2 "     72         $(figure loan final_payment)           1.64         333.96           0.00"
e2e_keys Escape
e2e_wait_for "DEAL WORKSHEET"

e2e_keys F8
e2e_wait_printed
grep -q "Acme Motors" "$E2E_PRINTER" || e2e_fail "no owner name on the deal sheet"
grep -q "PRICE SUMMARY" "$E2E_PRINTER" || e2e_fail "no price summary box on the deal sheet"
grep -q "Monthly payment                            335.68" "$E2E_PRINTER" || e2e_fail "no payment printed"

sleep 0.1
e2e_keys Escape
e2e_wait_for "SELECT OPTIONS"
e2e_wait_at 0 33 "PRICE SUMMARY"
# Opened again in this visit, it keeps what was typed.
e2e_keys M-d
e2e_wait_for "DEAL WORKSHEET"
e2e_expect_at 1 28 "     21,000.00"
e2e_keys Escape
e2e_wait_for "SELECT OPTIONS"
