#!/bin/sh
# Keeps the work folder of `make run` a copy of the bundled data:
#   refresh-work.sh DATA WORK
# When DATA has changed since WORK was copied from it (or WORK is missing),
# WORK is copied afresh.  What the program wrote there survives the copy:
# the owner line of each configuration file (put where the program puts it:
# in place of the last 'X' line, else before a "*eof" line, else at the
# end) and the print file printer.txt.
set -e
data=$1
work=$2
[ -d "$data" ] || { echo "refresh-work.sh: no data folder $data" >&2; exit 2; }
export LC_ALL=C

stamp=$(cd "$data" && find . -type f | sort | while IFS= read -r f; do cksum "$f"; done | cksum)
if [ -d "$work" ] && [ "$(cat "$work/.data-stamp" 2> /dev/null)" = "$stamp" ]; then exit 0; fi

kept=$(mktemp -d "${TMPDIR:-/tmp}/pricedesk-work.XXXXXX")
trap 'rm -rf "$kept"' EXIT
if [ -d "$work" ]; then
  for conf in "$work"/config.*; do
    [ -f "$conf" ] || continue
    grep -a '^U;' "$conf" | tail -1 > "$kept/$(basename "$conf").owner" || true
  done
  [ -f "$work/printer.txt" ] && cp "$work/printer.txt" "$kept/printer.txt"
  rm -rf "$work"
fi
mkdir -p "$work"
cp -R "$data/." "$work/"

# Puts a kept owner line into the fresh configuration file.
put_owner() {
  awk -v ownerfile="$1" '
    BEGIN { if ((getline owner < ownerfile) <= 0) owner = "" }
    /^U;/ { next }
    { line[++n] = $0; if ($0 ~ /^X/) lastx = n; if (!eof && $0 ~ /^\*eof/) eof = n }
    END {
      at = lastx ? lastx : (eof ? eof : n + 1)
      for (i = 1; i <= n + 1; i++) {
        if (i == at) print owner
        if (i <= n && !(i == lastx)) print line[i]
      }
    }' "$2" > "$2.new"
  mv "$2.new" "$2"
}
for owner in "$kept"/*.owner; do
  [ -s "$owner" ] || continue
  conf="$work/$(basename "$owner" .owner)"
  [ -f "$conf" ] && put_owner "$owner" "$conf"
done
[ -f "$kept/printer.txt" ] && cp "$kept/printer.txt" "$work/printer.txt"
echo "$stamp" > "$work/.data-stamp"
