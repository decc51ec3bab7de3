# The real program in a real xterm with its stock settings: Alt-E/I/S/P/L,
# the keypad's + and -, its digits and its Enter work on the options
# screen and in the loan table, as the printouts show.  (Fixture catalogue:
# AIR 697*/850, RADIO 150*/200 and Tinted Glass 90*/120 follow the caption.)
. "$(dirname "$0")/lib/xterm.sh"
xt_init "$@"
DATA=$XT_TMP/data
PRINTER=$XT_TMP/printer.out
mkdir -p "$DATA"
cp -R "$XT_SRC/tests/fixtures/catalogue/data/." "$DATA/"
cat > "$XT_TMP/run.sh" << SCRIPT
cd '$DATA'
PRICEDESK_PRINTER='$PRINTER' '$XT_BIN'
echo \$? > '$XT_TMP/status'
sleep 3600
SCRIPT
xt_start "$XT_TMP/run.sh"

# Waits until the print file holds n jobs (each ends in a form feed).
wait_jobs() {
  _jobs() { [ "$(tr -cd '\f' < "$PRINTER" 2> /dev/null | wc -c)" -ge "$1" ]; }
  xt_wait_until _jobs "$1" || xt_fail "print job $1 never came"
}
# Job n of the print file, line ends as Unix ones.
job() { awk -v n="$1" 'BEGIN { RS = "\f" } NR == n' "$PRINTER" | tr -d '\r'; }

xt_wait_log "Hit any key to continue."
xt_key space
xt_wait_log "SELECT OPTION"
xt_key Down Return
xt_wait_log "Import Cars"
xt_key Return
xt_wait_log "SELECT MAKE AND MODEL  1993"
xt_key Return
xt_key KP_Add
xt_wait_log "SELECT MAKE AND MODEL  1994"
xt_key KP_Subtract  # the title's last digit only is redrawn: it shows below
xt_key KP_Enter
xt_wait_log "SELECT MODEL STYLE"
xt_key Return
xt_wait_log "SELECT OPTIONS"

# AIR: keypad +.  RADIO: Alt-S.  Tinted Glass: Alt-P with a price typed on
# the keypad (NumLock on), then keypad +.
xt_key Down KP_Add Down alt+s Down alt+p
xt_wait_log "Enter new List Price:"
xdotool key Num_Lock
xt_key KP_1 KP_2 KP_3 KP_Enter
xt_wait_log "to continue."  # over "Enter new List Price:"
xt_key KP_Enter
xdotool key Num_Lock
xt_key KP_Add
xt_key F8
xt_wait_log "SELECT PRINT OPTION"
xt_key Return
wait_jobs 1
selected=$(job 1 | sed -n '/SELECTED OPTIONS/,$p')
for line in "AIR .* 697\* *850" "RADIO .* 150\* *200" "Tinted Glass .* 123"; do
  printf '%s\n' "$selected" | grep -q -- "$line" ||
    xt_fail "the first printout has no selected option like \"$line\": $selected"
done

# Keypad - on Tinted Glass: an option not selected.  Alt-E on RADIO, and
# keypad - then Alt-I on AIR: statuses that are never printed.  Alt-L:
# every record is printed, the caption too.  Printed with all options.
xt_key KP_Subtract Up alt+e Up KP_Subtract alt+i alt+l
xt_wait_log "Alt L  ON"
xt_key F8
xt_wait_log "SELECT PRINT OPTION"
xt_key Down Down Return
wait_jobs 2
section() { job 2 | sed -n "/-- $1 --/,/--\|QOR SOFTWARE/p"; }
section "SELECTED OPTIONS" | grep -q Comfort || xt_fail "no caption in the second printout: $(job 2)"
section "OPTIONS" | grep -q "Tinted Glass" || xt_fail "Tinted Glass is not among the options: $(job 2)"
! job 2 | grep -q -e "Air Conditioning" -e "AM/FM" || xt_fail "AIR or RADIO printed: $(job 2)"

# The loan table: the amount typed on the keypad, keypad Enter.
xt_key F9
xt_wait_log "Enter Loan Amount (no commas):"
xdotool key Num_Lock
xt_key KP_1 KP_0 KP_0 KP_0 KP_0 KP_Enter
xdotool key Num_Lock
xt_wait_log "F8=print    Any other key to continue"
xt_key F8
wait_jobs 3
job 3 | grep -q 'MONTHLY PAYMENT TABLE for \$10000 Loan' || xt_fail "no loan table for 10000: $(job 3)"

# Out to the main menu, and Ctrl-F10 ends the program.
xt_key Escape
xt_wait_log "SELECT MODEL STYLE"
xt_key Escape Escape Escape Escape
xt_wait_log "SELECT OPTION"
xt_key ctrl+F10
xt_wait_until test -s "$XT_TMP/status" || xt_fail "the program did not end on Ctrl-F10"
[ "$(cat "$XT_TMP/status")" = 0 ] || xt_fail "exit status $(cat "$XT_TMP/status")"
echo "xterm_pricing: ok"
