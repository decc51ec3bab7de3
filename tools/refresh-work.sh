#!/bin/sh
# Keeps the work folder of `make run` a copy of the bundled data:
#   refresh-work.sh DATA WORK
# When DATA has changed since WORK was copied from it (or WORK is missing),
# DATA's files are copied over WORK's afresh, and the files of the last copy
# that DATA no longer has are removed.  Nothing else in WORK is touched, so
# what the program wrote there survives: the saved quotes (quotes.db and its
# journal), the print file, and the owner line of each configuration file
# (put back where the program puts it: in place of the last 'X' line, else
# before a "*eof" line, else at the end).
set -e
data=$1
work=$2
[ -d "$data" ] || { echo "refresh-work.sh: no data folder $data" >&2; exit 2; }
export LC_ALL=C

stamp=$(cd "$data" && find . -type f | sort | while IFS= read -r f; do cksum "$f"; done | cksum)
if [ -d "$work" ] && [ "$(cat "$work/.data-stamp" 2> /dev/null)" = "$stamp" ]; then exit 0; fi

kept=$(mktemp -d "${TMPDIR:-/tmp}/pricedesk-work.XXXXXX")
trap 'rm -rf "$kept"' EXIT
(cd "$data" && find . -type f | sort) > "$kept/files"
if [ -d "$work" ]; then
  for conf in "$work"/config.*; do
    [ -f "$conf" ] || continue
    grep -a '^U;' "$conf" | tail -1 > "$kept/$(basename "$conf").owner" || true
  done
  # The files of the last copy that the data no longer has.
  if [ -f "$work/.data-files" ]; then
    sort "$work/.data-files" | comm -23 - "$kept/files" | while IFS= read -r f; do
      rm -f "$work/$f"
    done
  fi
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
cp "$kept/files" "$work/.data-files"
echo "$stamp" > "$work/.data-stamp"
