#!/bin/sh
# Runs the script fuzzers of the game tests (ScriptFuzzTest.NewSeed on a scene of every script class,
# ScriptFuzzShellTest.NewSeed on the game shell) on new seeds, one process per seed and fuzzer:
# KIV_SCRIPT_FUZZ_SEEDS seeds (default 20) from KIV_SCRIPT_FUZZ_FIRST_SEED (default: the clock),
# each of KIV_SCRIPT_FUZZ_STEPS steps (default 20000), with every callback answer unless
# KIV_SCRIPT_FUZZ_ANSWERS picks some (see the fuzzers). A failing seed is named with the command
# that repeats it with every call printed. Fails when any seed fails.
set -eu

if [ $# -ne 1 ]; then
    echo "usage: $0 <kiv_game_tests>" >&2
    exit 2
fi
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
seeds=${KIV_SCRIPT_FUZZ_SEEDS:-20}
first=${KIV_SCRIPT_FUZZ_FIRST_SEED:-$(date +%s)}
steps=${KIV_SCRIPT_FUZZ_STEPS:-20000}
answers=${KIV_SCRIPT_FUZZ_ANSWERS:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s /dev/null "$work/log.txt"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

failed=""
seed=$first
end=$((first + seeds))
while [ "$seed" -lt "$end" ]; do
    for test in ScriptFuzzTest.NewSeed ScriptFuzzShellTest.NewSeed; do
        echo "== script fuzzer $test: seed $seed, $steps steps"
        if ! (cd "$work" && KIV_SCRIPT_FUZZ_SEED=$seed KIV_SCRIPT_FUZZ_STEPS=$steps KIV_SCRIPT_FUZZ_ANSWERS=$answers \
            "$program" --gtest_filter=$test --gtest_brief=1); then
            echo "!! seed $seed of $test failed; repeat it with:" >&2
            echo "   KIV_SCRIPT_FUZZ_SEED=$seed KIV_SCRIPT_FUZZ_STEPS=$steps KIV_SCRIPT_FUZZ_ANSWERS=$answers KIV_SCRIPT_FUZZ_TRACE=1 $program --gtest_filter=$test" >&2
            failed="$failed $test:$seed"
        fi
    done
    seed=$((seed + 1))
done

if [ -n "$failed" ]; then
    echo "script fuzzer seeds that failed:$failed" >&2
    exit 1
fi
echo "script fuzzer: $seeds seeds from $first ran $steps steps each without a finding"
