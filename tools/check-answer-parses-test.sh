#!/bin/sh
# Tests tools/check-answer-parses.sh on a small build folder: a parse in the door's object passes;
# each spelling of a direct parse in another object fails and is named.
#   check-answer-parses-test.sh <C++ compiler>
cxx=${1:?usage: check-answer-parses-test.sh <C++ compiler>}
check=$(cd "$(dirname "$0")" && pwd)/check-answer-parses.sh
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
objects="$tmp/native/CMakeFiles/kiv_messages.dir"
mkdir -p "$objects" "$tmp/tests/CMakeFiles/kiv_tests.dir"
build() { # <object> <source text>
    printf '#include <google/protobuf/message_lite.h>\n#include <string>\n%s\n' "$2" > "$tmp/source.cpp"
    "$cxx" -std=c++20 -c "$tmp/source.cpp" -o "$1" || { echo "FAIL: $1 does not build"; exit 1; }
}
build "$objects/answer_door.cpp.o" 'bool f(google::protobuf::MessageLite& m, const char* d, int s) { return m.ParseFromArray(d, s); }'
build "$objects/load.cpp.o" 'int g(int a) { return a + 1; }'
build "$tmp/tests/CMakeFiles/kiv_tests.dir/t.cpp.o" 'bool t(google::protobuf::MessageLite& m, const std::string& s) { return m.ParseFromString(s); }'
sh "$check" "$tmp" > /dev/null || { echo "FAIL: a build whose parses go through the door is refused"; exit 1; }
for spelling in \
    'bool h(google::protobuf::MessageLite& m, const std::string& s) { return m.ParseFromString (s); }' \
    'bool h(google::protobuf::MessageLite& m, const char* d) { return m.ParsePartialFromArray(
        d, 4); }' \
    'bool h(google::protobuf::MessageLite& m, const std::string& s) {
        bool (google::protobuf::MessageLite::*parse)(const std::string&) = &google::protobuf::MessageLite::MergeFromString;
        return (m.*parse)(s); }'; do
    build "$objects/raw.cpp.o" "$spelling"
    out=$(sh "$check" "$tmp") && { echo "FAIL: a direct parse passes: $spelling"; exit 1; }
    case "$out" in
    *native/CMakeFiles/kiv_messages.dir/raw.cpp.o:*) ;;
    *) echo "FAIL: the direct parse is not named: $out"; exit 1 ;;
    esac
done
rm "$objects/raw.cpp.o" "$objects/answer_door.cpp.o"
out=$(sh "$check" "$tmp") && { echo "FAIL: a build without the door's object passes"; exit 1; }
echo "ok"
