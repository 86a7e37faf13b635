#!/usr/bin/env bash
# Starts the real Corvane on the default scene under a virtual X server,
# waits until its "Simulated desktop" window is up, ends it with SIGTERM and
# expects a clean exit with status 0 and no document written.
#
#   corvane-under-xvfb.sh <Corvane> <LeakSanitizer suppressions>
#
# Qt's D-Bus thread leaks one block inside libdbus whenever a window is
# shown on a real X server; the suppressions name only that library and
# Qt's vnc plugin.
set -euo pipefail

. "$(dirname "$0")/real-corvane.sh" "$@"
unset QT_QPA_PLATFORM

status=0
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
    "$1" &
    pid=$!
    # Up: its window is mapped (generous: a loaded machine may take long).
    for _ in $(seq 1 1200); do
        if xdotool search --onlyvisible --name "^Simulated desktop$" >/dev/null 2>&1; then break; fi
        if ! kill -0 "$pid" 2>/dev/null; then wait "$pid"; exit 3; fi
        sleep 0.1
    done
    xdotool search --onlyvisible --name "^Simulated desktop$" >/dev/null
    sleep 1
    kill -TERM "$pid"
    wait "$pid"
' _ "$corvane" || status=$?

if [ "$status" -ne 0 ]; then
    echo "Corvane ended with status $status" >&2
    exit 1
fi
documents=$(find "$XDG_DATA_HOME" -name '*.json' 2>/dev/null || true)
if [ -n "$documents" ]; then
    echo "documents were written: $documents" >&2
    exit 1
fi
echo "Corvane came up under Xvfb and ended cleanly on SIGTERM"
