#!/bin/bash
# The config files where the system keeps them: which are read, which
# are refused, and that none changes the dialogue's behaviour.
# Usage: config_files_test.sh PASSGEN PIPE_TEST SOURCE_FOLDER
set -u
passgen=$1
pipe_test=$2
source_folder=$3
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
umask 022
unset PASSGEN_CONFIG XDG_CONFIG_HOME
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# expect NAME STATUS PATTERN COMMAND...: the status, and standard output
# and error together matching the extended pattern.
expect() {
  local name=$1 status=$2 pattern=$3
  shift 3
  local output actual
  output=$(timeout 10 "$@" 2>&1)
  actual=$?
  if [ "$actual" != "$status" ] || ! grep -Eq -- "$pattern" <<<"$output"; then
    fail "$name: status $actual, output: $output"
  fi
}

config() {  # config FOLDER TEXT: FOLDER/passgen/config.toml holds TEXT
  mkdir -p "$1/passgen"
  printf '%s\n' "$2" >"$1/passgen/config.toml"
}

home=$work/home
config "$home/.config" 'exclude = "home"'
config "$work/xdg" 'exclude = "xdg"'

# Which file is read.
expect "HOME" 0 '^exclude = "home"$' env HOME="$home" "$passgen" --print-config
expect "XDG_CONFIG_HOME first" 0 '^exclude = "xdg"$' \
  env HOME="$home" XDG_CONFIG_HOME="$work/xdg" "$passgen" --print-config
expect "a relative XDG_CONFIG_HOME is ignored" 0 '^exclude = "home"$' \
  env HOME="$home" XDG_CONFIG_HOME=xdg "$passgen" --print-config
printf 'exclude = "named"\n' >"$work/named.toml"
expect "PASSGEN_CONFIG alone" 0 '^exclude = "named"$' \
  env HOME="$home" XDG_CONFIG_HOME="$work/xdg" PASSGEN_CONFIG="$work/named.toml" \
  "$passgen" --print-config
expect "PASSGEN_CONFIG=/dev/null reads none" 0 '^\[profile.mine\]$' \
  env HOME="$home" PASSGEN_CONFIG=/dev/null "$passgen" --print-config
expect "--no-config reads none" 0 '^\[profile.mine\]$' \
  env HOME="$home" "$passgen" --no-config --print-config
expect "a named file that is missing" 2 "^passgen: cannot read config file '$work/none.toml': No such file or directory$" \
  env PASSGEN_CONFIG="$work/none.toml" "$passgen" 16
expect "-v names the file" 0 "^passgen: settings of $home/.config/passgen/config.toml$" \
  env HOME="$home" "$passgen" -v 16

# Defaults shape the dialogue's answers and keep its form: with symbols
# required, every answer holds one.
config "$work/symbols" 'symbols = true'
answer=$(printf '40\n' | env XDG_CONFIG_HOME="$work/symbols" "$passgen" |
  grep -o 'Your Generated Password: .*')
answer=${answer#Your Generated Password: }
if [ "${#answer}" != 40 ] || ! [[ $answer =~ [[:punct:]] ]]; then
  fail "the dialogue under symbols = true answered '$answer'"
fi

# Files that others could change are refused, as ssh refuses them.
file=$home/.config/passgen/config.toml
folder=$home/.config/passgen
refused="^passgen: refusing config file '$file': "
chmod 664 "$file"
expect "group-writable file" 2 "${refused}others than its owner can write it \(mode 0664\)" \
  env HOME="$home" "$passgen" 16
chmod 646 "$file"
expect "world-writable file" 2 "${refused}others than its owner can write it \(mode 0646\)" \
  env HOME="$home" "$passgen" 16
chmod 644 "$file"
chmod 1777 "$folder"
expect "sticky world-writable folder" 2 \
  "${refused}others than its owner can write its folder '$folder' \(mode 1777\)" \
  env HOME="$home" "$passgen" 16
chmod 755 "$folder"
if [ "$(id -u)" = 0 ]; then
  chown 65534 "$file"
  expect "another user's file" 2 "${refused}it belongs to user 65534, neither you nor root" \
    env HOME="$home" "$passgen" 16
  chown 0 "$file"
fi
# What reads no file works whatever the file holds.
printf 'symbol = true\n' >"$file"
for option in --help --version --list-sites --list-syllables --no-config; do
  expect "$option with a bad file" 0 '.' env HOME="$home" "$passgen" "$option"
done
expect "a bad file" 2 "^passgen: $file:1:1: unknown key 'symbol'; did you mean 'symbols'\?$" \
  env HOME="$home" "$passgen" 16
# A FIFO in the file's place is refused at once, not waited on.
rm "$file"
mkfifo "$file"
expect "a FIFO" 2 "^passgen: config file '$file' is not a regular file$" \
  env HOME="$home" "$passgen" 16
rm "$file"

# The example that is installed with the docs: every profile works.
config "$work/example" "$(cat "$source_folder/doc/config.toml")"
for profile in $(env XDG_CONFIG_HOME="$work/example" "$passgen" --profiles | cut -f1); do
  expect "the example's profile $profile" 0 '.' \
    env XDG_CONFIG_HOME="$work/example" "$passgen" -P "$profile"
done
listed=$(env XDG_CONFIG_HOME="$work/example" "$passgen" --profiles | cut -f1 | tr '\n' ' ')
[ "$listed" = "admin service wifi phrase " ] || fail "the example's profiles: $listed"
expect "a profile's line" 0 $'^phrase\t--words --word-list=short --case=title 6\t62\\.0 bits at 6 words$' \
  env XDG_CONFIG_HOME="$work/example" "$passgen" --profiles

# The dialogue, under a config folder that is empty and under a file of
# comments alone.
mkdir -p "$work/empty"
config "$work/comments" '# symbols = true
# [profile.admin]
# length = 24'
for folder in "$work/empty" "$work/comments"; do
  if ! env HOME="$work/empty" XDG_CONFIG_HOME="$folder" "$pipe_test" \
    --gtest_filter='PassgenThroughPipes.*' --gtest_brief=1 >"$work/out" 2>&1; then
    fail "the dialogue's tests under $folder: $(cat "$work/out")"
  fi
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
