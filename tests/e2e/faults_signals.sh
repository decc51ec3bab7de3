# Faults a user meets on the way through a pricing: a SIGTERM, a hang-up
# or Ctrl-C on the options screen give the terminal back sane, and Ctrl-Z
# with "fg" brings the screen back whole; a hang-up or a SIGTERM while the
# owner name is being asked leave the configuration file as it was, byte
# for byte, and a name that was entered is found whole on the next start
# with no temporary file left beside it; a printer command that fails, one
# that does not exist and a print file that cannot be written are reported
# and the program goes on.
. "$(dirname "$0")/lib/tmux.sh"
e2e_init "$@"
fixture="$E2E_SRC/tests/fixtures/catalogue/data"

to_options_screen() {
  e2e_keys Down Enter
  e2e_wait_for "Import Cars"
  e2e_keys Enter
  e2e_wait_at 10 46 "Sedan 4dr"
  e2e_first_style_options
  e2e_keys Down Enter
  e2e_wait_at 11 2 "  4  AIR    S"
}

restart() {
  e2e_tmux kill-server > /dev/null 2>&1
  rm -rf "$E2E_DATA" "$E2E_AFTER".*
  e2e_copy_data "$fixture"
}

# Signals on the options screen.
for sig in TERM HUP INT; do
  restart
  e2e_start_at_menu
  to_options_screen
  if [ $sig = INT ]; then e2e_keys C-c; else kill -$sig "$(e2e_program_pid)"; fi
  e2e_wait_ended
  e2e_expect_sane_terminal
done

# Ctrl-Z on the options screen and "fg": the screen comes back whole.
restart
E2E_START=e2e_start_from_shell e2e_start_at_menu
to_options_screen
e2e_keys C-z
e2e_wait_for "Stopped"
e2e_type "fg"
e2e_keys Enter
e2e_wait_for "SELECT OPTIONS"
e2e_wait_at 11 2 "  4  AIR    S"
e2e_expect_at 0 0 "╔══"
e2e_expect_at 24 0 "╚══"
e2e_keys Down Enter  # and it takes keys again
e2e_wait_at 12 2 "  5  RADIO  S"

# The owner dialog, ended by a signal: the file is the old one.
no_owner_config() { grep -v '^U' "$fixture/config.93"; printf 'X\n* after the owner line\n'; }
for sig in HUP TERM; do
  restart
  no_owner_config > "$E2E_DATA/config.93"
  cp "$E2E_DATA/config.93" "$E2E_TMP/config.before"
  e2e_start
  e2e_wait_for "Enter Your/Company Name"
  e2e_type "Half Typed"
  kill -$sig "$(e2e_program_pid)"
  e2e_wait_ended
  e2e_expect_sane_terminal
  cmp -s "$E2E_DATA/config.93" "$E2E_TMP/config.before" ||
    e2e_fail "SIG$sig during the owner dialog changed the configuration file"
done

# A name entered, then a signal on the title screen: the new file is whole.
restart
no_owner_config > "$E2E_DATA/config.93"
e2e_start
e2e_wait_for "Enter Your/Company Name"
e2e_type "Acme Motors"
e2e_keys Enter
e2e_wait_for "Hit any key to continue."
kill -TERM "$(e2e_program_pid)"
e2e_wait_ended
# The owner line is stored scrambled: the next start shows the name at once.
e2e_tmux kill-server > /dev/null 2>&1
rm -f "$E2E_AFTER".*
e2e_start
e2e_wait_for_one_of "Enter Your/Company Name" "Hit any key to continue."
e2e_wait_for "Acme Motors"
[ "$(grep -v '^U' "$E2E_DATA/config.93")" = "$(no_owner_config | grep -v '^X')" ] ||
  e2e_fail "the other lines of the configuration file changed: $(cat -A "$E2E_DATA/config.93")"
leftover=$(comm -13 <(ls -A "$fixture" | sort) <(ls -A "$E2E_DATA" | sort))
[ -z "$leftover" ] || e2e_fail "files left beside the configuration: $leftover"

# Printers that fail: the message, then the program takes keys again.
for printer in "|false" "|/no/such/printer-command" "$E2E_TMP/no-such-dir/printer.out"; do
  restart
  E2E_PRINTER=$printer
  e2e_start_at_menu
  to_options_screen
  e2e_keys F8
  e2e_wait_for "SELECT PRINT OPTION"
  # A printer that cannot be reached is told at once; one that fails on
  # the job, after the form is chosen.
  sleep 0.2
  e2e_screen | grep -qF "No printer or print error." || e2e_keys Enter
  e2e_wait_for "No printer or print error."
  e2e_keys Enter
  e2e_wait_gone "No printer or print error."
  e2e_keys Down Enter
  e2e_wait_at 12 2 "  5  RADIO  S"
done
echo "faults_signals: ok"
