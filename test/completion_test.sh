#!/usr/bin/env bash
# The shell completions: bash's completes what a user types, fish's too
# (when fish is installed), zsh's is valid (when zsh is), and every one
# knows every long option that passgen --help lists.
# usage: completion_test.sh SOURCE_FOLDER PASSGEN
set -u
source_folder=$1
passgen=$2
completions=$source_folder/completions
# The completions run passgen itself for the sites it knows.
PATH=$(dirname "$passgen"):$PATH
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# What bash's completion offers for a command line, the cursor at its end.
bash_offers() {
  bash -c '
    source "$1"
    read -r -a COMP_WORDS <<<"$2"
    # bash splits an option and its value at "=", as the completion expects.
    words=()
    for word in "${COMP_WORDS[@]}"; do
      if [[ $word == --*=* ]]; then
        words+=("${word%%=*}" "=" "${word#*=}")
      else
        words+=("$word")
      fi
    done
    [[ $2 == *" " ]] && words+=("")
    COMP_WORDS=("${words[@]}")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$2
    COMP_POINT=${#COMP_LINE}
    _passgen
    ((${#COMPREPLY[@]} == 0)) || printf "%s\n" "${COMPREPLY[@]}"
  ' bash "$completions/passgen.bash" "$1" | sort | tr '\n' ' '
}

while IFS='|' read -r line expected; do
  offered=$(bash_offers "$line")
  if [ "$offered" = "$expected" ]; then
    echo "ok: bash completes '$line' to: $offered"
  else
    fail "bash completes '$line' to '$offered', not '$expected'"
  fi
done <<'CASES'
passgen --sy|--symbols --symbols= 
passgen --ru|--rules= 
passgen --ver|--verbose --version 
passgen 16 --no|--no-ambiguous 
passgen -r mi|minlength: 
passgen --rules=ma|max-consecutive: maxlength: 
passgen -x |
passgen --site=apple|apple.com appleloan.citizensbank.com 
passgen -v --site appleloan|appleloan.citizensbank.com 
CASES

if command -v fish >/dev/null; then
  offered=$(fish --no-config -c "source '$completions/passgen.fish'; complete -C 'passgen --sy'")
  if [[ $offered == --symbols* ]]; then
    echo "ok: fish completes 'passgen --sy' to --symbols"
  else
    fail "fish completes 'passgen --sy' to '$offered'"
  fi
  offered=$(fish --no-config -c "source '$completions/passgen.fish'; complete -C 'passgen --site=appleloan'")
  if [[ $offered == --site=appleloan.citizensbank.com* ]]; then
    echo "ok: fish completes 'passgen --site=appleloan' from passgen --list-sites"
  else
    fail "fish completes 'passgen --site=appleloan' to '$offered'"
  fi
else
  echo "skipped: fish is not installed (Debian package fish)"
fi
if command -v zsh >/dev/null; then
  zsh -n "$completions/_passgen" && echo "ok: the zsh completion parses" || fail "zsh -n _passgen"
else
  echo "skipped: zsh is not installed (Debian package zsh)"
fi

# Every long option of --help, in each completion.
for option in $("$passgen" --help | grep -o -E -- '--[a-z-]+' | sort -u); do
  for file in passgen.bash _passgen passgen.fish; do
    name=${option#--}
    grep -q -E -- "(--|-l )$name\b" "$completions/$file" || fail "$file lacks $option"
  done
done
echo "checked: every long option of passgen --help is in each completion"
exit $((failures > 0))
