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

. "$(dirname "$0")/real-corvane.sh" "$@"
export QT_QPA_PLATFORM=offscreen
umask 022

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
    rm -rf "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
    mkdir -p "$XDG_DATA_HOME/Corvane"
    for document in "${documents[@]}"; do make_odd "$kind" "$XDG_DATA_HOME/Corvane/$document.json"; done
    start "documents-$kind"
    end "$started"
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
