// plist documents: a tree in memory turned into its XML or binary ("SAS3_PBH") form and back.
#pragma once

#include "native/core/plist/ledger.h"

#include <cstdint>
#include <optional>
#include <string>

namespace plist {

class Allocator;
class Element;

void init();     // creates the plist lock that serialises document reads and writes
void shutdown(); // nothing to undo: the lock stays until the process ends

// True for a buffer of more than 8 bytes that starts with "SAS3_PBH" or contains "<plist".
bool isPlist(const void* data, uint32_t size);
// The longest document a load reads: the transport's largest answer (answer_caps::kAnswerBytes,
// which the answer door checks equal). Documents come from answers, downloads and files alike.
constexpr uint32_t kMaxDocumentBytes = 32u << 20;
// The heap a load may take: 8 bytes for each byte of the document, at least 16 MiB. A real
// document (dictionaries of named values) takes 2 to 5 times its bytes; the dearest records take
// about 20 times (a Bool member: 2 bytes, a 32-byte element and an 8-byte table slot), which the
// floor leaves to small documents, and 8 times the largest document is 256 MiB, the budget of one
// answer's parse.
constexpr uint64_t kLoadBytesPerByte = 8;
constexpr uint64_t kMinLoadBudget = 16u << 20;
uint64_t loadBudgetOf(uint32_t size);

// Reads a document of either form; the caller owns the root (Element::release) and keeps data.
// Without an allocator the tree gets an arena of its own that goes away with it. A document past
// kMaxDocumentBytes, or whose load would take more heap than loadBudgetOf(size) (or than the
// SharedBudget standing on this thread has left), is refused with one line: null, and nothing
// of it stays allocated (pieces taken from the caller's allocator stay until its reset). A
// document whose arena would not fit the room left on the caller's gets one of its own.
Element* load(const void* data, uint32_t size, Allocator* allocator = nullptr);
// The same for a file the program writes itself, with the budget the caller names (no size
// limit beyond it).
Element* load(const void* data, uint32_t size, Allocator* allocator, uint64_t budget);
// A document the caller keeps past the load: on an arena of its own, charged to the kind's share
// of the ledger (plist/ledger.h) for as long as the tree lives, and refused with one line when
// that share or the ledger's total would pass, or when its load would take more than room (an
// allowance of the share the caller states for the document, which its save door is told too).
Element* load(const void* data, uint32_t size, Kept kind, uint64_t room = UINT64_MAX);
// The heap bytes the last load on this thread counted, refused or not.
uint64_t lastLoadCharge();
// Keeps a tree that load(data, size) just gave (on its own arena, not kept) as the kind from now
// on, charge (its load's lastLoadCharge) taken of the kind's share: as if it had been loaded
// kept. False, taking nothing and saying nothing, when the share or the total would pass.
bool keepLoaded(Element* root, Kept kind, uint64_t charge);
// Why the last load on this thread was refused, when its line said it was: the heap its own
// budget, its answer's or the ledger's would pass, or its nesting.
enum class Refused : uint8_t { no, budget, answer, ledger, depth };
Refused lastLoadRefused();

// While one stands, every load on its thread also counts against it: the documents one answer's
// bytes lead to (its info tree, the configs inside it, a second load of the same data) together
// take at most its bytes. Scopes nest; a load counts against each standing one.
class SharedBudget {
public:
    explicit SharedBudget(uint64_t bytes);
    ~SharedBudget();
    SharedBudget(const SharedBudget&) = delete;
    SharedBudget& operator=(const SharedBudget&) = delete;

    uint64_t charged() const { return mCharged; }
    uint64_t limit() const { return mLimit; }

private:
    friend bool chargeShared(uint64_t bytes, bool take);
    uint64_t mLimit;
    uint64_t mCharged = 0;
    SharedBudget* mOuter;
};

// What a load of root's document (size bytes in that form) counts, worked out from the tree as
// the load counts it (lastLoadCharge), on an arena of its own against loadBudgetOf(size), within
// the kind's share for a kept load and within room: what of the share that load will have (the
// share less what the kind holds beside the document then, or an allowance stated for it).
struct ReloadCost {
    bool binary = false;  // the form
    uint32_t size = 0;    // the document's bytes
    uint64_t budget = 0;  // the heap its load may take
    uint64_t charge = 0;  // what the load counts before it ends or refuses
    uint64_t wanted = 0;  // the count the refused piece would have made; charge when it loads
    bool readable = true; // false: a member the form cannot hold as it is (no name, out of order)
    bool loads = false;   // whether the load takes the document
};
ReloadCost reloadCost(const Element* root, bool binary, uint32_t size,
                      std::optional<Kept> kept = std::nullopt, uint64_t room = UINT64_MAX);
// Why the door refuses a document, the figure of its line: "a binary document of N bytes would
// need W heap bytes to load again, more than its load's B", or the members it cannot hold.
std::string refusalText(const ReloadCost& cost);

// The one door of every document the program writes: into a buffer from kiv_malloc (the caller
// frees it with kiv_free); *size receives its length, which for the XML form counts a final zero
// byte. No bytes (null, one line, lastSaveRefused true) when the program's own load of them would
// refuse them (reloadCost; kept: the load a kind keeps); null on another failure.
void* save(const Element* root, bool binary, uint32_t* size);
void* save(const Element* root, bool binary, uint32_t* size, std::optional<Kept> kept);
// The door told what of the kind's share the next load will have (room, as reloadCost takes it).
// With refused set, a refusal writes no line: its figure lands there for the caller's own report
// (refusalText), which then is the one line of the refusal.
void* save(const Element* root, bool binary, uint32_t* size, Kept kind, uint64_t room,
           ReloadCost* refused = nullptr);
// Whether the last save on this thread gave no bytes because their load would refuse them.
bool lastSaveRefused();

} // namespace plist
