#!/bin/sh
# Runs the program from its build folder. Without ORLQ_DEFINE_URL it first starts the local
# stand-in server with the sample game, points the program at it and stops it when the program
# ends; with ORLQ_DEFINE_URL set the program reaches that service and no stand-in starts.
# usage: tools/run-with-standin.sh <build folder>
set -eu
build=$(cd "${1:?usage: $0 <build folder>}" && pwd)
program="$build/sources/root/orlq"
standin="$build/tools/standin/orlq_standin"

if [ -n "${ORLQ_DEFINE_URL:-}" ]; then
    cd "$build" && exec "$program"
fi

run=$(mktemp -d "${TMPDIR:-/tmp}/orlq-run.XXXXXX")
standin_pid=""
program_pid=""
stop() {
    if [ -n "$standin_pid" ]; then
        kill -TERM "$standin_pid" 2>/dev/null || true
        wait "$standin_pid" 2>/dev/null || true
    fi
    rm -rf "$run"
}
trap stop EXIT
# A termination or interrupt closes the program's window (the stand-in goes when it has ended).
forward() {
    if [ -n "$program_pid" ]; then kill -TERM "$program_pid" 2>/dev/null || true; else exit 143; fi
}
trap forward INT TERM

"$standin" --env "$run/env" > "$run/standin.log" 2>&1 &
standin_pid=$!
tries=0
while [ ! -s "$run/env" ]; do
    if ! kill -0 "$standin_pid" 2>/dev/null || [ "$tries" -ge 300 ]; then
        echo "the stand-in server did not start:" >&2
        cat "$run/standin.log" >&2
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.1
done
. "$run/env"
export ORLQ_DEFINE_URL ORLQ_SERVER_URL ORLQ_CA_FILE
echo "Playing the sample against the local stand-in server ($ORLQ_SERVER_URL)"
cd "$build"
"$program" &
program_pid=$!
# wait returns early when a trapped signal arrives: wait again until the program has ended.
status=0
while :; do
    wait "$program_pid" && status=0 || status=$?
    kill -0 "$program_pid" 2>/dev/null || break
done
exit "$status"
