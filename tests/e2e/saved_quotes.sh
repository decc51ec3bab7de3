# Saved quotes on the bundled data: a vehicle priced with a selection, a
# forced status and a typed price is saved with F7; after a restart the main
# menu's F7 lists it and Enter reopens it with the same figures; a style
# price raised in the data shows as a difference on reopening and in the
# data tool's reprice; an Esc from an unsaved build keeps it in the list.
. "$(dirname "$0")/lib/tmux.sh"
e2e_init "$@"
e2e_copy_data
TOOL=$(dirname "$E2E_BIN")/pricedesk-data

# From the options screen back to the main menu, and out.
leave_program() {
  e2e_keys Escape; e2e_wait_for "SELECT MODEL STYLE"; sleep 0.1
  e2e_keys Escape; e2e_wait_for "Esc/Left=previous menu"; sleep 0.1
  e2e_keys Escape; e2e_wait_for "Esc/BkSp=previous menu"; sleep 0.1
  e2e_keys Escape; e2e_wait_for "Luxury and Sport Makes"; sleep 0.1
  e2e_keys Escape; e2e_wait_for "SELECT OPTION"
  e2e_keys C-F10
  e2e_wait_for "E2E PROGRAM ENDED"
}

summary() { e2e_screen | sed -n '4,7p'; }

e2e_start_at_menu
e2e_corsa_options
e2e_keys Down Enter                       # PKG1 selected
e2e_wait_at 11 2 "  5  PKG1   S"
e2e_keys Down Down Down Down Down M-s     # TRANS2 forced to 's'
e2e_wait_at 16 2 " 11  TRANS2 s 999"
e2e_keys Up Up Up Up Up M-p               # PKG1's list price typed
e2e_wait_for "Enter new List Price:"
e2e_type "700"; e2e_keys Enter; sleep 0.1; e2e_keys Enter
e2e_wait_gone "Enter new List Price:"
e2e_wait_for "616*   700"
saved=$(summary)

e2e_keys F7
e2e_wait_for "SAVE QUOTE"
e2e_keys Enter                            # a customer is required
e2e_expect_at 10 6 "Customer:"
e2e_type "Jane Doe"; e2e_keys Enter
e2e_type "555-0147; stock 77"; e2e_keys Enter
e2e_wait_for "Quote saved for Jane Doe"
e2e_keys Space
e2e_wait_gone "Quote saved for"
leave_program

# Started again: the quote is listed and reopens with the same figures.
e2e_cleanup_server() { e2e_tmux kill-server > /dev/null 2>&1; sleep 0.2; }
e2e_cleanup_server
e2e_start_at_menu
e2e_keys F7
e2e_wait_for "SAVED QUOTES"
e2e_wait_for "Jane Doe"
e2e_expect_at 4 14 "Jane Doe"
e2e_expect_at 4 41 "TOLLAND Corsa C2D"
# Typed letters filter by customer or vehicle; Backspace takes them back.
e2e_type "corsaz"
e2e_wait_for "No saved quote matches the filter."
e2e_keys BSpace
e2e_wait_at 4 14 "Jane Doe"
for i in 1 2 3 4 5; do e2e_keys BSpace; done
e2e_wait_at 1 2 "Filter:          "
e2e_keys Enter
e2e_wait_for "SELECT OPTIONS"
e2e_screen | grep -qF "DIFFERS" && e2e_fail "reopened on the same data, yet a difference box"
[ "$(summary)" = "$saved" ] || e2e_fail "figures on reopening differ: $(summary)"
e2e_expect_at 11 2 "  5  PKG1   S"
e2e_expect_at 16 2 " 11  TRANS2 s 999"

# A change, then Esc: kept as the last unsaved build, at the top of the list.
e2e_keys Down Down Down Down Down Down Down Enter   # CALEM
e2e_wait_at 17 2 " 12  CALEM  S"
e2e_keys Escape
e2e_wait_for "SAVED QUOTES"
e2e_expect_at 4 14 "(last unsaved build)"
e2e_expect_at 5 14 "Jane Doe"
e2e_keys Escape
e2e_wait_for "SELECT OPTION"
e2e_keys C-F10
e2e_wait_for "E2E PROGRAM ENDED"

# The publisher raises the coupe's list price.
sed -i 's/^C2D; 8115; 9475;/C2D; 8115; 9975;/' "$E2E_DATA/styles/TOLCORSAS"
e2e_cleanup_server
e2e_start_at_menu
e2e_keys F7
e2e_wait_for "Jane Doe"
e2e_keys Down Enter
e2e_wait_for "THE QUOTE DIFFERS FROM WHAT WAS SAVED"
e2e_screen | grep -qF "Style list: 9475 -> 9975" || e2e_fail "no style list difference"
e2e_screen | grep -qF "Total list: " || e2e_fail "no total list difference"
e2e_keys Space
e2e_wait_for "SELECT OPTIONS"
e2e_wait_at 3 60 "   8120     9975"
e2e_keys Escape
e2e_wait_for "SAVED QUOTES"
e2e_keys Escape
e2e_wait_for "SELECT OPTION"
e2e_keys C-F10
e2e_wait_for "E2E PROGRAM ENDED"

out=$("$TOOL" quotes "$E2E_DATA" reprice); rc=$?
[ $rc -eq 1 ] || e2e_fail "reprice exit $rc, expected 1: $out"
echo "$out" | grep -qF "Jane Doe" || e2e_fail "reprice names no customer: $out"
echo "$out" | grep -qF "Total list: " || e2e_fail "reprice shows no total: $out"
echo "saved quotes: ok"
