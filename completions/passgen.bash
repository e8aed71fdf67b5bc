# bash completion for passgen: its options, the property names of the
# password rules after -r or --rules, the sites passgen knows after --site
# (from the very passgen being completed, with the sites files named before
# it), the profiles of the config file after -P or --profile, the cases
# after --case, nothing after --wifi, and file names after --sites-file and
# --word-list.

# The passgen being completed, as typed; where the shell cannot run that
# (a folder not on PATH), the one installed with this file.
_passgen_program() {
  local typed=${COMP_WORDS[0]} installed='@PASSGEN_PROGRAM@'
  if ! type -P "$typed" >/dev/null && [[ $installed != @* ]]; then
    typed=$installed
  fi
  printf '%s\n' "$typed"
}

_passgen() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  # bash splits --rules=TEXT at the '=': the option is then two words back.
  if [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $cur == = ]]; then
    cur=""
  fi
  case $prev in
    -r | --rules)
      mapfile -t COMPREPLY < <(compgen -W 'minlength: maxlength: max-consecutive: required: allowed:' -- "$cur")
      compopt -o nospace 2>/dev/null
      return
      ;;
    --site)
      # With the sites of the sites files named so far ("--sites-file FILE",
      # or "--sites-file = FILE" as bash splits it).
      local -a files=()
      local i
      for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == --sites-file ]]; then
          [[ ${COMP_WORDS[i + 1]} == = ]] && ((i++))
          files+=("--sites-file=${COMP_WORDS[i + 1]}")
        fi
      done
      # Each line names a site first; a tab may follow with more.
      local -a lines
      mapfile -t lines < <("$(_passgen_program)" "${files[@]}" --list-sites 2>/dev/null)
      mapfile -t COMPREPLY < <(compgen -W "${lines[*]%%$'\t'*}" -- "$cur")
      return
      ;;
    -P | --profile)
      # Each line names a profile first, a tab before its options.
      local -a profiles
      mapfile -t profiles < <("$(_passgen_program)" --profiles 2>/dev/null)
      mapfile -t COMPREPLY < <(compgen -W "${profiles[*]%%$'\t'*}" -- "$cur")
      return
      ;;
    --sites-file)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    --word-list)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -W 'large short' -- "$cur"; compgen -f -- "$cur")
      return
      ;;
    --case)
      mapfile -t COMPREPLY < <(compgen -W 'lower title random' -- "$cur")
      return
      ;;
    -x | --exclude | -b | --bits | --separator | --separator-set | --wifi | --print-config)
      return  # free text or a number
      ;;
    --symbols)
      # Its set is attached with '='; a word after it is something else.
      [[ ${COMP_WORDS[COMP_CWORD - 1]} == = ]] && return
      ;;
  esac
  if [[ $cur == -* ]]; then
    # An option that takes an argument is offered with its '='; --symbols
    # both ways, since its argument may be left out.
    mapfile -t COMPREPLY < <(compgen -W '-h --help -V --version -y --symbols --symbols=
      -B --no-ambiguous -x --exclude= -r --rules= -v --verbose -b --bits= -w --words
      -p --pronounceable --word-list= --case= --separator= --separator-set= --site= --sites-file=
      --list-sites --list-syllables -c --clip --clip= --qr --show --wifi= --wifi-hidden
      -P --profile= --profiles --print-config --print-config= --no-config' \
      -- "$cur")
    if [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]]; then
      compopt -o nospace 2>/dev/null
    fi
  fi
}
complete -F _passgen passgen
