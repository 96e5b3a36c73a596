#!/bin/sh
# Tests the answer caps check (kiv_answer_caps) on the fixture answer: with a cap for every
# repeated field it writes the table, which builds; without the cap of a field two records deep,
# or with a cap row that names no field, it fails and names the row; a cap that raises the
# answer's parse past the budget writes a table that does not build.
#   answer_caps_test.sh <protoc> <kiv_answer_caps> <C++ compiler> <source folder>
protoc=$1
tool=$2
cxx=$3
source=$4
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
"$protoc" --descriptor_set_out="$tmp/fixture.desc" --include_imports -I "$here" "$here/fixture.proto" || exit 1

"$tool" "$tmp/fixture.desc" "$here/caps.txt" "$tmp/table.cpp" || { echo "FAIL: a complete caps file is refused"; exit 1; }
grep -q '"items"' "$tmp/table.cpp" || { echo "FAIL: the table lacks a field"; exit 1; }
grep -q 'uint32_t(2), uint32_t(6), [0-9]*, "items"' "$tmp/table.cpp" || { echo "FAIL: the answer's cap is not the row's"; exit 1; }
grep -q 'uint32_t(3), uint32_t(3), -1, "values"' "$tmp/table.cpp" || { echo "FAIL: a row's one cap is not the answer's"; exit 1; }
mkdir "$tmp/proto"
"$protoc" --cpp_out="$tmp/proto" -I "$here" "$here/fixture.proto" || exit 1
compile() { "$cxx" -std=c++20 -fsyntax-only -I "$tmp" -I "$source" "$1" 2>&1; }
out=$(compile "$tmp/table.cpp") || { echo "FAIL: the table does not build: $out"; exit 1; }

sed 's/^cap caps_fixture.Answer records 4$/cap caps_fixture.Answer records 10000000/' "$here/caps.txt" > "$tmp/raised.txt"
"$tool" "$tmp/fixture.desc" "$tmp/raised.txt" "$tmp/raised.cpp" || { echo "FAIL: a raised cap is refused"; exit 1; }
if out=$(compile "$tmp/raised.cpp"); then
    echo "FAIL: a cap past the budget builds"
    exit 1
fi
case "$out" in
*"the parse of caps_fixture.Answer may take more heap than the budget"*) ;;
*) echo "FAIL: the root past its budget is not named: $out"; exit 1 ;;
esac

grep -v 'Record items' "$here/caps.txt" > "$tmp/missing.txt"
if out=$("$tool" "$tmp/fixture.desc" "$tmp/missing.txt" "$tmp/missing.cpp" 2>&1); then
    echo "FAIL: a repeated field without a cap passes"
    exit 1
fi
case "$out" in
*"caps_fixture.Record.items has no cap"*) ;;
*) echo "FAIL: the field without a cap is not named: $out"; exit 1 ;;
esac

{ cat "$here/caps.txt"; echo 'cap caps_fixture.Record id 1'; } > "$tmp/stale.txt"
if out=$("$tool" "$tmp/fixture.desc" "$tmp/stale.txt" "$tmp/stale.cpp" 2>&1); then
    echo "FAIL: a cap row of no repeated field passes"
    exit 1
fi
case "$out" in
*"caps_fixture.Record.id is no repeated field"*) ;;
*) echo "FAIL: the stale row is not named: $out"; exit 1 ;;
esac
echo ok
