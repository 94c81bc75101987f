#!/usr/bin/env bash
# The built standalone program as a user meets it, on the virtual display this runs under
# (tests/run-with-display.sh), with a JACK dummy server and a home folder of the test's own:
#   program-test.sh <scenario> <Talvo> <TalvoJackProbe> <TalvoSettingsProbe>
# plays         it shows its window, registers its outputs with JACK and streams finite samples;
# close         its close button, after RANDOMIZE, leaves the new sound in the settings file;
# sigterm       so does the SIGTERM a desktop sends at log-out;
# sigint        and Ctrl+C;
# sighup        and the terminal closing;
# second-start  a second start exits at once with no window while the first keeps running.
set -euo pipefail

scenario=$1 program=$2 jackProbe=$3 settingsProbe=$4

work=$(mktemp -d)
started=()
# Last started first, so the server outlives its clients and leaves the system's list of servers.
stopStarted() {
    for ((i = ${#started[@]} - 1; i >= 0; i--)); do
        kill -TERM "${started[i]}" 2>/dev/null || true
        wait "${started[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap stopStarted EXIT

fail() {
    echo "FAIL ($scenario): $*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

# waitFor <seconds> <command...>: true as soon as the command succeeds, false when time runs out.
waitFor() {
    local tries=$(($1 * 10))
    shift
    for _ in $(seq 1 "$tries"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

export HOME="$work/home"
mkdir -p "$HOME"
unset XDG_CONFIG_HOME
# One name for every run: the program tests run one at a time, and the system keeps only a few
# server names, taking one back only for a server of the same name.
export JACK_DEFAULT_SERVER=talvo-program-test JACK_NO_START_SERVER=1
settings="$HOME/.config/Talvo/Talvo.settings"

jackd --no-realtime -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
started+=($!)
jack_wait -w -t 10 >/dev/null 2>&1 || fail "the JACK server did not start"

talvoWindows() { xdotool search --onlyvisible --name '^Talvo$' 2>/dev/null || true; }
hasWindow() { [ -n "$(talvoWindows)" ]; }
hasOutputs() { jack_lsp 2>/dev/null | grep -qx 'Talvo:out_2'; }
isGone() { ! kill -0 "$1" 2>/dev/null; }

startProgram() {
    "$program" >"$work/talvo-$1.log" 2>&1 &
    started+=($!)
    lastStarted=$!
}

startProgram first
talvo=$lastStarted
waitFor 20 hasWindow || fail "no window within 20 s"
waitFor 10 hasOutputs || fail "no JACK outputs within 10 s"

# The editor fills the window below its title bar, one border pixel in from each side.
window=$(talvoWindows | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
editorX=$((X + 1))
editorY=$((Y + HEIGHT - 661 - 1))

clickAt() { xdotool mousemove "$1" "$2" click 1; }

expectExitWithin() {
    waitFor "$2" isGone "$1" || fail "still running $2 s after the quit request"
    local code=0
    wait "$1" || code=$?
    [ "$code" -eq 0 ] || fail "exit code $code"
}

# The sound the settings file keeps against a new processor's: RANDOMIZE leaves "sub" and "out"
# alone and draws the other 29, so many must differ.
expectRandomisedSoundStored() {
    [ -f "$settings" ] || fail "no settings file at $settings"
    "$settingsProbe" state "$settings" >"$work/stored.txt" || fail "no filterState in the settings"
    "$settingsProbe" defaults >"$work/defaults.txt"
    local changed
    changed=$(join "$work/stored.txt" "$work/defaults.txt" | awk '$2 != $3 { print $1 }')
    for id in sub out; do
        ! grep -qx "$id" <<<"$changed" || fail "\"$id\" changed: $(grep "^$id " "$work/stored.txt")"
    done
    [ "$(wc -l <<<"$changed")" -ge 20 ] || fail "the stored sound is not the randomised one: $changed"
}

case $scenario in
    plays)
        "$jackProbe" 2 Talvo:out_1 Talvo:out_2 >"$work/probe.log" 2>&1 || fail "the outputs: $(cat "$work/probe.log")"
        cat "$work/probe.log"
        ;;
    close | sigterm | sigint | sighup)
        clickAt $((editorX + 97)) $((editorY + 197))
        sleep 0.5
        case $scenario in
            close) clickAt $((X + WIDTH - 14)) $((Y + 13)) ;;
            sigterm) kill -TERM "$talvo" ;;
            sigint) kill -INT "$talvo" ;;
            sighup) kill -HUP "$talvo" ;;
        esac
        expectExitWithin "$talvo" 20
        expectRandomisedSoundStored
        ;;
    second-start)
        startProgram second
        second=$lastStarted
        expectExitWithin "$second" 10
        kill -0 "$talvo" 2>/dev/null || fail "the first instance went away"
        [ "$(talvoWindows | wc -l)" -eq 1 ] || fail "windows named Talvo: $(talvoWindows | wc -l)"
        ;;
    *)
        fail "no such scenario"
        ;;
esac

echo "passed: $scenario"
