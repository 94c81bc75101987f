#!/usr/bin/env bash
# Runs a command under a virtual display of its own, then stops that display by its process id.
#   tests/run-with-display.sh <command> [arguments...]
# The display numbers start at 100: a program that finds no DISPLAY falls back to :0, and tests
# that run without a display must never reach one of these.
set -uo pipefail

command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }

displayFile=$(mktemp)
xvfbPid=""
trap '[ -n "$xvfbPid" ] && { kill "$xvfbPid" 2>/dev/null; wait "$xvfbPid" 2>/dev/null; }; rm -f "$displayFile"' EXIT

# Xvfb writes the display number once it accepts clients, and exits when the number is taken.
startXvfb() {
    : >"$displayFile"
    Xvfb ":$1" -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$displayFile" 2>/dev/null &
    xvfbPid=$!
    for _ in $(seq 1 100); do
        [ -s "$displayFile" ] && return 0
        kill -0 "$xvfbPid" 2>/dev/null || { wait "$xvfbPid" 2>/dev/null; xvfbPid=""; return 1; }
        sleep 0.1
    done
    return 1
}

first=$((100 + $$ % 100))
for offset in $(seq 0 99); do
    startXvfb $((100 + (first - 100 + offset) % 100)) && break
done
[ -s "$displayFile" ] || { echo "no virtual display could be started" >&2; exit 1; }

export DISPLAY=":$(head -n 1 "$displayFile")"
"$@"
