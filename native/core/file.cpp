/*
 * Turns a storage number and a relative name into a full path and does the reading, writing,
 * moving and deleting on it. getFullPath is the common step: it normalises the name and joins it
 * to the root that init stored. Lookups in stData try the zip archives before the disk and ignore
 * letter case. Changes to files are reported to the disk ledger, which is asked for room before
 * bytes are written and corrected afterwards with what the disk really holds. Replacements go
 * through a temporary file and a rename. init must run first, since it creates the lock guarding
 * the language suffix and archive lookups.
 */
#include "native/core/file.h"

#include "native/core/file_internal.h"
#include "native/core/assert.h"
#include "native/core/disk_ledger.h"
#include "native/core/log.h"
#include "native/core/memory.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace file {
namespace detail {
task::CriticalSection* gLock = nullptr;
}

// Checked at compile time for each reader: a size that passed its cap can be narrowed to uint32_t
// and cannot be mistaken for the kInvalidSize failure value.
#define KIV_FILE_READER_FITS(name, cap) static_assert(cap < kInvalidSize, #name " sizes fit a read's size");
KIV_FILE_READERS(KIV_FILE_READER_FITS)
#undef KIV_FILE_READER_FITS

namespace {

using detail::gLock;

// Indexed by storage type, so the order must follow the enum; storageTypeToString uses index
// numStorageTypes for values beyond the last type.
const char* const StorageTypeToString[] = {"Data", "Documents", "PersistentStorage", "Cache",
                                           "None", "Local",     "PublicDocuments",   "Unknown"};

// Filled by init. A root that was not set is an empty string, which isConfinedStorage refuses.
char gRoots[numStorageTypes][kPathSize] = {};
SimpleString<16> gLanguageSuffix;
// The one directory being listed through openDir. It is shared by all callers, so opening a second
// directory ends the first listing.
DIR* gDir = nullptr;
// Tells apart the temporary names made within this process; the process id in the name tells
// processes apart.
std::atomic<uint32_t> gTempCounter{0};

const char* rootOf(int storage) {
    return (storage >= 0 && storage < numStorageTypes) ? gRoots[storage] : "";
}

// Copies text into out, replacing each `from` by `to`; false when the result does not fit.
bool replaceAll(const char* text, const char* from, const char* to, char* out) {
    // out must hold kPathSize bytes: at most kPathSize - 1 characters plus the terminator.
    // Replaced text is not scanned again, so replacing "//" by "/" turns "a///b" into "a//b".
    const size_t fromLen = strlen(from), toLen = strlen(to);
    size_t n = 0;
    while (*text) {
        if (fromLen > 0 && strncmp(text, from, fromLen) == 0) {
            if (n + toLen > kPathSize - 1) return false;
            memcpy(out + n, to, toLen);
            n += toLen;
            text += fromLen;
        } else {
            if (n + 1 > kPathSize - 1) return false;
            out[n++] = *text++;
        }
    }
    out[n] = 0;
    return true;
}

// Builds "%s/%s". Paths come from outside too: one that does not fit is refused, never cut,
// since a cut path names another file.
bool joinPath(const char* a, const char* b, Path& out) {
    const size_t lengthA = strlen(a), lengthB = strlen(b);
    if (lengthA + 1 + lengthB > out.maxLength()) return false;
    // out is emptied before a is read, so neither a nor b may point into it. The length check
    // comes first, which leaves out untouched on failure.
    out.clear();
    out.append(a);
    out.pushBack('/');
    out.append(b);
    return true;
}

// The full path to open: stData files are found regardless of letter case, like archive entries.
bool openablePath(int storage, const char* path, Path& full) {
    if (!getFullPath(storage, path, full)) return false;
    if (storage == stData) {
        Path resolved;
        // Where nothing matches, the plain path stays, and the caller's own open or stat reports
        // the missing file.
        if (detail::resolveDataPath(full, resolved)) full = resolved;
    }
    return true;
}

bool isSafeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '-';
}

// Copies the descriptor contents; waits when a descriptor would block, repeats interrupted calls.
bool copyDescriptor(int in, int out) {
    // Under memory pressure the buffer is halved from 65536 bytes down to 256 before the copy
    // gives up; a smaller buffer only means more rounds.
    uint32_t bufferSize = 65536;
    void* buffer = nullptr;
    while (!(buffer = malloc(bufferSize)) && bufferSize > 256)
        bufferSize /= 2;
    if (!buffer) return false;
    bool ok = true;
    for (;;) {
        ssize_t got = read(in, buffer, bufferSize);
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd p = {in, POLLIN, 0};
                poll(&p, 1, -1);
                continue;
            }
            ok = false;
            break;
        }
        if (got == 0) break;
        const char* p = static_cast<const char*>(buffer);
        // write may take only part of the buffer. With 65536 bytes read and 40000 taken, p moves
        // on by 40000 and the next round offers the remaining 25536.
        while (got > 0) {
            ssize_t put = write(out, p, got);
            if (put < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    pollfd w = {out, POLLOUT, 0};
                    poll(&w, 1, -1);
                    continue;
                }
                ok = false;
                break;
            }
            p += put;
            got -= put;
        }
        if (!ok) break;
    }
    free(buffer);
    return ok;
}

// The temporary file an atomic write goes through. False when its name does not fit: a cut name
// could be the target itself.
bool makeTempPath(const char* full, Path& out) {
    // The name is the target's plus a suffix, such as "save.bin.tmp1234_0" for process 1234, so
    // the file lies in the target's own folder. A rename within one file system can replace the
    // target in one step; across file systems it would fail.
    char buffer[kPathSize];
    const int length = snprintf(buffer, sizeof(buffer), "%s.tmp%d_%u", full, static_cast<int>(getpid()),
                                static_cast<unsigned>(gTempCounter++));
    if (length < 0 || size_t(length) > out.maxLength()) {
        KIV_LOG_ERROR("Couldn't make a temporary name for file: %s\n", full);
        return false;
    }
    out = buffer;
    return true;
}

// The kind of the disk ledger a storage's name belongs to.
disk::Kind kindFor(int storage, const char* path) {
    // An stNone name is a full path with no root of ours. A name too long to normalise counts as
    // scriptSaves, but getFullPath refuses the same name, so nothing is written under it.
    if (storage == stNone) return disk::Kind::outside;
    Path normalized;
    if (!detail::normalizePath(path, normalized)) return disk::Kind::scriptSaves;
    return disk::kindOf(storage, normalized);
}

// A regular file's size at the full path; false when there is none.
bool regularSize(const char* full, uint64_t& size) {
    // size is left as it was on failure, so callers set it to 0 beforehand and may then use it
    // without looking at the result.
    struct stat st;
    if (stat(full, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = uint64_t(st.st_size);
    return true;
}

} // namespace

namespace detail {

// Finds the storage whose root is a whole-folder prefix of the path: root "/a/doc" matches
// "/a/doc/x" but not "/a/docs/x", because the next character must be a slash. Unset roots are
// skipped, as an empty prefix would match every absolute path. Should roots lie inside one
// another, the first in the list wins.
disk::Kind kindOfFullPath(const char* full) {
    for (int storage : {stDocuments, stCache, stPersistentStorage, stLocal, stPublicDocuments}) {
        const char* root = rootOf(storage);
        const size_t length = strlen(root);
        if (length > 0 && strncmp(full, root, length) == 0 && full[length] == '/')
            return disk::kindOf(storage, full + length + 1);
    }
    return disk::Kind::outside;
}

// Closes the archive and reports whether its changes were written. The handle is gone on every
// path: zip_close frees it only on success, so each failure ends in zip_discard. A bound of 0
// closes without touching the ledger; otherwise bound is the room asked for the new file.
bool closeZip(zip* archive, const char* full, uint64_t bound) {
    if (bound == 0) {
        if (zip_close(archive) == 0) return true;
        zip_discard(archive);
        return false;
    }
    // libzip writes a temporary file beside the archive and renames it over the old one.
    const disk::Kind kind = kindOfFullPath(full);
    // Measured before the close, because the rename inside zip_close replaces the old archive.
    uint64_t old = 0;
    const bool existed = regularSize(full, old);
    if (!disk::ask(kind, bound, true, full)) {
        zip_discard(archive);
        return false;
    }
    const bool ok = zip_close(archive) == 0;
    if (!ok) zip_discard(archive);
    uint64_t now = 0;
    const bool exists = regularSize(full, now);
    // Until here the ledger holds the old archive and the request. With old 300, bound 1000 and a
    // new size of 900, the 1300 bytes are settled to 900. If the close failed, the old file is
    // still there and 1300 settles back to 300. The old archive and the request each counted as a
    // file, so one file is given back when there was an old one.
    disk::settle(kind, bound + old, true, now, exists);
    if (existed) disk::giveBack(kind, 0, true);
    return ok;
}

std::FILE* openRead(const char* full) {
    return full ? std::fopen(full, "rb") : nullptr;
}

} // namespace detail

std::FILE* openForRead(const char* fullPath) {
    return detail::openRead(fullPath);
}

// The caller owns the descriptor and closes it; O_CLOEXEC keeps it from passing to programs
// started with exec. Returns -1 for a null path or a failed open.
int openReadOnly(const char* fullPath) {
    return fullPath ? ::open(fullPath, O_RDONLY | O_CLOEXEC) : -1;
}

namespace detail {

// Puts the language suffix in place of "_lng" and then joins double slashes. With the suffix
// "_de", "ui_lng.png" becomes "ui_de.png"; without a suffix "_lng" stays as it is. The lock is
// needed only while the suffix is read, since the second pass works on local copies.
bool normalizePath(const char* path, Path& out) {
    char first[kPathSize], second[kPathSize];
    {
        task::ScopedLock lock(gLock);
        if (!replaceAll(path, "_lng", gLanguageSuffix.empty() ? "_lng" : gLanguageSuffix.c_str(), first))
            return false;
    }
    if (!replaceAll(first, "//", "/", second)) return false;
    out = second;
    return true;
}

// Finds the real spelling of a path below the stData root. An exact match returns at once;
// otherwise the path is walked one segment at a time. For "/r/Img/A.png" with "/r/img/a.png" on
// disk, "/r/Img" is missing, so "/r" is read and "img" taken, then "/r/img" is read and "a.png"
// taken. out changes only on success.
bool resolveDataPath(const char* path, Path& out) {
    struct stat st;
    if (stat(path, &st) == 0) {
        out.assignTruncated(path);
        return true;
    }
    const char* root = gRoots[stData];
    const size_t rootLen = strlen(root);
    if (strncmp(path, root, rootLen) != 0 || path[rootLen] != '/') return false;
    Path current(root[0] ? root : "");
    const char* rest = path + rootLen + 1;
    while (*rest) {
        const char* slash = strchr(rest, '/');
        const size_t segLen = slash ? size_t(slash - rest) : strlen(rest);
        char segment[kPathSize];
        if (segLen >= sizeof(segment)) return false;
        memcpy(segment, rest, segLen);
        segment[segLen] = 0;
        Path candidate;
        if (!joinPath(current, segment, candidate)) return false;
        // The directory is read only when the segment does not exist as spelled, so an exact name
        // wins over one differing in case. Among several that differ only in case, the first one
        // readdir returns is taken.
        if (stat(candidate, &st) != 0) {
            DIR* dir = opendir(current.empty() ? "/" : current.c_str());
            if (!dir) return false;
            bool found = false;
            while (dirent* entry = readdir(dir)) {
                if (strcasecmp(entry->d_name, segment) == 0) {
                    found = joinPath(current, entry->d_name, candidate);
                    break;
                }
            }
            closedir(dir);
            if (!found) return false;
        }
        current = candidate;
        rest = slash ? slash + 1 : rest + segLen;
    }
    out = current;
    return true;
}

} // namespace detail

// The roots, the suffix and the lock are set before the start archives are opened, so that step
// finds them ready. gDir and gLock are overwritten without being released, so a second init needs
// a shutdown before it.
void init(const Setup& setup) {
    gDir = nullptr;
    for (int i = 0; i < numStorageTypes; ++i)
        snprintf(gRoots[i], kPathSize, "%s", setup.roots[i] ? setup.roots[i] : "");
    gLanguageSuffix.clear();
    gLock = task::createCriticalSection();
    // The ledger starts empty; the start's walk (disk::walkAtStart) counts what is there.
    disk::_reset();
    detail::openStartArchives(setup);
}

void shutdown() {
    detail::closeAllStreams();
    detail::closeAllArchives();
    closeDir();
    // gLock is cleared before the lock is deleted, so it does not name a deleted lock.
    task::CriticalSection* lock = gLock;
    gLock = nullptr;
    task::deleteCriticalSection(lock);
}

// Affects names normalised from now on; full paths built earlier keep the old suffix. Null clears
// it, which leaves "_lng" in names unchanged.
void setLanguageSuffix(const char* suffix) {
    task::ScopedLock lock(gLock);
    gLanguageSuffix.assignTruncated(suffix ? suffix : "");
}

bool getFullPath(int storage, const char* path, Path& out) {
    if (storage >= numStorageTypes || !path) return false;
    // An stNone path is taken as it stands, with no suffix or slash replacement; only its length
    // is checked. On failure out keeps its old value in both branches.
    if (storage == stNone) {
        if (strlen(path) > out.maxLength()) return false;
        out = path;
        return true;
    }
    Path normalized;
    return detail::normalizePath(path, normalized) && joinPath(rootOf(storage), normalized, out);
}

// Relies on the numeric order of the storage enum: a type added between stDocuments and stNone
// becomes writable here, and with it for writeData, remove, rename and the others that ask.
bool isWritableStorage(int storage) {
    return storage >= stDocuments && storage <= stNone;
}

const char* storageTypeToString(int storageInt) {
    constexpr int kNames = sizeof(StorageTypeToString) / sizeof(StorageTypeToString[0]);
    KIV_ASSERT_MSG(
        storageInt >= 0 && storageInt < kNames,
        "storageInt >= 0 && storageInt < (sizeof(StorageTypeToString)/sizeof(StorageTypeToString[0]))");
    // Where execution goes on past the assertion, the index is pulled into range: -3 gives "Data",
    // and anything above numStorageTypes gives the entry at that index.
    if (storageInt < 0) storageInt = 0;
    if (storageInt > numStorageTypes) storageInt = numStorageTypes;
    return StorageTypeToString[storageInt];
}

// Accepts relative names made of plain segments, such as "a/b.png". Refused are a leading or
// trailing slash, a double slash, and the segments "." and "..", so a name cannot climb out of its
// root. Each segment is judged when its closing slash or the final terminator is reached.
bool isSafeName(const char* name) {
    if (!name || !*name || *name == '/') return false;
    const char* segment = name;
    for (const char* p = name;; ++p) {
        if (*p == '/' || *p == 0) {
            const size_t len = size_t(p - segment);
            if (len == 0) return false;
            if ((len == 1 && segment[0] == '.') || (len == 2 && segment[0] == '.' && segment[1] == '.'))
                return false;
            if (*p == 0) return true;
            segment = p + 1;
        } else if (*p == '@') {
            // Only the double-resolution marker, inside a file name just before its extension.
            if (p == segment || std::strncmp(p, "@2x.", 4) != 0 || std::strchr(p, '/')) return false;
            p += 2;
        } else if (!isSafeChar(*p)) {
            return false;
        }
    }
}

disk::Kind kindOf(int storage, const char* path) {
    return kindFor(storage, path ? path : "");
}

// True only for files of the scriptSaves kind whose name does not have the shape of a temporary
// file. Refusals are logged with the name of the call.
bool scriptMayTouch(int storage, const char* path, const char* call) {
    const disk::Kind kind = kindOf(storage, path);
    Path normalized;
    // Tested on the normalised name, because that is the name getFullPath puts on disk.
    const bool temporary =
        detail::normalizePath(path ? path : "", normalized) && disk::isTemporary(storage, normalized);
    if (kind == disk::Kind::scriptSaves && !temporary) return true;
    if (temporary)
        KIV_LOG_WARNING("%s: refused '%s' of storage %d, the shape of the program's temporary files\n", call,
                        path, storage);
    else
        KIV_LOG_WARNING("%s: refused '%s' of storage %d, a file of the %s\n", call, path ? path : "(null)",
                        storage, disk::nameOf(kind));
    return false;
}

// An unset root is refused because joining to it would give "/name", a path from the file system's
// top.
bool isConfinedStorage(int storage) {
    return storage >= 0 && storage < numStorageTypes && storage != stNone && rootOf(storage)[0] != 0;
}

bool getCheckedFullPath(int storage, const char* name, Path& out) {
    if (!isConfinedStorage(storage) || !isSafeName(name)) {
        KIV_LOG_WARNING("Refused file name '%s' for storage %d\n", name ? name : "(null)", storage);
        return false;
    }
    // Gives overlong names their own message. It measures the name before the language suffix goes
    // in, so getFullPath checks the final length again.
    if (strlen(rootOf(storage)) + 1 + strlen(name) >= kPathSize) {
        KIV_LOG_WARNING("Refused file name '%s': path too long\n", name);
        return false;
    }
    return getFullPath(storage, name, out);
}

bool isExists(int storage, const char* path, Archive* archive) {
    Path full;
    if (!getFullPath(storage, path, full)) return false;
    if (storage == stData) {
        Archive* found = nullptr;
        int64_t index = 0;
        if (detail::findInArchives(full, path, archive, &found, &index)) return true;
        Path resolved;
        if (detail::resolveDataPath(full, resolved)) full = resolved;
    }
    // Opening is the test, so a file that exists but cannot be read counts as absent.
    FILE* f = fopen(full, "rb");
    if (!f) return false;
    fclose(f);
    return true;
}

bool isDirectoryExists(int storage, const char* path) {
    Path full;
    if (!openablePath(storage, path, full)) return false;
    struct stat st;
    return stat(full, &st) == 0 && S_ISDIR(st.st_mode);
}

uint32_t getFileSize(int storage, const char* path, Archive* archive) {
    Path full;
    if (!getFullPath(storage, path, full)) return kInvalidSize;
    if (storage == stData) {
        // Held until the entry's size has been read, since found is an archive handle shared with
        // other threads.
        task::ScopedLock lock(gLock);
        Archive* found = nullptr;
        int64_t index = 0;
        if (detail::findInArchives(full, path, archive, &found, &index)) {
            zip_stat_t st;
            // libzip marks which fields it filled in. An entry that is found decides the answer:
            // with no usable size the result is kInvalidSize, and the disk is not tried.
            if (zip_stat_index(found, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
                st.size < kInvalidSize)
                return static_cast<uint32_t>(st.size);
            return kInvalidSize;
        }
        Path resolved;
        if (detail::resolveDataPath(full, resolved)) full = resolved;
    }
    FILE* f = fopen(full, "rb");
    if (!f) return kInvalidSize;
    long size = (fseek(f, 0, SEEK_END) == 0) ? ftell(f) : -1;
    fclose(f);
    return (size < 0 || size >= long(kInvalidSize)) ? kInvalidSize : static_cast<uint32_t>(size);
}

// Returns the whole content, or null on failure, with *size written only on success. For stData
// the archives come first; an entry that cannot be read falls through to the disk file, unless the
// caller named an archive. Other storages have no archives, so naming one there fails.
void* readData(int storage, const char* path, Reader reader, uint32_t* size, Archive* archive) {
    Path full;
    if (!getFullPath(storage, path, full)) return nullptr;
    if (storage == stData) {
        task::ScopedLock lock(gLock);
        Archive* found = nullptr;
        int64_t index = 0;
        if (detail::findInArchives(full, path, archive, &found, &index)) {
            uint32_t entrySize = 0;
            if (void* data = detail::readEntry(found, index, reader, &entrySize)) {
                if (size) *size = entrySize;
                return data;
            }
        }
        if (archive) return nullptr;
        Path resolved;
        if (detail::resolveDataPath(full, resolved)) full = resolved;
    } else if (archive) {
        return nullptr;
    }
    FILE* f = fopen(full, "rb");
    if (!f) return nullptr;
    struct stat st;
    // Asked of the open file rather than of the path, so the size belongs to the very file that is
    // read even if the name is replaced meanwhile.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || !fitsCap(reader, uint64_t(st.st_size), full)) {
        fclose(f);
        return nullptr;
    }
    // The cap keeps the size below kInvalidSize; a file that grew since is read up to it.
    const uint32_t fileSize = static_cast<uint32_t>(st.st_size);
    // One byte more than the file holds, for a terminator that lets text be used as a C string;
    // *size does not count it. An empty file therefore gives a one-byte buffer and not null.
    char* data = static_cast<char*>(kiv_malloc(fileSize + 1));
    if (!data) {
        KIV_LOG_ERROR("Couldn't allocate %u bytes for file: %s\n", fileSize, full.c_str());
        fclose(f);
        return nullptr;
    }
    const size_t got = fread(data, 1, fileSize, f);
    fclose(f);
    // The file shrank or a read failed; a partial content is not handed out.
    if (got < fileSize) {
        kiv_free(data);
        return nullptr;
    }
    data[fileSize] = 0;
    if (size) *size = fileSize;
    return data;
}

namespace {

// The door's write of a full path, counted in the kind's share.
bool writeFull(const Path& full, disk::Kind kind, Reader reader, const void* data, uint32_t size, bool binary,
               bool append, bool sync = false) {
    uint64_t old = 0;
    const bool existed = regularSize(full, old);
    // The cap applies to the resulting file, so an append counts what is already there: 700 bytes
    // plus 400 must fit as 1100, while a replacement counts its 400 alone.
    const uint64_t before = append ? old : 0;
    if (!fitsCap(reader, before + size, full)) return false;
    // Asked before the first byte: an append its bytes, a replacement its temporary file beside the
    // old one until the rename.
    if (!disk::ask(kind, size, !append || !existed, full)) return false;
    const char* mode = append ? (binary ? "ab" : "a") : (binary ? "wb" : "w");
    Path target = full;
    if (!append && !makeTempPath(full, target)) {
        disk::giveBack(kind, size, true);
        return false;
    }
    FILE* f = fopen(target, mode);
    if (!f) {
        disk::giveBack(kind, size, !append || !existed);
        KIV_LOG_ERROR("Couldn't open file for write (%s): %s\n", mode, full.c_str());
        return false;
    }
    // With sync the bytes are forced to storage before the rename below, so the new name does not
    // come to stand for content that was not yet stored.
    const bool written = data && size > 0 && fwrite(data, size, 1, f) == 1 &&
                         (!sync || (fflush(f) == 0 && fsync(fileno(f)) == 0));
    // fclose writes out what is still buffered, so a full disk may show only here; its failure
    // counts as a failed write.
    const bool closed = fclose(f) == 0;
    bool ok = written && closed;
    if (!append) {
        // An empty write still empties the file, as callers expect, but reports the failure.
        const bool kept = ok || (size == 0 && closed);
        if (kept && ::rename(target, full) == 0) {
            // Request and old file were both counted until now. Replacing 300 bytes by 500 held
            // 800 and two files; giving back 300 and one file leaves the 500 on disk.
            disk::giveBack(kind, old, existed);
        } else {
            ok = false;
            ::remove(target);
            disk::giveBack(kind, size, true);
        }
    } else {
        // A failed append may leave part of its bytes in the file, so the growth is measured. If
        // 50 bytes were asked for and the file grew from 100 to 130, the 50 settle to 30.
        uint64_t now = 0;
        const bool exists = regularSize(full, now);
        disk::settle(kind, size, !existed, now > old ? now - old : 0, exists && !existed);
    }
    if (!ok)
        KIV_LOG_ERROR("Error has occurred while writing data with size %u to file: %s\n", size, full.c_str());
    return ok;
}

} // namespace

bool writeData(int storage, const char* path, Reader reader, const void* data, uint32_t size, bool binary,
               bool append) {
    if (!isWritableStorage(storage)) return false;
    Path full;
    if (!getFullPath(storage, path, full)) return false;
    return writeFull(full, kindFor(storage, path), reader, data, size, binary, append);
}

// For callers that already have a full path and know its kind. The flags mean binary, replace and
// sync: the old file stays in place until the new one is complete and stored.
bool writeAtPath(const char* fullPath, disk::Kind kind, const void* data, uint32_t size) {
    if (!fullPath || strlen(fullPath) > kPathSize - 1) return false;
    return writeFull(Path(fullPath), kind, Reader::Document, data, size, true, false, true);
}

bool remove(int storage, const char* path) {
    if (!isWritableStorage(storage) || !path || !*path) return false;
    Path full;
    if (!getFullPath(storage, path, full)) return false;
    // Taken before the removal, when the size can still be read. The C remove also deletes an
    // empty directory; that is not a regular file, so nothing is given back for it.
    uint64_t size = 0;
    const bool regular = regularSize(full, size);
    const int result = ::remove(full);
    if (result == 0 && regular) disk::giveBack(kindFor(storage, path), size, true);
    if (result != 0) {
        const int err = errno;
        KIV_LOG_ERROR("Error (%d) was occurred while removing file at path\n%s\nerrno: %d, '%s'\n", result,
                      full.c_str(), err, strerror(err));
        return false;
    }
    return true;
}

bool rename(int srcStorage, const char* srcPath, int dstStorage, const char* dstPath) {
    if (!isWritableStorage(srcStorage) || !isWritableStorage(dstStorage) || !srcPath || !*srcPath ||
        !dstPath || !*dstPath)
        return false;
    Path src, dst;
    if (!getFullPath(srcStorage, srcPath, src) || !getFullPath(dstStorage, dstPath, dst)) return false;
    // Both names may lead to one file; it is already where it should be, and the accounting below
    // would otherwise take it for a replaced file.
    if (strcmp(src, dst) == 0) return true;
    // The file moves to the destination's kind, which asks for it first; a file it replaces goes.
    uint64_t size = 0, replaced = 0;
    const bool regular = regularSize(src, size);
    const bool replaces = regularSize(dst, replaced);
    const disk::Kind from = kindFor(srcStorage, srcPath), to = kindFor(dstStorage, dstPath);
    // Within one kind the total does not change, so no room is asked. For a 400-byte file moving
    // to another kind over one of 100, the destination is asked for 400; after the rename the
    // source kind gets back 400 and the destination kind 100.
    const bool moves = regular && from != to;
    if (moves && !disk::ask(to, size, true, dst)) return false;
    // POSIX rename replaces an existing destination in one step.
    const int result = ::rename(src, dst);
    if (result == 0) {
        if (moves) disk::giveBack(from, size, true);
        if (regular && replaces) disk::giveBack(to, replaced, true);
    } else if (moves) {
        disk::giveBack(to, size, true);
    }
    if (result != 0) {
        const int err = errno;
        KIV_LOG_ERROR("Error (%d) was occurred while renaming file from\n%s\nto\n%s\nerrno: %d, '%s'\n",
                      result, src.c_str(), dst.c_str(), err, strerror(err));
        return false;
    }
    return true;
}

// The source may be in any storage, including stData on disk, but only the destination must be
// writable. The bytes go to a temporary file that is renamed at the end, so a failed copy leaves
// an existing destination as it was.
bool copy(int srcStorage, const char* srcPath, int dstStorage, const char* dstPath) {
    if (!isWritableStorage(dstStorage) || !srcPath || !*srcPath || !dstPath || !*dstPath) return false;
    Path src, dst;
    if (!openablePath(srcStorage, srcPath, src) || !getFullPath(dstStorage, dstPath, dst)) return false;
    if (strcmp(src, dst) == 0) {
        KIV_LOG_ERROR("copy: Same path for source and destination '%s'\n", src.c_str());
        return false;
    }
    const int in = open(src, O_RDONLY);
    if (in < 0) {
        const int err = errno;
        KIV_LOG_ERROR("copy: Error occured while opening source file '%s'\nerrno: %d, '%s'\n", src.c_str(),
                      err, strerror(err));
        return false;
    }
    struct stat st;
    const uint64_t size = fstat(in, &st) == 0 && S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
    uint64_t replaced = 0;
    const bool replaces = regularSize(dst, replaced);
    const disk::Kind kind = kindFor(dstStorage, dstPath);
    Path temp;
    if (!makeTempPath(dst, temp) || !disk::ask(kind, size, true, dst)) {
        close(in);
        return false;
    }
    const int out = open(temp, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) {
        const int err = errno;
        close(in);
        disk::giveBack(kind, size, true);
        KIV_LOG_ERROR("copy: Error occured while opening dest file '%s'\nerrno: %d, '%s'\n", dst.c_str(), err,
                      strerror(err));
        return false;
    }
    bool ok = copyDescriptor(in, out);
    const int err = errno;
    close(in);
    if (close(out) != 0) ok = false;
    if (ok && ::rename(temp, dst) != 0) ok = false;
    if (ok) {
        // The result is measured because the source may have changed size since fstat; for a
        // source that is not a regular file the request was 0 bytes.
        uint64_t now = 0;
        regularSize(dst, now);
        disk::settle(kind, size, true, now, true);
        if (replaces) disk::giveBack(kind, replaced, true);
    } else {
        disk::giveBack(kind, size, true);
    }
    if (!ok) {
        ::remove(temp);
        KIV_LOG_ERROR("copy: Error occured while copying the file '%s' to '%s'\nerrno: %d, '%s'\n",
                      src.c_str(), dst.c_str(), err, strerror(err));
    }
    return ok;
}

// Makes the last level only. A missing parent or an existing directory is a failure, so callers
// check isDirectoryExists first.
bool createDirectory(int storage, const char* path) {
    if (!isWritableStorage(storage) || !path || !*path) return false;
    Path full;
    if (!getFullPath(storage, path, full)) return false;
    const int result = mkdir(full, 0755);
    if (result != 0) {
        KIV_LOG_ERROR("Error (%d) was occurred while creating directory at path\n%s\n", result, full.c_str());
        return false;
    }
    return true;
}

bool createDirectotyAtPath(int storage, const char* path) {
    if (!path || !*path) return true;
    char buffer[kPathSize];
    snprintf(buffer, sizeof(buffer), "%s", path);
    size_t len = strlen(buffer);
    if (len > 0 && buffer[len - 1] == '/') buffer[--len] = 0;
    // Cuts the path at each slash in turn and at its end: "a/b/c" is tried as "a", "a/b" and
    // "a/b/c", and the cut character is put back each time. A slash at position 0 is passed over,
    // as it would leave an empty name.
    for (size_t i = 0; i <= len; ++i) {
        if (i < len && (buffer[i] != '/' || i == 0)) continue;
        const char saved = buffer[i];
        buffer[i] = 0;
        if (!isDirectoryExists(storage, buffer) && !createDirectory(storage, buffer)) {
            KIV_LOG_ERROR("Couldn't create '%s' dir for path '%s'\n", buffer, path);
            return false;
        }
        buffer[i] = saved;
    }
    return true;
}

// Removes the folders left empty above path, stopping below top. For "cache/a/b/f.png" and "cache"
// it tries "cache/a/b", then "cache/a"; the next slash is at 5, the length of top, so "cache"
// stays. The last part of path is taken for the removed file and is not touched.
void removeEmptyFolders(int storage, const char* path, const char* top) {
    if (!isWritableStorage(storage) || !path || !top) return;
    const size_t topLength = strlen(top);
    if (strncmp(path, top, topLength) != 0 || path[topLength] != '/') return;
    Path folder(path);
    for (;;) {
        const char* slash = strrchr(folder.c_str(), '/');
        if (!slash || size_t(slash - folder.c_str()) <= topLength) return;
        folder.removeLast(folder.length() - uint32_t(slash - folder.c_str()));
        Path full;
        // A folder that still holds anything stays, and so do the ones above it.
        if (!getFullPath(storage, folder, full) || ::rmdir(full) != 0) return;
    }
}

void removeDirTree(int storage, const char* path) {
    if (!isWritableStorage(storage) || !path) return;
    Path full;
    if (!getFullPath(storage, path, full)) return;
    // A symbolic link is removed itself; the folder it points to is never entered.
    struct stat st;
    if (lstat(full, &st) == 0 && S_ISLNK(st.st_mode)) {
        remove(storage, path);
        return;
    }
    // Subfolders are only noted while listing, because the recursion calls openDir, which would
    // close this listing. They are entered after closeDir.
    std::vector<Path> folders;
    if (openDir(storage, path)) {
        while (const char* name = getNextNameInDir()) {
            if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
            Path child, childFull;
            if (!joinPath(path, name, child) || !getFullPath(storage, child, childFull)) continue;
            if (lstat(childFull, &st) == 0 && S_ISDIR(st.st_mode))
                folders.push_back(child);
            else
                remove(storage, child);
        }
        closeDir();
    }
    for (const Path& folder : folders)
        removeDirTree(storage, folder);
    // rmdir takes only an empty folder, so it fails here if something inside could not be removed.
    const int result = ::rmdir(full);
    if (result != 0) {
        const int err = errno;
        KIV_LOG_ERROR("Error (%d) was occurred while removing directory at path\n%s\nerrno: %d, '%s'\n",
                      result, full.c_str(), err, strerror(err));
    }
}

// Deletes the kind's oldest files in one folder until bytes more would fit, and tells whether they
// do. forget, when given, is called before a file goes and keeps it by returning false. Subfolders
// are not entered.
bool makeRoomByAge(int storage, const char* folder, disk::Kind kind, uint64_t bytes,
                   bool (*forget)(const char* path, void* context), void* context) {
    if (disk::fits(kind, bytes, true)) return true;
    Path full;
    if (!isWritableStorage(storage) || !folder || !openablePath(storage, folder, full)) return false;
    struct Aged {
        struct timespec time;
        Path path;
    };
    std::vector<Aged> files;
    // Uses its own directory handle, so a listing a caller has open through openDir goes on
    // undisturbed.
    if (DIR* dir = opendir(full)) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            // Limits the memory and time spent on a huge folder; files beyond the limit are not
            // considered in this call.
            if (files.size() >= kMaxRoomFiles) break;
            Aged aged;
            if (*folder) {
                if (!joinPath(folder, entry->d_name, aged.path)) continue;
            } else {
                aged.path.clear();
                aged.path.append(entry->d_name);
            }
            if (kindFor(storage, aged.path) != kind) continue;
            Path child;
            struct stat st;
            if (!getFullPath(storage, aged.path, child) || lstat(child, &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            aged.time = st.st_mtim;
            files.push_back(aged);
        }
        closedir(dir);
    }
    std::sort(files.begin(), files.end(), [](const Aged& a, const Aged& b) {
        return a.time.tv_sec != b.time.tv_sec ? a.time.tv_sec < b.time.tv_sec
                                              : a.time.tv_nsec < b.time.tv_nsec;
    });
    for (const Aged& aged : files) {
        // Asked again before each file, so no more are deleted than needed; the check after the
        // loop covers the last one.
        if (disk::fits(kind, bytes, true)) return true;
        if (forget && !forget(aged.path, context)) continue;
        KIV_LOG_INFO("Disk: the %s make room with their oldest file '%s'\n", disk::nameOf(kind),
                     aged.path.c_str());
        remove(storage, aged.path);
    }
    return disk::fits(kind, bytes, true);
}

// Deletes the regular files of the kind in one folder that listed does not know, and returns how
// many it found. Files of other kinds, subfolders and links are left alone.
uint32_t removeUnlisted(int storage, const char* folder, disk::Kind kind,
                        bool (*listed)(const char* path, void* context), void* context) {
    Path full;
    if (!isWritableStorage(storage) || !folder || !listed || !openablePath(storage, folder, full)) return 0;
    std::vector<Path> unlisted;
    if (DIR* dir = opendir(full)) {
        uint32_t looked = 0;
        while (dirent* entry = readdir(dir)) {
            if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
            // Counts every entry looked at, not just the kind's files, so one call does a bounded
            // amount of work.
            if (++looked > kMaxRoomFiles) break;
            Path path, child;
            if (!*folder)
                path.append(entry->d_name);
            else if (!joinPath(folder, entry->d_name, path))
                continue;
            struct stat st;
            if (kindFor(storage, path) != kind || !getFullPath(storage, path, child) ||
                lstat(child, &st) != 0 || !S_ISREG(st.st_mode) || listed(path, context))
                continue;
            unlisted.push_back(path);
        }
        closedir(dir);
    }
    // Deleted only after the directory is closed, since POSIX leaves open how readdir treats
    // entries removed during the reading.
    for (const Path& path : unlisted)
        remove(storage, path);
    if (!unlisted.empty())
        KIV_LOG_INFO("Disk: the %s removed %zu files their index does not list\n", disk::nameOf(kind),
                     unlisted.size());
    return uint32_t(unlisted.size());
}

// Ends any listing still open, even when the new directory then fails to open.
bool openDir(int storage, const char* path) {
    closeDir();
    Path full;
    if (!openablePath(storage, path, full)) return false;
    gDir = opendir(full);
    return gDir != nullptr;
}

// The name belongs to the directory handle and is good until the next call or closeDir, so copy it
// to keep it. "." and ".." are returned too, and null means the end or no open directory.
const char* getNextNameInDir() {
    if (!gDir) return nullptr;
    dirent* entry = readdir(gDir);
    return entry ? entry->d_name : nullptr;
}

void closeDir() {
    if (gDir) closedir(gDir);
    gDir = nullptr;
}

} // namespace file
