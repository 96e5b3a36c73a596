// What the program keeps from outside, on one process-wide ledger: every tree that outlives its
// load (and the received bytes a config keeps beside its pending tree) is charged to its kind's
// share and to the total for as long as it lives, and given back when it goes. A kept tree's
// charge sits on its arena (plist::Allocator), so whichever free ends the tree gives it back; its
// growth after the load (a script's edits) is charged and given back piece by piece the same way.
// A load or an edit that would pass its kind's share or the total is refused with one line.
#pragma once

#include <cstdint>

namespace plist {

class Element;

enum class Kept : uint8_t {
    bigRequests,      // big request answers, one tree a name
    configs,          // the configs' trees, a pending update's second tree and its received bytes
    mapInfo,          // the loaded map's info
    idleConfig,       // the idle screen's config
    pictureIndex,     // the picture loader's index
    defineParams,     // the define service's control parameters
    textureHistory,   // the texture cache's history
    profileDocuments, // the profile's documents
    scripts,          // what scripts load (plist_loadFromFile)
};
constexpr int kKeptKinds = 9;

namespace ledger {

constexpr uint64_t kMiB = 1u << 20;
// 640 MiB: with one answer's parse beside it (256 MiB, loadBudgetOf(kMaxDocumentBytes)) what the
// program holds of outside documents stays within 1 GiB, half of the smallest machine the client
// runs on.
constexpr uint64_t kTotal = 640 * kMiB;

struct Share {
    Kept kind;
    const char* name;
    uint64_t bytes; // at most the total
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
};

uint64_t total();            // kTotal unless the test hook set another figure
uint64_t shareOf(Kept kind); // its row's bytes, scaled as the total is
uint64_t charged();
uint64_t charged(Kept kind);
const char* nameOf(Kept kind);

// Takes bytes of the kind's share and of the total at once; false, taking nothing, when either
// would pass.
bool take(Kept kind, uint64_t bytes);
bool fits(Kept kind, uint64_t bytes); // whether take would succeed now
void giveBack(Kept kind, uint64_t bytes);
// Logs the one line of a refused charge of bytes.
void reportRefusal(Kept kind, const char* what, uint64_t bytes);
// Whether the last piece a kept tree asked for on this thread, outside a load, was refused with
// that line and no piece was charged since: the edit it ended was said, and its caller says no
// more.
bool refusalSaid();

// For tests: sets the total (0 restores kTotal); every share scales with it.
void _setTotal(uint64_t bytes);

} // namespace ledger

class Allocator;

// An empty container of that type on an arena of its own, kept as the kind; null (one line) when
// the ledger refuses it. Released as any tree, which gives its charge back.
Element* createKept(int type, Kept kind);
// The same without an arena of its own, on the kind's shared account (Allocator::sharedAccount):
// each element and piece of the tree is charged as it is taken and given back as it is freed,
// for trees made in many small calls (a script's) where an own arena would cost more than they
// hold. Main thread only.
Element* createKeptOnHeap(int type, Kept kind);
// An arena of size bytes kept as the kind: what is loaded or built on it is charged as it grows
// and given back as it goes; null (one line) when the ledger refuses it. The caller holds one
// reference, as with new Allocator.
Allocator* newKeptArena(int32_t size, Kept kind);
// What such an arena takes of its kind's share while it is empty: the room a document loaded onto
// it has is the share less this.
uint64_t keptArenaCharge(int32_t size);

} // namespace plist
