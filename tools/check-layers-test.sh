#!/bin/sh
# Tests tools/check-layers.sh: each case builds a small tree in a temporary folder with the table
# below and one file holding one include, then checks the exit status and the output.
#   tools/check-layers-test.sh
check=$(cd "$(dirname "$0")" && pwd)/check-layers.sh
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT

# Two layers side by side at rank 2; nested folders in both orders: a rank-2 one inside a rank-3
# one, listed before it, and a rank-3 one inside a rank-2 one, listed after it.
table='# rank layer folders
1 base     native/core native/tools
2 graphics native/graphics
2 sound    native/media
2 messages native/network/protocol
3 network  native/network native/graphics/net'
tree_files='native/core/a.h native/tools/t.h native/graphics/g.h native/media/m.h native/network/n.h
native/network/protocol/p.h native/graphics/net/q.h'

trim() {
    printf '%s' "$1" | sed 's/^[[:space:]]*//; s/[[:space:]]*$//'
}

# A fresh tree with the table, the files above and $1 holding the include line $2 on its line 2.
make_tree() {
    rm -rf "$tmp/tree"
    mkdir -p "$tmp/tree/tools"
    printf '%s\n' "$table" > "$tmp/tree/tools/layers.txt"
    for f in $tree_files "$1"; do
        mkdir -p "$tmp/tree/$(dirname "$f")"
        printf '#pragma once\n' > "$tmp/tree/$f"
    done
    printf '// a case\n%s\n' "$2" > "$tmp/tree/$1"
}

failed=0
run=0
# name | file | its include | exit status | text the output must hold
while IFS='|' read -r name file include status expected; do
    name=$(trim "$name")
    case "$name" in '' | '#'*) continue ;; esac
    file=$(trim "$file")
    include=$(trim "$include")
    status=$(trim "$status")
    expected=$(trim "$expected")
    run=$((run + 1))
    make_tree "$file" "$include"
    sh "$check" "$tmp/tree" > "$tmp/out" 2>&1
    got=$?
    if [ "$got" != "$status" ]; then
        echo "FAIL $name: exit status $got, expected $status"
        sed 's/^/    /' "$tmp/out"
        failed=$((failed + 1))
    elif [ -n "$expected" ] && ! grep -qF -- "$expected" "$tmp/out"; then
        echo "FAIL $name: the output lacks: $expected"
        sed 's/^/    /' "$tmp/out"
        failed=$((failed + 1))
    fi
done <<'CASES'
clean: down to a lower rank     | native/network/x.cpp          | #include "native/core/a.h"             | 0 | layer order kept: 1 includes in 8 files
clean: same layer, other folder | native/tools/x.cpp            | #include "native/core/a.h"             | 0 | layer order kept
up                              | native/core/x.cpp             | #include "native/network/n.h"          | 1 | native/core/x.cpp:2: includes native/network/n.h: layer base (rank 1) may not include layer network (rank 3)
up from a header                | native/tools/x.h              | #  include "native/graphics/g.h"       | 1 | native/tools/x.h:2: includes native/graphics/g.h: layer base (rank 1) may not include layer graphics (rank 2)
sideways                        | native/graphics/x.cpp         | #include "native/media/m.h"            | 1 | native/graphics/x.cpp:2: includes native/media/m.h: layer graphics (rank 2) may not include layer sound (rank 2)
longest prefix: down            | native/network/x.cpp          | #include "native/network/protocol/p.h" | 0 | layer order kept
longest prefix: up              | native/network/protocol/x.inc | #include "native/network/n.h"          | 1 | native/network/protocol/x.inc:2: includes native/network/n.h: layer messages (rank 2) may not include layer network (rank 3)
longest prefix: listed later    | native/graphics/x.cpp         | #include "native/graphics/net/q.h"      | 1 | native/graphics/x.cpp:2: includes native/graphics/net/q.h: layer graphics (rank 2) may not include layer network (rank 3)
relative: same folder           | native/core/x.cpp             | #include "a.h"                         | 0 | layer order kept: 1 includes
relative: up                    | native/core/x.cpp             | #include "../network/n.h"              | 1 | native/core/x.cpp:2: includes native/network/n.h: layer base (rank 1) may not include layer network (rank 3)
relative: sideways, two up      | native/graphics/sub/x.cpp     | #include "../../media/m.h"             | 1 | includes native/media/m.h: layer graphics (rank 2) may not include layer sound (rank 2)
relative: no such file          | native/core/x.cpp             | #include "../network/none.h"           | 0 | layer order kept: 0 includes
angle brackets: down            | native/network/x.cpp          | #include <native/core/a.h>             | 0 | layer order kept: 1 includes
angle brackets: up              | native/core/x.cpp             | #include <native/network/n.h>          | 1 | native/core/x.cpp:2: includes native/network/n.h: layer base (rank 1) may not include layer network (rank 3)
angle brackets: a library       | native/core/x.cpp             | #include <glm/vec2.hpp>                | 0 | layer order kept: 0 includes
a .c file: up                   | native/core/x.c               | #include "native/network/n.h"          | 1 | native/core/x.c:2: includes native/network/n.h: layer base (rank 1)
a .hpp file: up                 | native/core/x.hpp             | #include "native/network/n.h"          | 1 | native/core/x.hpp:2: includes native/network/n.h: layer base (rank 1)
an include through a macro      | native/core/x.cpp             | #include KIV_HEADER                    | 1 | native/core/x.cpp:2: an include that is not "file" or <file> cannot be checked
an unclosed include             | native/core/x.cpp             | #include "native/core/a.h              | 1 | native/core/x.cpp:2: an include that is not "file" or <file> cannot be checked
a file outside the table        | native/other/x.cpp            | #include "native/core/a.h"             | 1 | native/other/x.cpp: in no folder of tools/layers.txt
a header outside the table      | sources/x.h                   |                                        | 1 | sources/x.h: in no folder of tools/layers.txt
CASES

# A table that places one folder twice cannot be read.
make_tree native/core/x.cpp ''
printf '4 twice native/core\n' >> "$tmp/tree/tools/layers.txt"
run=$((run + 1))
sh "$check" "$tmp/tree" > "$tmp/out" 2>&1
got=$?
if [ "$got" != 2 ] || ! grep -qF "folder native/core is placed twice" "$tmp/out"; then
    echo "FAIL a folder placed twice: exit status $got, expected 2"
    sed 's/^/    /' "$tmp/out"
    failed=$((failed + 1))
fi

# The README's layer list names every folder of the repository's table.
root=$(cd "$(dirname "$0")/.." && pwd)
run=$((run + 1))
layout=$(sed -n '/^The code lies in layers/,/^`tools\/layers.txt` holds/p' "$root/README.md")
missing=""
for folder in $(sed 's/#.*//' "$root/tools/layers.txt" | awk 'NF >= 3 { for (i = 3; i <= NF; i++) print $i }'); do
    printf '%s\n' "$layout" | grep -qF -e "\`$folder\`" -e "\`$folder/\`" || missing="$missing $folder"
done
if [ -z "$layout" ] || [ -n "$missing" ]; then
    echo "FAIL the README's layer list lacks:${missing:- the list}"
    failed=$((failed + 1))
fi

echo "$((run - failed)) of $run cases passed"
[ "$failed" -eq 0 ]
