# Every test of the build is named by what it checks: a parameterised case
# by its case's name, never followed by a dump of its value (which made
# names hundreds of characters long and differ between builds).
# Usage: test_names_test.sh CTEST BUILD_DIR
ctest=$1
build=$2
names=$(cd "$build" && "$ctest" -N | sed -n 's/^ *Test *#[0-9]*: //p')
[ -n "$names" ] || { echo "no tests listed in $build"; exit 1; }
bad=$(printf '%s\n' "$names" | grep -E 'GetParam|#|object <|.{141}')
if [ -n "$bad" ]; then
  echo "test names with a parameter dump or over 140 characters:"
  printf '%s\n' "$bad" | cut -c1-200
  exit 1
fi
echo "test names: $(printf '%s\n' "$names" | wc -l) tests, none over 140 characters"
