/*
 * Keeps atomic byte counters for each kind of memory held and refuses a charge that would pass its
 * limit. A document kind is counted twice, in its own counter and in the group's, and take grants
 * it only when both have room; the other kinds answer to their share alone. What take, takeAlways
 * or takeHeld charged comes off again through giveBack with the same kind and byte count. No lock
 * is held, so fits and roomOf are only snapshots that another thread's charge can outdate.
 */
#include "native/core/ledger.h"

#include "native/core/log.h"
#include "native/core/plist/document.h"
#include "native/core/plist/load_budget.h"

#include <atomic>

namespace ledger {

// The header writes these figures as plain numbers; the checks here break the build when plist's
// constants move away from them.
static_assert(kAnswerParse == plist::kLoadBytesPerByte * plist::kMaxDocumentBytes,
              "the whole figure counts one answer's parse as its budget does");
static_assert(kDocuments + kAnswerParse <= 1024 * kMiB,
              "the documents and one answer's parse stay within 1 GiB");
static_assert(kSmallDocument == plist::kMinLoadBudget, "a small document's share is a load's floor");
static_assert(kAnswersInFlight == kRequestQueues * plist::kMaxDocumentBytes,
              "each queue's answer in flight is within the longest document");

namespace {

// Rows are looked up by int(kind), so a row out of place would give a kind another's share and
// name.
constexpr bool rowsInOrder() {
    for (int i = 0; i < kKeptKinds; ++i) {
        if (int(kShares[i].kind) != i) return false;
        if (isDocument(kShares[i].kind) && kShares[i].bytes > kDocuments) return false;
    }
    return true;
}
static_assert(rowsInOrder(), "one row a kind, in the order of Kept, a document's within the total");

std::atomic<uint64_t> gTotal{kDocuments};
std::atomic<uint64_t> gCharged{0};
std::atomic<uint64_t> gKindCharged[kKeptKinds];
std::atomic<uint64_t> gShareSet[kKeptKinds]; // a test's figure for a kind outside the documents
thread_local uint64_t tRefusalsSaid = 0;

// Adds bytes to counter unless it would pass limit.
bool add(std::atomic<uint64_t>& counter, uint64_t bytes, uint64_t limit) {
    uint64_t now = counter.load(std::memory_order_relaxed);
    do {
        // Testing bytes > limit first keeps limit - bytes from wrapping. With limit 100 and 70
        // held, 30 is granted (70 is not over 70) and 31 refused.
        if (bytes > limit || now > limit - bytes) return false;
    } while (!counter.compare_exchange_weak(now, now + bytes, std::memory_order_relaxed));
    return true;
}

void subtract(std::atomic<uint64_t>& counter, uint64_t bytes) {
    uint64_t now = counter.load(std::memory_order_relaxed);
    // A failed exchange reloads now, so the loop needs no body. The floor at 0 stops a wrap to a
    // huge count that would refuse later charges.
    while (!counter.compare_exchange_weak(now, now > bytes ? now - bytes : 0, std::memory_order_relaxed)) {
    }
}

} // namespace

uint64_t total() {
    return gTotal.load(std::memory_order_relaxed);
}

uint64_t shareOf(Kept kind) {
    const uint64_t row = kShares[int(kind)].bytes;
    if (!isDocument(kind)) {
        const uint64_t set = gShareSet[int(kind)].load(std::memory_order_relaxed);
        return set ? set : row;
    }
    const uint64_t figure = total();
    // With the total set to 320 MiB, a 512 MiB row gives 512 * 320 / 640 = 256 MiB. The product is
    // taken in 128 bits because it would pass 64 for a large enough total.
    return figure == kDocuments ? row : uint64_t((unsigned __int128)row * figure / kDocuments);
}

uint64_t charged() {
    return gCharged.load(std::memory_order_relaxed);
}

uint64_t charged(Kept kind) {
    return gKindCharged[int(kind)].load(std::memory_order_relaxed);
}

const char* nameOf(Kept kind) {
    return kShares[int(kind)].name;
}

bool take(Kept kind, uint64_t bytes) {
    std::atomic<uint64_t>& share = gKindCharged[int(kind)];
    if (!add(share, bytes, shareOf(kind))) return false;
    if (!isDocument(kind) || add(gCharged, bytes, total())) return true;
    // The share was charged first, so a refusal by the total must undo it or the kind would lose
    // that room for good.
    subtract(share, bytes);
    return false;
}

bool fits(Kept kind, uint64_t bytes) {
    const uint64_t share = shareOf(kind);
    if (bytes > share || charged(kind) > share - bytes) return false;
    if (!isDocument(kind)) return true;
    const uint64_t all = total();
    return bytes <= all && charged() <= all - bytes;
}

uint64_t roomOf(Kept kind) {
    const uint64_t share = shareOf(kind), held = charged(kind);
    // Held can exceed the share after takeAlways, takeHeld or a lowered test figure; the room is
    // then 0.
    const uint64_t room = held < share ? share - held : 0;
    if (!isDocument(kind)) return room;
    const uint64_t all = total(), allHeld = charged();
    const uint64_t allRoom = allHeld < all ? all - allHeld : 0;
    return room < allRoom ? room : allRoom;
}

void takeAlways(Kept kind, uint64_t bytes) {
    if (isDocument(kind)) return;
    gKindCharged[int(kind)].fetch_add(bytes, std::memory_order_relaxed);
}

void takeHeld(Kept kind, uint64_t bytes) {
    gKindCharged[int(kind)].fetch_add(bytes, std::memory_order_relaxed);
    if (isDocument(kind)) gCharged.fetch_add(bytes, std::memory_order_relaxed);
}

void giveBack(Kept kind, uint64_t bytes) {
    subtract(gKindCharged[int(kind)], bytes);
    if (isDocument(kind)) subtract(gCharged, bytes);
}

uint64_t refusalsSaid() {
    return tRefusalsSaid;
}

void reportRefusal(Kept kind, const char* what, uint64_t bytes) {
    // Counted before logging, so the count rises even when the log holds the line back.
    ++tRefusalsSaid;
    if (!isDocument(kind)) {
        KIV_LOG_ERROR("memory: %s of %llu bytes would pass what the program keeps (%s: %llu of %llu held), "
                      "refused\n",
                      what, (unsigned long long)bytes, nameOf(kind), (unsigned long long)charged(kind),
                      (unsigned long long)shareOf(kind));
        return;
    }
    KIV_LOG_ERROR("plist: %s of %llu heap bytes would pass what the program keeps (%s: %llu of %llu held; "
                  "all kinds: %llu of %llu), refused\n",
                  what, (unsigned long long)bytes, nameOf(kind), (unsigned long long)charged(kind),
                  (unsigned long long)shareOf(kind), (unsigned long long)charged(),
                  (unsigned long long)total());
}

void _setTotal(uint64_t bytes) {
    gTotal.store(bytes ? bytes : kDocuments, std::memory_order_relaxed);
}

void _setShare(Kept kind, uint64_t bytes) {
    if (!isDocument(kind)) gShareSet[int(kind)].store(bytes, std::memory_order_relaxed);
}

} // namespace ledger
