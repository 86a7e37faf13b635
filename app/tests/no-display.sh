#!/usr/bin/env bash
# The real Corvane without a display: DISPLAY not set, a DISPLAY where no X
# server answers, a platform Qt cannot open. Each ends with status 69 and
# one line on how to reach a display, never with Qt's abort, and touches no
# document. A platform that needs no display (vnc) still starts.
#
#   no-display.sh <Corvane> <LeakSanitizer suppressions>
set -euo pipefail

. "$(dirname "$0")/real-corvane.sh" "$@"
unset DISPLAY QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_SESSION_TYPE

advice="from a machine with a display, log in here with X forwarding (ssh -X you@this-machine) and start Corvane in that session."

# refused WHAT EXPECTED-LAST-LINE [VARIABLE=VALUE...]
refused() {
    local what=$1 line=$2
    shift 2
    local status=0
    env "$@" "$corvane" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq 69 ] || fail "$what: status $status: $(cat "$work/err")"
    [ "$(tail -n 1 "$work/err")" = "$line" ] || fail "$what: said: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "$what: wrote to standard output: $(cat "$work/out")"
    [ ! -e "$XDG_DATA_HOME" ] || fail "$what: made $XDG_DATA_HOME"
}

refused "no DISPLAY" "Corvane needs a display, and DISPLAY is not set: $advice"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "no DISPLAY: more than one line: $(cat "$work/err")"
refused "a DISPLAY without a server" \
    "Corvane needs a display, and display \":54321\" cannot be opened (no X server answers there, or it refused the connection): $advice" \
    DISPLAY=:54321
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "a DISPLAY without a server: more than one line: $(cat "$work/err")"
# Left to Qt, which gives up on it: Qt's own lines, then the advice.
refused "a platform Qt cannot open" "Corvane needs a display: $advice" QT_QPA_PLATFORM=no-such-platform

# VNC needs no display: it comes up and answers SIGUSR1 with its scene.
start vnc QT_QPA_PLATFORM="vnc:size=800x600:port=$((20000 + $$ % 20000))"
end "$started"
echo "without a display Corvane says how to reach one and ends with status 69; vnc still starts"
