#!/usr/bin/env bash
# The real Corvane (offscreen) on odd files in place of its documents and of
# its scene: a FIFO, a link to /dev/zero and a file over the 16 MiB a
# document may have. Such a scene ends the program at once with status 2.
# With such documents it starts: it gets past reading them into its event
# loop (shown by its answer to SIGUSR1, the scene it writes), keeps each of
# them aside, and ends cleanly on SIGTERM. Nothing here waits on a timer to
# judge: a program that hangs never answers, and the test's time-out ends it.
# The settings file it creates is private (0600 in a 0700 folder).
#
#   odd-files.sh <Corvane> <LeakSanitizer suppressions>
set -euo pipefail

corvane=$1
export LSAN_OPTIONS="suppressions=$2"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
       XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
umask 022

fail() {
    echo "$*" >&2
    exit 1
}

make_odd() { # kind path
    case $1 in
        fifo) mkfifo "$2" ;;
        zero) ln -s /dev/zero "$2" ;;
        huge) truncate -s 17M "$2" ;;
    esac
}

for kind in fifo zero huge; do
    scene="$work/$kind-scene.json"
    make_odd "$kind" "$scene"
    status=0
    "$corvane" --scene "$scene" 2>"$work/stderr" || status=$?
    [ "$status" -eq 2 ] || fail "a $kind scene: status $status, expected 2"
    grep -qF "$scene" "$work/stderr" || fail "a $kind scene: the message does not name it: $(cat "$work/stderr")"
done

documents=(settings layouts projects closed names history)
for kind in fifo zero huge; do
    rm -rf "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$work/dump.json"
    mkdir -p "$XDG_DATA_HOME/Corvane"
    for document in "${documents[@]}"; do make_odd "$kind" "$XDG_DATA_HOME/Corvane/$document.json"; done
    # Ignored until Corvane handles them, which it does once the documents
    # are read: a signal before that is lost, not fatal.
    trap '' USR1 TERM
    "$corvane" --dump-scene "$work/dump.json" >"$work/output" 2>&1 &
    pid=$!
    trap - USR1 TERM
    until [ -s "$work/dump.json" ]; do
        kill -0 "$pid" 2>/dev/null || fail "documents of kind $kind: Corvane ended early: $(cat "$work/output")"
        kill -USR1 "$pid"
        sleep 0.1
    done
    kill -TERM "$pid"
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "documents of kind $kind: status $status: $(cat "$work/output")"
    for document in "${documents[@]}"; do
        [ -e "$XDG_DATA_HOME/Corvane/$document.json.unreadable" ] ||
            [ -L "$XDG_DATA_HOME/Corvane/$document.json.unreadable" ] ||
            fail "documents of kind $kind: $document.json was not kept aside"
    done
done
[ -c /dev/zero ] || fail "/dev/zero was moved"

ini="$XDG_CONFIG_HOME/Corvane/Corvane.ini"
[ -f "$ini" ] || fail "no $ini"
[ "$(stat -c %a "$ini")" = 600 ] || fail "$ini has mode $(stat -c %a "$ini")"
[ "$(stat -c %a "$(dirname "$ini")")" = 700 ] || fail "its folder has mode $(stat -c %a "$(dirname "$ini")")"
echo "odd scenes end with status 2; odd documents are kept aside and Corvane starts"
