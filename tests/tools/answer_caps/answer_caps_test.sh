#!/bin/sh
# Tests the answer caps check (kiv_answer_caps) on the fixture answer: with a cap for every
# repeated field it writes the table; without the cap of a field two records deep, or with a cap
# row that names no field, it fails and names the row.
#   answer_caps_test.sh <protoc> <kiv_answer_caps>
protoc=$1
tool=$2
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
"$protoc" --descriptor_set_out="$tmp/fixture.desc" --include_imports -I "$here" "$here/fixture.proto" || exit 1

"$tool" "$tmp/fixture.desc" "$here/caps.txt" "$tmp/table.cpp" || { echo "FAIL: a complete caps file is refused"; exit 1; }
grep -q '"items"' "$tmp/table.cpp" || { echo "FAIL: the table lacks a field"; exit 1; }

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
