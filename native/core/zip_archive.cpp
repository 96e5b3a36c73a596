// Zip archives of the file module: the archives lying over stData and the operations that change,
// check and fingerprint them.
#include "native/core/file.h"

#include "native/core/file_internal.h"
#include "native/core/ledger.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/zip_name_index.h"
#include "native/tools/tools.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>
#include <zip.h>
#include <zlib.h>

namespace file {
namespace {

using detail::gLock;

struct OpenedArchive {
    zip_t* archive;
    bool useFullPath; // entry names carry the storage root
    int openCount;
    Path path;
    bool inLookup; // lies over stData; false for a private archive
    // Archives whose entries this one's pending changes copy when it closes (a patch applied to
    // it), and how many such archives hold this one: a held archive closed by its owners stays
    // open, out of every lookup, until the last archive holding it has closed.
    std::vector<zip_t*> holds;
    int heldBy;
    // What a close writes at most: the file as it is, the held patches and the added entries.
    bool changed = false;
    uint64_t addedBytes = 0;
    // Taken from the open packs' share: its directory as libzip holds it, and for each patch it
    // holds the patch's again (the rows its pending changes add), given back when it closes.
    uint64_t charged = 0;
};

// The fixed buffer a check inflates entries through.
constexpr zip_uint64_t kCheckBufferBytes = 64 * 1024;

std::vector<OpenedArchive> gArchives;

// Records of closed archives that are still held are not found.
OpenedArchive* findRecord(zip_t* archive) {
    for (OpenedArchive& record : gArchives)
        if (record.archive == archive && record.openCount > 0) return &record;
    return nullptr;
}

OpenedArchive* findAnyRecord(zip_t* archive) {
    for (OpenedArchive& record : gArchives)
        if (record.archive == archive) return &record;
    return nullptr;
}

bool locate(zip_t* archive, const char* name, zip_int64_t* index) {
    *index = zip_name_locate(archive, name, ZIP_FL_NOCASE);
    return *index >= 0;
}

// Reads `size` bytes of the entry at index into a new block with room for a zero byte; the size
// is within a reader's cap.
char* readWhole(zip_t* archive, zip_uint64_t index, zip_uint64_t size) {
    if (size >= kInvalidSize) return nullptr;
    zip_file_t* entry = zip_fopen_index(archive, index, 0);
    if (!entry) return nullptr;
    char* data = static_cast<char*>(kiv_malloc(static_cast<uint32_t>(size) + 1));
    if (data) {
        const zip_int64_t got = size ? zip_fread(entry, data, size) : 0;
        if (got < 0 || static_cast<zip_uint64_t>(got) != size) {
            kiv_free(data);
            data = nullptr;
        } else {
            data[size] = 0;
        }
    }
    zip_fclose(entry);
    return data;
}

// Adds or replaces (names compared ignoring case) the entry with the source, which it takes.
// The entry's index, or -1 (the source freed) with the line. The bytes are what the close adds.
zip_int64_t addSource(zip_t* archive, const char* name, zip_source_t* source, uint64_t bytes) {
    zip_int64_t index = 0;
    const bool replace = locate(archive, name, &index);
    if (replace ? zip_file_replace(archive, zip_uint64_t(index), source, 0) != 0
                : (index = zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8)) < 0) {
        KIV_LOG_ERROR("Error has occurred while moving data with name '%s' to zip archive! (action: '%s')\n",
                      name, replace ? "replace" : "add");
        zip_source_free(source);
        return -1;
    }
    if (OpenedArchive* record = findAnyRecord(archive)) {
        record->changed = true;
        record->addedBytes += bytes;
    }
    return index;
}

uint64_t fileBytes(const char* full) {
    struct stat st;
    return stat(full, &st) == 0 && S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
}

// What closing the archive may write: nothing without a change; else the pack as it is, every patch
// it copies from and the added entries (a patch writes at most its pack and itself).
uint64_t closeBound(const OpenedArchive& record) {
    if (!record.changed) return 0;
    uint64_t bound = fileBytes(record.path) + record.addedBytes;
    for (zip_t* held : record.holds)
        if (const OpenedArchive* heldRecord = findAnyRecord(held)) bound += fileBytes(heldRecord->path);
    return bound;
}

Archive* openArchive(int storage, const char* path, bool useFullPath, bool shared, detail::ZipKind kind);

} // namespace

namespace detail {

bool findInArchives(const char* fullPath, const char* relPath, Archive* only, Archive** archive,
                    int64_t* index) {
    task::ScopedLock lock(gLock);
    if (gArchives.empty() || !relPath) return false;
    Path normalized;
    if (!normalizePath(relPath, normalized)) return false;
    for (auto it = gArchives.rbegin(); it != gArchives.rend(); ++it) {
        if (only ? it->archive != only : !it->inLookup) continue;
        if (it->openCount <= 0) continue;
        zip_int64_t found = 0;
        if (locate(it->archive, it->useFullPath ? fullPath : normalized.c_str(), &found)) {
            *archive = it->archive;
            *index = found;
            return true;
        }
    }
    return false;
}

void* readEntry(Archive* archive, int64_t index, Reader reader, uint32_t* size) {
    task::ScopedLock lock(gLock);
    zip_stat_t st;
    if (zip_stat_index(archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return nullptr;
    if (!fitsCap(reader, st.size, (st.valid & ZIP_STAT_NAME) ? st.name : "")) return nullptr;
    char* data = readWhole(archive, index, st.size);
    if (data && size) *size = static_cast<uint32_t>(st.size);
    return data;
}

// The start archives are the program's own resources, not packs: the door holds them to their
// end records and rows, without a pack's caps.
void openStartArchives(const Setup& setup) {
    task::ScopedLock lock(gLock);
    gArchives.reserve(32);
    if (!setup.mainArchivePath || !*setup.mainArchivePath) return;
    if (!openArchive(stNone, setup.mainArchivePath, true, true, ZipKind::Start))
        KIV_LOG_ERROR("Error loading main ZIP archive at path '%s'\n!", setup.mainArchivePath);
    if (setup.patchArchivePath && *setup.patchArchivePath &&
        !openArchive(stNone, setup.patchArchivePath, true, true, ZipKind::Start))
        KIV_LOG_ERROR("Error loading patch ZIP archive at path '%s'\n!", setup.patchArchivePath);
}

void closeAllArchives() {
    task::ScopedLock lock(gLock);
    // The archives that copy from others first, while those are open.
    for (bool holders : {true, false})
        for (OpenedArchive& record : gArchives)
            if (record.archive && record.holds.empty() != holders) {
                closeZip(record.archive, record.path, closeBound(record));
                record.archive = nullptr;
                ledger::giveBack(ledger::Kept::packDirectories, record.charged);
            }
    gArchives.clear();
}

} // namespace detail

namespace {

// Opens the archive at storage/path through the door and lists it; a shared one is reused when
// already open. Called with gLock held.
Archive* openArchive(int storage, const char* path, bool useFullPath, bool shared, detail::ZipKind kind) {
    Path full;
    if (!getFullPath(storage, path, full)) return nullptr;
    for (OpenedArchive& record : gArchives) {
        if (shared && record.inLookup && record.openCount > 0 && strcmp(record.path, full) == 0) {
            ++record.openCount;
            KIV_LOG_WARNING("Zip at path '%s' already opened!\n", full.c_str());
            return record.archive;
        }
    }
    Path refusal;
    uint64_t charged = 0;
    zip_t* archive = detail::openZip(full, kind, refusal, charged);
    if (!archive) {
        if (refusal.empty())
            KIV_LOG_ERROR("Couldn't open zip at path '%s'\n", full.c_str());
        else
            KIV_LOG_ERROR("Couldn't open zip at path '%s': %s\n", full.c_str(), refusal.c_str());
        return nullptr;
    }
    gArchives.push_back({archive, useFullPath, 1, full, shared, {}, 0, false, 0, charged});
    return archive;
}

} // namespace

Archive* zipOpen(int storage, const char* path, bool useFullPath) {
    task::ScopedLock lock(gLock);
    return openArchive(storage, path, useFullPath, true, detail::ZipKind::Pack);
}

Archive* zipOpenPrivate(int storage, const char* path) {
    task::ScopedLock lock(gLock);
    return openArchive(storage, path, false, false, detail::ZipKind::Pack);
}

namespace {

// Closes an archive no one uses any more, then the held archives it was the last to hold.
// Called with gLock held.
bool closeRecord(zip_t* archive) {
    OpenedArchive* record = findAnyRecord(archive);
    const std::vector<zip_t*> holds = record->holds;
    const uint64_t bound = closeBound(*record);
    const Path path = record->path;
    const uint64_t charged = record->charged;
    gArchives.erase(gArchives.begin() + (record - gArchives.data()));
    bool ok = true;
    if (!detail::closeZip(archive, path, bound)) {
        KIV_LOG_ERROR("Error has occurred while closing zip arhive!\n");
        ok = false;
    }
    ledger::giveBack(ledger::Kept::packDirectories, charged);
    for (zip_t* held : holds) {
        OpenedArchive* heldRecord = findAnyRecord(held);
        if (heldRecord && --heldRecord->heldBy == 0 && heldRecord->openCount <= 0) closeRecord(held);
    }
    return ok;
}

} // namespace

bool zipClose(Archive* archive, bool commit) {
    task::ScopedLock lock(gLock);
    OpenedArchive* record = archive ? findRecord(archive) : nullptr;
    if (!record) {
        KIV_LOG_ERROR("Couldn't close zip archive, because it does not exist!\n");
        return false;
    }
    if (!commit && zip_unchange_all(archive) != 0)
        KIV_LOG_ERROR("Error has occurred while revert changes in zip arhive!\n");
    else if (!commit)
        record->changed = false, record->addedBytes = 0;
    if (--record->openCount > 0) return true;
    detail::detachStreams(archive);
    if (record->heldBy > 0) return true; // closes with the last archive that copies from it
    return closeRecord(archive);
}

bool zipIsOpened(Archive* archive) {
    task::ScopedLock lock(gLock);
    return archive && findRecord(archive);
}

bool zipIsOpenedAtPath(int storage, const char* path) {
    task::ScopedLock lock(gLock);
    Path full;
    if (!getFullPath(storage, path, full)) return false;
    for (const OpenedArchive& record : gArchives)
        if (record.openCount > 0 && strcmp(record.path, full) == 0) return true;
    return false;
}

namespace {

// What an add takes: an archive, a name and some data; an empty entry (a directory among them) is
// not added. Called with gLock held.
bool addTakes(Archive* archive, const char* name, bool hasData, uint64_t size) {
    if (!archive || !name || !*name || !hasData || size == 0) {
        KIV_LOG_ERROR("Couldn't move data to zip archive, param is invalid!\n");
        return false;
    }
    if (!findRecord(archive)) {
        KIV_LOG_ERROR(
            "Couldn't move data with name '%s' to zip archive, because zip archive does not open!\n", name);
        return false;
    }
    return true;
}

} // namespace

bool zipAddFile(Archive* archive, const char* name, void* data, uint32_t size, bool freeData) {
    task::ScopedLock lock(gLock);
    if (!addTakes(archive, name, data != nullptr, size)) return false;
    zip_source_t* source = zip_source_buffer(archive, data, size, freeData ? 1 : 0);
    if (!source) {
        if (freeData) free(data);
        KIV_LOG_ERROR("Couldn't create data with name '%s' for move to zip archive!\n", name);
        return false;
    }
    return addSource(archive, name, source, size) >= 0;
}

namespace {

// Removes the entry `find` gives for the name, with the lines zipRemoveFile writes; the index of
// the removed entry, or -1. Called with gLock held.
template <class Find> zip_int64_t removeNamed(Archive* archive, const char* name, Find find) {
    if (!archive || !name || !*name) {
        KIV_LOG_ERROR("Couldn't remove file from zip arhive, param is invalid!\n");
        return -1;
    }
    if (!findRecord(archive)) {
        KIV_LOG_ERROR(
            "Couldn't remove file with name '%s' from zip archive, because zip archive does not open!\n",
            name);
        return -1;
    }
    const zip_int64_t index = find(name);
    if (index < 0) {
        KIV_LOG_ERROR("Couldn't remove file with name '%s' from zip archive, because file does not exist!\n",
                      name);
        return -1;
    }
    const int result = zip_delete(archive, zip_uint64_t(index));
    if (result == 0)
        if (OpenedArchive* record = findAnyRecord(archive)) record->changed = true;
    if (result != 0) {
        KIV_LOG_ERROR("Error '%d' was occurred while remove file with name '%s' from zip archive!\n", result,
                      name);
        return -1;
    }
    return index;
}

} // namespace

bool zipRemoveFile(Archive* archive, const char* name) {
    task::ScopedLock lock(gLock);
    return removeNamed(archive, name, [archive](const char* n) {
               zip_int64_t index = -1;
               return locate(archive, n, &index) ? index : zip_int64_t(-1);
           }) >= 0;
}

namespace {

// The patch's delete.txt read whole, or null with one line: its declared size before it is read,
// then its count of lines (one empty line after the last line feed not counted), are held to what
// a pack holds before anything is removed. Called with gLock held.
char* readDeleteList(Archive* patch, zip_int64_t index) {
    zip_stat_t st;
    if (zip_stat_index(patch, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        KIV_LOG_ERROR("Couldn't apply zip patch, fail to allocate buffer fo delete.txt file (%d)!\n", 0);
        return nullptr;
    }
    if (st.size > kMaxDeleteListBytes) {
        KIV_LOG_ERROR("Couldn't apply zip patch, its delete.txt declares %llu bytes, %u at most!\n",
                      static_cast<unsigned long long>(st.size), kMaxDeleteListBytes);
        return nullptr;
    }
    char* list = readWhole(patch, zip_uint64_t(index), st.size);
    if (!list) {
        KIV_LOG_ERROR("Couldn't apply zip patch, fail to allocate buffer fo delete.txt file (%d)!\n",
                      static_cast<int>(st.size));
        return nullptr;
    }
    uint64_t feeds = 0;
    for (const char* p = list; (p = static_cast<const char*>(memchr(p, '\n', list + st.size - p))); ++p)
        ++feeds;
    const bool endsWithFeed = st.size > 0 && list[st.size - 1] == '\n';
    const uint64_t count = endsWithFeed ? feeds : feeds + 1;
    if (count > kMaxPackEntries) {
        KIV_LOG_ERROR("Couldn't apply zip patch, its delete.txt holds %llu lines, %u at most!\n",
                      static_cast<unsigned long long>(count), kMaxPackEntries);
        kiv_free(list);
        return nullptr;
    }
    return list;
}

} // namespace

bool zipApplyContentPatch(Archive* target, Archive* patch) {
    task::ScopedLock lock(gLock);
    if (!target || !findRecord(target)) {
        KIV_LOG_ERROR("Couldn't apply zip patch, because zip does not exist!\n");
        return false;
    }
    if (!patch || !findRecord(patch)) {
        KIV_LOG_ERROR("Couldn't apply zip patch, because zip patch does not exist!\n");
        return false;
    }
    if (target == patch) {
        KIV_LOG_ERROR("Are you stupid?! :)\n");
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(patch, 0);
    if (count < 0 || count > zip_int64_t(kMaxPackEntries)) {
        KIV_LOG_ERROR("Couldn't apply zip patch, it has %lld entries (%u at most)!\n",
                      static_cast<long long>(count), kMaxPackEntries);
        return false;
    }
    // The rows the patch adds to the target are held until the target closes: the patch's
    // directory again, taken once for each patch the target holds, before anything changes.
    OpenedArchive* targetRecord = findRecord(target);
    const bool newHold =
        std::find(targetRecord->holds.begin(), targetRecord->holds.end(), patch) == targetRecord->holds.end();
    const uint64_t added = newHold ? findRecord(patch)->charged : 0;
    if (added && !ledger::take(ledger::Kept::packDirectories, added)) {
        ledger::reportRefusal(ledger::Kept::packDirectories, "a patch's rows", added);
        return false;
    }
    targetRecord->charged += added;
    zip_int64_t deleteIndex = 0;
    if (locate(patch, "delete.txt", &deleteIndex)) {
        char* list = readDeleteList(patch, deleteIndex);
        if (!list) return false;
        // Each line removes the first entry of its name (letter case ignored) still there, the
        // last line too when it is empty.
        detail::ZipNameIndex names(target);
        for (char* line = list;;) {
            char* end = strchr(line, '\n');
            if (end) *end = 0;
            const zip_int64_t removed =
                removeNamed(target, line, [&names](const char* n) { return names.find(n); });
            if (removed >= 0) names.remove(removed);
            if (!end) break;
            line = end + 1;
        }
        kiv_free(list);
    }
    // Each entry is copied as it is stored, when the target is written: the patch is held open
    // until then, and no entry is read into memory. An empty entry (a directory among them) is not
    // copied: the add refuses it with its line.
    targetRecord = findRecord(target);
    if (newHold) {
        targetRecord->holds.push_back(patch);
        ++findRecord(patch)->heldBy;
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        const int result = zip_stat_index(patch, i, 0, &st);
        if (result != 0 || !(st.valid & ZIP_STAT_NAME)) {
            KIV_LOG_ERROR("Couldn't apply zip patch, couldn't get zip info at index %d, error is %d!\n",
                          static_cast<int>(i), result);
            return false;
        }
        if (strcmp(st.name, "delete.txt") == 0) continue;
        if (!addTakes(target, st.name, true, (st.valid & ZIP_STAT_SIZE) ? st.size : 0)) continue;
        zip_source_t* source = zip_source_zip(target, patch, zip_uint64_t(i), 0, 0, -1);
        zip_int64_t added = -1;
        if (!source || (added = addSource(target, st.name, source, 0)) < 0) {
            KIV_LOG_ERROR("Couldn't apply zip patch, read Error has occurred in file '%s'!\n", st.name);
            return false;
        }
        // The entry keeps the patch's method, so zip_close copies its bytes as stored with their
        // CRC instead of packing them again on this thread (the door admits only methods libzip
        // writes).
        const zip_int32_t method =
            (st.valid & ZIP_STAT_COMP_METHOD) ? zip_int32_t(st.comp_method) : ZIP_CM_STORE;
        if (zip_set_file_compression(target, zip_uint64_t(added), method, 0) != 0) {
            KIV_LOG_ERROR("Couldn't apply zip patch, couldn't keep the method of file '%s'!\n", st.name);
            return false;
        }
    }
    return true;
}

namespace {

// Inflates the entry through the buffer and compares its CRC-32 with the directory's.
bool checkEntry(zip_t* archive, zip_uint64_t index, const zip_stat_t& st, unsigned char* buffer) {
    zip_file_t* entry = zip_fopen_index(archive, index, 0);
    if (!entry) {
        KIV_LOG_WARNING("validateZip: file has no data! file: '%s'\n", st.name);
        return false;
    }
    uLong actual = crc32(0, nullptr, 0);
    zip_uint64_t left = st.size;
    while (left > 0) {
        const zip_uint64_t want = left < kCheckBufferBytes ? left : kCheckBufferBytes;
        const zip_int64_t got = zip_fread(entry, buffer, want);
        if (got <= 0) break;
        actual = crc32(actual, buffer, uInt(got));
        left -= zip_uint64_t(got);
    }
    zip_fclose(entry);
    if (left > 0) {
        KIV_LOG_WARNING("validateZip: file has no data! file: '%s'\n", st.name);
        return false;
    }
    const uint32_t expected = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
    if (uint32_t(actual) != expected) {
        KIV_LOG_WARNING("validateZip: incorrect crc for file: '%s', expected: %u, actual: %u\n", st.name,
                        expected, uint32_t(actual));
        return false;
    }
    return true;
}

// The directory first: the entry count, each file entry's declared size within its reader's cap
// and their sum within the pack's, refused before a byte is inflated; then every other file
// entry's checksum, also after an entry without data or whose row does not read, so that each
// damaged entry has its line.
bool validateArchive(zip_t* archive) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || count > zip_int64_t(kMaxPackEntries)) {
        KIV_LOG_WARNING("validateZip: %lld entries, %u at most\n", static_cast<long long>(count),
                        kMaxPackEntries);
        return false;
    }
    bool valid = true, refused = false;
    uint64_t declared = 0;
    std::vector<bool> inflate(size_t(count), false);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            KIV_LOG_WARNING("validateZip: file has no data! file: '%s'\n", "");
            valid = false;
            continue;
        }
        const size_t nameLen = strlen(st.name);
        if (nameLen == 0 || st.name[nameLen - 1] == '/') continue;
        if (!(st.valid & ZIP_STAT_SIZE) || st.size == 0) {
            KIV_LOG_WARNING("validateZip: file has no data! file: '%s'\n", st.name);
            valid = false;
        } else if (st.size > entryCapOf(st.name)) {
            KIV_LOG_WARNING("validateZip: file '%s' declares %llu bytes, its reader takes %u at most\n",
                            st.name, static_cast<unsigned long long>(st.size), entryCapOf(st.name));
            refused = true;
        } else {
            declared += st.size;
            inflate[size_t(i)] = true;
        }
    }
    if (refused) return false;
    if (declared > kMaxPackDeclaredBytes) {
        KIV_LOG_WARNING("validateZip: the entries declare %llu bytes, a pack holds %llu at most\n",
                        static_cast<unsigned long long>(declared),
                        static_cast<unsigned long long>(kMaxPackDeclaredBytes));
        return false;
    }
    unsigned char* buffer = static_cast<unsigned char*>(kiv_malloc(uint32_t(kCheckBufferBytes)));
    if (!buffer) return false;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (!inflate[size_t(i)] || zip_stat_index(archive, i, 0, &st) != 0) continue;
        if (!checkEntry(archive, zip_uint64_t(i), st, buffer)) valid = false;
    }
    kiv_free(buffer);
    return valid;
}

} // namespace

bool validateZip(Archive* archive) {
    if (!archive) return false;
    task::ScopedLock lock(gLock);
    return validateArchive(archive);
}

bool validateZipAtPath(int storage, const char* path) {
    Path full;
    if (!getFullPath(storage, path, full)) return false;
    struct stat st;
    if (stat(full, &st) != 0 || !fitsCap(Reader::Pack, uint64_t(st.st_size), full)) return false;
    Path refusal;
    uint64_t charged = 0;
    zip_t* archive = detail::openZip(full, detail::ZipKind::Pack, refusal, charged);
    if (!archive) {
        if (!refusal.empty())
            KIV_LOG_WARNING("validateZip: zip at path '%s': %s\n", full.c_str(), refusal.c_str());
        return false;
    }
    const bool valid = validateArchive(archive);
    zip_discard(archive);
    ledger::giveBack(ledger::Kept::packDirectories, charged);
    return valid;
}

bool zipGetContentMD5(Archive* archive, SimpleString<33>& out) {
    task::ScopedLock lock(gLock);
    if (!archive || !findRecord(archive)) {
        KIV_LOG_ERROR("Couldn't get md5 of zip's content, because zip does not exist!\n");
        return false;
    }
    struct Item {
        const char* name;
        uint32_t crc;
    };
    std::vector<Item> items;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count > zip_int64_t(kMaxPackEntries)) {
        KIV_LOG_ERROR("Couldn't get md5 of zip's content, too many files (%d)!\n", static_cast<int>(count));
        return false;
    }
    size_t textSize = 1;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) continue;
        items.push_back({st.name, (st.valid & ZIP_STAT_CRC) ? st.crc : 0});
        textSize += strlen(st.name) + 12;
    }
    if (items.empty()) {
        KIV_LOG_ERROR("Couldn't get md5 of zip's content, have no files in zip archive!\n");
        return false;
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return strcmp(a.name, b.name) < 0; });
    std::vector<char> text(textSize);
    size_t strLen = 0;
    for (const Item& item : items)
        strLen += snprintf(text.data() + strLen, textSize - strLen, "%s_%u ", item.name, item.crc);
    text[--strLen] = 0;
    tools::getMD5Hex(text.data(), static_cast<int32_t>(strLen), out);
    return true;
}

} // namespace file
