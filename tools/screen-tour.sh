# Takes two builds of pricedesk through the same tour of every screen in
# tmux at 80x25 (keys, the wheel and clicks on each list, each prompt and
# dialog), capturing the screen with its attributes after each step, and
# shows where the two differ.  For proving a change leaves the screens as
# they were: run it with the build before the change and the one after.
#
#   bash tools/screen-tour.sh OLD_PRICEDESK NEW_PRICEDESK [DATA] [OUT]
#
# DATA is the data folder both run on (data/ by default); OUT keeps the
# captures (a temporary folder by default).  Exit status 1 when any differ.
if [ "${1:-}" = "--one" ]; then
  shift
  . "$2/tests/e2e/lib/tmux.sh"
  e2e_init "$1" "$2"
  DATA_FROM=$3; OUT=$4; mkdir -p "$OUT"; rm -f "$OUT"/*
  e2e_copy_data "$DATA_FROM"
  n=0
  shot() { sleep 0.35; n=$((n+1)); e2e_screen_attrs > "$OUT/$(printf %03d $n)-$1"; }
  report() { printf '\033[<%d;%d;%d%s' "$1" $(($3 + 1)) $(($2 + 1)) "$4"; }
  click() { e2e_tmux send-keys -l "$(report 0 "$1" "$2" M)$(report 0 "$1" "$2" m)"; sleep 0.3; }
  wheel_down() { e2e_tmux send-keys -l "$(report 65 "$1" "$2" M)"; sleep 0.2; }
  wheel_up() { e2e_tmux send-keys -l "$(report 64 "$1" "$2" M)"; sleep 0.2; }
  e2e_start_at_menu
  shot menu
  e2e_keys Down Down Up; shot menu-moved
  wheel_down 8 35; shot menu-wheel
  wheel_up 8 35; shot menu-wheelup
  click 9 35; shot menu-click
  e2e_keys u; shot menu-letter
  e2e_keys Enter; e2e_wait_for "Esc=Exit"; shot guide
  e2e_keys Down PgDn; shot guide-2; e2e_keys End; shot guide-end; e2e_keys Home; shot guide-home
  wheel_down 5 5; shot guide-wheel
  e2e_keys Escape; shot menu-back
  e2e_keys p Enter; e2e_wait_for "Luxury"; shot makefiles
  e2e_keys Down Down Up; shot makefiles-moved
  e2e_keys Enter; e2e_wait_for "SELECT MAKE AND MODEL"; shot makes
  e2e_keys Down; sleep 0.3; e2e_keys Down; sleep 0.3; shot makes-down
  e2e_keys Up; sleep 0.3; e2e_keys Up; sleep 0.3; e2e_keys Up; sleep 0.3; shot makes-wrap
  wheel_down 12 20; shot makes-wheel
  e2e_keys y; sleep 0.3; shot makes-letter
  e2e_keys Enter; sleep 0.3; shot models
  e2e_keys Down Down; shot models-down; e2e_keys Up Up Up; shot models-wrap
  wheel_down 12 50; shot models-wheel
  e2e_keys Home PgDn End; shot models-ignored
  e2e_keys f; shot models-letter
  e2e_keys Enter; e2e_wait_for "SELECT MODEL STYLE"; shot styles
  e2e_keys Down Down Up; shot styles-moved; e2e_keys Up Up Up Up; shot styles-top
  wheel_down 6 20; shot styles-wheel
  e2e_keys Home End PgDn; shot styles-ignored
  e2e_keys Enter; e2e_wait_for "SELECT OPTIONS"; shot options
  for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16; do e2e_keys Down; done; shot options-scrolled
  e2e_keys PgDn; shot options-pgdn; e2e_keys End; shot options-end; e2e_keys PgUp; shot options-pgup; e2e_keys Home; shot options-home
  wheel_down 15 20; shot options-wheel; wheel_up 15 20; shot options-wheelup
  click 14 20; shot options-click
  e2e_keys F3; shot options-f3; e2e_keys F3; shot options-f3b
  e2e_keys M-l; shot options-altl; e2e_keys M-l; shot options-altl2
  e2e_keys Down Insert; shot options-ins; e2e_keys Delete; shot options-del
  e2e_keys /; shot find-prompt; e2e_type "air"; shot find-typed; e2e_keys BSpace; shot find-bs; e2e_keys Enter; shot find-found
  e2e_keys n; shot find-next
  e2e_keys /; e2e_type "zz"; e2e_keys Escape; shot find-esc
  e2e_keys F1; shot help; e2e_keys NPage; shot help-2; e2e_keys Escape; shot help-gone
  e2e_keys F4; shot f4; e2e_keys Escape; e2e_keys F5; shot f5; e2e_keys Escape; e2e_keys F6; shot f6; e2e_keys Escape; shot after-displays
  e2e_keys M-p; shot altp; e2e_type "1234"; e2e_keys Enter; shot altp-2; e2e_keys Enter; shot altp-done
  e2e_keys F9; shot loan; e2e_type "20000"; e2e_keys Enter; shot loan-table; e2e_keys Space; shot loan-gone
  e2e_keys M-d; shot deal; e2e_keys Down; e2e_type "1000"; shot deal-typed; e2e_keys Enter; shot deal-entered; e2e_keys Escape; shot deal-gone
  e2e_keys F7; shot save; e2e_type "Ann Adams"; shot save-typed; e2e_keys Enter; e2e_type "a note"; e2e_keys Enter; shot saved; e2e_keys Space; shot saved-gone
  e2e_keys Escape; shot back-styles
  e2e_keys M-p; e2e_type "999"; e2e_keys Enter Enter; shot style-altp
  e2e_keys Escape; shot back-models; e2e_keys Escape; shot back-makes; e2e_keys Escape; shot back-makefiles; e2e_keys Escape; shot back-menu
  e2e_keys F7; shot quotes; e2e_keys Down Up; shot quotes-moved; e2e_type "an"; shot quotes-filter; e2e_keys BSpace BSpace; shot quotes-unfilter
  e2e_keys Escape; shot quotes-gone
  e2e_keys C-F10
  e2e_wait_ended
  echo "tour: $n shots"
  exit 0
fi
old=$1 new=$2
here=$(cd "$(dirname "$0")/.." && pwd)
data=${3:-$here/data}
out=${4:-$(mktemp -d "${TMPDIR:-/tmp}/screen-tour.XXXXXX")}
bash "$0" --one "$old" "$here" "$data" "$out/old" || exit 2
bash "$0" --one "$new" "$here" "$data" "$out/new" || exit 2
status=0
for f in "$out"/old/*; do
  b=$(basename "$f")
  if ! cmp -s "$f" "$out/new/$b"; then
    status=1
    echo "== $b"
    diff "$f" "$out/new/$b" | sed 's/\x1b\[[0-9;]*m//g' | head -12
  fi
done
[ $status -eq 0 ] && echo "screen tour: every capture the same ($out)"
exit $status
