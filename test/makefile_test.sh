#!/usr/bin/env bash
# The Makefile as people use it: on a build folder made by plain CMake, and
# under a locale the machine lacks.
# usage: makefile_test.sh SOURCE_FOLDER
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The README's plain CMake build uses CMake's default generator; the make
# targets must carry on in that folder instead of asking for another one.
cmake -S "$source" -B "$work/plain" -G "Unix Makefiles" -DPASSGEN_TESTS=OFF >/dev/null
if make -s -C "$source" configure BUILD="$work/plain" >"$work/configure.log" 2>&1; then
  echo "ok: make reuses a build folder made with Unix Makefiles"
else
  echo "FAILED: make configure on a plain CMake build folder:"
  cat "$work/configure.log"
  failures=$((failures + 1))
fi

# man warns about a missing locale on its own; that is not the page's fault.
if ! command -v man >/dev/null; then
  echo "skipped: the manual page check needs man (Debian package man-db)"
elif LANG=xx_XX.UTF-8 LC_ALL='' make -s -C "$source" lint-man >"$work/lint.log" 2>&1; then
  echo "ok: the manual page passes under a locale the machine lacks"
else
  echo "FAILED: make lint-man with LANG=xx_XX.UTF-8:"
  cat "$work/lint.log"
  failures=$((failures + 1))
fi
exit $((failures > 0))
