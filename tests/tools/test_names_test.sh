# Every test of the build is named by what it checks: a parameterised case
# by its case's name, never by its place in the table (Rows/Kinds.X/3 says
# nothing) nor followed by a dump of its value (which made names hundreds of
# characters long and differ between builds).  The test programs' own list
# shows the value as its case prints it: a case with no PrintTo shows bytes,
# and so does every failure message of that case.
# Usage: test_names_test.sh CTEST BUILD_DIR
ctest=$1
build=$2
names=$(cd "$build" && "$ctest" -N | sed -n 's/^ *Test *#[0-9]*: //p')
[ -n "$names" ] || { echo "no tests listed in $build"; exit 1; }
bad=$(printf '%s\n' "$names" | grep -E 'GetParam|#|object <|.{141}|/[0-9]+$')
if [ -n "$bad" ]; then
  echo "test names with a parameter dump, a case number for a name or over 140 characters:"
  printf '%s\n' "$bad" | cut -c1-200
  exit 1
fi
dumps=""
for program in "$build"/test_*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  found=$("$program" --gtest_list_tests 2> /dev/null | grep -E 'GetParam\(\) = [0-9]+-byte object' | cut -c1-120)
  [ -n "$found" ] && dumps="$dumps$(basename "$program"):
$found
"
done
if [ -n "$dumps" ]; then
  echo "parameterised cases shown as bytes (give their type a PrintTo):"
  printf '%s' "$dumps"
  exit 1
fi
echo "test names: $(printf '%s\n' "$names" | wc -l) tests, none over 140 characters"
