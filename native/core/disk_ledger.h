// The program's disk ledger: what the program keeps on disk, counted by kind in bytes and files,
// each kind on a named share. Every function that creates, writes, renames or removes a file goes
// through the door (the file module, the zip close, the log's own files, the platform's device id
// file): it asks for the new size beside the old before its first byte and keeps the new after.
//
// What the player or a script keeps (kept kinds) is refused whole past its share, the old file left
// as it was, with one line. A cache's owner removes its oldest entries (from its index first, then
// the file) until its write fits; what still does not fit is refused the same way. The packs are
// what the server's list asks: they are counted, held against the free space less kReserve when a
// batch starts, never evicted.
//
// The start's walk counts what is there and removes what a crash left.
#pragma once

#include <cstdint>

namespace disk {

enum class Kind : uint8_t {
    player,       // the player's documents: profiles and their set-aside copies, account, agreements, ...
    scriptSaves,  // what scripts save: any name of a confined storage no other kind owns
    bigRequests,  // big request answers and their index
    pictures,     // the offer pictures and their index
    news,         // the news folder
    textureCache, // the texture cache and its history
    configCache,  // the config cache's two folders (the cache root and the server's folder)
    packs,        // downloaded packs with their .new and partial files
    log,          // log.txt and log.1.txt in the working folder
    outside,      // files named by full path outside the storages (the script call record)
};
constexpr int kKinds = 10;

constexpr uint64_t kMiB = 1u << 20;
constexpr uint64_t kGiB = 1u << 30;

struct Share {
    Kind kind;
    const char* name;
    uint64_t bytes;
    uint32_t files;
    bool cache; // its owner makes room by age; otherwise it is kept and refused whole
    const char* reason;
};
// A document written by the program is at most 32 MiB (plist::kMaxDocumentBytes).
inline constexpr Share kShares[kKinds] = {
    {Kind::player, "player's documents", 320 * kMiB, 64, false,
     "the profile and its three set-aside copies, two account files, three agreements, the offline "
     "state and the purchase cache at a full document each, with the temporary file of one save"},
    {Kind::scriptSaves, "script saves", 64 * kMiB, 1024, false,
     "two full documents a script keeps, or a thousand small ones: far past what the game's scripts save"},
    {Kind::bigRequests, "big requests", 256 * kMiB, 1025, true,
     "eight full-size answers kept between runs; 1,024 names and the index"},
    {Kind::pictures, "pictures", 256 * kMiB, 4097, true,
     "the offers' pictures at about 64 KiB each, and the index"},
    {Kind::news, "news", 128 * kMiB, 260, true, "the last answer and the 128 news and messages' images"},
    {Kind::textureCache, "texture cache", 512 * kMiB, 8193, true,
     "the converted textures of a few content packs, and the history"},
    {Kind::configCache, "config cache", 256 * kMiB, 128, true, "51 configs in each of two folders"},
    {Kind::packs, "packs", UINT64_MAX, 1u << 16, false,
     "what the server's list asks: held against the free space at a batch's start"},
    {Kind::log, "log", 17 * kMiB, 2, false, "log.txt and log.1.txt at 8 MiB each and the line that rolls"},
    {Kind::outside, "outside files", 16 * kMiB, 16, false, "the script call record of a test run"},
};
// The free space a download leaves: the player's documents' room while the program runs.
constexpr uint64_t kReserve = 512 * kMiB;
// The smallest disk the program expects to be given to it: what it keeps beside the packs and the
// reserve stays within a quarter of it.
constexpr uint64_t kSmallestDisk = 16 * kGiB;
constexpr uint64_t sharesBesidePacks() {
    uint64_t sum = 0;
    for (const Share& share : kShares)
        if (share.kind != Kind::packs) sum += share.bytes;
    return sum;
}
static_assert(sharesBesidePacks() + kReserve <= kSmallestDisk / 4, "what the program keeps fits its disk");

// The start's walk: at most kWalkFolderEntries entries of one folder, kWalkEntries in all, and
// kWalkDepth folders below a storage's root. One folder at its cap leaves the rest of the walk room
// for every file the program keeps.
constexpr uint32_t kWalkFolderEntries = 100000;
constexpr uint32_t kWalkEntries = 2 * kWalkFolderEntries;
constexpr int kWalkDepth = 8;
constexpr uint64_t sharesFiles() {
    uint64_t sum = 0;
    for (const Share& share : kShares)
        sum += share.files;
    return sum;
}
static_assert(sharesFiles() + kWalkFolderEntries <= kWalkEntries,
              "a full folder leaves the program's files room");
// A pack's folder below downloadable_content has at most this many segments, so that every pack
// lies within the walk's depth ("downloadable_content" is one folder more).
constexpr int kMaxPackFolderDepth = 7;
static_assert(1 + kMaxPackFolderDepth <= kWalkDepth, "every pack's folder is within the start's walk");

const char* nameOf(Kind kind);
// The kinds table: the kind owning the name (normalised, relative to its storage root).
Kind kindOf(int storage, const char* path);

uint64_t bytesOf(Kind kind);
uint32_t filesOf(Kind kind);
uint64_t shareBytes(Kind kind);
uint32_t shareFiles(Kind kind);
// Whether a file of newBytes fits beside what the kind holds (newFile: one more file).
bool fits(Kind kind, uint64_t newBytes, bool newFile);

// The door's ask: takes newBytes (and a file when newFile) of the kind's share before the write;
// false, taking nothing, with one line naming `what` when it would pass the share, or when the start's
// walk did not reach the kind.
bool ask(Kind kind, uint64_t newBytes, bool newFile, const char* what);
// Gives back what a removed file or a refused write held.
void giveBack(Kind kind, uint64_t bytes, bool file);
// Replaces what an ask granted by what the write left (a zip's bound by the file's size).
void settle(Kind kind, uint64_t granted, bool grantedFile, uint64_t kept, bool keptFile);
// The log tells its two files' sizes.
void setLogBytes(uint64_t current, uint64_t previous);

// The start's walk over the documents, cache and persistent storages (each root once): counts
// each kind and removes exactly the program's own temporary files (isTemporary) and any folder
// below downloadable_content deeper than a pack's folder, whole, never following a link. A folder
// past kWalkDepth or its entries' cap, or one the walk's cap leaves unread, says one line, and the
// kinds that folder can hold take no new writes; the rest is counted. The roots are the file
// module's.
void walkAtStart();
bool counted(Kind kind);
// Whether a storage's name (relative to its root) is a temporary file the program writes: a
// replacement's "<name>.tmp<pid>_<n>" in any folder; "x.tmp" in the documents root; in the
// persistent root a patch's copy "<pack>_<digest>.new" and libzip's "<pack>_<digest>.new.XXXXXX".
bool isTemporary(int storage, const char* path);

// The free space a batch of downloads must leave beside what it writes.
uint64_t reserveBytes();

// For tests: empties the ledger (every kind counted), restores the shares.
void _reset();
// For tests: sets a kind's share (0 restores its row).
void _setShare(Kind kind, uint64_t bytes, uint32_t files);

} // namespace disk
