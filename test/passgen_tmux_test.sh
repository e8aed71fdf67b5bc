#!/usr/bin/env bash
# Starts passgen in tmux as a person would at a terminal, types at it with
# send-keys and reads the screen with capture-pane.
# Usage: passgen_tmux_test.sh [EMULATOR...] PATH/TO/passgen (PASSGEN_BINARY in
# the environment wins)
set -euo pipefail

# The command tmux runs: the binary, behind an emulator such as qemu-user
# when there is one; tmux takes it as one shell command.
printf -v command '%q ' "${@:1:$#-1}" "$(realpath "${PASSGEN_BINARY:-${!#}}")"
# Without tmux the test cannot run: skipped (status 77), not failed.
command -v tmux >/dev/null || { echo "skipped: tmux is not installed (Debian package tmux)"; exit 77; }

server="passgen-test-$$"
tmux() { command tmux -L "$server" "$@"; }
trap 'tmux kill-server 2>/dev/null || true' EXIT
unset TMUX

# The pane outlives passgen, so how it ended can be read off it.
tmux new-session -d -s passgen -x 100 -y 30 "$command" \; \
  set-option -t passgen remain-on-exit on

# Waits until the screen matches an extended regular expression.
screen_shows() {
  local pattern=$1
  for _ in $(seq 100); do
    if tmux capture-pane -p -t passgen | grep -Eq -- "$pattern"; then
      return 0
    fi
    sleep 0.1
  done
  echo "FAILED: the screen never showed /$pattern/; it shows:" >&2
  tmux capture-pane -p -t passgen >&2
  exit 1
}

# Waits until the program in the pane has ended. (tmux marks the pane dead
# as soon as the program is gone; the message on the screen may come later.)
program_ends() {
  for _ in $(seq 100); do
    if [ "$(tmux display-message -p -t passgen '#{pane_dead}')" = 1 ]; then
      return 0
    fi
    sleep 0.1
  done
  echo "FAILED: passgen still runs after Ctrl-C" >&2
  exit 1
}

screen_shows '^Version 1\.0\.0$'
screen_shows '^Enter your password length: ?$'

tmux send-keys -t passgen 12 Enter
screen_shows '^Your Generated Password: [A-Za-z0-9!]{12}$'
# The next prompt before the next answer, as a person waits for it: typed
# sooner (as under an emulator, where the prompt comes late), the echo
# would stand between the password and the prompt.
screen_shows '^Enter your password length: ?$'

tmux send-keys -t passgen 0 Enter
screen_shows '^Invalid number, choose a integer positive number$'

tmux send-keys -t passgen C-c
program_ends

echo "1 passed, 0 failed"
