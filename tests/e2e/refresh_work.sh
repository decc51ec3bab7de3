# make run's work folder (tools/refresh-work.sh): made from the data folder,
# left alone while the data has not changed, made afresh when it has, and
# what the program wrote there (the owner line, the print file, the saved
# quotes) survives that.
set -u
SRC=$(realpath "$2")
TMP=$(mktemp -d "${TMPDIR:-/tmp}/pricedesk-refresh.XXXXXX")
trap 'rm -rf "$TMP"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
refresh() { sh "$SRC/tools/refresh-work.sh" "$TMP/data" "$TMP/work" || fail "refresh-work.sh failed"; }

mkdir "$TMP/data"
printf 'Y;93\nM;Cars;cars;\nX\n*eof\nafter the end\n' > "$TMP/data/config.93"
printf 'ACME;\n' > "$TMP/data/cars.93"
printf 'OLD;\n' > "$TMP/data/old.93"
refresh
cmp -s "$TMP/data/config.93" "$TMP/work/config.93" || fail "the first copy differs from the data"

# What the program writes: the owner line in place of the X line, printouts.
owner=$(printf 'U; 5;\351\350\347')
printf 'Y;93\nM;Cars;cars;\n%s\n*eof\nafter the end\n' "$owner" > "$TMP/work/config.93"
printf 'a printout\f' > "$TMP/work/printer.txt"
printf 'saved quotes' > "$TMP/work/quotes.db"
printf 'their journal' > "$TMP/work/quotes.db-wal"
printf 'edited in the work folder\n' >> "$TMP/work/cars.93"
refresh
grep -q 'edited' "$TMP/work/cars.93" || fail "the work folder was copied again though the data did not change"

# The data changes: a fresh copy with the owner line and the print file kept.
printf 'Y;93\nM;Cars;cars;\nM;Vans;vans;\nX\n*eof\nafter the end\n' > "$TMP/data/config.93"
printf 'ACME 2;\n' > "$TMP/data/cars.93"
rm "$TMP/data/old.93"
refresh
[ "$(cat "$TMP/work/cars.93")" = "ACME 2;" ] || fail "the changed make file did not reach the work folder"
[ ! -e "$TMP/work/old.93" ] || fail "a file the data no longer has was left in the work folder"
[ "$(cat "$TMP/work/quotes.db")" = "$(printf 'saved quotes')" ] &&
  [ "$(cat "$TMP/work/quotes.db-wal")" = "$(printf 'their journal')" ] ||
  fail "the saved quotes were lost"
expected=$(printf 'Y;93\nM;Cars;cars;\nM;Vans;vans;\n%s\n*eof\nafter the end\n' "$owner")
[ "$(cat "$TMP/work/config.93")" = "$expected" ] ||
  fail "configuration after the refresh: $(cat -A "$TMP/work/config.93")"
[ "$(cat "$TMP/work/printer.txt")" = "$(printf 'a printout\f')" ] || fail "the print file was lost"

# Without an X line the owner line goes before *eof.
printf 'Y;93\nM;Cars;cars;\n*eof\n' > "$TMP/data/config.93"
refresh
expected=$(printf 'Y;93\nM;Cars;cars;\n%s\n*eof\n' "$owner")
[ "$(cat "$TMP/work/config.93")" = "$expected" ] || fail "without X: $(cat -A "$TMP/work/config.93")"
echo "refresh_work: ok"
