#!/bin/sh
# Fails when a file of src/ includes a header of a folder that stands after
# its own in the order of the folders: each folder may include only itself
# and the folders before it.  tools/, tests/, fuzz/ and bench/ may include
# anything.  The order is stated once, in the folder table of
# docs/ARCHITECTURE.md ("The folders, in their order"); this script reads it
# from there.  An optional argument names another tree to check.
set -e
cd "${1:-$(dirname "$0")/..}"
MAP=docs/ARCHITECTURE.md
# The table rows "| `src/NAME/` | ..." of the map's folder section, in order.
ORDER=$(awk '/^## /{in_order = ($0 ~ /^## The folders, in their order/)}
  in_order && /^\| `src\/[^\/`]*\/` \|/ {
    name = $0; sub(/^\| `src\//, "", name); sub(/\/`.*/, "", name); print name
  }' "$MAP" 2>/dev/null | tr '\n' ' ')
if [ -z "$ORDER" ]; then
  echo "check-layers: no folder order found in $MAP" >&2
  exit 1
fi
rank() {
  n=0
  for f in $ORDER; do
    [ "$f" = "$1" ] && { echo $n; return; }
    n=$((n + 1))
  done
  echo -1
}
status=0
for dir in src/*/; do
  folder=$(basename "$dir")
  own=$(rank "$folder")
  if [ "$own" -lt 0 ]; then
    echo "check-layers: src/$folder is not in the order ($ORDER)" >&2
    status=1
    continue
  fi
  # '#include "folder/..."' lines (or <folder/...>, or "../folder/..."),
  # with the file and line they stand on
  grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$dir"* 2>/dev/null |
    sed -n 's/^\([^:]*:[0-9]*\):[^"<]*["<]\(\.\.\/\)*\([^"<>/]*\)\/.*/\1 \3/p' \
      > "${TMPDIR:-/tmp}/layers.$$" || true
  while read -r where target; do
    to=$(rank "$target")
    [ "$to" -lt 0 ] && continue  # not a folder of src/
    if [ "$to" -gt "$own" ]; then
      echo "$where: $folder includes $target, which stands after it ($ORDER)" >&2
      status=1
    fi
  done < "${TMPDIR:-/tmp}/layers.$$"
  rm -f "${TMPDIR:-/tmp}/layers.$$"
done
exit $status
