#!/bin/sh
# Tests cmake/TestSuites.cmake: a test folder holds two stand-in GoogleTest programs, one whose
# listing fails and one that lists a suite. CTest must run the second program's suite and report
# the first as one failing test named after it.
#   tools/test-suites-test.sh
suites=$(cd "$(dirname "$0")/.." && pwd)/cmake/TestSuites.cmake
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
status=0

fail() {
    echo "FAIL: $1"
    status=1
}

cat > "$tmp/broken" <<'PROGRAM'
#!/bin/sh
echo "cannot start: a library is missing" >&2
exit 3
PROGRAM
cat > "$tmp/working" <<'PROGRAM'
#!/bin/sh
if [ "$1" = --gtest_list_tests ]; then
    printf 'Alpha.\n  first\n  second\n'
    exit 0
fi
[ "$1" = --gtest_filter=Alpha.* ] && echo "ran $1" > ran.txt
PROGRAM
chmod +x "$tmp/broken" "$tmp/working"

for program in broken working; do
    cat >> "$tmp/CTestTestfile.cmake" <<SCRIPT
set(KIV_SUITES_EXE "$tmp/$program")
set(KIV_SUITES_PREFIX $program)
set(KIV_SUITES_OUT "$tmp/${program}_suites.cmake")
set(KIV_SUITES_DIR "$tmp")
set(KIV_SUITES_LOCK "")
set(KIV_SUITES_ENVIRONMENT "")
include("$suites")
SCRIPT
done

for run in 1 2; do # the failed listing is not kept: the second run lists again
    out=$(cd "$tmp" && rm -f ran.txt && ctest --output-on-failure 2>&1)
    code=$?
    [ $code -ne 0 ] || fail "run $run: ctest passed with a program whose listing failed"
    printf '%s\n' "$out" | grep -q 'working\.Alpha .*Passed' || fail "run $run: the working program's suite did not pass"
    grep -q 'ran --gtest_filter=Alpha\.\*' "$tmp/ran.txt" 2>/dev/null || fail "run $run: the suite's filter did not reach the program"
    printf '%s\n' "$out" | grep -q 'broken\.LISTING_FAILED .*Failed' || fail "run $run: no failing broken.LISTING_FAILED"
    printf '%s\n' "$out" | grep -q 'cannot start: a library is missing' || fail "run $run: the listing's error is not shown"
    printf '%s\n' "$out" | grep -q 'failed out of 2$' || fail "run $run: expected two tests"
    [ ! -e "$tmp/broken_suites.cmake" ] || fail "run $run: a failed listing was kept"
    [ $status -eq 0 ] || { printf '%s\n' "$out"; exit 1; }
done
echo "TestSuites.cmake: all cases pass"
