#!/bin/sh
# Checks that every include of the C/C++ files under native/, platform/ and sources/ points down
# the layer order of tools/layers.txt: into the including file's own layer or into a layer of
# lower rank.
#   tools/check-layers.sh [repository root, default the one this script lies in]
# An include is read from the repository root ("native/core/log.h", <native/core/log.h>); a quoted
# one that matches no folder of the table is read from the including file's folder, if that file
# exists. Includes that resolve to no folder of the table (system and library headers) are not
# checked. A file in no folder of the table and an include through a macro break the check too.
# Prints one line per break and exits 1; exits 0 with a summary when there is none, and 2 when the
# table cannot be read.
root=${1:-$(dirname "$0")/..}
table=tools/layers.txt
cd "$root" || exit 2
[ -f "$table" ] || { echo "$root: no $table" >&2; exit 2; }
for dir in native platform sources; do
    [ -d "$dir" ] && find "$dir" -type f \( -name '*.[ch]' -o -name '*.[ch]pp' -o -name '*.cc' \
        -o -name '*.hh' -o -name '*.[ch]xx' -o -name '*.inc' -o -name '*.ipp' \)
done | sort | awk -v table="$table" '
    function fail(msg) { print table ": " msg > "/dev/stderr"; bad_table = 1; exit 2 }
    # The layer of a path: the row of its longest matching prefix, or 0.
    function layer_of(p,    i, best, best_len) {
        best = 0; best_len = 0
        for (i = 1; i <= prefixes; i++)
            if ((p == prefix[i] || substr(p, 1, length(prefix[i]) + 1) == prefix[i] "/") &&
                length(prefix[i]) > best_len) {
                best = prefix_row[i]; best_len = length(prefix[i])
            }
        return best
    }
    # Removes "." and ".." parts; "" when the path leaves the root.
    function normalize(p,    parts, n, i, out, depth, stack) {
        n = split(p, parts, "/")
        depth = 0
        for (i = 1; i <= n; i++) {
            if (parts[i] == "" || parts[i] == ".") continue
            if (parts[i] == "..") { if (depth == 0) return ""; depth--; continue }
            stack[++depth] = parts[i]
        }
        out = ""
        for (i = 1; i <= depth; i++) out = out (i > 1 ? "/" : "") stack[i]
        return out
    }
    function exists(p,    line, r) {
        r = (getline line < p)
        close(p)
        return r >= 0
    }
    BEGIN {
        while ((r = (getline line < table)) > 0) {
            sub(/#.*/, "", line)
            n = split(line, field, " ")
            if (n == 0) continue
            if (n < 3 || field[1] !~ /^[0-9]+$/) fail("a row needs a rank, a layer name and folders: " line)
            if (field[2] in row_of) fail("layer " field[2] " is listed twice")
            rows++
            row_of[field[2]] = rows; name[rows] = field[2]; rank[rows] = field[1] + 0
            for (i = 3; i <= n; i++) {
                p = field[i]; sub(/\/+$/, "", p)
                if (p in seen) fail("folder " p " is placed twice")
                seen[p] = 1
                prefix[++prefixes] = p; prefix_row[prefixes] = rows
            }
        }
        if (r < 0 || rows == 0) fail("no layers")
    }
    {
        file = $0
        from = layer_of(file)
        files++
        if (from == 0) {
            printf "%s: in no folder of %s\n", file, table
            broken++
            next
        }
        dir = file; sub(/\/[^\/]*$/, "", dir)
        line_no = 0
        while ((getline text < file) > 0) {
            line_no++
            if (text !~ /^[ \t]*#[ \t]*include([^_A-Za-z0-9]|$)/) continue
            inc = text; sub(/^[ \t]*#[ \t]*include[ \t]*/, "", inc)
            close_mark = substr(inc, 1, 1) == "\"" ? "\"" : substr(inc, 1, 1) == "<" ? ">" : ""
            inc = substr(inc, 2)
            if (close_mark == "" || index(inc, close_mark) == 0) {
                printf "%s:%d: an include that is not \"file\" or <file> cannot be checked\n", file, line_no
                broken++
                continue
            }
            inc = substr(inc, 1, index(inc, close_mark) - 1)
            path = normalize(inc)
            to = path == "" ? 0 : layer_of(path)
            if (to == 0) {
                if (close_mark == ">") continue
                path = normalize(dir "/" inc)
                if (path == "" || !exists(path)) continue
                to = layer_of(path)
                if (to == 0) continue
            }
            checked++
            if (to == from || rank[to] < rank[from]) continue
            printf "%s:%d: includes %s: layer %s (rank %d) may not include layer %s (rank %d)\n",
                file, line_no, path, name[from], rank[from], name[to], rank[to]
            broken++
        }
        close(file)
    }
    END {
        if (bad_table) exit 2
        if (broken) exit 1
        printf "layer order kept: %d includes in %d files follow %s\n", checked, files, table
    }'
