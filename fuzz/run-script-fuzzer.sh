#!/bin/sh
# Runs the script fuzzers of the game tests (ScriptFuzzTest.NewSeed on a scene of every script class,
# ScriptFuzzShellTest.NewSeed on the game shell) on new seeds, one process per seed and fuzzer:
# KIV_SCRIPT_FUZZ_SEEDS seeds (default 20) from KIV_SCRIPT_FUZZ_FIRST_SEED (default: the clock),
# each of KIV_SCRIPT_FUZZ_STEPS steps (default 20000), with every callback answer unless
# KIV_SCRIPT_FUZZ_ANSWERS picks some (see the fuzzers), KIV_SCRIPT_FUZZ_JOBS seeds at once (default:
# the cores). Odd seeds load the game's fonts (KIV_SCRIPT_FUZZ_FONTS=1), so long texts reach the
# fitting. A failing seed is named with the command that repeats it with every call printed.
# A call whose processor time passes its bound fails its seed, named with the seed.
# Fails when any seed fails.
set -eu

# One seed of both fuzzers, in its own folder: prints its outcome and, on a failure, its output.
if [ $# -eq 3 ] && [ "$1" = "--seed" ]; then
    program=$2
    seed=$3
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    ln -s /dev/null "$work/log.txt"
    export KIV_SCRIPT_FUZZ_FONTS=$((seed % 2))
    status=0
    for test in ScriptFuzzTest.NewSeed ScriptFuzzShellTest.NewSeed; do
        if (cd "$work" && KIV_SCRIPT_FUZZ_SEED=$seed "$program" --gtest_filter=$test --gtest_brief=1) \
            >"$work/out.txt" 2>&1; then
            slowest=$(sed -n 's/^script fuzzer: seed [0-9]*: the slowest call was //p' "$work/out.txt")
            echo "== script fuzzer $test: seed $seed, $KIV_SCRIPT_FUZZ_STEPS steps (slowest: $slowest): clean"
        else
            cat "$work/out.txt" >&2
            echo "!! seed $seed of $test failed; repeat it with:" >&2
            echo "   KIV_SCRIPT_FUZZ_FONTS=$KIV_SCRIPT_FUZZ_FONTS KIV_SCRIPT_FUZZ_SEED=$seed KIV_SCRIPT_FUZZ_STEPS=$KIV_SCRIPT_FUZZ_STEPS KIV_SCRIPT_FUZZ_ANSWERS=$KIV_SCRIPT_FUZZ_ANSWERS KIV_SCRIPT_FUZZ_TIME_CHECK=1 KIV_SCRIPT_FUZZ_TRACE=1 $program --gtest_filter=$test" >&2
            echo "FAILED $test:$seed"
            status=1
        fi
    done
    exit $status
fi

if [ $# -ne 1 ]; then
    echo "usage: $0 <kiv_game_tests>" >&2
    exit 2
fi
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
seeds=${KIV_SCRIPT_FUZZ_SEEDS:-20}
first=${KIV_SCRIPT_FUZZ_FIRST_SEED:-$(date +%s)}
jobs=${KIV_SCRIPT_FUZZ_JOBS:-$(nproc)}
export KIV_SCRIPT_FUZZ_STEPS="${KIV_SCRIPT_FUZZ_STEPS:-20000}"
export KIV_SCRIPT_FUZZ_ANSWERS="${KIV_SCRIPT_FUZZ_ANSWERS:-}"
# Every call's processor time is checked against its bound (see ScriptFuzzer::kCallSeconds).
export KIV_SCRIPT_FUZZ_TIME_CHECK=1
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

results=$(mktemp)
trap 'rm -f "$results"' EXIT
seq "$first" $((first + seeds - 1)) | xargs -P "$jobs" -I{} "$0" --seed "$program" {} | tee "$results" || true
failed=$(sed -n 's/^FAILED //p' "$results" | tr '\n' ' ')
if [ -n "$failed" ]; then
    echo "script fuzzer seeds that failed: $failed" >&2
    exit 1
fi
clean=$(grep -c ': clean$' "$results" || true)
if [ "$clean" -ne $((2 * seeds)) ]; then
    echo "script fuzzer: $clean of $((2 * seeds)) runs reported" >&2
    exit 1
fi
echo "script fuzzer: $seeds seeds from $first ran $KIV_SCRIPT_FUZZ_STEPS steps each without a finding"
