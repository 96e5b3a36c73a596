#!/bin/sh
# Tests tools/check-disk-writes.sh on a small build folder: writes in the door's objects and in a
# test's object pass, and so does a library's probe by dlopen; each way of writing, linking, sizing
# or opening a file, and each call by number or looked-up name, in another object of the program
# fails and is named; a build without the door's object fails.
#   check-disk-writes-test.sh <C++ compiler>
cxx=${1:?usage: check-disk-writes-test.sh <C++ compiler>}
check=$(cd "$(dirname "$0")" && pwd)/check-disk-writes.sh
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
objects="$tmp/native/CMakeFiles/kiv_core.dir/core"
mkdir -p "$objects" "$tmp/tests/CMakeFiles/kiv_core_tests.dir"
build() { # <object> <source text>
    printf '#include <cstdio>\n#include <cstdlib>\n#include <filesystem>\n#include <fstream>\n#include <fcntl.h>\n#include <dlfcn.h>\n#include <unistd.h>\n#include <sys/stat.h>\n#include <sys/syscall.h>\n#include <zip.h>\n%s\n' "$2" > "$tmp/source.cpp"
    "$cxx" -std=c++20 -c "$tmp/source.cpp" -o "$1" || { echo "FAIL: $1 does not build"; exit 1; }
}
build "$objects/file.cpp.o" 'int f(const char* p) { return rename(p, "x") + unlink(p) + mkdir(p, 0) + open(p, O_WRONLY); }'
build "$objects/log.cpp.o" 'int g(int d) { return renameat(d, "a", d, "b") + unlinkat(d, "a", 0); }'
build "$objects/disk_ledger.cpp.o" 'int h(const char* p) { return unlink(p); }'
build "$objects/reader.cpp.o" 'long r(std::FILE* f) { return std::ftell(f); }'
build "$tmp/tests/CMakeFiles/kiv_core_tests.dir/t.cpp.o" 'std::FILE* t(const char* p) { return std::fopen(p, "w"); }'
build "$objects/probe.cpp.o" 'void* d(const char* p) { return dlopen(p, RTLD_NOW); }'
sh "$check" "$tmp" > /dev/null || { echo "FAIL: a build that writes through the door is refused"; exit 1; }
for spelling in \
    'int w(const char* p) { return rename(p, "x"); }' \
    'int w(const char* p) { return unlink(p); }' \
    'int w(const char* p) { return std::remove(p); }' \
    'int w(const char* p) { return mkdir(p, 0755); }' \
    'int w(const char* p) { return rmdir(p); }' \
    'int w(int fd) { return ftruncate(fd, 0); }' \
    'int w(zip_t* z) { return zip_close(z); }' \
    'std::FILE* w(const char* p) { return std::fopen(p, "ab"); }' \
    'int w(const char* p) { return open(p, O_WRONLY | O_CREAT, 0644); }' \
    'int w(int d) { return openat(d, "x", O_WRONLY); }' \
    'void w(const char* p) { std::ofstream out(p); out << 1; }' \
    'int (*w)(const char*, const char*) = &rename;' \
    'bool w(const char* p) { return std::filesystem::remove(p); }' \
    'auto w(const char* p) { return std::filesystem::remove_all(p); }' \
    'void w(const char* p) { std::filesystem::rename(p, "x"); }' \
    'void w(const char* p) { std::filesystem::copy(p, "x"); }' \
    'bool w(const char* p) { return std::filesystem::copy_file(p, "x"); }' \
    'bool w(const char* p) { return std::filesystem::create_directory(p); }' \
    'bool w(const char* p) { return std::filesystem::create_directories(p); }' \
    'void w(const char* p) { std::filesystem::create_hard_link(p, "x"); }' \
    'void w(const char* p) { std::filesystem::create_symlink(p, "x"); }' \
    'void w(const char* p) { std::filesystem::create_directory_symlink(p, "x"); }' \
    'void w(const char* p) { std::filesystem::resize_file(p, 0); }' \
    'int w(char* p) { return mkstemp(p); }' \
    'int w(char* p) { return mkostemp(p, 0); }' \
    'char* w(char* p) { return mkdtemp(p); }' \
    'std::FILE* w() { return std::tmpfile(); }' \
    'int w(const char* p) { return link(p, "x"); }' \
    'int w(int d) { return linkat(d, "a", d, "b", 0); }' \
    'int w(const char* p) { return symlink(p, "x"); }' \
    'int w(int d) { return symlinkat("a", d, "b"); }' \
    'int w(int fd) { return posix_fallocate(fd, 0, 1); }' \
    'int w(int fd) { return fallocate(fd, 0, 0, 1); }' \
    'long w(const char* p) { return syscall(SYS_unlink, p); }' \
    'void* w(void* h) { return dlsym(h, "unlink"); }' \
    'void* w(void* h) { return dlvsym(h, "unlink", "GLIBC_2.2.5"); }'; do
    build "$objects/raw.cpp.o" "$spelling"
    out=$(sh "$check" "$tmp") && { echo "FAIL: a write outside the door passes: $spelling"; exit 1; }
    case "$out" in
    *native/CMakeFiles/kiv_core.dir/core/raw.cpp.o:*) ;;
    *) echo "FAIL: the write outside the door is not named: $out"; exit 1 ;;
    esac
    rm "$objects/raw.cpp.o"
done
rm "$objects/file.cpp.o"
out=$(sh "$check" "$tmp" 2>&1) && { echo "FAIL: a build without the door's object passes"; exit 1; }
echo "ok"
