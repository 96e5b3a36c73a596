#!/bin/sh
# Tests tools/check-zip-opens.sh on a small build folder: an open in the door's object and in a
# test's object passes; each of libzip's ways of opening an archive in another object of the
# program fails and is named; a build without the door's object fails.
#   check-zip-opens-test.sh <C++ compiler>
cxx=${1:?usage: check-zip-opens-test.sh <C++ compiler>}
check=$(cd "$(dirname "$0")" && pwd)/check-zip-opens.sh
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
objects="$tmp/native/CMakeFiles/kiv_core.dir/core"
mkdir -p "$objects" "$tmp/tests/CMakeFiles/kiv_core_tests.dir"
build() { # <object> <source text>
    printf '#include <zip.h>\n%s\n' "$2" > "$tmp/source.cpp"
    "$cxx" -std=c++20 -c "$tmp/source.cpp" -o "$1" || { echo "FAIL: $1 does not build"; exit 1; }
}
build "$objects/zip_door.cpp.o" 'zip_t* f(const char* p) { int e = 0; return zip_open(p, 0, &e); }'
build "$objects/zip_archive.cpp.o" 'zip_int64_t g(zip_t* a) { return zip_get_num_entries(a, 0); }'
build "$tmp/tests/CMakeFiles/kiv_core_tests.dir/t.cpp.o" 'zip_t* t(const char* p) { int e = 0; return zip_open(p, ZIP_CREATE, &e); }'
sh "$check" "$tmp" > /dev/null || { echo "FAIL: a build whose archives open through the door is refused"; exit 1; }
for spelling in \
    'zip_t* h(const char* p) { int e = 0; return zip_open(p, 0, &e); }' \
    'zip_t* h(int fd) { int e = 0; return zip_fdopen(fd, 0, &e); }' \
    'zip_t* h(zip_source_t* s) { return zip_open_from_source(s, 0, nullptr); }' \
    'zip_source_t* h(const char* p) { return zip_source_file_create(p, 0, -1, nullptr); }' \
    'zip_t* (*h)(const char*, int, int*) = &zip_open;'; do
    build "$objects/raw.cpp.o" "$spelling"
    out=$(sh "$check" "$tmp") && { echo "FAIL: an open outside the door passes: $spelling"; exit 1; }
    case "$out" in
    *native/CMakeFiles/kiv_core.dir/core/raw.cpp.o:*) ;;
    *) echo "FAIL: the open outside the door is not named: $out"; exit 1 ;;
    esac
    rm "$objects/raw.cpp.o"
done
rm "$objects/zip_door.cpp.o"
out=$(sh "$check" "$tmp") && { echo "FAIL: a build without the door's object passes"; exit 1; }
echo "ok"
