#!/bin/sh
# Runs a link and keeps what it prints (the sections it removed) in the file named first; the
# output is shown only when the link fails.
out=$1
shift
if "$@" >"$out.part" 2>&1; then
    mv "$out.part" "$out"
else
    status=$?
    cat "$out.part"
    rm -f "$out.part"
    exit $status
fi
