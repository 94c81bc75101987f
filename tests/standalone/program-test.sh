#!/usr/bin/env bash
# The built standalone program as a user meets it, on the virtual display this runs under
# (tests/run-with-display.sh), with a JACK dummy server and a home folder of the test's own:
#   program-test.sh <scenario> <Talvo> <TalvoJackProbe> <TalvoSettingsProbe>
# plays              it shows its window, registers its outputs with JACK and streams finite samples;
# close              its close button, after RANDOMIZE, leaves the new sound in the settings file;
# sigterm            so does the SIGTERM a desktop sends at log-out;
# sigint             and Ctrl+C;
# sighup             and the terminal closing;
# second-start       a second start exits at once with no window while the first keeps running,
#                    and a first that is killed leaves no lock behind;
# broken-settings    a settings file that does not load as settings is kept aside byte for byte,
#                    one kind after another, and the next sound goes to a fresh file;
# two-users          another user's program runs beside this user's, and each user's own second
#                    start exits;
# unwritable-folder  another user's program with a settings folder it cannot write says that
#                    changes will not be kept, and still starts and plays;
# unmovable-settings a broken file that cannot be moved aside is left as it is, and the user is told.
# The test runs as root, whom permission bits do not stop: what needs them runs as another user.
set -euo pipefail

scenario=$1 program=$2 jackProbe=$3 settingsProbe=$4

work=$(mktemp -d)
# The other user only passes through, into folders of its own.
chmod 711 "$work"
declare -A pidOf waitOn
started=()
# Last started first, so a server outlives its clients and leaves the system's list of servers.
stopStarted() {
    for ((i = ${#started[@]} - 1; i >= 0; i--)); do
        kill -TERM "${pidOf[${started[i]}]}" 2>/dev/null || true
        wait "${waitOn[${started[i]}]}" 2>/dev/null || true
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

# This user: a home and a runtime folder of the test's own, so the instance lock is the test's too.
newHome() {
    export HOME="$work/$1"
    mkdir -p "$HOME"
    settings="$HOME/.config/Talvo/Talvo.settings"
}
newHome home
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset XDG_CONFIG_HOME
# One name for every run: the program tests run one at a time, and the system keeps only a few
# server names, taking one back only for a server of the same name.
export JACK_DEFAULT_SERVER=talvo-program-test JACK_NO_START_SERVER=1

# The other user, with a home, a runtime folder and a JACK server of its own. Its programs are
# copies, since the build may sit in a folder it cannot enter.
otherUser=nobody
otherHome="$work/other-home" otherRun="$work/other-run" otherBin="$work/other-bin"
otherSettings="$otherHome/.config/Talvo/Talvo.settings"
asOther() {
    runuser -u "$otherUser" -- env HOME="$otherHome" XDG_RUNTIME_DIR="$otherRun" \
        JACK_DEFAULT_SERVER=talvo-program-test-other "$@"
}
prepareOther() {
    install -d -m 700 -o "$otherUser" -g "$(id -gn "$otherUser")" "$otherHome" "$otherRun"
    install -d -m 755 "$otherBin"
    install -m 755 "$program" "$jackProbe" "$otherBin/"
}

# launch <name> self|other <command...>: starts the command in the background, its output in
# <name>.log; pidOf[name] is the command's own process (to signal), waitOn[name] the one to wait for.
launch() {
    local name=$1 who=$2
    shift 2
    if [ "$who" = other ]; then
        # runuser stays as the parent and kills its child 2 s after a signal of its own, so the
        # command itself is signalled: it writes its process id, then becomes the command.
        asOther sh -c 'echo $$ >"$0"; exec "$@"' "$otherRun/$name.pid" "$@" >"$work/$name.log" 2>&1 &
        waitOn[$name]=$!
        waitFor 5 test -s "$otherRun/$name.pid" || fail "$name did not start"
        pidOf[$name]=$(cat "$otherRun/$name.pid")
    else
        "$@" >"$work/$name.log" 2>&1 &
        waitOn[$name]=$! pidOf[$name]=$!
    fi
    started+=("$name")
}

startJack() {
    if [ "$1" = other ]; then
        launch jackd-other other jackd --no-realtime -d dummy -r 48000 -p 512
        asOther jack_wait -w -t 10 >/dev/null 2>&1 || fail "the other user's JACK server did not start"
    else
        launch jackd self jackd --no-realtime -d dummy -r 48000 -p 512
        jack_wait -w -t 10 >/dev/null 2>&1 || fail "the JACK server did not start"
    fi
}

# startProgram <name> [other]
startProgram() {
    if [ "${2:-self}" = other ]; then
        launch "$1" other "$otherBin/Talvo"
    else
        launch "$1" self "$program"
    fi
}

talvoWindows() { xdotool search --onlyvisible --name '^Talvo$' 2>/dev/null || true; }
windowOf() { xdotool search --onlyvisible --pid "${pidOf[$1]}" --name '^Talvo$' 2>/dev/null || true; }
hasWindow() { [ -n "$(windowOf "$1")" ]; }
# hasOutputs [asOther]: on this user's JACK server, or on the other user's.
hasOutputs() { "$@" jack_lsp 2>/dev/null | grep -qx 'Talvo:out_2'; }
isGone() { ! kill -0 "${pidOf[$1]}" 2>/dev/null; }

# waitForWindow <name>: and where its editor sits. The editor fills the window below its title
# bar, one border pixel in from each side.
waitForWindow() {
    waitFor 20 hasWindow "$1" || fail "no window of $1 within 20 s"
    eval "$(xdotool getwindowgeometry --shell "$(windowOf "$1" | head -n 1)")"
    editorX=$((X + 1))
    editorY=$((Y + HEIGHT - 661 - 1))
}

clickAt() { xdotool mousemove "$1" "$2" click 1; }
randomise() {
    clickAt $((editorX + 97)) $((editorY + 197))
    sleep 0.5
}

# expectExitWithin <name> <seconds> [code]
expectExitWithin() {
    waitFor "$2" isGone "$1" || fail "$1 still running $2 s after the quit request"
    local code=0
    wait "${waitOn[$1]}" || code=$?
    [ "$code" -eq "${3:-0}" ] || fail "$1: exit code $code"
}

# The sound a settings file keeps against a new processor's: RANDOMIZE leaves "sub" and "out"
# alone and draws the other 29, so many must differ.
expectRandomisedSoundStored() {
    local file=$1
    [ -f "$file" ] || fail "no settings file at $file"
    "$settingsProbe" state "$file" >"$work/stored.txt" || fail "no filterState in $file"
    "$settingsProbe" defaults >"$work/defaults.txt"
    local changed
    changed=$(join "$work/stored.txt" "$work/defaults.txt" | awk '$2 != $3 { print $1 }')
    for id in sub out; do
        ! grep -qx "$id" <<<"$changed" || fail "\"$id\" changed: $(grep "^$id " "$work/stored.txt")"
    done
    [ "$(wc -l <<<"$changed")" -ge 20 ] || fail "the stored sound is not the randomised one: $changed"
}

# expectSaid <name> <text>: the program's standard error has exactly one line holding the text.
expectSaid() {
    [ "$(grep -cF -- "$2" "$work/$1.log")" -eq 1 ] || fail "$1 did not say \"$2\" once"
}

# What is at a path, byte for byte: a file's bytes or a folder's file names and bytes.
contentOf() {
    if [ -d "$1" ]; then
        (cd "$1" && find . -type f | sort | xargs -r sha256sum)
    else
        sha256sum <"$1"
    fi
}

# The broken settings files: each row makes one in the settings folder of $settings' home.
makeGarbage() { printf 'not settings at all \001\002\n\303\251' >"$1"; }
makeTruncated() { printf '<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n  <VALUE name="windowX" val="40"/>\n  <VALUE name="filterSt' >"$1"; }
makeOtherRoot() { printf '<?xml version="1.0"?>\n<SETTINGS>\n  <VALUE name="windowX" val="40"/>\n</SETTINGS>\n' >"$1"; }
makeFolder() { mkdir "$1" && echo kept >"$1/inside.txt"; }
# The user's real sound, in a file the user may not read.
makeUnreadable() {
    "$settingsProbe" seed "$1" || fail "could not seed $1"
    chown "$otherUser" "$1" && chmod 000 "$1"
}

# brokenFileKept <row> self|other: the program starts over a broken file, names both places once,
# keeps the bytes beside it and stores the next sound in a fresh file.
brokenFileKept() {
    local row=$1 who=$2 file folder
    if [ "$who" = other ]; then
        file=$otherSettings
        install -d -o "$otherUser" "$otherHome/.config" "$otherHome/.config/Talvo"
    else
        newHome "home-$row"
        file=$settings
        mkdir -p "$(dirname "$file")"
    fi
    folder=$(dirname "$file")
    "make$row" "$file"
    local before
    before=$(contentOf "$file")

    startProgram "talvo-$row" "$who"
    waitForWindow "talvo-$row"
    randomise
    kill -TERM "${pidOf[talvo-$row]}"
    expectExitWithin "talvo-$row" 20

    local aside
    aside=$(find "$folder" -maxdepth 1 -name 'Talvo.settings.unreadable-*')
    [ "$(wc -w <<<"$aside")" -eq 1 ] || fail "$row: kept aside: ${aside:-nothing}"
    [[ $(basename "$aside") =~ ^Talvo\.settings\.unreadable-[0-9]{8}-[0-9]{4}$ ]] || fail "$row: named $aside"
    [ "$(contentOf "$aside")" = "$before" ] || fail "$row: the bytes kept aside differ from the file's"
    expectSaid "talvo-$row" "$file could not be read as settings; it was moved to $aside"
    expectRandomisedSoundStored "$file"
    echo "kept: $row"
}

case $scenario in
    plays)
        startJack self
        startProgram first
        waitForWindow first
        waitFor 10 hasOutputs || fail "no JACK outputs within 10 s"
        "$jackProbe" 2 Talvo:out_1 Talvo:out_2 >"$work/probe.log" 2>&1 || fail "the outputs: $(cat "$work/probe.log")"
        cat "$work/probe.log"
        ;;
    close | sigterm | sigint | sighup)
        startJack self
        if [ "$scenario" = sighup ]; then
            # A SIGHUP ignored from the start (nohup) would rightly be kept ignored.
            launch first self env --default-signal=HUP "$program"
        else
            startProgram first
        fi
        waitForWindow first
        waitFor 10 hasOutputs || fail "no JACK outputs within 10 s"
        randomise
        case $scenario in
            close) clickAt $((X + WIDTH - 14)) $((Y + 13)) ;;
            sigterm) kill -TERM "${pidOf[first]}" ;;
            sigint) kill -INT "${pidOf[first]}" ;;
            sighup) kill -HUP "${pidOf[first]}" ;;
        esac
        expectExitWithin first 20
        expectRandomisedSoundStored "$settings"
        ;;
    second-start)
        startJack self
        startProgram first
        waitForWindow first
        startProgram second
        expectExitWithin second 10
        kill -0 "${pidOf[first]}" 2>/dev/null || fail "the first instance went away"
        [ "$(talvoWindows | wc -l)" -eq 1 ] || fail "windows named Talvo: $(talvoWindows | wc -l)"
        kill -KILL "${pidOf[first]}"
        expectExitWithin first 10 137
        "$settingsProbe" wait-unlocked 5 || fail "a killed instance left its lock held"
        ;;
    broken-settings)
        prepareOther
        for row in Garbage Truncated OtherRoot Folder; do
            brokenFileKept "$row" self
        done
        brokenFileKept Unreadable other
        ;;
    two-users)
        startJack self
        prepareOther
        startJack other
        startProgram first
        waitForWindow first
        startProgram other-first other
        waitForWindow other-first
        waitFor 10 hasOutputs asOther || fail "no JACK outputs of the other user's program within 10 s"
        startProgram other-second other
        expectExitWithin other-second 10
        startProgram second
        expectExitWithin second 10
        kill -0 "${pidOf[first]}" 2>/dev/null || fail "this user's program went away"
        kill -0 "${pidOf[other-first]}" 2>/dev/null || fail "the other user's first program went away"
        [ "$(talvoWindows | wc -l)" -eq 2 ] || fail "windows named Talvo: $(talvoWindows | wc -l), not one per user"
        ;;
    unwritable-folder)
        prepareOther
        startJack other
        # The other user's settings folder is root's.
        install -d -o "$otherUser" "$otherHome/.config"
        install -d -m 755 "$otherHome/.config/Talvo"
        startProgram other-first other
        waitForWindow other-first
        expectSaid other-first "the settings folder $otherHome/.config/Talvo cannot be written; changes will not be kept"
        asOther "$otherBin/TalvoJackProbe" 2 Talvo:out_1 Talvo:out_2 >"$work/probe.log" 2>&1 \
            || fail "the outputs: $(cat "$work/probe.log")"
        kill -TERM "${pidOf[other-first]}"
        expectExitWithin other-first 20
        [ -z "$(ls -A "$otherHome/.config/Talvo")" ] || fail "written: $(ls -A "$otherHome/.config/Talvo")"
        ;;
    unmovable-settings)
        prepareOther
        # A broken file the other user may read, in a folder of root's where it cannot be moved.
        install -d -o "$otherUser" "$otherHome/.config"
        install -d -m 755 "$otherHome/.config/Talvo"
        makeGarbage "$otherSettings"
        before=$(contentOf "$otherSettings")
        startProgram other-first other
        waitForWindow other-first
        expectSaid other-first "$otherSettings could not be read as settings; it could not be moved aside"
        expectSaid other-first "nothing will be saved"
        randomise
        kill -TERM "${pidOf[other-first]}"
        expectExitWithin other-first 20
        [ "$(contentOf "$otherSettings")" = "$before" ] || fail "the broken file changed"
        [ "$(ls -A "$otherHome/.config/Talvo")" = Talvo.settings ] || fail "beside it: $(ls -A "$otherHome/.config/Talvo")"
        ;;
    *)
        fail "no such scenario"
        ;;
esac

echo "passed: $scenario"
