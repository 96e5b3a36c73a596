#!/bin/sh
# Every parse of a message in the program goes through the answer door
# (native/network/protocol/answer_door.h), which cuts each repeated field to its cap first. Every
# spelling of a direct parse or merge (a space before the bracket, arguments on the next line, a
# member pointer, a cord) compiles to a reference to one of MessageLite's entry points: no object
# of the program but the door's may hold one. Below those entry points, a parse made by hand
# builds the parser's context or input stream and calls a message's own parse: no object but the
# generated messages' (kiv_messages_generated.dir, which define and use them) may name
# internal::ParseContext, EpsCopyInputStream or _InternalParse, referenced or instantiated inline
# (a context built from a buffer is all inline). A reference fails this check, with its objects.
#   tools/check-answer-parses.sh <build folder>
build=${1:?usage: check-answer-parses.sh <build folder>}
door=answer_door.cpp.o
# The program's objects, as the build folder's path names them.
objects=$("$(dirname "$0")/program-objects.sh" "$build" "$door") || exit 2
cd "$build" || exit 2
entry='google::protobuf::(MessageLite::(Parse|Merge)(Partial)?From([A-Z]|<)|internal::MergeFromImpl)'
found=$(printf '%s\n' "$objects" | grep -v "/$door\$" | xargs nm -C -A --undefined-only 2>/dev/null |
    grep -E "$entry" | sed 's|: *U *|: |')
lowlevel='google::protobuf::internal::(ParseContext|EpsCopyInputStream)|::_InternalParse\('
byhand=$(printf '%s\n' "$objects" | grep -v "/$door\$" | grep -v '/kiv_messages_generated\.dir/' |
    xargs nm -C -A 2>/dev/null | grep -E "$lowlevel" | sed 's|: *[0-9a-f]* *[A-Za-z] *|: |')
found=$(printf '%s\n%s' "$found" "$byhand" | sed '/^$/d')
if [ -n "$found" ]; then
    printf 'a message is parsed outside answer_door::parse:\n%s\n' "$found"
    exit 1
fi
echo "every parse goes through the answer door"
