#!/bin/sh
# Runs every libFuzzer target in <dir> for <seconds> seconds each, starting from the seed corpus
# fuzz/corpus/<target>/. New inputs go to <dir>/corpus/<target>/, crashing inputs to
# <dir>/artifacts/. Fails when any target finds a crash, a leak, undefined behaviour or a hang.
# A target's own libFuzzer flags, one a line, sit in fuzz/<target>.options and follow the common
# ones, so they win (a short -timeout and an -rss_limit_mb for a target that measures work).
set -eu

if [ $# -ne 2 ]; then
    echo "usage: $0 <dir-with-fuzzers> <seconds>" >&2
    exit 2
fi
dir=$(cd "$1" && pwd)
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)

# The engine log writes log.txt into the working folder: point it at /dev/null.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s /dev/null "$work/log.txt"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

mkdir -p "$dir/artifacts"
found=0
failed=""
for fuzzer in "$dir"/*_fuzzer; do
    [ -x "$fuzzer" ] || continue
    found=$((found + 1))
    name=$(basename "$fuzzer")
    corpus="$dir/corpus/$name"
    mkdir -p "$corpus"
    set -- -max_total_time="$seconds" -timeout=25 -max_len=16384 -close_fd_mask=1 \
        -artifact_prefix="$dir/artifacts/$name-" -print_final_stats=1
    [ -f "$here/$name.dict" ] && set -- "$@" -dict="$here/$name.dict"
    if [ -f "$here/$name.options" ]; then
        while read -r flag; do
            case "$flag" in -*) set -- "$@" "$flag" ;; esac
        done <"$here/$name.options"
    fi
    echo "== $name: ${seconds}s"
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
