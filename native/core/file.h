// The file module: the only road from the engine to files. A file is named by a storage kind and a
// path relative to the storage's root; reads of stData look into the opened zip archives first.
// Every function may be called from any thread; one module lock guards the shared state.
#pragma once

#include "native/core/disk_ledger.h"
#include "native/core/file_caps.h"
#include "native/tools/simple_string.h"

#include <cstdint>
#include <cstdio>

struct zip;

namespace file {

enum StorageType : int {
    stData = 0, // read-only game data, case-insensitive lookups
    stDocuments = 1,
    stPersistentStorage = 2,
    stCache = 3,
    stNone = 4,  // the path is used unchanged; never for names from outside
    stLocal = 5, // empty root: paths begin at the file system's root
    stPublicDocuments = 6,
    numStorageTypes = 7,
};

constexpr int kPathSize = 512;
using Path = SimpleString<kPathSize>;
using Archive = struct zip;
constexpr uint32_t kInvalidSize = 0xFFFFFFFFu;

// What the module takes from the start record (the core library cannot reach the application).
struct Setup {
    const char* roots[numStorageTypes]; // per kind; stNone's is not used
    const char* mainArchivePath;        // opened over stData when not empty
    const char* patchArchivePath;       // opened over the main one when both are set
};

void init(const Setup& setup); // opens the main and patch archives
void shutdown();               // closes streams and archives (pending archive changes are written)

// Suffix that replaces "_lng" in paths (e.g. "_eng"); null or empty while no language is chosen.
void setLanguageSuffix(const char* suffix);

bool getFullPath(int storage, const char* path, Path& out); // false for storage >= 7 or null path
bool isWritableStorage(int storage);                        // stDocuments..stNone
const char* storageTypeToString(int storage);

// A storage that can hold names from outside: not stNone and a root that is not empty (the empty
// root of stLocal would open the whole file system).
bool isConfinedStorage(int storage);
// Checked helper for names from outside (server, content, scripts): segments of [A-Za-z0-9_.-]
// joined by '/', no "..", no absolute path, a confined storage; the last segment may carry the
// double-resolution marker "@2x" just before a '.'. Writes the full path on success.
bool getCheckedFullPath(int storage, const char* name, Path& out);
bool isSafeName(const char* name);
// The disk ledger's kind of a storage's name, after the module's normalisation.
disk::Kind kindOf(int storage, const char* path);
// A script saves or removes only a name no other kind owns and not of the shape of the program's
// temporary files (disk::isTemporary): false with one line otherwise.
bool scriptMayTouch(int storage, const char* path, const char* call);

bool isExists(int storage, const char* path, Archive* archive = nullptr);
bool isDirectoryExists(int storage, const char* path);
uint32_t getFileSize(int storage, const char* path, Archive* archive = nullptr); // kInvalidSize if missing
// The whole file plus one zero byte, from kiv_malloc (free with kiv_free); size excludes the zero.
// A file or entry past the reader's cap is refused with one line before anything is allocated.
void* readData(int storage, const char* path, Reader reader, uint32_t* size = nullptr,
               Archive* archive = nullptr);
// Written to a temporary file that is renamed into place (appending writes in place). Refused
// with one line when the file would pass the cap of the reader that reads it back.
bool writeData(int storage, const char* path, Reader reader, const void* data, uint32_t size, bool binary,
               bool append);
// A whole file at a full path outside the storages (the platform's own files), counted in the kind.
bool writeAtPath(const char* fullPath, disk::Kind kind, const void* data, uint32_t size);
bool remove(int storage, const char* path);
bool rename(int srcStorage, const char* srcPath, int dstStorage, const char* dstPath);
bool copy(int srcStorage, const char* srcPath, int dstStorage, const char* dstPath);
bool createDirectory(int storage, const char* path);
bool createDirectotyAtPath(int storage, const char* path); // every missing folder of the path
void removeDirTree(int storage, const char* path);
// Removes the folders of a file's path below `top` (a folder of the path) that are empty, deepest
// first, up to the first that is not.
void removeEmptyFolders(int storage, const char* path, const char* top);
// A cache makes room by age: removes the oldest files (by their times) of the kind directly in the
// folder until a new file of `bytes` fits the kind's share. Each file is offered to `forget` first,
// which drops it from its index and answers true, or keeps it (false). False when it still does not
// fit. At most kMaxRoomFiles files of the folder are looked at.
constexpr uint32_t kMaxRoomFiles = 8192;
bool makeRoomByAge(int storage, const char* folder, disk::Kind kind, uint64_t bytes,
                   bool (*forget)(const char* path, void* context), void* context);

// A cache's start: removes the regular files of the kind directly in the folder that `listed` does
// not find in the cache's index (at most kMaxRoomFiles entries looked at), with one line; how many.
uint32_t removeUnlisted(int storage, const char* folder, disk::Kind kind,
                        bool (*listed)(const char* path, void* context), void* context);

// Read-only opens of a full path, for readers outside the module: every write goes through the
// functions above (the disk ledger's door).
std::FILE* openForRead(const char* fullPath); // "rb"; null when it cannot be opened
int openReadOnly(const char* fullPath);       // O_RDONLY | O_CLOEXEC; -1 when it cannot be opened

// One process-wide directory walk.
bool openDir(int storage, const char* path);
const char* getNextNameInDir(); // null at the end or with no walk open
void closeDir();

// Zip archives lying over stData, newest first. Every archive opens as a content pack: refused,
// before libzip reads it, unless one end record names its directory and that directory's rows are
// what it declares, within the pack's caps.
Archive* zipOpen(int storage, const char* path, bool useFullPath);
// An archive for the caller alone, outside the lookup over stData and never shared; zipClose ends it.
Archive* zipOpenPrivate(int storage, const char* path);
bool zipClose(Archive* archive, bool commit);
bool zipIsOpened(Archive* archive);
bool zipIsOpenedAtPath(int storage, const char* path);
// Refuses an empty entry (size 0 or no data), leaving the data with the caller.
bool zipAddFile(Archive* archive, const char* name, void* data, uint32_t size, bool freeData);
bool zipRemoveFile(Archive* archive, const char* name);
// Honours "delete.txt" in the patch (refused whole past a pack's count of names). The non-empty
// entries are copied from the patch when the target is closed: the patch stays open until then.
bool zipApplyContentPatch(Archive* target, Archive* patch);
bool validateZip(Archive* archive); // every file entry has data and its CRC
bool validateZipAtPath(int storage, const char* path);
bool zipGetContentMD5(Archive* archive, SimpleString<33>& out);

// Streams: read a file or archive entry piece by piece; ids are never 0.
constexpr int kMaxStreams = 32;
int streamOpen(int storage, const char* path, int* size, bool inBackgroundThread, Archive* archive = nullptr);
int streamRead(int id, void* buffer, uint32_t size); // -1 for an unknown id
bool streamSetPosition(int id, int position);
int streamGetPosition(int id, int* size = nullptr); // -1 for an unknown id
bool streamClose(int id);

} // namespace file
