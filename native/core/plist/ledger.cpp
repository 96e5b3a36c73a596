#include "native/core/plist/ledger.h"

#include "native/core/log.h"
#include "native/core/plist/allocator.h"
#include "native/core/plist/document.h"
#include "native/core/plist/element.h"

#include <atomic>

namespace plist {

namespace ledger {

static_assert(kTotal + kLoadBytesPerByte * kMaxDocumentBytes <= 1024 * kMiB,
              "the ledger and one answer's parse stay within 1 GiB");

static_assert(kSmallDocument == kMinLoadBudget, "a small document's share is a load's floor");

namespace {

constexpr bool rowsInOrder() {
    for (int i = 0; i < kKeptKinds; ++i)
        if (int(kShares[i].kind) != i || kShares[i].bytes > kTotal) return false;
    return true;
}

std::atomic<uint64_t> gTotal{kTotal};
std::atomic<uint64_t> gCharged{0};
std::atomic<uint64_t> gKindCharged[kKeptKinds];

// Adds bytes to counter unless it would pass limit.
bool add(std::atomic<uint64_t>& counter, uint64_t bytes, uint64_t limit) {
    uint64_t now = counter.load(std::memory_order_relaxed);
    do {
        if (bytes > limit || now > limit - bytes) return false;
    } while (!counter.compare_exchange_weak(now, now + bytes, std::memory_order_relaxed));
    return true;
}

void subtract(std::atomic<uint64_t>& counter, uint64_t bytes) {
    uint64_t now = counter.load(std::memory_order_relaxed);
    while (!counter.compare_exchange_weak(now, now > bytes ? now - bytes : 0, std::memory_order_relaxed)) {
    }
}

} // namespace

uint64_t total() {
    return gTotal.load(std::memory_order_relaxed);
}

uint64_t shareOf(Kept kind) {
    const uint64_t figure = total();
    const uint64_t row = kShares[int(kind)].bytes;
    return figure == kTotal ? row : uint64_t((unsigned __int128)row * figure / kTotal);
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
    static_assert(rowsInOrder(), "one row a kind, in the order of Kept, within the total");
    std::atomic<uint64_t>& share = gKindCharged[int(kind)];
    if (!add(share, bytes, shareOf(kind))) return false;
    if (add(gCharged, bytes, total())) return true;
    subtract(share, bytes);
    return false;
}

bool fits(Kept kind, uint64_t bytes) {
    const uint64_t share = shareOf(kind), all = total();
    return bytes <= share && charged(kind) <= share - bytes && bytes <= all && charged() <= all - bytes;
}

void giveBack(Kept kind, uint64_t bytes) {
    subtract(gKindCharged[int(kind)], bytes);
    subtract(gCharged, bytes);
}

void reportRefusal(Kept kind, const char* what, uint64_t bytes) {
    KIV_LOG_ERROR("plist: %s of %llu heap bytes would pass what the program keeps (%s: %llu of %llu held; "
                  "all kinds: %llu of %llu), refused\n",
                  what, (unsigned long long)bytes, nameOf(kind), (unsigned long long)charged(kind),
                  (unsigned long long)shareOf(kind), (unsigned long long)charged(),
                  (unsigned long long)total());
}

void _setTotal(uint64_t bytes) {
    gTotal.store(bytes ? bytes : kTotal, std::memory_order_relaxed);
}

} // namespace ledger

uint64_t keptArenaCharge(int32_t size) {
    return heapBlockSize(sizeof(Allocator)) + (size > 0 ? heapBlockSize(uint32_t(size)) : 0);
}

Allocator* newKeptArena(int32_t size, Kept kind) {
    const uint64_t held = keptArenaCharge(size);
    if (!ledger::take(kind, held)) {
        ledger::reportRefusal(kind, "a new arena", held);
        return nullptr;
    }
    Allocator* arena = new Allocator(size);
    arena->keep(kind, held);
    return arena;
}

Element* createKept(int type, Kept kind) {
    if (type != tArray && type != tDict) return nullptr;
    Allocator* arena = newKeptArena(0, kind);
    if (!arena) return nullptr;
    Element* root = Element::create(type, nullptr, arena); // its slot chunk is charged as it is made
    arena->release();                                      // the root holds it now
    return root;
}

Element* createKeptOnHeap(int type, Kept kind) {
    if (type != tArray && type != tDict) return nullptr;
    Allocator* account = Allocator::sharedAccount(kind);
    if (!account) return nullptr;
    Element* root = Element::create(type, nullptr, account);
    account->release(); // the root holds it now, or it goes
    return root;
}

} // namespace plist
