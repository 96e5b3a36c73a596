#!/bin/sh
# Prints the compile and link cost of the last build in a Ninja build folder: the sum of the job
# durations (job-minutes), the wall time, and the heaviest jobs.
#   tools/build-minutes.sh [build folder, default build/test] [number of heaviest jobs, default 10]
# Ninja appends one line per finished job, with times counted from the start of its run, so the
# last build is the part of the log after the last point where the end times go back.
dir=${1:-build/test}
top=${2:-10}
log="$dir/.ninja_log"
[ -f "$log" ] || { echo "no $log" >&2; exit 1; }
awk -v top="$top" '
    /^#/ { next }
    {
        if (n > 0 && $2 < last) n = 0
        last = $2
        key = $1 " " $2 " " $5
        if (n > 0 && key == prevkey) { names[n] = names[n] " " $4; next }
        prevkey = key
        n++; start[n] = $1; end[n] = $2; names[n] = $4
    }
    END {
        if (n == 0) { print "no jobs"; exit }
        first = start[1]; wall = 0
        for (i = 1; i <= n; i++) {
            total += end[i] - start[i]
            if (start[i] < first) first = start[i]
            if (end[i] > wall) wall = end[i]
        }
        printf "jobs: %d\njob-minutes: %.1f\nwall minutes: %.1f\n", n, total / 60000, (wall - first) / 60000
        for (k = 1; k <= top && k <= n; k++) {
            best = 0
            for (i = 1; i <= n; i++)
                if (!done[i] && (best == 0 || end[i] - start[i] > end[best] - start[best])) best = i
            done[best] = 1
            printf "%8.1f s  %s\n", (end[best] - start[best]) / 1000, names[best]
        }
    }' "$log"
