#!/usr/bin/env bash
# The packages the jobs install are written once, in
# scripts/prerequisites.txt: CONTRIBUTING.md's table says the same, every job
# there asks for them through the Makefile, and CI keeps no list of its
# own. Then scripts/prerequisites on a small fixture: what it lists, and
# what it says and returns when it may not install.
# usage: prerequisites_test.sh SOURCE_FOLDER
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # DESCRIPTION COMMAND...: runs the command, which must succeed
  local what=$1
  shift
  if "$@" >"$work/out" 2>&1; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    cat "$work/out"
    failures=$((failures + 1))
  fi
}

# "JOB package package (optional) ...", one line a job, from the file...
from_file() {
  while read -r job package _ kind _; do
    [[ $job == \#* || -z $job ]] && continue
    echo "$job $package$([ "$kind" = optional ] && echo ' (optional)')"
  done <"$source/scripts/prerequisites.txt" | sort -u
}
# ...and from CONTRIBUTING.md's table, where the packages after "optional" are
# the optional ones.
from_readme() {
  sed -n '/^## Prerequisites/,/^## /p' "$source/CONTRIBUTING.md" | grep '^| `make ' |
    while IFS='|' read -r _ job packages _; do
      job=$(tr -d '` ' <<<"${job#*make}")
      required=${packages%%optional*}
      optional=$([[ $packages == *optional* ]] && echo "${packages#*optional}" || true)
      grep -o '`[^`]*`' <<<"$required" | tr -d '`' | sed "s/^/$job /" || true
      grep -o '`[^`]*`' <<<"$optional" | tr -d '`' | sed "s/^/$job /; s/$/ (optional)/" || true
    done | sort -u
}
check "CONTRIBUTING.md's Prerequisites table lists the packages of scripts/prerequisites.txt" \
  diff <(from_readme) <(from_file)

# Each job of the file, dry-run, asks for its own packages.
asks_for_its_own() {
  local job missing=""
  for job in $(from_file | cut -d' ' -f1 | sort -u); do
    grep -Eq "scripts/prerequisites( [a-z0-9-]+)* $job( |\$)" <<<"$(make -n -C "$source" "$job" 2>&1)" ||
      missing+=" $job"
  done
  [ -z "$missing" ] || { echo "make does not ask for the packages of:$missing"; return 1; }
}
check "every job of the file asks for its packages when make runs it" asks_for_its_own
check "CI installs nothing by a list of its own" bash -c "! grep -n 'apt-get' '$source/.ci/run'"

# The script on a fixture: a required and an optional need that no
# machine has, and one that every machine has.
mkdir "$work/scripts"
cp "$source/scripts/prerequisites" "$work/scripts/"
cat >"$work/scripts/prerequisites.txt" <<'EOF'
# a comment
build  passgen-no-such-a  command:passgen-no-such-tool  required  a tool no machine has
build  bash               command:bash                  required  the shell
test   passgen-no-such-b  file:/passgen/no/such/*       optional  nothing at all
EOF
run() {  # EXPECTED-STATUS COMMAND...: the status must be that one
  local expected=$1 status=0
  shift
  "$@" >"$work/said" 2>&1 || status=$?
  [ "$status" -eq "$expected" ] || { echo "status $status, not $expected:"; cat "$work/said"; return 1; }
}
said() { grep -q "$1" "$work/said" || { echo "expected '$1' in:"; cat "$work/said"; return 1; }; }
lines() { [ "$(wc -l <"$work/said")" -eq "$1" ] || { echo "expected $1 lines:"; cat "$work/said"; return 1; }; }

check "--list says what each job would install, optional ones marked" bash -c "
  '$work/scripts/prerequisites' --list >'$work/list' &&
  grep -qx 'make build:          passgen-no-such-a' '$work/list' &&
  grep -qx 'make test:           passgen-no-such-b (optional)' '$work/list'"
no_install_required() {
  NO_INSTALL=1 run 2 "$work/scripts/prerequisites" build && lines 1 &&
    said 'make build needs the Debian package passgen-no-such-a (a tool no machine has)'
}
check "NO_INSTALL=1: a missing required tool is one line naming its package, status 2" \
  no_install_required
no_install_optional() {
  NO_INSTALL=1 run 0 "$work/scripts/prerequisites" test && lines 1 &&
    said 'without the Debian package passgen-no-such-b, the tests of nothing at all are skipped'
}
check "NO_INSTALL=1: a missing optional tool leaves its tests to skip, status 0" \
  no_install_optional
# A PATH with the tools the script uses, but no apt-get.
mkdir "$work/bin"
for tool in bash cut tr id mktemp rm dirname cat; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
without_apt() {
  PATH="$work/bin" run 2 "$work/bin/bash" "$work/scripts/prerequisites" build && lines 1 &&
    said 'passgen-no-such-a'
}
check "without apt-get it installs nothing and names the package, status 2" without_apt
# A user who is not root, on a machine with apt-get but without sudo: the
# links to the real tools are replaced, not written through.
rm -f "$work/bin/id" "$work/bin/apt-get"
printf '#!%s\necho 1000\n' "$(command -v bash)" >"$work/bin/id"
printf '#!%s\nexit 1\n' "$(command -v bash)" >"$work/bin/apt-get"
chmod +x "$work/bin/id" "$work/bin/apt-get"
without_sudo() {
  PATH="$work/bin" run 2 "$work/bin/bash" "$work/scripts/prerequisites" build && lines 1 &&
    said 'needs the Debian package passgen-no-such-a (a tool no machine has): run as root: apt-get install passgen-no-such-a$'
}
check "a user without sudo is told the command to run as root, status 2" without_sudo
exit $((failures > 0))
