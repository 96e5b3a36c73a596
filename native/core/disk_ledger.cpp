#include "native/core/disk_ledger.h"

#include "native/core/file.h"
#include "native/core/log.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace disk {
namespace {

struct Count {
    uint64_t bytes = 0;
    uint32_t files = 0;
    uint64_t shareBytes = 0; // 0: its row's
    uint32_t shareFiles = 0;
    bool counted = true;
};

std::mutex gMutex;
Count gCounts[kKinds];

Count& countOf(Kind kind) {
    return gCounts[int(kind)];
}

uint64_t shareBytesLocked(Kind kind) {
    const Count& count = countOf(kind);
    return count.shareBytes ? count.shareBytes : kShares[int(kind)].bytes;
}

uint32_t shareFilesLocked(Kind kind) {
    const Count& count = countOf(kind);
    return count.shareFiles ? count.shareFiles : kShares[int(kind)].files;
}

bool fitsLocked(Kind kind, uint64_t newBytes, bool newFile) {
    const Count& count = countOf(kind);
    const uint64_t share = shareBytesLocked(kind);
    return count.bytes <= share && newBytes <= share - count.bytes &&
           (!newFile || count.files < shareFilesLocked(kind));
}

bool startsWith(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

bool endsWith(const char* text, size_t length, const char* suffix) {
    const size_t n = strlen(suffix);
    return length >= n && strcmp(text + length - n, suffix) == 0;
}

// "<base>" or "<base>_<anything>": a name the program builds from a publisher.
bool isNameOrVariant(const char* name, const char* base) {
    const size_t n = strlen(base);
    return strncmp(name, base, n) == 0 && (name[n] == 0 || name[n] == '_');
}

bool isPicture(const char* name) {
    static const char* const kTypes[] = {"png", "jpg", "jpeg", "gif", "webp",
                                         "bmp", "tga", "pvr",  "ktx", "dds"};
    const char* dot = strrchr(name, '.');
    if (!dot) return false;
    for (const char* type : kTypes)
        if (strcasecmp(dot + 1, type) == 0) return true;
    return false;
}

Kind documentsKind(const char* path) {
    const char* slash = strchr(path, '/');
    if (!slash) {
        static const char* const kPlayer[] = {
            "profile.plist",  "om",        "4.0.1.installed", "x", "terms_of_service",
            "privacy_policy", "opting_out"};
        for (const char* name : kPlayer)
            if (strcmp(path, name) == 0) return Kind::player;
        if (startsWith(path, "profile.plist.damaged.")) return Kind::player;
        if (isNameOrVariant(path, "z") || isNameOrVariant(path, "purchaseCache.plist")) return Kind::player;
        if (strcmp(path, "big_requests_v2.plist") == 0) return Kind::bigRequests;
        const size_t length = strlen(path);
        if (startsWith(path, "big_req_") && endsWith(path, length, ".plist")) return Kind::bigRequests;
        if (strcmp(path, "il") == 0) return Kind::pictures;
        if (strcmp(path, "news") == 0) return Kind::news;
        return Kind::scriptSaves;
    }
    if (startsWith(path, "news/")) return Kind::news;
    // One folder the server names, holding pictures.
    if (!strchr(slash + 1, '/') && isPicture(slash + 1)) return Kind::pictures;
    return Kind::scriptSaves;
}

// The config cache: a config's document in the cache root or in the server's folder below it.
Kind cacheKind(const char* path) {
    const char* slash = strchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    if (strchr(name, '/')) return Kind::scriptSaves;
    const size_t length = strlen(name);
    return endsWith(name, length, ".plist") ? Kind::configCache : Kind::scriptSaves;
}

// A download's file in the storage's root: "<pack>_<digest>" (32 lowercase hexadecimal digits),
// and "<pack>_<digest>.new", the copy a patch writes into.
bool isDownloadFile(const char* name) {
    size_t length = strlen(name);
    if (endsWith(name, length, ".new")) length -= 4;
    if (length < 34 || name[length - 33] != '_') return false;
    for (size_t i = length - 32; i < length; ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f'))) return false;
    return true;
}

Kind persistentKind(const char* path) {
    if (startsWith(path, "texcache/") || strcmp(path, "texcache") == 0) return Kind::textureCache;
    if (startsWith(path, "downloadable_content/") || strcmp(path, "downloadable_content") == 0)
        return Kind::packs;
    if (!strchr(path, '/') && isDownloadFile(path)) return Kind::packs;
    return Kind::scriptSaves;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isAlnum(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A replacement's temporary file of the file module: "<name>.tmp<digits>_<digits>", matched at the
// end of the name, with a name before it.
bool isReplacementTemp(const char* name, size_t length) {
    size_t i = length;
    const size_t counterEnd = i;
    while (i > 0 && isDigit(name[i - 1]))
        --i;
    if (i == counterEnd || i == 0 || name[i - 1] != '_') return false;
    const size_t pidEnd = --i;
    while (i > 0 && isDigit(name[i - 1]))
        --i;
    return i < pidEnd && i > 4 && strncmp(name + i - 4, ".tmp", 4) == 0;
}

// libzip's output beside the patch's copy: "<pack>_<digest>.new." and six letters or digits.
bool isPatchCloseTemp(const char* name, size_t length) {
    if (length < 7 || name[length - 7] != '.') return false;
    for (size_t i = length - 6; i < length; ++i)
        if (!isAlnum(name[i])) return false;
    const std::string copy(name, length - 7);
    return endsWith(copy.c_str(), copy.size(), ".new") && isDownloadFile(copy.c_str());
}

bool temporary(int storage, const char* path) {
    const char* slash = strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    const size_t length = strlen(name);
    if (isReplacementTemp(name, length)) return true;
    if (storage == file::stDocuments) return strcmp(path, "x.tmp") == 0;
    if (storage != file::stPersistentStorage || slash) return false;
    return (endsWith(name, length, ".new") && isDownloadFile(name)) || isPatchCloseTemp(name, length);
}

// Bit of a kind in a set of kinds.
constexpr uint32_t bit(Kind kind) {
    return 1u << int(kind);
}

// The kinds a file in a folder or below it may have (the folder relative to its storage's root).
uint32_t kindsBelow(int storage, const std::string& folder) {
    const bool root = folder.empty(), top = !root && folder.find('/') == std::string::npos;
    const auto within = [&](const char* name) {
        return folder == name || startsWith(folder.c_str(), (std::string(name) + "/").c_str());
    };
    switch (storage) {
    case file::stDocuments:
        if (root)
            return bit(Kind::player) | bit(Kind::scriptSaves) | bit(Kind::bigRequests) | bit(Kind::pictures) |
                   bit(Kind::news);
        if (within("news")) return bit(Kind::news);
        return top ? bit(Kind::pictures) | bit(Kind::scriptSaves) : bit(Kind::scriptSaves);
    case file::stCache:
        return root || top ? bit(Kind::configCache) | bit(Kind::scriptSaves) : bit(Kind::scriptSaves);
    case file::stPersistentStorage:
        if (root) return bit(Kind::textureCache) | bit(Kind::packs) | bit(Kind::scriptSaves);
        if (within("texcache")) return bit(Kind::textureCache);
        if (within("downloadable_content")) return bit(Kind::packs);
        return bit(Kind::scriptSaves);
    default:
        return 0;
    }
}

struct Walk {
    uint32_t entries = 0;
    bool full = false;      // the whole walk's cap was reached: what is left is not read
    uint32_t uncounted = 0; // the kinds of the folders not read whole
    uint64_t bytes[kKinds] = {};
    uint32_t files[kKinds] = {};
};

// A folder below downloadable_content deeper than a pack's folder: "downloadable_content" is depth 1.
bool isPastPackDepth(int storage, const std::string& relative, int depth) {
    return storage == file::stPersistentStorage && depth > 1 + kMaxPackFolderDepth &&
           startsWith(relative.c_str(), "downloadable_content/");
}

// Removes a folder whole, links never followed, its entries counted in the walk's; false when the
// walk's cap or the depth below it left something.
bool removeTree(const std::string& full, int levels, Walk& walk) {
    if (levels > kWalkDepth) return false;
    DIR* dir = opendir(full.c_str());
    if (!dir) return false;
    std::vector<std::string> folders;
    bool whole = true;
    while (dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
        if (walk.entries >= kWalkEntries) {
            walk.full = true;
            whole = false;
            break;
        }
        ++walk.entries;
        const std::string path = full + "/" + entry->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            folders.push_back(path);
        else if (unlink(path.c_str()) != 0)
            whole = false;
    }
    closedir(dir);
    for (const std::string& folder : folders)
        whole = removeTree(folder, levels + 1, walk) && whole;
    return whole && rmdir(full.c_str()) == 0;
}

void walkFolder(int storage, const std::string& full, const std::string& relative, int depth, Walk& walk) {
    if (walk.full) {
        walk.uncounted |= kindsBelow(storage, relative);
        return;
    }
    if (depth > kWalkDepth) {
        walk.uncounted |= kindsBelow(storage, relative);
        KIV_LOG_ERROR("Disk: the start's walk stops at depth %d in '%s'\n", kWalkDepth, full.c_str());
        return;
    }
    DIR* dir = opendir(full.c_str());
    if (!dir) return;
    std::vector<std::string> folders;
    uint32_t read = 0;
    bool whole = true;
    while (dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
        if (read >= kWalkFolderEntries || walk.entries >= kWalkEntries) {
            walk.full = walk.entries >= kWalkEntries;
            whole = false;
            KIV_LOG_ERROR("Disk: the start's walk stops at %u entries in '%s'\n",
                          walk.full ? kWalkEntries : kWalkFolderEntries, full.c_str());
            break;
        }
        ++read;
        ++walk.entries;
        const std::string path = full + "/" + entry->d_name;
        const std::string rel = relative.empty() ? entry->d_name : relative + "/" + entry->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (!isPastPackDepth(storage, rel, depth + 1)) {
                folders.push_back(entry->d_name);
            } else if (removeTree(path, 0, walk)) {
                KIV_LOG_INFO("Disk: removed the folder '%s', deeper than a pack's folder\n", rel.c_str());
            } else {
                walk.uncounted |= bit(Kind::packs);
                KIV_LOG_ERROR("Disk: the folder '%s', deeper than a pack's folder, is not removed whole\n",
                              rel.c_str());
            }
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        if (temporary(storage, rel.c_str())) {
            if (unlink(path.c_str()) == 0) KIV_LOG_INFO("Disk: removed the leftover '%s'\n", rel.c_str());
            continue;
        }
        const Kind kind = kindOf(storage, rel.c_str());
        walk.bytes[int(kind)] += uint64_t(st.st_size);
        ++walk.files[int(kind)];
    }
    closedir(dir);
    // A folder not read whole leaves its kinds uncounted, those of its folders too.
    if (!whole) {
        walk.uncounted |= kindsBelow(storage, relative);
        return;
    }
    for (const std::string& folder : folders)
        walkFolder(storage, full + "/" + folder, relative.empty() ? folder : relative + "/" + folder,
                   depth + 1, walk);
}

} // namespace

const char* nameOf(Kind kind) {
    return int(kind) < kKinds ? kShares[int(kind)].name : "unknown";
}

Kind kindOf(int storage, const char* path) {
    if (!path) return Kind::outside;
    while (*path == '/')
        ++path;
    switch (storage) {
    case file::stDocuments:
        return documentsKind(path);
    case file::stCache:
        return cacheKind(path);
    case file::stPersistentStorage:
        return persistentKind(path);
    case file::stNone:
        return Kind::outside;
    default:
        return Kind::scriptSaves;
    }
}

uint64_t bytesOf(Kind kind) {
    std::lock_guard<std::mutex> lock(gMutex);
    return countOf(kind).bytes;
}

uint32_t filesOf(Kind kind) {
    std::lock_guard<std::mutex> lock(gMutex);
    return countOf(kind).files;
}

uint64_t shareBytes(Kind kind) {
    std::lock_guard<std::mutex> lock(gMutex);
    return shareBytesLocked(kind);
}

uint32_t shareFiles(Kind kind) {
    std::lock_guard<std::mutex> lock(gMutex);
    return shareFilesLocked(kind);
}

bool fits(Kind kind, uint64_t newBytes, bool newFile) {
    std::lock_guard<std::mutex> lock(gMutex);
    return fitsLocked(kind, newBytes, newFile);
}

bool ask(Kind kind, uint64_t newBytes, bool newFile, const char* what) {
    uint64_t bytes = 0, share = 0;
    uint32_t files = 0, shareCount = 0;
    bool counted = true;
    {
        // Nothing is logged under the lock: the log tells the ledger its sizes.
        std::lock_guard<std::mutex> lock(gMutex);
        Count& count = countOf(kind);
        if (count.counted && fitsLocked(kind, newBytes, newFile)) {
            count.bytes += newBytes;
            count.files += newFile ? 1 : 0;
            return true;
        }
        counted = count.counted;
        bytes = count.bytes;
        files = count.files;
        share = shareBytesLocked(kind);
        shareCount = shareFilesLocked(kind);
    }
    if (!counted) {
        KIV_LOG_ERROR("Disk: refused '%s': the start's walk did not count the %s\n", what ? what : "",
                      nameOf(kind));
        return false;
    }
    KIV_LOG_ERROR("Disk: refused '%s' of %llu bytes: the %s hold %llu bytes in %u files of %llu bytes and %u "
                  "files\n",
                  what ? what : "", (unsigned long long)newBytes, nameOf(kind), (unsigned long long)bytes,
                  files, (unsigned long long)share, shareCount);
    return false;
}

void giveBack(Kind kind, uint64_t bytes, bool file) {
    std::lock_guard<std::mutex> lock(gMutex);
    Count& count = countOf(kind);
    count.bytes -= bytes < count.bytes ? bytes : count.bytes;
    if (file && count.files > 0) --count.files;
}

void settle(Kind kind, uint64_t granted, bool grantedFile, uint64_t kept, bool keptFile) {
    std::lock_guard<std::mutex> lock(gMutex);
    Count& count = countOf(kind);
    count.bytes -= granted < count.bytes ? granted : count.bytes;
    count.bytes += kept;
    if (grantedFile && count.files > 0) --count.files;
    if (keptFile) ++count.files;
}

void setLogBytes(uint64_t current, uint64_t previous) {
    std::lock_guard<std::mutex> lock(gMutex);
    Count& count = countOf(Kind::log);
    count.bytes = current + previous;
    count.files = (current > 0 ? 1 : 0) + (previous > 0 ? 1 : 0);
}

void walkAtStart() {
    Walk walk;
    std::vector<std::string> walked;
    for (int storage : {file::stDocuments, file::stCache, file::stPersistentStorage}) {
        file::Path root;
        if (!file::getFullPath(storage, "", root) || !file::isConfinedStorage(storage)) continue;
        std::string full = root.c_str();
        while (full.size() > 1 && full.back() == '/')
            full.pop_back();
        if (std::find(walked.begin(), walked.end(), full) != walked.end()) continue;
        walked.push_back(full);
        walkFolder(storage, full, "", 0, walk);
    }
    std::lock_guard<std::mutex> lock(gMutex);
    for (int k = 0; k < kKinds; ++k) {
        const Kind kind = Kind(k);
        if (kind == Kind::log || kind == Kind::outside) continue;
        gCounts[k].bytes = walk.bytes[k];
        gCounts[k].files = walk.files[k];
        gCounts[k].counted = !(walk.uncounted & bit(kind));
    }
}

bool counted(Kind kind) {
    std::lock_guard<std::mutex> lock(gMutex);
    return countOf(kind).counted;
}

bool isTemporary(int storage, const char* path) {
    if (!path) return false;
    while (*path == '/')
        ++path;
    return temporary(storage, path);
}

uint64_t reserveBytes() {
    return kReserve;
}

void _reset() {
    std::lock_guard<std::mutex> lock(gMutex);
    for (Count& count : gCounts)
        count = Count{};
}

void _setShare(Kind kind, uint64_t bytes, uint32_t files) {
    std::lock_guard<std::mutex> lock(gMutex);
    countOf(kind).shareBytes = bytes;
    countOf(kind).shareFiles = files;
}

} // namespace disk
