#!/usr/bin/env bash
# Real Corvanes (offscreen) of one user and data folder. A second start hands
# over to the running one and ends with status 0 after one line naming it;
# the running one is told and runs on. A Corvane on another data folder runs
# beside it. After the running one is killed with SIGKILL (its socket left
# behind), the next start runs, and a start after that hands over to it. A
# Corvane that ends leaves no socket. Nothing here waits on a timer to judge:
# a program that hangs never answers, and the test's time-out ends it.
#
#   second-start.sh <Corvane> <LeakSanitizer suppressions>
set -euo pipefail

. "$(dirname "$0")/real-corvane.sh" "$@"
export QT_QPA_PLATFORM=offscreen
folder="$XDG_DATA_HOME/Corvane"

# start_again NAME RUNNING: a start that hands over to the Corvane RUNNING.
start_again() {
    local status=0
    "$corvane" >"$work/$1.out" 2>"$work/$1.err" || status=$?
    [ "$status" -eq 0 ] || fail "$1: status $status: $(cat "$work/$1.err")"
    local expected="Corvane is already running on $folder (process $2): its windows were brought forward."
    [ "$(cat "$work/$1.out")" = "$expected" ] || fail "$1 said: $(cat "$work/$1.out") $(cat "$work/$1.err")"
}

# told NAME COUNT: the Corvane NAME has said COUNT times that it was started again.
told() {
    until [ "$(grep -c "started again; coming forward" "$work/$1.err")" -ge "$2" ]; do
        kill -0 "$3" 2>/dev/null || fail "$1 ended: $(cat "$work/$1.err")"
        sleep 0.1
    done
}

start first
first=$started
start_again second "$first"
told first 1 "$first"
start_again third "$first"
told first 2 "$first"

start elsewhere XDG_DATA_HOME="$work/other-data"
end "$started"

[ -S "$folder/instance.socket" ] || fail "no socket in $folder"
kill -KILL "$first"
wait "$first" || true
[ -S "$folder/instance.socket" ] || fail "the killed Corvane's socket is gone; the test shows nothing"
start after-kill
next=$started
start_again fourth "$next"
told after-kill 1 "$next"
end "$next"
[ ! -e "$folder/instance.socket" ] || fail "a Corvane that ended left its socket"
echo "a second start hands over to the running Corvane, also after one was killed"
