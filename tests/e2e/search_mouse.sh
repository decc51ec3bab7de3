# Finding an option by '/' on the largest bundled model and choosing it with
# a double click, the wheel in a text viewer, Ctrl-L, the mouse switched off,
# NO_COLOR; at 80x25 and centred in a 100x30 window.
. "$(dirname "$0")/lib/tmux.sh"
e2e_init "$@"
e2e_copy_data

# Positions on the 80x25 screen, wherever it stands in the window.
expect_at() { e2e_expect_at $((TOP + $1)) $((LEFT + $2)) "$3"; }
wait_at() { e2e_wait_at $((TOP + $1)) $((LEFT + $2)) "$3"; }
# xterm's SGR mouse report for button code b at screen row, column; "M"
# when the button goes down, "m" when it comes up.
report() { printf '\033[<%d;%d;%d%s' "$1" $((LEFT + $3 + 1)) $((TOP + $2 + 1)) "$4"; }
double_click() {
  e2e_tmux send-keys -l "$(report 0 "$1" "$2" M)$(report 0 "$1" "$2" m)$(report 0 "$1" "$2" M)$(report 0 "$1" "$2" m)"
  sleep 0.1
}
wheel_down() { e2e_tmux send-keys -l "$(report 65 "$1" "$2" M)"; sleep 0.1; }
mouse_flags() { e2e_tmux display-message -p '#{mouse_any_flag}#{mouse_sgr_flag}'; }

to_fieldhand_options() {
  # Letters move the menus and the lists: Price Auto, American Makes, Yarrow, Fieldhand.
  e2e_keys p Enter
  e2e_wait_for "American Makes"
  e2e_keys a Enter
  e2e_wait_for "SELECT MAKE AND MODEL"
  e2e_keys y
  sleep 0.2
  e2e_keys Enter
  sleep 0.1
  e2e_keys f
  e2e_wait_for "Fieldhand Pickup"
  e2e_keys Enter
  e2e_wait_for "SELECT MODEL STYLE"
  e2e_keys Enter
  e2e_wait_for "SELECT OPTIONS"
}

for size in 80x25 100x30; do
  cols=${size%x*} rows=${size#*x}
  TOP=$(((rows - 25) / 2)) LEFT=$(((cols - 80) / 2))
  e2e_tmux kill-server > /dev/null 2>&1
  E2E_COLS=$cols E2E_ROWS=$rows e2e_start_at_menu
  [ "$(mouse_flags)" = 11 ] || e2e_fail "$size: the mouse is not on in SGR mode: $(mouse_flags)"
  to_fieldhand_options
  expect_at 8 66 "196 REF"

  # One prompt finds the far option; the list scrolls it onto the bottom row.
  e2e_keys /
  wait_at 24 2 "Find: "
  e2e_type "EXTINGU"
  e2e_keys Enter
  wait_at 24 8 "F1=Help F2=Info"
  wait_at 23 7 "AC26   O"
  expect_at 23 20 "Fire extinguisher"

  # A double click on it selects it, as Enter does.
  double_click 23 40
  wait_at 23 7 "AC26   S"

  # The wheel scrolls the model information.
  e2e_keys F2
  e2e_wait_for "Arrows/pgup/pgdn=Move"
  position=$(e2e_text_at $((TOP + 24)) $((LEFT + 66)) 11)
  wheel_down 12 40
  wheel_down 12 40
  wait_at 24 66 "  29 of"
  [ "$position" != "$(e2e_text_at $((TOP + 24)) $((LEFT + 66)) 11)" ] || e2e_fail "the wheel did not scroll"
  e2e_keys Escape
  e2e_wait_for "SELECT OPTIONS"

  # Ctrl-L draws everything again over what else wrote on the terminal.
  printf 'STRAY OUTPUT' > "$(e2e_tmux display-message -p '#{pane_tty}')"
  e2e_wait_for "STRAY OUTPUT"
  e2e_keys C-l
  e2e_wait_gone "STRAY OUTPUT"
  expect_at 8 30 "SELECT OPTIONS"
  expect_at 23 7 "AC26   S"
done

# With TERM=xterm-256color curses decodes the reports itself, and gives a
# double click's four at once.
e2e_tmux kill-server > /dev/null 2>&1
TOP=0 LEFT=0
E2E_ENV="TERM=xterm-256color" e2e_start_at_menu
double_click 8 34
e2e_wait_for "Enter Loan Amount"

# The switch n and PRICEDESK_MOUSE=0 leave the mouse to the terminal.
for how in switch environment; do
  e2e_tmux kill-server > /dev/null 2>&1
  TOP=0 LEFT=0
  if [ $how = switch ]; then
    e2e_start_at_menu n
  else
    E2E_ENV="PRICEDESK_MOUSE=0" e2e_start_at_menu
  fi
  [ "$(mouse_flags)" = 00 ] || e2e_fail "$how: the mouse is on: $(mouse_flags)"
  double_click 9 30  # Quit, if the program took it
  sleep 0.3
  e2e_expect_at 6 30 " Users Guide  "
done

# NO_COLOR: the screen in the monochrome attributes, no colour at all.
# 39 and 49 are the default colours, which tmux writes after every reset.
has_colour() { e2e_screen_attrs | grep -qE $'\e\\[([0-9;]*;)?(3[0-8]|4[0-8]|9[0-7]|10[0-7])(;[0-9;]*)?m'; }
e2e_tmux kill-server > /dev/null 2>&1
e2e_start_at_menu
has_colour || e2e_fail "the menu shows no colours without NO_COLOR"
e2e_tmux kill-server > /dev/null 2>&1
E2E_ENV="NO_COLOR=1" e2e_start_at_menu
has_colour && e2e_fail "colours with NO_COLOR set"
# The monochrome set: entries in reverse, the highlighted one plain.
e2e_expect_sgr_at 7 31 "7"
e2e_expect_sgr_at 6 31 ""
exit 0
