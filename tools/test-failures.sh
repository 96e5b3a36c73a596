#!/bin/sh
# Prints the tests that failed in the last ctest run of each build folder given, each with the
# end of its output, so a failure stays readable at the end of a long log.
for dir in "$@"; do
    failed="$dir/Testing/Temporary/LastTestsFailed.log"
    [ -s "$failed" ] || continue
    echo "== failed in $dir:"
    cut -d: -f2- "$failed" | while read -r name; do
        echo "---- $name"
        awk -v name="$name" '
            $0 ~ "^[0-9]+/[0-9]+ Test: " && $3 == name { inside = 1; out = 0; n = 0; next }
            inside && /^Output:/ { out = 1; getline; next }
            inside && out && /^<end of output>/ { inside = 0; out = 0
                for (i = (n > 40 ? n - 40 : 0); i < n; ++i) print lines[i % 40]; exit }
            inside && out { lines[n % 40] = $0; ++n }
        ' "$dir/Testing/Temporary/LastTest.log"
    done
done
