#!/usr/bin/env bash
# The Makefile as people use it: on a build folder made by plain CMake, and
# under a locale the machine lacks.
# usage: makefile_test.sh SOURCE_FOLDER
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# CONTRIBUTING.md's plain CMake build uses CMake's default generator; the make
# targets must carry on in that folder instead of asking for another one.
cmake -S "$source" -B "$work/plain" -G "Unix Makefiles" -DPASSGEN_TESTS=OFF >/dev/null
if make -s -C "$source" configure BUILD="$work/plain" >"$work/configure.log" 2>&1; then
  echo "ok: make reuses a build folder made with Unix Makefiles"
else
  echo "FAILED: make configure on a plain CMake build folder:"
  cat "$work/configure.log"
  failures=$((failures + 1))
fi

# A fresh folder: make run builds passgen and nothing else, and answers.
# (Unoptimised, which builds in a third of the time.)
answer=$(printf '8\n' | make -s -C "$source" run BUILD="$work/fresh" BUILD_TYPE=Debug 2>&1)
built_tests=$(find "$work/fresh" -name '*_test' -type f | head -n 3)
if [[ $answer =~ Your\ Generated\ Password:\ [A-Za-z0-9!]{8} ]] && [ -z "$built_tests" ]; then
  echo "ok: make run in a fresh folder builds passgen alone and answers"
else
  echo "FAILED: make run in a fresh folder: $answer; test programs built: $built_tests"
  failures=$((failures + 1))
fi

# Completions go where each shell looks under the prefix: zsh's vendor
# folder under /usr (as packages install), site-functions elsewhere. A
# staged install says nothing; one under another prefix says, for each
# shell, what to add.
installed() {  # ROOT PREFIX: the completion files under ROOT/PREFIX/share, sorted
  (cd "$1$2/share" && find . -type f -path '*compl*' -o -type f -path '*zsh*' | sort | tr '\n' ' ')
}
usr_local=$(DESTDIR="$work/stage" cmake --install "$work/fresh" --prefix /usr/local 2>&1)
usr=$(DESTDIR="$work/stage-usr" cmake --install "$work/fresh" --prefix /usr 2>&1)
other=$(cmake --install "$work/fresh" --prefix "$work/opt" 2>&1)
expected_local="./bash-completion/completions/passgen ./fish/vendor_completions.d/passgen.fish ./zsh/site-functions/_passgen "
expected_usr="./bash-completion/completions/passgen ./fish/vendor_completions.d/passgen.fish ./zsh/vendor-completions/_passgen "
if [ "$(installed "$work/stage" /usr/local)" = "$expected_local" ] &&
  [ "$(installed "$work/stage-usr" /usr)" = "$expected_usr" ] &&
  [ "$(installed "" "$work/opt")" = "$expected_local" ] &&
  ! grep -q 'passgen: for' <<<"$usr_local$usr" &&
  grep -q "add to ~/.bashrc: . $work/opt/share/bash-completion/completions/passgen" <<<"$other" &&
  { ! command -v zsh >/dev/null ||
    grep -q "add to ~/.zshrc: fpath=($work/opt/share/zsh/site-functions \$fpath); autoload -Uz compinit && compinit" <<<"$other"; } &&
  grep -q "add to ~/.profile: PATH=\"$work/opt/bin:\$PATH\"" <<<"$other" &&
  { ! command -v fish >/dev/null ||
    grep -q "set -p fish_complete_path $work/opt/share/fish/vendor_completions.d" <<<"$other"; }; then
  echo "ok: make install puts completions where shells look, and says what to add elsewhere"
else
  echo "FAILED: completions installed under /usr/local: $(installed "$work/stage" /usr/local)"
  echo "  under /usr: $(installed "$work/stage-usr" /usr); under another prefix: $(installed "" "$work/opt")"
  echo "  said: $usr_local $usr $other"
  failures=$((failures + 1))
fi

# The installed completion lists the sites through the passgen it was
# installed with when the one typed is not on PATH.
offered=$(PATH=/usr/bin:/bin bash -c '
  source "$1/share/bash-completion/completions/passgen"
  COMP_WORDS=(passgen --site costco.c) COMP_CWORD=2
  _passgen
  printf "%s " "${COMPREPLY[@]}"' bash "$work/opt")
if [ "$offered" = "costco.ca costco.com " ]; then
  echo "ok: the installed bash completion lists the sites off PATH"
else
  echo "FAILED: the installed bash completion offered '$offered' for --site costco.c off PATH"
  failures=$((failures + 1))
fi

# make uninstall removes what make install put, from the manifest under
# the prefix, and nothing else: not a file of another program's in a
# shared folder, nor that folder; and it needs no build folder.
mkdir -p "$work/shared/share/man/man1"
touch "$work/shared/share/man/man1/other.1"
installed=$(cmake --install "$work/fresh" --prefix "$work/shared" >/dev/null 2>&1 &&
  cd "$work/shared" && find . -name passgen-wayland.so)
uninstalled=$(make -s -C "$source" uninstall PREFIX="$work/shared" BUILD="$work/none" 2>&1)
left=$(cd "$work/shared" && find . | sort | tr '\n' ' ')
again=$(make -s -C "$source" uninstall PREFIX="$work/shared" 2>&1) && status=0 || status=$?
# The Wayland module goes where the installed passgen looks for it, and
# with it the folder made for it.
if [ "$installed" = "./lib/passgen/passgen-wayland.so" ] &&
  [ "$uninstalled" = "removed passgen's 10 files from $work/shared" ] &&
  [ "$left" = ". ./share ./share/man ./share/man/man1 ./share/man/man1/other.1 " ] &&
  [ "$status" -ne 0 ] && grep -q "passgen is not installed under $work/shared" <<<"$again"; then
  echo "ok: make uninstall removes exactly what make install put"
else
  echo "FAILED: make install put the module at '$installed'; make uninstall said '$uninstalled', left '$left', then '$again' ($status)"
  failures=$((failures + 1))
fi

# Without GoogleTest, passgen still configures and builds, and asking for
# the tests names the package that brings it.
if cmake -S "$source" -B "$work/no-gtest" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  >"$work/no-gtest.log" 2>&1 && grep -q 'libgtest-dev' "$work/no-gtest.log" &&
  ! cmake -S "$source" -B "$work/no-gtest-on" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DPASSGEN_TESTS=ON >"$work/no-gtest-on.log" 2>&1 &&
  grep -q 'install the Debian package libgtest-dev' "$work/no-gtest-on.log"; then
  echo "ok: without GoogleTest the tests are left out, or refused with the package to install"
else
  echo "FAILED: configuring without GoogleTest:"
  cat "$work/no-gtest.log" "$work/no-gtest-on.log" 2>/dev/null | tail -n 20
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
