# Sourced by the tests that run the real Corvane: a home, data, settings and
# runtime folder of their own under $work (removed at the end, and every
# Corvane started here killed), `fail`, and starting and ending a Corvane.
# The platform is the test's to choose.
#
#   . real-corvane.sh <Corvane> <LeakSanitizer suppressions>

corvane=$1
export LSAN_OPTIONS="suppressions=$2"

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

fail() {
    echo "$*" >&2
    exit 1
}

# start NAME [VARIABLE=VALUE...]: a Corvane in the background, its id in
# $started, once it is up: past reading its documents into its event loop,
# shown by its answer to SIGUSR1 (its scene, written to $work/NAME.json).
# Its output goes to $work/NAME.out and $work/NAME.err. Nothing waits on a
# timer to judge: a program that hangs never answers, and the test's
# time-out ends it.
start() {
    local name=$1
    shift
    # Ignored until Corvane handles them: a signal before that is lost, not fatal.
    trap '' USR1 TERM
    env "$@" "$corvane" --dump-scene "$work/$name.json" >"$work/$name.out" 2>"$work/$name.err" &
    started=$!
    trap - USR1 TERM
    pids+=("$started")
    until [ -s "$work/$name.json" ]; do
        kill -0 "$started" 2>/dev/null || fail "$name ended early: $(cat "$work/$name.err")"
        kill -USR1 "$started"
        sleep 0.1
    done
}

# end PID: SIGTERM, then a clean exit with status 0.
end() {
    kill -TERM "$1"
    local status=0
    wait "$1" || status=$?
    [ "$status" -eq 0 ] || fail "Corvane $1 ended with status $status"
}
