#include "native/core/plist/ledger.h"

#include "native/core/plist/allocator.h"
#include "native/core/plist/document.h"
#include "native/core/plist/element.h"

namespace plist {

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
