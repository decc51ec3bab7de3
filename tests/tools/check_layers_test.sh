#!/bin/bash
# tools/check-layers.sh on small trees: the order comes from the map page's
# folder table only, an include against it is named by file and line, and a
# folder the table leaves out or a map without the table fails.
# Usage: check_layers_test.sh SOURCE_DIR
set -u
script="$1/tools/check-layers.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# A tree with folders low < mid < high; a later section's table names a
# folder too, which must not count as part of the order.
make_tree() {
  rm -rf "$tmp/t" && mkdir -p "$tmp/t/docs" "$tmp/t/src/low" "$tmp/t/src/mid" "$tmp/t/src/high"
  cat > "$tmp/t/docs/ARCHITECTURE.md" <<'MAP'
# Map

## The folders, in their order

| Folder | What it holds |
|---|---|
| `src/low/` | the bottom |
| `src/mid/` | the middle |
| `src/high/` | the top |

## Elsewhere

| `src/stray/` | named in another section |
MAP
  printf '#pragma once\n' > "$tmp/t/src/low/l.h"
  printf '#include <cstdio>\n#include "low/l.h"\n' > "$tmp/t/src/mid/m.cpp"
  printf '#include "mid/m.h"\n#include "low/l.h"\n#include "other/x.h"\n' > "$tmp/t/src/high/h.cpp"
}

# name | change to the tree | expected status | text expected on stderr
cases=(
  'in order||0|'
  'lower includes higher|printf "#pragma once\n  #include \"high/h.h\"\n" > src/low/l.h|1|src/low/l.h:2: low includes high'
  'angle brackets|printf "#include <high/h.h>\n" > src/mid/m2.cpp|1|src/mid/m2.cpp:1: mid includes high'
  'a path up and over|printf "#include \"../high/h.h\"\n" > src/low/l2.cpp|1|src/low/l2.cpp:1: low includes high'
  'folder not in the table|mkdir src/stray && : > src/stray/s.cpp|1|src/stray is not in the order'
  'map without the table|printf "# Map\n" > docs/ARCHITECTURE.md|1|no folder order found'
  'headless file includes a screen|echo "#include \"low/draw.h\"" > src/mid/e.cpp && headless|1|src/mid/e.cpp:1:#include "low/draw.h" (a screen header'
  'headless file calls the screen|printf "int f() {\n  return getkey ();\n}\n" > src/mid/e.cpp && headless|1|src/mid/e.cpp:2:'
  'a call in a comment only|printf "// disp_move(1, 2) draws\n" > src/mid/e.cpp && headless|0|'
  'kept include|echo "#include \"low/draw.h\"" > src/mid/e.cpp && headless "src/mid/e.cpp>low/draw.h"|0|'
  'headless file names the screens state|printf "int f() { return book.base->optcnt; }\n" > src/mid/e.cpp && headless|1|the screens'"'"' state named'
  'the state handed in is fine|printf "int f(const PriceBookState& pb) { return pb.base->optcnt; }\n" > src/mid/e.cpp && headless|0|'
  'the screens engine in a headless folder|printf "int f() { return screen_engine().build().optcnt; }\n" > src/mid/e.cpp && headless|1|the screens'"'"' engine named'
  'an engine in use anywhere|printf "int f() { return working_book().optcnt; }\n" > src/high/s.cpp|1|src/high/s.cpp:1:'
  'screen folder may draw|printf "void f() { disp_move(1, 2); }\n" > src/high/s.cpp && headless|0|'
)
# Declares src/mid/ headless and low/draw.h a screen header, keeping the
# includes named in $1.
headless() {
  printf '\n## The engine\n\nHeadless folders: `src/mid/`\n\nScreen headers: `low/draw.h`\n\nKept for now: `%s`\n' "${1:-}" >> docs/ARCHITECTURE.md
}

for c in "${cases[@]}"; do
  IFS='|' read -r name change want text <<< "$c"
  make_tree
  (cd "$tmp/t" && eval "$change")
  sh "$script" "$tmp/t" 2> "$tmp/err" > /dev/null
  got=$?
  if [ "$got" != "$want" ] || { [ -n "$text" ] && ! grep -qF -- "$text" "$tmp/err"; }; then
    echo "FAIL $name: status $got (want $want), stderr:"; cat "$tmp/err"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "check-layers cases pass"
exit $((failures > 0))
