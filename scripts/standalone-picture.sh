#!/usr/bin/env bash
# Takes a picture of the standalone program's window (title bar, Options button, the editor) as it
# runs on a virtual display with a JACK dummy server, then stops both:
#   bash scripts/standalone-picture.sh <output.png> [program]
set -euo pipefail
cd "$(dirname "$0")/.."

out=$(realpath -m "$1")
program=$(realpath "${2:-build/Talvo_artefacts/Release/Standalone/Talvo}")

if [ -z "${TALVO_PICTURE_DISPLAY:-}" ]; then
    command -v import >/dev/null || { echo "needs ImageMagick's import (package imagemagick)" >&2; exit 1; }
    TALVO_PICTURE_DISPLAY=1 exec tests/run-with-display.sh bash "$0" "$out" "$program"
fi

work=$(mktemp -d)
started=()
# The program before its server; one server name for every run (the system keeps only a few).
trap 'for ((i = ${#started[@]} - 1; i >= 0; i--)); do kill -TERM "${started[i]}" 2>/dev/null || true; wait "${started[i]}" 2>/dev/null || true; done; rm -rf "$work"' EXIT

export HOME="$work" JACK_DEFAULT_SERVER=talvo-picture JACK_NO_START_SERVER=1
unset XDG_CONFIG_HOME

jackd --no-realtime -d dummy -r 48000 -p 512 >/dev/null 2>&1 &
started+=($!)
jack_wait -w -t 10 >/dev/null 2>&1

"$program" >/dev/null 2>&1 &
started+=($!)

for _ in $(seq 1 200); do
    window=$(xdotool search --onlyvisible --name '^Talvo$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "the program showed no window" >&2; exit 1; }

sleep 1 # the editor's first paints
import -window "$window" "$out"
echo "wrote $out"
