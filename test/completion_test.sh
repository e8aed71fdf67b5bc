#!/usr/bin/env bash
# The completion of one shell, driven as a user types: what one Tab does
# after a partial command line, and that it knows every long option that
# passgen --help lists. A shell that is not installed is reported as
# skipped (status 77), not passed.
# usage: completion_test.sh bash|zsh|fish SOURCE_FOLDER PASSGEN (PASSGEN_BINARY in the
# environment wins)
set -u
shell=$1
source_folder=$2
passgen=${PASSGEN_BINARY:-$3}
completions=$source_folder/completions
fixtures=$source_folder/test/fixtures
# The completions run passgen itself for the sites it knows.
PATH=$(dirname "$passgen"):$PATH
# A home of its own: fish makes ~/.config/fish and ~/.local/share/fish
# whenever it starts, and a test leaves nothing in the user's home.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
  XDG_CACHE_HOME=$home/.cache XDG_STATE_HOME=$home/.local/state
# A config file whose profiles complete after -P.
export PASSGEN_CONFIG=$home/config.toml
printf '[profile.admin]\nlength = 24\n[profile.alpha]\nlength = 9\n[profile.wifi]\nwifi = "Home"\n' \
  >"$PASSGEN_CONFIG"
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
check() {  # what was typed, what came of it, what should have
  if [ "$2" = "$3" ]; then
    echo "ok: $shell: '$1' -> '$2'"
  else
    fail "$shell: '$1' -> '$2', not '$3'"
  fi
}

if ! command -v "$shell" >/dev/null; then
  echo "skipped: $shell is not installed (Debian package $shell)"
  exit 77
fi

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

# The command line after one Tab in an interactive zsh, read back through
# a widget bound to Ctrl-X that writes the buffer to a file.
zsh_after_tab() {
  local out
  out=$(mktemp)
  zsh -f -c '
    zmodload zsh/zpty
    out=$1 folder=$2; shift 2
    zpty shell zsh -f -i
    zpty -w shell "PS1=\"> \"; fpath=($folder \$fpath); autoload -Uz compinit; compinit -u -D
      show() { print -r -- \"\$BUFFER\" >>$out; BUFFER=\"\"; }; zle -N show; bindkey \"^X\" show"
    for line in "$@"; do
      zpty -w -n shell "$line"$'"'"'\t\x18'"'"'
      for i in {1..100}; do
        (( $(wc -l <$out) >= ${@[(i)$line]} )) && break
        zpty -r -t shell chunk; sleep 0.05
      done
    done
    zpty -d shell
  ' zsh "$out" "$completions" "$@"
  cat "$out"
  rm -f "$out"
}

case $shell in
  bash)
    while IFS='|' read -r line expected; do
      line=${line//FIXTURES/$fixtures}
      check "$line" "$(bash_offers "$line")" "$expected"
    done <<'CASES'
passgen --sy|--symbols --symbols= 
passgen --ru|--rules= 
passgen --ver|--verbose --version 
passgen 16 --no-a|--no-ambiguous 
passgen --symbols --no|--no-ambiguous --no-config 
passgen -P a|admin alpha 
passgen --profile=w|wifi 
passgen -r mi|minlength: 
passgen --rules=ma|max-consecutive: maxlength: 
passgen -x |
passgen --symbols=|
passgen --site=apple|apple.com appleloan.citizensbank.com 
passgen --site costco.c|costco.ca costco.com 
passgen -v --site appleloan|appleloan.citizensbank.com 
passgen --sites-file=FIXTURES/sites.json --site=pin|pin.example.net 
passgen --sites-file FIXTURES/sites.json -w --site shop|shop.example.org 
passgen --wi|--wifi-hidden --wifi= 
passgen --q|--qr 
CASES
    file=passgen.bash
    ;;
  zsh)
    zsh -n "$completions/_passgen" && echo "ok: the zsh completion parses" || fail "zsh -n _passgen"
    # What the synopsis allows together: character options and -w, --site
    # and -w, --list-sites with -v and --sites-file; and both kinds of word
    # list, and a sites file's sites after --site.
    lines=("passgen --no-a" "passgen --sym" "passgen -v --list-si" "passgen -r mi" "passgen --ver"
      "passgen --site=appleloan" "passgen -w --sym" "passgen -y --words"
      "passgen --site apple.com --words" "passgen --list-sites --sites-f" "passgen -w --word-list=sh"
      "passgen --sites-file=$fixtures/sites.json --site=pin" "passgen --pron" "passgen -p --wor" "passgen --list-sy" "passgen --wi" "passgen 16 --q" "passgen -P adm")
    expected=("passgen --no-ambiguous " "passgen --symbols=" "passgen -v --list-sites "
      "passgen -r minlength: " "passgen --ver" "passgen --site=appleloan.citizensbank.com "
      "passgen -w --symbols=" "passgen -y --words " "passgen --site apple.com --words "
      "passgen --list-sites --sites-file=" "passgen -w --word-list=short "
      "passgen --sites-file=$fixtures/sites.json --site=pin.example.net "
      "passgen --pronounceable " "passgen -p --wor" "passgen --list-syllables " "passgen --wifi"
      "passgen 16 --qr " "passgen -P admin ")
    mapfile -t got < <(zsh_after_tab "${lines[@]}")
    for i in "${!lines[@]}"; do
      check "${lines[$i]}<Tab>" "${got[$i]-}" "${expected[$i]}"
    done
    file=_passgen
    ;;
  fish)
    while IFS='|' read -r line expected; do
      line=${line//FIXTURES/$fixtures}
      offered=$(fish --no-config -c "source '$completions/passgen.fish'; complete -C '$line'" |
        cut -f1 | sort | tr '\n' ' ')
      check "$line" "$offered" "$expected"
    done <<'CASES'
passgen --sy|--symbols 
passgen --no|--no-ambiguous --no-config 
passgen --site=appleloan|--site=appleloan.citizensbank.com 
passgen --site=costco.c|--site=costco.ca --site=costco.com 
passgen --list-si|--list-sites 
passgen --list-sy|--list-syllables 
passgen --pron|--pronounceable 
passgen --profile=ad|--profile=admin 
passgen -P w|wifi 
passgen --wi|--wifi --wifi-hidden 
passgen --cl|--clip 
passgen --sites-file=FIXTURES/sites.json --site=pin|--site=pin.example.net 
CASES
    file=passgen.fish
    ;;
esac

# Every long option of --help, in this shell's completion.
for option in $("$passgen" --help | grep -o -E -- '--[a-z-]+' | sort -u); do
  grep -q -E -- "(--|-l )${option#--}\b" "$completions/$file" || fail "$file lacks $option"
done
echo "checked: every long option of passgen --help is in $file"
exit $((failures > 0))
