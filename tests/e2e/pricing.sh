# One whole pricing on the fixture catalogue: main menu, make file, make,
# model, style, two options, the information text (F2), the loan table (F9),
# the printed summary (F8, form 1), and back out to the main menu.
. "$(dirname "$0")/lib/tmux.sh"
e2e_init "$@"
e2e_copy_data "$E2E_SRC/tests/fixtures/catalogue/data"
e2e_start_at_menu

# " Price Auto   " is the second entry; two make files give the menu.
e2e_keys Down Enter
e2e_wait_for "Import Cars"
e2e_expect_at 10 27 "Domestic Cars"
e2e_keys Enter

e2e_wait_for "SELECT MAKE AND MODEL  1993"
e2e_expect_at 2 19 "Domestic prices effective October 1, 1992"
e2e_expect_at 11 12 "Avalon"
e2e_expect_at 13 12 "Brightline"
# Avalon's five models are previewed on rows 10 to 14.
e2e_wait_at 10 46 "Sedan 4dr            15K"
e2e_expect_at 14 46 "Bare Chassis          9K"
e2e_keys Enter
sleep 0.1
e2e_keys Enter

e2e_wait_for "SELECT MODEL STYLE"
e2e_expect_at 1 2 "AVALON SEDAN 4DR  1993"
e2e_expect_at 4 3 "S4DR    Sedan 4 Door"
e2e_expect_at 4 61 " 15011   17000"
e2e_expect_at 5 61 " 16150   19000"
e2e_keys Enter

e2e_wait_for "SELECT OPTIONS"
e2e_expect_at 10 2 "  3"
e2e_expect_at 10 22 "Comfort"
# The caption is listed first: AIR and RADIO are the next two lines.
e2e_keys Down Enter
e2e_wait_at 11 2 "  4  AIR    S"
e2e_keys Down Enter
e2e_wait_at 12 2 "  5  RADIO  S"
e2e_expect_at 5 60 "    847     1050"
e2e_expect_at 6 60 "  16308    18500"

# F2: the model's information text, full screen, and back.
e2e_keys F2
e2e_wait_for "Arrows/pgup/pgdn=Move    Esc=Exit   F8=Print"
e2e_expect_at 1 2 "Front-wheel drive, 2.2 litre four."
e2e_expect_at 2 2 "Six year corrosion warranty."
e2e_keys Escape
e2e_wait_for "SELECT OPTIONS"
e2e_expect_at 11 2 "  4  AIR    S"

# F9: the loan table over the option list; the summary stays above it.
e2e_keys F9
e2e_wait_for "Enter Loan Amount (no commas):"
e2e_expect_at 0 33 "PRICE SUMMARY"
e2e_type "10000"
e2e_keys Enter
e2e_wait_for "F8=print    Any other key to continue"
e2e_expect_at 11 2 "12"
e2e_expect_at 11 7 " 847"  # 3% over 12 months: 10000 x 0.084694
e2e_keys Space
e2e_wait_gone "F8=print    Any other key to continue"
e2e_wait_for "SELECT OPTIONS"
e2e_expect_at 12 2 "  5  RADIO  S"

# F8, form 1: the selected options.
e2e_keys F8
e2e_wait_for "SELECT PRINT OPTION"
e2e_keys Enter
e2e_wait_gone "SELECT PRINT OPTION"

# Out again: options, style list, model list, make list, make-file menu.
e2e_keys Escape
e2e_wait_for "SELECT MODEL STYLE"
e2e_keys Escape
e2e_wait_for "UP/Down=Select    ENTER=choice    Esc/Left=previous menu"
e2e_expect_at 10 46 "Sedan 4dr            15K"
e2e_keys Escape
e2e_wait_for "UP/Down=Select ENTER/Right=choice Esc/BkSp=previous menu"
e2e_keys Escape
e2e_wait_for "Import Cars"
e2e_keys Escape
e2e_wait_for "SELECT OPTION"
e2e_expect_at 7 30 " Price Auto   "

e2e_keys C-F10
e2e_wait_ended
[ "$(cat "$E2E_AFTER.status")" = 0 ] || e2e_fail "exit status $(cat "$E2E_AFTER.status")"
e2e_expect_sane_terminal

# The printout, worked out from the fixture: S4DR at 85% gives 15011 on
# 17000, shipping 450, AIR 697* / 850 and RADIO 150* / 200.
stars=$(printf '%39s' '' | tr ' ' '*')
blanks='     '
dashs='----------'
expected=$(
  printf '\n\n%39s%39s\n' "$stars" "$stars"
  printf '* %28s   PRICE SUMMARY  %29s*\n' "$blanks" "$blanks"
  printf '*   %-72s *\n' 'AVALON SEDAN 4DR  1993'
  printf '* %-10s  %-45s %7s  %6s  *\n' CODE DESCRIPTION INVOICE LIST
  printf '* %-10s %-46s %7s  %6d  *\n' S4DR 'Sedan 4 Door' ' 15011 ' 17000
  printf '*  %35s SHIPPING %10s  %6s   %6d  *\n' "$blanks" "$blanks" '   450' 450
  printf '*  %35s OPTIONS  %10s  %7s  %6d  *\n' "$blanks" "$blanks" '   847 ' 1050
  printf '*  %30s TOTAL %18s  %7s  %6d  *\n' "$blanks" "$blanks" ' 16308 ' 18500
  printf '%39s%39s\n' "$stars" "$stars"
  printf '\n\n'
  printf '  CODE    %-50s  %7s  LIST\n' DESCRIPTION INVOICE
  printf '\n%20s %10s SELECTED OPTIONS %s \n' "$blanks" "$dashs" "$dashs"
  printf '  %-6s  %-52s %6s %5s\n' AIR 'Air Conditioning' '  697*' '  850'
  printf '  %-6s  %-52s %6s %5s\n' RADIO 'AM/FM Stereo Radio' '  150*' '  200'
  printf '\n     QOR SOFTWARE ASSUMES NO RESPONSIBILITY FOR ERRORS OR OMISSIONS.\n'
  printf '        PRICES OR INFORMATION SHOULD NOT BE CONSIDERED OFFICIAL.\n'
  printf '\f'
)
printf '%s' "${expected//$'\n'/$'\r\n'}" > "$E2E_TMP/expected.out"
if ! cmp -s "$E2E_TMP/expected.out" "$E2E_PRINTER"; then
  diff <(cat -A "$E2E_TMP/expected.out") <(cat -A "$E2E_PRINTER") >&2
  e2e_fail "printout differs from the expected summary"
fi
echo "pricing: ok"
