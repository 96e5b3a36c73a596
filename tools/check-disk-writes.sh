#!/bin/sh
# Every file the program writes goes through the disk ledger's door: the file module
# (native/core/file.cpp), the ledger's start walk (native/core/disk_ledger.cpp) and the log's own two
# files (native/core/log.cpp). No other object of the program may refer to a call that creates,
# writes, renames, links, sizes or removes a file or folder (rename, unlink, remove, mkdir, rmdir,
# zip_close, ftruncate, truncate, creat, link, symlink, posix_fallocate, fallocate, the temporary
# files of mkstemp, mkostemp, mkdtemp and tmpfile, and std::filesystem's remove, remove_all, rename,
# copy, copy_file, create_directory, create_directories, create_hard_link, create_symlink,
# create_directory_symlink and resize_file) or to one that can open a file for writing (fopen,
# freopen, fdopen, open, openat, a C++ file stream's open): readers open through
# file::openForRead or file::openReadOnly. Nor may it reach a call by number or by a name looked up
# at run time (syscall, dlsym, dlvsym), which would pass by every name above. A reference fails
# this check, with its objects.
#   tools/check-disk-writes.sh <build folder>
build=${1:?usage: check-disk-writes.sh <build folder>}
door=file.cpp.o
objects=$("$(dirname "$0")/program-objects.sh" "$build" "$door") || exit 2
cd "$build" || exit 2
libc='rename|renameat|renameat2|unlink|unlinkat|remove|mkdir|mkdirat|rmdir|zip_close|ftruncate|ftruncate64|truncate|truncate64|creat|creat64|fopen|fopen64|freopen|freopen64|fdopen|open|open64|openat|openat64|__open_2|__open64_2|__openat_2|__openat64_2|link|linkat|symlink|symlinkat|posix_fallocate|posix_fallocate64|fallocate|fallocate64|mkstemp|mkstemp64|mkostemp|mkostemp64|mkstemps|mkstemps64|mkostemps|mkostemps64|mkdtemp|tmpfile|tmpfile64|syscall|dlsym|dlvsym'
filesystem='_ZNSt10filesystem(6remove|10remove_all|6rename|4copy|9copy_file|16create_directory|18create_directories|16create_hard_link|14create_symlink|24create_directory_symlink|11resize_file)E.*'
streams='_ZNSt1[34]basic_(filebuf|ofstream|fstream|ifstream)I[cw]St11char_traitsI[cw]EE(4openE|C[12]E[^v]).*'
writers="^(($libc)(@.*)?|$filesystem|$streams)\$"
found=$(printf '%s\n' "$objects" | grep -vE "/kiv_core\.dir/core/(file|disk_ledger|log)\.cpp\.o\$" |
    xargs nm -A --undefined-only 2>/dev/null | awk -v writers="$writers" '{ if ($NF ~ writers) print $1 " " $NF }')
if [ -n "$found" ]; then
    printf 'a file is written or opened outside the disk door:\n%s\n' "$found"
    exit 1
fi
echo "every file is written through the disk door"
