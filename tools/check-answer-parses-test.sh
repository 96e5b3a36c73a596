#!/bin/sh
# Tests tools/check-answer-parses.sh on a small tree: a parse through the door passes, a direct
# parse of an answer fails and is named.
check=$(cd "$(dirname "$0")" && pwd)/check-answer-parses.sh
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/native/network/protocol" "$tmp/sources/gameapi"
echo 'bool f() { return message.ParseFromArray(data, size); }' > "$tmp/native/network/protocol/answer_door.cpp"
echo 'bool g() { return answer_door::parse(message, data, size); }' > "$tmp/sources/gameapi/load.cpp"
sh "$check" "$tmp" > /dev/null || { echo "FAIL: a tree whose parses go through the door is refused"; exit 1; }
echo 'bool h() { return answer.ParsePartialFromArray(data, size); }' > "$tmp/sources/gameapi/raw.cpp"
out=$(sh "$check" "$tmp") && { echo "FAIL: a direct parse passes"; exit 1; }
case "$out" in
*sources/gameapi/raw.cpp:1:*) ;;
*) echo "FAIL: the direct parse is not named: $out"; exit 1 ;;
esac
echo "ok"
