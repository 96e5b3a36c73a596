#include "native/core/disk_ledger.h"

#include "native/core/file.h"
#include "native/core/log.h"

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

// The name of a leftover: "<file>.tmp<pid>_<n>" of the file module, "<file>.tmp" of the platform's
// writes, "<pack>.new" of a download's patch, "<archive>.XXXXXX" of libzip's close.
bool leftover(const char* name) {
    const size_t length = strlen(name);
    if (endsWith(name, length, ".tmp") || endsWith(name, length, ".new")) return true;
    if (const char* tmp = strstr(name, ".tmp")) {
        const char* p = tmp + 4;
        const char* digits = p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (p > digits && *p == '_') {
            const char* n = ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
            if (p > n && *p == 0) return true;
        }
    }
    // libzip names its output "<archive>.XXXXXX" from mkstemp.
    if (length > 7 && name[length - 7] == '.') {
        const char* base = name;
        const size_t baseLength = length - 7;
        if (baseLength >= 4 && strncasecmp(base + baseLength - 4, ".zip", 4) == 0) return true;
    }
    return false;
}

struct Walk {
    uint32_t entries = 0;
    bool stopped = false;
    uint64_t bytes[kKinds] = {};
    uint32_t files[kKinds] = {};
};

void walkFolder(int storage, const std::string& full, const std::string& relative, int depth, Walk& walk) {
    if (walk.stopped) return;
    if (depth > kWalkDepth) {
        walk.stopped = true;
        KIV_LOG_ERROR("Disk: the start's walk stops at depth %d in '%s'\n", kWalkDepth, full.c_str());
        return;
    }
    DIR* dir = opendir(full.c_str());
    if (!dir) return;
    std::vector<std::string> folders;
    while (dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
        if (++walk.entries > kWalkEntries) {
            walk.stopped = true;
            KIV_LOG_ERROR("Disk: the start's walk stops at %u entries in '%s'\n", kWalkEntries, full.c_str());
            break;
        }
        const std::string path = full + "/" + entry->d_name;
        const std::string rel = relative.empty() ? entry->d_name : relative + "/" + entry->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            folders.push_back(entry->d_name);
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        if (isLeftover(entry->d_name)) {
            if (unlink(path.c_str()) == 0) KIV_LOG_INFO("Disk: removed the leftover '%s'\n", rel.c_str());
            continue;
        }
        const Kind kind = kindOf(storage, rel.c_str());
        walk.bytes[int(kind)] += uint64_t(st.st_size);
        ++walk.files[int(kind)];
    }
    closedir(dir);
    for (const std::string& folder : folders)
        walkFolder(storage, full + "/" + folder, relative.empty() ? folder : relative + "/" + folder,
                   depth + 1, walk);
}

// The kinds a storage holds.
bool holds(int storage, Kind kind) {
    switch (storage) {
    case file::stDocuments:
        return kind == Kind::player || kind == Kind::scriptSaves || kind == Kind::bigRequests ||
               kind == Kind::pictures || kind == Kind::news;
    case file::stCache:
        return kind == Kind::configCache || kind == Kind::scriptSaves;
    case file::stPersistentStorage:
        return kind == Kind::textureCache || kind == Kind::packs || kind == Kind::scriptSaves;
    default:
        return false;
    }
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
    const int storages[] = {file::stDocuments, file::stCache, file::stPersistentStorage};
    Walk walk;
    std::vector<std::string> walked;
    bool whole[3] = {};
    for (int i = 0; i < 3; ++i) {
        file::Path root;
        if (!file::getFullPath(storages[i], "", root) || !file::isConfinedStorage(storages[i])) {
            whole[i] = true;
            continue;
        }
        std::string full = root.c_str();
        while (full.size() > 1 && full.back() == '/')
            full.pop_back();
        bool seen = false;
        for (const std::string& w : walked)
            seen = seen || w == full;
        if (!seen) {
            walked.push_back(full);
            walkFolder(storages[i], full, "", 0, walk);
        }
        whole[i] = !walk.stopped;
    }
    std::lock_guard<std::mutex> lock(gMutex);
    for (int k = 0; k < kKinds; ++k) {
        const Kind kind = Kind(k);
        if (kind == Kind::log || kind == Kind::outside) continue;
        gCounts[k].bytes = walk.bytes[k];
        gCounts[k].files = walk.files[k];
        bool counted = true;
        for (int i = 0; i < 3; ++i)
            if (!whole[i] && holds(storages[i], kind)) counted = false;
        gCounts[k].counted = counted;
    }
}

bool counted(Kind kind) {
    std::lock_guard<std::mutex> lock(gMutex);
    return countOf(kind).counted;
}

bool isLeftover(const char* name) {
    return name && leftover(name);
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
