#!/bin/sh
# Lists the program's object files under a build folder (not the tests', the fuzz targets', the
# benchmarks' or the host tools'), one a line, for the checks that hold every reference of a kind
# to one door; fails when there are none or the door's object is not among them.
#   tools/program-objects.sh <build folder> <door object file name>
build=${1:?usage: program-objects.sh <build folder> <door object>}
door=${2:?usage: program-objects.sh <build folder> <door object>}
cd "$build" || exit 2
objects=$(find . -name '*.o' -path '*/CMakeFiles/*' |
    grep -vE '^\./(tests|fuzz|bench|tools)/|/kiv_answer_(caps|fields)\.dir/' | sort)
if [ -z "$objects" ]; then
    echo "no object files under $build" >&2
    exit 2
fi
if ! printf '%s\n' "$objects" | grep -q "/$door\$"; then
    echo "the door's object ($door) is not under $build" >&2
    exit 2
fi
printf '%s\n' "$objects"
