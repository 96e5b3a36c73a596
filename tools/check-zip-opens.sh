#!/bin/sh
# Every zip archive is opened through the door (native/core/zip_door.cpp), which reads what the
# file declares (its end records, its directory's rows) before libzip reads a row of it: no object
# of the program but the door's may refer to libzip's ways of opening an archive (zip_open,
# zip_open_from_source, zip_fdopen) or to zip_source_file_create, the file source the one from a
# source would open. A reference fails this check, with its objects.
#   tools/check-zip-opens.sh <build folder>
build=${1:?usage: check-zip-opens.sh <build folder>}
door=zip_door.cpp.o
# The program's objects, as the build folder's path names them.
objects=$("$(dirname "$0")/program-objects.sh" "$build" "$door") || exit 2
cd "$build" || exit 2
opens='^(zip_open|zip_open_from_source|zip_fdopen|zip_source_file_create)$'
found=$(printf '%s\n' "$objects" | grep -v "/$door\$" | xargs nm -A --undefined-only 2>/dev/null |
    awk -v opens="$opens" '{ if ($NF ~ opens) print $1 " " $NF }')
if [ -n "$found" ]; then
    printf 'a zip archive is opened outside file::detail::openZip:\n%s\n' "$found"
    exit 1
fi
echo "every zip archive is opened through the door"
