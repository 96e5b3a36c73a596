#include "native/core/plist/document.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/plist/allocator.h"
#include "native/core/plist/element.h"
#include "native/core/plist/form.h"
#include "native/core/plist/load_budget.h"
#include "native/core/plist/load_scope.h"
#include "native/core/plist/writer.h"

#include <cstring>
#include <string_view>

namespace plist {

namespace {

constexpr std::string_view kBinaryMagic = "SAS3_PBH";
using detail::kBinaryHeaderSize;
using detail::kXmlFooter;
using detail::kXmlHeader;

// The arena a binary document can need: each byte of a record draws at most 4 bytes (a Bool
// member: 2 bytes of record, an 8-byte table slot), plus the root's own table or block. A larger
// size field is damage and must not drive the allocation.
uint32_t binaryArenaSize(const uint8_t* bytes, uint32_t size) {
    if (size < kBinaryHeaderSize) return size;
    const int32_t stored = int32_t(uint32_t(bytes[8]) | uint32_t(bytes[9]) << 8 | uint32_t(bytes[10]) << 16 |
                                   uint32_t(bytes[11]) << 24);
    if (stored <= 0) return size;
    const uint64_t limit = 4 * uint64_t(size) + 16;
    return uint64_t(stored) > limit ? uint32_t(limit) : uint32_t(stored);
}

uint32_t findText(const uint8_t* bytes, uint32_t size, uint32_t from, std::string_view text) {
    if (from >= size) return UINT32_MAX;
    const void* at = memmem(bytes + from, size - from, text.data(), text.size());
    return at ? uint32_t(static_cast<const uint8_t*>(at) - bytes) : UINT32_MAX;
}

uint32_t findByte(const uint8_t* bytes, uint32_t size, uint32_t from, uint8_t byte) {
    if (from >= size) return UINT32_MAX;
    const void* at = memchr(bytes + from, byte, size - from);
    return at ? uint32_t(static_cast<const uint8_t*>(at) - bytes) : UINT32_MAX;
}

// Position of the root element of an XML document: the first '<' after the plist tag.
uint32_t findXmlRoot(const uint8_t* bytes, uint32_t size) {
    const uint32_t plistTag = findText(bytes, size, 0, "<plist");
    if (plistTag == UINT32_MAX) {
        KIV_LOG_ERROR("plist: a document of %u bytes is neither binary nor XML\n", size);
        return UINT32_MAX;
    }
    const uint32_t tagEnd = findByte(bytes, size, plistTag, '>');
    const uint32_t root = findByte(bytes, size, tagEnd, '<');
    KIV_REPORT(root != UINT32_MAX);
    return root;
}

thread_local uint64_t tLastCharge = 0;
thread_local Refused tLastRefused = Refused::no;

// A load on the caller's arena, or on its own, kept as the Kept kind when kept is not -1.
Element* loadOn(const void* data, uint32_t size, Allocator* allocator, uint64_t budget, int kept);

// The least heap the members of a binary root container take beside an own arena of arenaSize:
// their element objects, and the table where the arena cannot hold it. 0 for another root, or a
// count the reader refuses as damage.
uint64_t binaryRootMembersCost(const uint8_t* bytes, uint32_t size, uint32_t arenaSize) {
    constexpr uint32_t kCountAt = kBinaryHeaderSize + 1;
    if (size < kCountAt + 4 || (bytes[kBinaryHeaderSize] != tArray && bytes[kBinaryHeaderSize] != tDict))
        return 0;
    const uint32_t count = uint32_t(bytes[kCountAt]) | uint32_t(bytes[kCountAt + 1]) << 8 |
                           uint32_t(bytes[kCountAt + 2]) << 16 | uint32_t(bytes[kCountAt + 3]) << 24;
    if (count > (size - kCountAt - 4) / 2) return 0;
    const uint64_t table = 8 + 8 * uint64_t(count);
    return Allocator::kObjectSize * uint64_t(count) + (table > arenaSize ? heapBlockSize(table) : 0);
}

void putLe32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

} // namespace

void init() {
    if (!form::lock()) form::setLock(task::createCriticalSection());
}

void shutdown() {}

bool isPlist(const void* data, uint32_t size) {
    if (!data || size <= 8) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (memcmp(bytes, kBinaryMagic.data(), kBinaryMagic.size()) == 0) return true;
    // Searched as a zero-terminated text that may lack its terminator.
    const void* terminator = memchr(bytes, 0, size);
    const uint32_t textLen = terminator ? uint32_t(static_cast<const uint8_t*>(terminator) - bytes) : size;
    return findText(bytes, textLen, 0, "<plist") != UINT32_MAX;
}

uint64_t loadBudgetOf(uint32_t size) {
    const uint64_t scaled = kLoadBytesPerByte * size;
    return scaled > kMinLoadBudget ? scaled : kMinLoadBudget;
}

uint64_t lastLoadCharge() {
    return tLastCharge;
}

Refused lastLoadRefused() {
    return tLastRefused;
}

bool keepLoaded(Element* root, Kept kind, uint64_t charge) {
    Allocator* arena = root ? root->getAllocator() : nullptr;
    if (!KIV_REPORT(arena && !arena->isKept())) return false;
    if (!ledger::take(kind, charge)) return false;
    arena->keep(kind, charge);
    return true;
}

Element* load(const void* data, uint32_t size, Allocator* allocator) {
    if (size > kMaxDocumentBytes) {
        KIV_LOG_ERROR("plist: a document of %u bytes is longer than the %u a load reads, refused\n", size,
                      kMaxDocumentBytes);
        tLastCharge = 0;
        tLastRefused = Refused::budget;
        return nullptr;
    }
    return load(data, size, allocator, loadBudgetOf(size));
}

Element* load(const void* data, uint32_t size, Allocator* allocator, uint64_t budget) {
    return loadOn(data, size, allocator, budget, -1);
}

Element* load(const void* data, uint32_t size, Kept kind, uint64_t room) {
    if (size > kMaxDocumentBytes) return load(data, size);
    const uint64_t budget = loadBudgetOf(size);
    return loadOn(data, size, nullptr, room < budget ? room : budget, int(kind));
}

namespace {

Element* loadOn(const void* data, uint32_t size, Allocator* allocator, uint64_t budget, int kept) {
    tLastCharge = 0;
    tLastRefused = Refused::no;
    if (!data || size == 0) return nullptr;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const bool isBinary =
        size >= kBinaryMagic.size() && memcmp(bytes, kBinaryMagic.data(), kBinaryMagic.size()) == 0;
    uint32_t dataPos = kBinaryHeaderSize;
    uint32_t arenaSize = size;
    if (isBinary) {
        arenaSize = binaryArenaSize(bytes, size);
    } else {
        dataPos = findXmlRoot(bytes, size);
        if (dataPos == UINT32_MAX) return nullptr;
    }
    // A caller's arena without room for the document's arena would send each of its pieces to
    // the heap, at 32 bytes a 3-byte name: the load takes an arena of its own instead, kept as
    // the caller's is kept.
    if (allocator && uint32_t(allocator->getFreeSize() > 0 ? allocator->getFreeSize() : 0) < arenaSize) {
        if (allocator->isKept() && kept < 0) kept = int(allocator->keptKind());
        allocator = nullptr;
    }

    LoadScope scope(budget, kept);
    Element* root = nullptr;
    // The own arena is charged with its object; what lands inside it is not charged again. A
    // binary root container's declared members are counted before the arena is made.
    const uint64_t allocatorBlock = heapBlockSize(sizeof(Allocator));
    const uint64_t ownArena = allocator ? 0 : allocatorBlock + heapBlockSize(arenaSize);
    const uint32_t arenaRoom = !allocator                     ? arenaSize
                               : allocator->getFreeSize() > 0 ? allocator->getFreeSize()
                                                              : 0;
    if (budget::fits(ownArena + (isBinary ? binaryRootMembersCost(bytes, size, arenaRoom) : 0)) &&
        budget::charge(allocator ? 0 : allocatorBlock)) {
        Allocator* ownAllocator =
            allocator ? nullptr : new Allocator(int32_t(arenaSize > INT32_MAX ? INT32_MAX : arenaSize));
        root = readElement(bytes, &dataPos, size, isBinary, false, allocator ? allocator : ownAllocator);
        // A charge refused on the way (a text's copy) may leave a tree behind: it goes whole.
        if (root && scope.refused() != LoadScope::Refusal::none) {
            Element::release(root);
            root = nullptr;
        }
        if (root && !isBinary) {
            const bool closed = size - dataPos >= 8 && memcmp(bytes + dataPos, "</plist>", 8) == 0;
            KIV_REPORT_MSG(closed, "isBinary || !strncmp((char*)data + dataPos, \"</plist>\", 8)");
        }
        // A kept tree's charge stays with its arena, which gives it back when the tree goes.
        if (root && kept >= 0) ownAllocator->keep(Kept(kept), scope.keptTaken());
        // The tree's elements hold their own references: the arena lives exactly as long as the tree.
        if (ownAllocator) ownAllocator->release();
        // A failed load leaves the caller's arena as it found it when nothing else lives on it.
        if (!root && allocator) allocator->releaseUnusedObjects();
    }
    if (!root && kept >= 0) ledger::giveBack(Kept(kept), scope.keptTaken());
    tLastCharge = scope.charged();
    static constexpr Refused kWhy[] = {Refused::no, Refused::budget, Refused::answer, Refused::ledger,
                                       Refused::depth};
    tLastRefused = kWhy[int(scope.refused())];
    const char* form = isBinary ? "binary" : "XML";
    if (scope.refused() == LoadScope::Refusal::own) {
        KIV_LOG_ERROR(
            "plist: a %s document of %u bytes needs more than its budget of %llu heap bytes, refused\n", form,
            size, (unsigned long long)budget);
    } else if (scope.refused() == LoadScope::Refusal::shared) {
        const SharedBudget* shared = LoadScope::innermostShared();
        KIV_LOG_ERROR(
            "plist: a %s document of %u bytes would pass the %llu heap bytes its answer's loads share "
            "(%llu taken), refused\n",
            form, size, (unsigned long long)(shared ? shared->limit() : 0),
            (unsigned long long)(shared ? shared->charged() : 0));
    } else if (scope.refused() == LoadScope::Refusal::kept) {
        const Kept kind = Kept(kept);
        KIV_LOG_ERROR("plist: a %s document of %u bytes would pass what the program keeps (%s: %llu of "
                      "%llu held; all kinds: %llu of %llu), refused\n",
                      form, size, ledger::nameOf(kind), (unsigned long long)ledger::charged(kind),
                      (unsigned long long)ledger::shareOf(kind), (unsigned long long)ledger::charged(),
                      (unsigned long long)ledger::total());
    } else if (scope.refused() == LoadScope::Refusal::depth) {
        KIV_LOG_ERROR("plist: a %s document of %u bytes nests deeper than %u levels, refused\n", form, size,
                      kMaxDepth);
    } else if (!root) {
        KIV_LOG_ERROR("plist: failed to read a %s document of %u bytes\n", form, size);
    }
    return root;
}

} // namespace

namespace detail {

uint64_t documentSize(const Element* root, bool binary) {
    if (!root) return 0;
    const uint64_t body = writeElement(root, nullptr, binary, 0);
    const uint64_t total =
        binary ? kBinaryHeaderSize + body : kXmlHeader.size() + kXmlFooter.size() + 1 + body;
    // A tree whose document would not fit 32-bit sizes is refused rather than cut.
    if (body == UINT32_MAX || total > UINT32_MAX) {
        KIV_LOG_ERROR("plist: tree too large to save (%llu bytes)\n", (unsigned long long)total);
        return 0;
    }
    return total;
}

void* writeDocument(const Element* root, bool binary, uint32_t* size, uint64_t measured) {
    if (size) *size = 0;
    const uint64_t total = measured ? measured : documentSize(root, binary);
    if (total == 0) return nullptr;
    uint8_t* buf = static_cast<uint8_t*>(kiv_malloc(uint32_t(total)));
    if (!KIV_REPORT(buf)) return nullptr;
    memset(buf, 0, total);
    if (binary) {
        memcpy(buf, kBinaryMagic.data(), kBinaryMagic.size());
        putLe32(buf + 8, root->getMemorySize() > INT32_MAX ? uint32_t(INT32_MAX) : root->getMemorySize());
        writeElement(root, buf + kBinaryHeaderSize, true, 0);
    } else {
        memcpy(buf, kXmlHeader.data(), kXmlHeader.size());
        const uint32_t written = writeElement(root, buf + kXmlHeader.size(), false, 0);
        memcpy(buf + kXmlHeader.size() + written, kXmlFooter.data(), kXmlFooter.size());
    }
    if (size) *size = uint32_t(total);
    return buf;
}

} // namespace detail

} // namespace plist
