#!/usr/bin/env bash
# Runs a command under a virtual display of its own, then stops that display by its process id.
#   tests/run-with-display.sh <command> [arguments...]
set -uo pipefail

command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }

displayFile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$displayFile" 2>/dev/null &
xvfbPid=$!
trap 'kill "$xvfbPid" 2>/dev/null; wait "$xvfbPid" 2>/dev/null; rm -f "$displayFile"' EXIT

# Xvfb writes its display number once it accepts clients.
for _ in $(seq 1 100); do
    [ -s "$displayFile" ] && break
    kill -0 "$xvfbPid" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
[ -s "$displayFile" ] || { echo "Xvfb gave no display within 10 s" >&2; exit 1; }

export DISPLAY=":$(head -n 1 "$displayFile")"
"$@"
