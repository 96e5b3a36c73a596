// The program's memory ledger: what outside input (the server's answers and content, files on
// disk, scripts) can make the program hold, charged to its kind's share for as long as it lives and
// given back when it goes. A make or a load that would pass its share, or the group total it
// belongs to, is refused before the work with one line. The Lua heap's blocks are charged by the
// state's allocator as the C heap holds them (native/lua/lua_heap.h), refused only where Lua can
// raise.
//
// Two groups of kinds. The documents (plist trees that outlive their load: configs, big requests,
// the profile, what scripts load) share one total, kDocuments, beside their own shares. The Lua
// heap, the textures, the sounds and the open packs' directories each hold to their share alone.
// The whole figure (kWholeFigure) adds what is never charged here but bounded elsewhere: one
// answer's parse while it runs, and the answers in flight in the transport.
//
// Textures and sounds outlive the script state that made them: the texture registry and the sound
// manager are the program's. At a state's close its sounds end with it (state_objects.h: a looping
// or stopped sound is removed, a one-shot that plays goes when it ends), and their buffers go back
// to the share when the manager drops the unused ones (at the next source's removal or its unload
// period); a kept preloaded buffer only when its template is removed. A state's materials, and the
// textures under them, are the registry's by name (a later page finds them): they stay after the
// close until a script's Material_release gives back the last reference, held to the share
// meanwhile.
//
// Not counted: the program's own code and fixed tables, its own start archives (not packs: their
// directories are the program's resources), its frame-to-frame scratch (the text rasteriser's
// buffer, a file's bytes while its loader reads them: file_caps.h), the bytes a download hands over
// each frame on their way to the disk, and what is bounded by a count or a cap of its own where it
// is made: the log's lines.
#pragma once

#include <cstdint>
#include <span>

namespace ledger {

enum class Kept : uint8_t {
    // The documents' group.
    bigRequests,      // big request answers, one tree a name
    configs,          // the configs' trees, a pending update's second tree and its received bytes
    mapInfo,          // the loaded map's info
    idleConfig,       // the idle screen's config
    pictureIndex,     // the picture loader's index
    defineParams,     // the define service's control parameters
    textureHistory,   // the texture cache's history
    profileDocuments, // the profile's documents
    scripts,          // what scripts load (plist_loadFromFile)
    // Each on its own share.
    luaHeap,  // every Lua state's heap together: each block Lua's allocator holds, as the C heap holds it
    textures, // the textures' bytes as uploaded, and their CPU copies while they live
    sounds,   // the sounds' decoded PCM: OpenAL's copy while a buffer lives, the loader's while kept
    packDirectories, // what libzip holds of each open pack's directory, from its rows (zip_door.cpp)
};
constexpr int kKeptKinds = 13;
constexpr int kDocumentKinds = 9; // the first nine kinds share kDocuments

constexpr uint64_t kMiB = 1u << 20;
// 640 MiB: with one answer's parse beside it (256 MiB, loadBudgetOf(kMaxDocumentBytes)) what the
// program holds of outside documents stays within 1 GiB.
constexpr uint64_t kDocuments = 640 * kMiB;

struct Share {
    Kept kind;
    const char* name;
    uint64_t bytes; // a document's at most kDocuments
    const char* reason;
};
// The floor of one load's budget (kMinLoadBudget).
constexpr uint64_t kSmallDocument = 16 * kMiB;
// One row a kind, in the order of Kept.
inline constexpr Share kShares[kKeptKinds] = {
    {Kept::bigRequests, "big requests", 512 * kMiB,
     "up to 1,024 names that scripts choose: two full-size answers' trees at a time"},
    {Kept::configs, "configs", 512 * kMiB,
     "51 configs with a pending update's second tree and bytes: two full-size documents"},
    {Kept::mapInfo, "map info", 64 * kMiB, "the info of the one map that stands, a fraction of a document"},
    {Kept::idleConfig, "idle config", kSmallDocument, "one small document: the floor of a load's budget"},
    {Kept::pictureIndex, "picture index", kSmallDocument, "one small document: the floor of a load's budget"},
    {Kept::defineParams, "define parameters", kSmallDocument,
     "one small document: the floor of a load's budget"},
    {Kept::textureHistory, "texture cache history", kSmallDocument,
     "one record a cached texture, written by the program: the floor of a load's budget"},
    {Kept::profileDocuments, "profile documents", 128 * kMiB,
     "the profile's few documents and their edits during play: half of one answer's parse"},
    {Kept::scripts, "script documents", 128 * kMiB,
     "what scripts load and hold at once: half of one answer's parse"},
    {Kept::luaHeap, "Lua heap", 256 * kMiB,
     "every script state's heap together as the C heap holds its blocks (malloc's own bytes a block "
     "included): the game's and a page's, each many times what the sample's scripts hold"},
    {Kept::textures, "textures", 256 * kMiB,
     "sixteen full-size 2048 x 2048 textures as uploaded, or eight with their CPU copies; the sample's "
     "game page holds 0.7 MiB"},
    {Kept::sounds, "sounds", 128 * kMiB,
     "about twelve minutes of 16-bit stereo at 44.1 kHz in the device, half of it while each load's own "
     "copy stands beside; an ADPCM file at its cap (64 MiB decoded) loads only into an empty share"},
    {Kept::packDirectories, "open packs' directories", 64 * kMiB,
     "hundreds of packs of a few hundred entries, or five at the caps (2,048 rows with names and extra "
     "fields at theirs: 11 MiB as charged); a patch's rows twice while it waits on its target's close"},
};

// What outside input can make the program hold at once: the documents' total and one answer's
// parse beside it, the Lua heap, the textures, the sounds, the open packs' directories and the
// answers in flight. 1,760 MiB of the smallest machine the client runs on (2 GiB); the rest for
// the program itself at rest (kProgramAtRest) and the system.
constexpr uint64_t kAnswerParse = 256 * kMiB; // loadBudgetOf(kMaxDocumentBytes), checked in ledger.cpp
// The transport holds an answer within the longest (kMaxDocumentBytes, 32 MiB) until its parse;
// the program's five request queues (the default, the game API's, the scripts', the account's and
// the analytics') are serial, so each has one answer in flight at most.
constexpr uint64_t kRequestQueues = 5;
constexpr uint64_t kAnswersInFlight = kRequestQueues * 32 * kMiB; // checked in ledger.cpp
constexpr uint64_t kWholeFigure = kDocuments + kAnswerParse + kShares[int(Kept::luaHeap)].bytes +
                                  kShares[int(Kept::textures)].bytes + kShares[int(Kept::sounds)].bytes +
                                  kShares[int(Kept::packDirectories)].bytes + kAnswersInFlight;
constexpr uint64_t kSmallestMachine = 2048 * kMiB;
// The program's own resident memory at rest on the sample's game page: 152-182 MiB measured (optimised,
// under Xvfb with Mesa's software renderer), room kept for real content's code paths and caches.
constexpr uint64_t kProgramAtRest = 256 * kMiB;
static_assert(kWholeFigure + kProgramAtRest <= kSmallestMachine,
              "what outside input holds leaves the program its room at rest");

// The documents' rows, the first of kShares.
inline constexpr std::span<const Share> kDocumentShares{kShares, kDocumentKinds};

constexpr bool isDocument(Kept kind) {
    return int(kind) < kDocumentKinds;
}

uint64_t total();            // the documents' total: kDocuments unless the test hook set another
uint64_t shareOf(Kept kind); // its row's bytes; a document's scaled as the total is
uint64_t charged();          // what the documents hold
uint64_t charged(Kept kind);
const char* nameOf(Kept kind);

// Takes bytes of the kind's share and, for a document, of the documents' total at once; false,
// taking nothing, when either would pass.
bool take(Kept kind, uint64_t bytes);
bool fits(Kept kind, uint64_t bytes); // whether take would succeed now
uint64_t roomOf(Kept kind);           // the most take would grant now
// Takes bytes of a kind outside the documents even past its share: for what must not be refused
// where it is made (a Lua block outside a protected call, native/lua/lua_heap.h).
void takeAlways(Kept kind, uint64_t bytes);
void giveBack(Kept kind, uint64_t bytes);
// Charges bytes already held, even past the share and the total: for pieces each taken where the
// ledger had room for it and charged after as one sum (plist::Allocator's batches), when another
// thread's charge came between.
void takeHeld(Kept kind, uint64_t bytes);
// Logs the one line of a refused charge of bytes.
void reportRefusal(Kept kind, const char* what, uint64_t bytes);
// How many refusals reportRefusal has said on the calling thread: a caller that sees a failure
// below it said so writes no line of its own.
uint64_t refusalsSaid();

// For tests: sets the documents' total (0 restores kDocuments); every document's share scales
// with it.
void _setTotal(uint64_t bytes);
// For tests: sets a kind's share outside the documents (0 restores its row).
void _setShare(Kept kind, uint64_t bytes);

} // namespace ledger
