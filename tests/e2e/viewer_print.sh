# The users guide in the viewer: scrolled with Down and PgDn, printed with
# F8 to the print file, left with Esc back to the menu.
. "$(dirname "$0")/lib/tmux.sh"
e2e_init "$@"
e2e_copy_data
e2e_start_at_menu

e2e_keys Enter  # " Users Guide  " is the first entry
e2e_wait_for "Arrows/PgUp/PgDn=Move    Esc=Exit   F8=Print"
e2e_expect_at 0 0 "╔"
total=$(e2e_text_at 24 66 13 | sed -n 's/^ *23 of \([0-9]*\).*/\1/p')
[ -n "$total" ] || e2e_fail "no position \" 23 of N\" at 24,66"
[ "$total" -gt 44 ] || e2e_fail "the guide is too short for this test ($total lines)"
second=$(e2e_text_at 2 2 77)

e2e_keys Down
e2e_wait_at 24 66 "  24 of $total"
e2e_expect_at 1 2 "$second"  # everything moved up one row
e2e_keys NPage
e2e_wait_at 24 66 "  42 of $total"
e2e_keys Home
e2e_wait_at 24 66 "  23 of $total"

e2e_keys F8
e2e_wait_printed
# The whole guide, its form feeds and all, in the printer's line ends, and
# the form feed that ends every print job.
{ sed 's/$/\r/' "$E2E_DATA/guide.txt"; printf '\f'; } | cmp -s - "$E2E_PRINTER" ||
  e2e_fail "the print is not the guide with CR LF line ends: $(head -c 200 "$E2E_PRINTER" | cat -A)"
e2e_expect_at 24 66 "  23 of $total"  # printing does not move the page

e2e_keys Escape
e2e_wait_for "SELECT OPTION"
e2e_keys C-F10
e2e_wait_ended
e2e_expect_sane_terminal
echo "viewer_print: ok"
