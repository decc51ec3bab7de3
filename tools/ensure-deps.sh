#!/bin/sh
# Checks for the tools the build needs and installs what is missing
# (apt-get, when run as root), or names the packages to install.
#   ensure-deps.sh        what the build of the program and the data tool needs
#   ensure-deps.sh test   that, and what the tests run: tmux, a real xterm under
#                         a virtual X display, a JSON Schema validator, a
#                         headless Chromium with chromedriver and Selenium
#   ensure-deps.sh fuzz   that, and clang with its fuzzing runtime, for make fuzz
#   ensure-deps.sh bench  that, and valgrind, whose callgrind counts the
#                         instructions of the benchmarks' figures
missing=""
have() { command -v "$1" >/dev/null 2>&1; }
if [ "${1:-}" = fuzz ]; then
  have clang++ || missing="$missing clang"
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
    missing="$missing libclang-rt-dev"
fi
if [ "${1:-}" = bench ]; then
  [ -x /usr/bin/valgrind ] || missing="$missing valgrind"
fi
have cmake || missing="$missing cmake"
have g++ || have clang++ || missing="$missing g++"
[ -f /usr/include/ncursesw/ncurses.h ] || [ -f /usr/include/ncurses.h ] || missing="$missing libncurses-dev"
[ -f /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev"
# Saved quotes (SQLite, PostgreSQL's client library) and JSON in the data tool.
[ -f /usr/include/sqlite3.h ] || missing="$missing libsqlite3-dev"
[ -f /usr/include/postgresql/libpq-fe.h ] || missing="$missing libpq-dev"
[ -f /usr/include/nlohmann/json.hpp ] || missing="$missing nlohmann-json3-dev"
# The server's HTTP: Boost.Beast and Asio, header-only.
[ -f /usr/include/boost/beast.hpp ] || missing="$missing libboost-dev"
# The server's TLS (OpenSSL) and the web users' password hashes (libsodium,
# loaded when first used).
[ -f /usr/include/openssl/ssl.h ] || missing="$missing libssl-dev"
[ -f /usr/include/sodium.h ] || missing="$missing libsodium-dev"
# For the tests only: tmux, a real xterm under a virtual X display, and a
# JSON Schema validator for the catalogue export.
if [ "${1:-}" = test ]; then
  have tmux || missing="$missing tmux"
  have Xvfb || missing="$missing xvfb"
  have xterm || missing="$missing xterm"
  have xdotool || missing="$missing xdotool"
  /usr/bin/python3 -c 'import jsonschema' >/dev/null 2>&1 || missing="$missing python3-jsonschema"
  # A PostgreSQL server the store tests start for themselves.
  ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1 || missing="$missing postgresql"
  # The page's tests: Debian's Chromium driven by Selenium through chromedriver.
  have chromium || missing="$missing chromium"
  have chromedriver || missing="$missing chromium-driver"
  # The TLS tests make a self-signed certificate at run time.
  have openssl || missing="$missing openssl"
  /usr/bin/python3 -c 'import selenium' >/dev/null 2>&1 || missing="$missing python3-selenium"
fi
# The page's test tools from npm (axe-core, an OpenAPI validator), pinned by
# tests/web/package-lock.json and installed beside it, never served.
npm_tools() {
  [ "${1:-}" = test ] || return 0
  web="$(dirname "$0")/../tests/web"
  [ -f "$web/node_modules/axe-core/axe.min.js" ] &&
    [ -f "$web/node_modules/@seriousme/openapi-schema-validator/index.js" ] && return 0
  (cd "$web" && npm ci --no-audit --no-fund --ignore-scripts >/dev/null) ||
    { echo "npm could not install the page's test tools (tests/web/package-lock.json)" >&2; return 1; }
}
if [ "${1:-}" = test ]; then
  have node || missing="$missing nodejs"
  have npm || missing="$missing npm"
fi
[ -z "$missing" ] && { npm_tools "${1:-}"; exit $?; }
if [ "$(id -u)" = 0 ] && have apt-get; then
  echo "Installing:$missing"
  DEBIAN_FRONTEND=noninteractive apt-get update -q && \
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing && { npm_tools "${1:-}"; exit $?; }
  echo "apt-get could not install:$missing" >&2
  exit 1
fi
echo "Please install these packages first:$missing" >&2
exit 1
