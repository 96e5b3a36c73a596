#!/bin/sh
# Tests tools/check-answer-parses.sh on a small build folder: a parse in the door's object passes;
# each spelling of a direct parse in another object fails and is named, and so does a parse by hand
# (the parser's context or stream, a message's own parse) except in the generated messages.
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
rm "$objects/raw.cpp.o"
# A parse made by hand below MessageLite's entry points: its context, its stream or a message's own
# parse, each named in a product object, fails; the generated messages may name them all.
generated="$tmp/native/CMakeFiles/kiv_messages_generated.dir"
mkdir -p "$generated"
lowlevel='#include <google/protobuf/parse_context.h>
struct M { const char* _InternalParse(const char* p, google::protobuf::internal::ParseContext* c); };'
for spelling in \
    'bool h(const char* d, int s) { const char* p = nullptr;
        google::protobuf::internal::ParseContext c(100, false, &p, google::protobuf::StringPiece(d, s));
        return p != nullptr; }' \
    'bool h(google::protobuf::internal::EpsCopyInputStream& s) { return s.BytesUntilLimit(nullptr) > 0; }' \
    'bool h(M& m, const char* p, google::protobuf::internal::ParseContext* c) { return m._InternalParse(p, c); }'; do
    build "$generated/message.pb.cc.o" "$lowlevel
$spelling"
    sh "$check" "$tmp" > /dev/null || { echo "FAIL: the generated messages may not name: $spelling"; exit 1; }
    rm "$generated/message.pb.cc.o"
    build "$objects/raw.cpp.o" "$lowlevel
$spelling"
    out=$(sh "$check" "$tmp") && { echo "FAIL: a parse by hand passes: $spelling"; exit 1; }
    case "$out" in
    *native/CMakeFiles/kiv_messages.dir/raw.cpp.o:*) ;;
    *) echo "FAIL: the parse by hand is not named: $out"; exit 1 ;;
    esac
    rm "$objects/raw.cpp.o"
done
rm "$objects/answer_door.cpp.o"
out=$(sh "$check" "$tmp") && { echo "FAIL: a build without the door's object passes"; exit 1; }
echo "ok"
