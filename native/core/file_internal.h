// Shared state and helpers of the file module's sources (paths, archives, streams); not for
// other modules.
#pragma once

#include "native/core/critical_section.h"
#include "native/core/file.h"

#include <cstdint>

namespace file::detail {

extern task::CriticalSection* gLock; // null before init: no locking

// The relative path with "_lng" replaced by the language suffix and "//" collapsed.
bool normalizePath(const char* path, Path& out); // false when the result does not fit
// The stData file to open for a full path: the path itself when it exists, else the entry found
// by a case-insensitive walk below the data root. False when neither exists.
bool resolveDataPath(const char* path, Path& out);

// Archive lookup over stData, newest archive first; only `only` when it is not null.
bool findInArchives(const char* fullPath, const char* relPath, Archive* only, Archive** archive,
                    int64_t* index);
// The entry whole plus a zero byte (kiv_malloc); null on failure. Empty entries give a 1-byte block.
// An entry whose declared size passes the reader's cap is refused with one line, unread.
void* readEntry(Archive* archive, int64_t index, Reader reader, uint32_t* size);
// What an archive's directory is held to before libzip reads it: a content pack's caps, or none
// for the program's own start archives, which are not packs.
enum class ZipKind : uint8_t { Pack, Start };
// The one call of zip_open (zip_door.cpp): the archive at the full path, opened when exactly one
// end record in libzip's search window names a directory of rows inside the file and exactly its
// declared count of rows fills exactly its declared size; for a pack, within the pack's caps, each
// row and its local header too. Null otherwise, with the reason in `refusal` (empty when there is
// no file). A pack's directory as libzip will hold it is taken from the open packs' share first,
// its bytes in `charged` (0 for a start archive) for the caller to give back when it closes the
// archive; past the share it is refused so.
zip* openZip(const char* fullPath, ZipKind kind, Path& refusal, uint64_t& charged);
void openStartArchives(const Setup& setup);
// The disk ledger's kind of a full path below a writable storage's root; outside otherwise.
disk::Kind kindOfFullPath(const char* full);
// The one call of zip_close: a close that writes asks for its bound (0: the archive has no change)
// before, and keeps the file's size after. A refused or failed close discards the changes.
bool closeZip(zip* archive, const char* full, uint64_t bound);
std::FILE* openRead(const char* full); // "rb"
void closeAllArchives();
void closeAllStreams();
// Closes the entries streams read from the archive, which is about to close; those streams fail
// from then on.
void detachStreams(Archive* archive);

} // namespace file::detail
