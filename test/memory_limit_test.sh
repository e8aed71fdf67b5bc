#!/usr/bin/env bash
# passgen under every address-space limit from 1.5 to 8 MB, in 50 KiB steps:
# each run must end well, or with status 1 and one "passgen:" line on
# standard error, or not start at all (the loader's status 127, or the
# kernel refusing the exec: prlimit's 126). Never an
# abort, a crash or a message of the C++ run-time.
# A statically linked passgen has no loader to refuse it: there, glibc's
# start-up takes memory before passgen's code runs and, when it gets none,
# dies of SIGSEGV (in _dl_init_paths). That counts as not starting only with
# nothing written and below every limit that passgen ran under.
# The limit is set by prlimit, which sets it and executes passgen at once: a
# shell given `ulimit -v` first may itself run out of memory before its exec,
# the more likely the longer passgen's path.
# usage: memory_limit_test.sh PASSGEN (PASSGEN_BINARY in the environment wins)
set -u
passgen=${PASSGEN_BINARY:-$1}
failures=0
counts=""
static=$(head -c 4096 "$passgen" | grep -c -a 'ld-linux\|ld64\|ld\.so' || true)
highest_unstarted=0
lowest_run=999999
for kib in $(seq 1536 50 8192); do
  for args in "16" "-y 16" "-w 6" "dialogue"; do
    if [ "$args" = dialogue ]; then
      out=$(prlimit --as=$((kib * 1024)) "$passgen" <<<"16" 2>/tmp/passgen-limit-err.$$)
    else
      # shellcheck disable=SC2086 # the arguments are words
      out=$(prlimit --as=$((kib * 1024)) "$passgen" $args </dev/null 2>/tmp/passgen-limit-err.$$)
    fi
    status=$?
    err=$(cat /tmp/passgen-limit-err.$$)
    case $status in
      0) ok=$([ -n "$out" ] && [ -z "$err" ] && echo yes) ;;
      1) ok=$([[ $err == passgen:* ]] && [ "$(printf '%s\n' "$err" | wc -l)" = 1 ] && echo yes) ;;
      127) ok=yes ;;
      126) ok=$([[ $err == prlimit:* ]] && echo yes) ;;
      139) ok=$([ "$static" = 0 ] && [ -z "$out$err" ] && echo yes) ;;
      *) ok="" ;;
    esac
    counts+="$status"$'\n'
    case $status in
      0 | 1) ((kib < lowest_run)) && lowest_run=$kib ;;
      139) highest_unstarted=$kib ;;
    esac
    if [ "$ok" != yes ]; then
      echo "FAILED: address space $kib KiB, passgen $args: status $status, stderr: $err"
      failures=$((failures + 1))
    fi
  done
done
rm -f /tmp/passgen-limit-err.$$
if ((highest_unstarted >= lowest_run)); then
  echo "FAILED: killed by SIGSEGV under $highest_unstarted KiB, above $lowest_run KiB where it ran"
  failures=$((failures + 1))
fi
echo "runs by status:"
sort <<<"$counts" | uniq -c | sed '/^ *[0-9]* $/d'
exit $((failures > 0))
