#!/bin/sh
# Runs the libFuzzer targets.
#   run-all.sh <dir-with-fuzzers> <seconds>: every target in the folder for that many seconds,
#     starting from the seed corpus fuzz/corpus/<target>/. New inputs go to <dir>/corpus/<target>/,
#     crashing inputs to <dir>/artifacts/.
#   run-all.sh --once <fuzzer>: the check `make test` runs for each target: every seed once, or,
#     for a target without seeds, a fixed number of runs (ONCE_RUNS) from an empty corpus. CTest
#     runs several targets on each core there, so an input's wall-clock bound is ONCE_TIMEOUT
#     seconds in place of a target's own -timeout, which measures work when the target has a core.
# Fails when a target finds a crash, a leak, undefined behaviour or a hang.
# A target's own libFuzzer flags, one a line, sit in fuzz/<target>.options and follow the common
# ones, so they win (a short -timeout and an -rss_limit_mb for a target that measures work).
set -eu

ONCE_RUNS=300
ONCE_TIMEOUT=300
here=$(cd "$(dirname "$0")" && pwd)

# The engine log writes log.txt into the working folder: point it at /dev/null.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s /dev/null "$work/log.txt"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

# Sets the positional parameters to the flags of target $1 (common ones, then its dictionary and
# its own options); the caller appends what it runs on.
target_flags() {
    name=$1
    artifacts=$2
    set -- -timeout=25 -close_fd_mask=1 -artifact_prefix="$artifacts/$name-"
    [ -f "$here/$name.dict" ] && set -- "$@" -dict="$here/$name.dict"
    if [ -f "$here/$name.options" ]; then
        while read -r flag; do
            case "$flag" in -*) set -- "$@" "$flag" ;; esac
        done <"$here/$name.options"
    fi
    for flag in "$@"; do printf '%s\n' "$flag"; done
}

if [ $# -eq 2 ] && [ "$1" = "--once" ]; then
    fuzzer=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
    name=$(basename "$fuzzer")
    mkdir -p "$work/artifacts" "$work/corpus"
    flags=$(target_flags "$name" "$work/artifacts")
    # One flag a line; none holds a line break.
    IFS='
'
    # shellcheck disable=SC2086
    set -- $flags
    unset IFS
    set -- "$@" -timeout="$ONCE_TIMEOUT"
    if [ -d "$here/corpus/$name" ]; then
        echo "== $name: each of its $(ls "$here/corpus/$name" | wc -l) seeds once"
        set -- "$@" "$here/corpus/$name"/*
    else
        echo "== $name: $ONCE_RUNS runs from an empty corpus"
        set -- "$@" -runs="$ONCE_RUNS" -seed=1 -max_len=4096 "$work/corpus"
    fi
    if ! (cd "$work" && "$fuzzer" "$@"); then
        for input in "$work/artifacts"/*; do
            [ -f "$input" ] && echo "!! $name failed on the input (base64): $(base64 -w0 "$input")" >&2
        done
        exit 1
    fi
    exit 0
fi

if [ $# -ne 2 ]; then
    echo "usage: $0 <dir-with-fuzzers> <seconds> | $0 --once <fuzzer>" >&2
    exit 2
fi
dir=$(cd "$1" && pwd)
seconds=$2

mkdir -p "$dir/artifacts"
found=0
failed=""
for fuzzer in "$dir"/*_fuzzer; do
    [ -x "$fuzzer" ] || continue
    found=$((found + 1))
    name=$(basename "$fuzzer")
    corpus="$dir/corpus/$name"
    mkdir -p "$corpus"
    flags=$(target_flags "$name" "$dir/artifacts")
    IFS='
'
    # shellcheck disable=SC2086
    set -- $flags
    unset IFS
    # A target's own options come after the defaults and take their place.
    set -- -max_total_time="$seconds" -max_len=16384 -print_final_stats=1 "$@"
    echo "== $name: ${seconds}s $*"
    # New inputs go to the first folder; the seeds, when a target has any, are only read.
    seeds=""
    [ -d "$here/corpus/$name" ] && seeds="$here/corpus/$name"
    if ! (cd "$work" && "$fuzzer" "$@" "$corpus" $seeds); then
        echo "!! $name failed; the input is in $dir/artifacts/" >&2
        failed="$failed $name"
    fi
done

if [ "$found" -eq 0 ]; then
    echo "no fuzz targets in $dir" >&2
    exit 1
fi
if [ -n "$failed" ]; then
    echo "fuzz targets that failed:$failed" >&2
    exit 1
fi
echo "all $found fuzz targets ran ${seconds}s without a finding"
