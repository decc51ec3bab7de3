#!/bin/sh
# Fails when a file of src/ includes a header of a folder that stands after
# its own in the order of the folders: each folder may include only itself
# and the folders before it.  tools/, tests/, fuzz/ and bench/ may include
# anything.  The order is stated once, in the folder table of
# docs/ARCHITECTURE.md ("The folders, in their order"); this script reads it
# from there.  An optional argument names another tree to check.
#
# It also fails when a file of the headless folders (the engine's, the saved
# quotes' and the data tool's commands) includes a screen header or calls
# the screen's drawing or key reading (disp_*, kb_*, getkey), or names the
# screens' own state (the globals book, catalogue and config).  Both lists
# are in the map too, as the lines "Headless folders:" and "Screen
# headers:" of the section "The engine"; a map without them skips this.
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
# The headless folders and the screen headers, each a line of `names`.
listed() {
  awk -v head="$1" '/^## /{in_engine = ($0 ~ /^## The engine/)}
    in_engine && index($0, head) == 1 { print }' "$MAP" 2>/dev/null |
    grep -o '`[^`]*`' | tr -d '`' | tr '\n' ' '
}
HEADLESS=$(listed "Headless folders:")
SCREENS=$(listed "Screen headers:")
KEPT=$(listed "Kept for now:")
for dir in $HEADLESS; do
  [ -d "$dir" ] || continue
  for file in $(find "$dir" -name '*.cpp' -o -name '*.h' | sort); do
    for header in $SCREENS; do
      case " $KEPT " in *" $file>$header "*) continue ;; esac
      if found=$(grep -Hn "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]\(\.\./\)*$header[\">]" "$file"); then
        echo "$found" | sed 's|$| (a screen header in a headless folder)|' >&2
        status=1
      fi
    done
    # the screens' own state, the globals book, catalogue and config, and
    # the screens' engine: the engine works on the state it is handed
    if found=$(sed 's|//.*||' "$file" | grep -nE '(^|[^A-Za-z0-9_])screen_engine[[:space:]]*\('); then
      echo "$found" | sed "s|^|$file:|; s|\$| (the screens' engine named in a headless folder)|" >&2
      status=1
    fi
    if found=$(sed 's|//.*||; s|"[^"]*"||g' "$file" |
        grep -nE '(^|[^A-Za-z0-9_.>])(book|catalogue|config)\.[A-Za-z_]'); then
      echo "$found" | sed "s|^|$file:|; s|\$| (the screens' state named in a headless folder)|" >&2
      status=1
    fi
    # a call of the screen: the name, then "(" (comments are not calls)
    if found=$(sed 's|//.*||' "$file" |
        grep -nE '(^|[^A-Za-z0-9_])(disp_[A-Za-z0-9_]+|kb_[A-Za-z0-9_]+|getkey)[[:space:]]*\('); then
      echo "$found" | sed "s|^|$file:|; s|\$| (the screen called from a headless folder)|" >&2
      status=1
    fi
  done
done
# No engine in use behind the code's back, anywhere: every function is
# handed the state it works on.
for dir in src tools tests bench fuzz; do
  [ -d "$dir" ] || continue
  if found=$(grep -rnE --include='*.cpp' --include='*.h' \
      '(^|[^A-Za-z0-9_])(active_book|active_catalogue|active_config|working_book)[[:space:]]*\(|PricingEngine::Use' "$dir" |
      grep -vE '^[^:]*:[0-9]+:[[:space:]]*//'); then
    echo "$found" | sed 's|$| (state reached through an engine in use)|' >&2
    status=1
  fi
done
exit $status
