#!/bin/sh
# Every parse of a message in the program goes through the answer door
# (native/network/protocol/answer_door.h), which cuts each repeated field to its cap first: a
# direct call of a protobuf parse or merge outside the door fails this check, with its places.
#   tools/check-answer-parses.sh <repository root>
root=${1:-.}
cd "$root" || exit 2
found=$(grep -rnE '(Parse|ParsePartial|Merge|MergePartial)From(Array|String|Istream|ZeroCopyStream|CodedStream|BoundedZeroCopyStream)\([^)]' \
    --include='*.cpp' --include='*.h' --include='*.inc' native sources platform 2>/dev/null |
    grep -v '^native/network/protocol/answer_door\.cpp:')
if [ -n "$found" ]; then
    printf 'a message is parsed outside answer_door::parse:\n%s\n' "$found"
    exit 1
fi
echo "every parse goes through the answer door"
