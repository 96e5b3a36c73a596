#include "native/core/plist/element.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/plist/allocator.h"
#include "native/core/plist/figure.h"
#include "native/core/plist/load_budget.h"

#include <sys/random.h>
#include <time.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace plist {

namespace {

uint64_t align8(uint64_t size) {
    return (size + 7) & ~uint64_t(7);
}

uint32_t saturate32(uint64_t size) {
    return size > UINT32_MAX ? UINT32_MAX : uint32_t(size);
}

uint32_t* sizeField(uint8_t* block) {
    return reinterpret_cast<uint32_t*>(block);
}

// Children left empty by resize have no name; they sort first so a search never dereferences null.
const char* nameOf(const Element* element) {
    return element && element->getName() ? element->getName() : "";
}

// The identities handed out by getRef: a slot per element that has one, whose generation grows
// when the element goes. Elements may be released on any thread, hence the lock.
struct RefSlot {
    const Element* element; // null while the slot is free
    uint32_t generation;
    uint32_t nextFree; // 0 ends the free list
};

struct RefTable {
    std::mutex lock;
    std::vector<RefSlot> slots{RefSlot{nullptr, 0, 0}}; // slot 0 stands for no element
    uint32_t firstFree = 0;
};

// Never destroyed: trees may be released while the process ends.
RefTable& refTable() {
    static RefTable* const table = new RefTable;
    return *table;
}

void releaseRef(uint32_t slot) {
    RefTable& table = refTable();
    std::lock_guard<std::mutex> guard(table.lock);
    RefSlot& entry = table.slots[slot];
    entry.element = nullptr;
    ++entry.generation;
    entry.nextFree = table.firstFree;
    table.firstFree = slot;
}

// Calls visit(element) for each element of the subtree, the root first, without recursion: the
// pending containers are held per level, and a subtree spans at most kMaxDepth levels.
template <class Visit> void forEachInSubtree(Element* root, Visit visit) {
    struct Level {
        const Array* array;
        uint32_t next;
    };
    Level levels[kMaxDepth];
    uint32_t count = 0;
    visit(root);
    if (root->getType() == tArray || root->getType() == tDict)
        levels[count++] = {static_cast<Array*>(root), 0};
    while (count) {
        Level& level = levels[count - 1];
        if (level.next >= level.array->getNumElems()) {
            --count;
            continue;
        }
        Element* child = level.array->getValue(level.next++);
        if (!child) continue;
        visit(child);
        const bool container = child->getType() == tArray || child->getType() == tDict;
        if (container && KIV_ASSERT(count < kMaxDepth)) levels[count++] = {static_cast<Array*>(child), 0};
    }
}

// A container's tree: a treap by position. Each node counts the positions of its subtree, so a
// position is found, added or removed in expected logarithmic time. Priorities come from a
// generator per tree seeded from the system's randomness, so no order of inserts a script or a
// document chooses can shape the tree; split and join go down the tree without recursion.
struct TreeNode {
    Element* element;
    TreeNode* left;
    TreeNode* right;
    uint32_t size;
    uint32_t priority;
};

struct PositionTree {
    uint32_t mark;  // Array::kTreeMark, where a table keeps its capacity
    uint32_t count; // where a table keeps its count
    TreeNode* root;
    uint32_t random;
};

uint64_t mix64(uint64_t x) { // splitmix64's finaliser
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A tree's first generator state: the process's secret, drawn once, mixed with a count of the
// trees made, so trees differ from each other and from run to run. Never zero (xorshift's fixed
// point).
uint32_t treeSeed() {
    static const uint64_t secret = [] {
        uint64_t bits = 0;
        if (getrandom(&bits, sizeof(bits), 0) != ssize_t(sizeof(bits))) {
            // Still apart from anything the input sees: where this process's stack and clock fall.
            KIV_LOG_WARNING("plist: no system randomness, tree priorities are seeded from the clock\n");
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            bits = mix64(uint64_t(now.tv_nsec) ^ (uint64_t(now.tv_sec) << 32) ^ uint64_t(uintptr_t(&bits)));
        }
        return bits;
    }();
    static std::atomic<uint64_t> trees{0};
    const uint32_t seed = uint32_t(mix64(secret + 0x9E3779B97F4A7C15ull * ++trees) >> 32);
    return seed ? seed : 1u;
}

uint32_t sizeOf(const TreeNode* node) {
    return node ? node->size : 0;
}

// The first `rank` positions of node's subtree in first, the rest in rest. Each node's new count
// is known on the way down: one kept in first keeps its left side, itself and the rank left over;
// one kept in rest loses the rank it gives away.
void split(TreeNode* node, uint32_t rank, TreeNode** first, TreeNode** rest) {
    while (node) {
        const uint32_t left = sizeOf(node->left);
        if (left < rank) {
            rank -= left + 1;
            node->size = left + 1 + rank;
            *first = node;
            first = &node->right;
            node = node->right;
        } else {
            node->size -= rank;
            *rest = node;
            rest = &node->left;
            node = node->left;
        }
    }
    *first = *rest = nullptr;
}

// Every position of first before every position of rest.
TreeNode* join(TreeNode* first, TreeNode* rest) {
    TreeNode* root = nullptr;
    TreeNode** slot = &root;
    while (first && rest) {
        if (first->priority > rest->priority) {
            first->size += rest->size;
            *slot = first;
            slot = &first->right;
            first = first->right;
        } else {
            rest->size += first->size;
            *slot = rest;
            slot = &rest->left;
            rest = rest->left;
        }
    }
    *slot = first ? first : rest;
    return root;
}

TreeNode* nodeAt(TreeNode* node, uint32_t index) {
    while (node) {
        const uint32_t left = sizeOf(node->left);
        if (index == left) return node;
        if (index < left) {
            node = node->left;
        } else {
            index -= left + 1;
            node = node->right;
        }
    }
    return nullptr;
}

// A heap piece back to the heap, and its charge to the ledger when its arena is kept.
void freePiece(void* ptr, Allocator* account) {
    if (account && account->isKept())
        account->freeKeptPiece(ptr);
    else
        kiv_free(ptr);
}

void freeNodes(TreeNode* root, Allocator* account) {
    std::vector<TreeNode*> pending;
    if (root) pending.push_back(root);
    while (!pending.empty()) {
        TreeNode* node = pending.back();
        pending.pop_back();
        if (node->left) pending.push_back(node->left);
        if (node->right) pending.push_back(node->right);
        freePiece(node, account);
    }
}

PositionTree* treeOf(uint8_t* block) {
    return reinterpret_cast<PositionTree*>(block);
}

} // namespace

// ---- Element ----

template <class T> Element* Element::construct(void* memory, Allocator* allocator) {
    static_assert(sizeof(T) <= Allocator::kObjectSize, "element objects share one slot size");
    return new (memory) T(allocator);
}

Element* Element::create(int type, const char* name, Allocator* allocator) {
    const size_t nameLen = name ? strlen(name) : 0;
    return create(type, name, nameLen > UINT32_MAX ? UINT32_MAX : uint32_t(nameLen), allocator);
}

Element* Element::create(int type, const char* name, uint32_t nameLength, Allocator* allocator,
                         uint32_t depth) {
    static Element* (*const createFuncs[])(void*, Allocator*) = {
        construct<Bool>,   construct<Int>,   construct<Float>, construct<Data>,
        construct<String>, construct<Array>, construct<Dict>,
    };
    if (!KIV_ASSERT_MSG(type >= 0 && type < int(sizeof(createFuncs) / sizeof(createFuncs[0])),
                        "type < (sizeof(createFuncs)/sizeof(createFuncs[0]))"))
        return nullptr;
    if (depth >= kMaxDepth) {
        KIV_LOG_ERROR("plist: an element would sit deeper than %u levels\n", kMaxDepth);
        return nullptr;
    }
    void* memory =
        allocator ? allocator->allocateObject() : allocateFromHeap(Allocator::kObjectSize, nullptr);
    if (!memory) return nullptr;
    // A switch rather than a call through the table, so each constructor is inlined.
    Element* element;
    switch (type) {
    case tBool:
        element = construct<Bool>(memory, allocator);
        break;
    case tInt:
        element = construct<Int>(memory, allocator);
        break;
    case tFloat:
        element = construct<Float>(memory, allocator);
        break;
    case tData:
        element = construct<Data>(memory, allocator);
        break;
    case tString:
        element = construct<String>(memory, allocator);
        break;
    case tArray:
        element = construct<Array>(memory, allocator);
        break;
    default:
        element = construct<Dict>(memory, allocator);
        break;
    }
    element->mDepth = uint8_t(depth);
    // Without room for its name (a refused charge said so) the element goes.
    if (name && nameLength && !element->assignName(name, nameLength)) {
        release(element);
        return nullptr;
    }
    return element;
}

void Element::release(Element* element) {
    if (!element) return;
    Allocator* allocator = element->mAllocator;
    if (!allocator) {
        element->destruct();
        kiv_free(element);
        return;
    }
    if (!allocator->isKept()) {
        element->destruct();
        allocator->deallocateObject(element);
    } else {
        allocator->openBatch();
        element->destruct();
        allocator->deallocateObject(element);
        allocator->closeBatch();
    }
    allocator->release(); // the element's reference, given up once its slot is back
}

// The name ends at its first zero byte or after maxLen bytes.
bool Element::assignName(const char* name, size_t maxLen) {
    if (maxLen >= 256) {
        const void* zero = memchr(name, 0, maxLen);
        const size_t nameLen = zero ? size_t(static_cast<const char*>(zero) - name) : maxLen;
        // Names may come from scripts, so an overlong one is reported without stopping.
        if (!KIV_REPORT_MSG(nameLen < 256, "(nameLen < 256)")) return true;
        maxLen = nameLen;
    }
    if (maxLen == 0 || name[0] == 0) return true;
    // Copied whole and terminated: a zero byte inside ends the name as read, as it would have
    // ended a scan, without a second pass over the bytes.
    char* copy = allocateName(uint32_t(maxLen + 1));
    if (!copy) return false;
    memcpy(copy, name, maxLen);
    copy[maxLen] = 0;
    mName = copy;
    return true;
}

// The allocator reference is given up by release or destroy, after the object is done with.
Element::~Element() {
    if (mRefSlot) releaseRef(mRefSlot);
    deallocate(mName);
}

ElementRef Element::getRef() const {
    RefTable& table = refTable();
    std::lock_guard<std::mutex> guard(table.lock);
    if (!mRefSlot) {
        uint32_t slot = table.firstFree;
        if (slot) {
            table.firstFree = table.slots[slot].nextFree;
        } else {
            if (table.slots.size() >= UINT32_MAX) return ElementRef{};
            slot = uint32_t(table.slots.size());
            table.slots.push_back(RefSlot{nullptr, 0, 0});
        }
        table.slots[slot].element = this;
        mRefSlot = slot;
    }
    return ElementRef{mRefSlot, table.slots[mRefSlot].generation};
}

Element* Element::resolve(ElementRef ref) {
    if (!ref.slot) return nullptr;
    RefTable& table = refTable();
    std::lock_guard<std::mutex> guard(table.lock);
    if (ref.slot >= table.slots.size()) return nullptr;
    const RefSlot& entry = table.slots[ref.slot];
    return entry.generation == ref.generation ? const_cast<Element*>(entry.element) : nullptr;
}

void Element::runWithRefsHidden(void (*check)(void* context), void* context) {
    constexpr uintptr_t kMask = uintptr_t(0xA5A5A5A5A5A5A5A5ull);
    RefTable& table = refTable();
    std::lock_guard<std::mutex> guard(table.lock);
    const auto mask = [&table] {
        for (RefSlot& entry : table.slots)
            if (entry.element)
                entry.element =
                    reinterpret_cast<const Element*>(reinterpret_cast<uintptr_t>(entry.element) ^ kMask);
    };
    mask();
    check(context);
    mask();
}

void Element::destroy() {
    Allocator* allocator = mAllocator;
    destruct();
    if (allocator) allocator->release();
}

void Element::destruct() {
    switch (mType) {
    case tBool:
        static_cast<Bool*>(this)->~Bool();
        return;
    case tInt:
        static_cast<Int*>(this)->~Int();
        return;
    case tFloat:
        static_cast<Float*>(this)->~Float();
        return;
    case tData:
        static_cast<Data*>(this)->~Data();
        return;
    case tString:
        static_cast<String*>(this)->~String();
        return;
    case tArray:
        static_cast<Array*>(this)->~Array();
        return;
    default:
        static_cast<Dict*>(this)->~Dict();
        return;
    }
}

void Element::enterDocument(Element* root) {
    if (root->mType != tArray && root->mType != tDict)
        root->mInDocument = 1;
    else
        forEachInSubtree(root, [](Element* e) { e->mInDocument = 1; });
}

void Allocator::holdDocument(Element* root, bool binary, const char* name) {
    mDocument = name;
    mBinary = binary;
    mRefusalSaid = false;
    mRoom = mSizeBelow = UINT64_MAX;
    mFigure = figureOf(root, binary);
    if (root) Element::enterDocument(root);
}

uint32_t Element::getMemorySize() const {
    switch (mType) {
    case tData:
    case tString:
        return saturate32(align8(uint64_t(static_cast<const Data*>(this)->getSize()) + 4));
    case tArray:
    case tDict:
        return static_cast<const Array*>(this)->tableMemorySize();
    default:
        return 0;
    }
}

// Every heap piece of an element goes through here, so a load's budget and the ledger see each
// one at what the heap takes for it.
void* Element::allocateFromHeap(uint32_t size, Allocator* account) {
    if (!size || !budget::charge(heapBlockSize(size))) return nullptr;
    return account && account->isKept() ? account->allocateKeptPiece(size) : kiv_malloc(size);
}

void Element::freeToHeap(void* ptr, Allocator* account) {
    freePiece(ptr, account);
}

// ---- Data and String ----

Data::~Data() {
    deallocate(mPtr);
}

template <class Extra, class Edit> bool Data::editValue(uint32_t stored, Extra extraOf, Edit edit) {
    Allocator* document = mAllocator;
    const bool binary = document->documentBinary();
    const bool escapes = !binary && mType == tString;
    const SaveFigure removed = figure::value(
        mType, getSize(),
        escapes ? figure::escapedExtra(getData(), static_cast<String*>(this)->getLength()) : 0, binary);
    const SaveFigure added = figure::value(mType, stored, escapes ? extraOf() : 0, binary);
    if (!document->takesEdit(added, removed) || !edit()) return false;
    document->recordEdit(added, removed);
    return true;
}

bool Data::resize(uint32_t size, bool zero) {
    if (!mInDocument) return resizeBlock(size, zero);
    // A new block of a member is zeroed, so the text its document counts is the one it holds.
    const bool grows = !mPtr || getSize() < size;
    return editValue(
        size, [&] { return zero || grows ? 0 : figure::escapedExtra(getData(), size ? size - 1 : 0); },
        [&] { return resizeBlock(size, zero || grows); });
}

bool Data::resizeBlock(uint32_t size, bool zero) {
    if (!mPtr || getSize() < size) {
        // The old block goes only once the new one exists, so a failure keeps the element as it was.
        uint8_t* block = size <= UINT32_MAX - 4 ? static_cast<uint8_t*>(allocate(size + 4)) : nullptr;
        if (!KIV_PLIST_HEAP_REPORT(block != 0, "mPtr != 0")) return false;
        deallocate(mPtr);
        mPtr = block;
    }
    *sizeField(mPtr) = size;
    if (zero) memset(mPtr + 4, 0, size);
    return true;
}

bool Data::storeBlock(const void* bytes, uint32_t size) {
    if (!resizeBlock(size, bytes == nullptr)) return false;
    if (bytes && size) memcpy(mPtr + 4, bytes, size);
    return true;
}

bool Data::setData(const void* bytes, uint32_t size) {
    if (!mInDocument) return storeBlock(bytes, size);
    return editValue(
        size,
        [&] {
            return bytes && size ? figure::escapedExtra(static_cast<const uint8_t*>(bytes), size - 1) : 0;
        },
        [&] { return storeBlock(bytes, size); });
}

bool Data::assignInDocument(const void* bytes, uint32_t size, bool terminate) {
    const uint32_t stored = size + (terminate ? 1 : 0);
    return editValue(
        stored,
        [&] { return stored > 1 ? figure::escapedExtra(static_cast<const uint8_t*>(bytes), stored - 1) : 0; },
        [&] { return assignBlock(bytes, size, terminate); });
}

bool Data::setString(const char* text, int32_t length) {
    if (!KIV_ASSERT_MSG(text, "str")) return false;
    const uint32_t len = length < 0 ? uint32_t(strlen(text)) : uint32_t(length);
    if (len == UINT32_MAX) return false;
    const auto store = [&] {
        if (!resizeBlock(len + 1, false)) return false;
        memcpy(mPtr + 4, text, len);
        mPtr[4 + len] = 0;
        return true;
    };
    if (!mInDocument) return store();
    return editValue(
        len + 1, [&] { return figure::escapedExtra(reinterpret_cast<const uint8_t*>(text), len); }, store);
}

uint32_t String::getLength() const {
    const uint32_t size = getSize();
    return size ? size - 1 : 0;
}

// ---- Array ----

Array::~Array() {
    mInDocument = 0; // its document counted it out as a whole where it left
    clear();
    deallocate(mPtr);
}

uint32_t Array::tableMemorySize() const {
    const uint32_t count = getNumElems();
    uint64_t size = 8 + 8 * uint64_t(count); // a load makes a table
    const bool named = getType() == tDict;
    // Each name counts its length + 2 rounded to 8, each block its own rounded size, the total
    // rounded too. The arena packs a name unaligned (length + 1) and starts the next block on 8:
    // since each piece counts at least what it takes rounded to 8, the packing stays within this.
    for (uint32_t i = 0; i < count; ++i) {
        const Element* child = at(i);
        if (!child) continue;
        size += child->getMemorySize();
        if (named) {
            const size_t nameLen = strlen(nameOf(child));
            if (!KIV_ASSERT(nameLen < 256)) return 0;
            size += align8(nameLen + 2);
        }
    }
    return saturate32(align8(size));
}

void Array::setNumElems(uint32_t count) {
    // A reader's step: a member of a kept document changes its count only through the edits.
    if (!KIV_ASSERT(mPtr && !isTree() && !mInDocument)) return;
    if (!KIV_ASSERT(count <= getCapacity())) return;
    sizeField(mPtr)[1] = count;
}

Element* Array::getValue(uint32_t index) const {
    const uint32_t numElems = getNumElems();
    if (!KIV_ASSERT(index < numElems)) return nullptr;
    return at(index);
}

bool Array::treeFor(uint32_t index) {
    const uint32_t count = getNumElems();
    if (isTree() || index >= count || count - index < kTreeFrom) return true;
    // In a load the ask refuses the load, whose one line says so; outside one only a kept tree has
    // a limit, its kind's share and its arena's bound.
    const uint64_t room =
        heapBlockSize(sizeof(PositionTree)) + uint64_t(count) * heapBlockSize(sizeof(TreeNode));
    if (!budget::fits(room)) return false;
    if (mAllocator && mAllocator->isKept() && !mAllocator->keptFits(room)) return false;
    auto* tree = static_cast<PositionTree*>(allocateFromHeap(sizeof(PositionTree), mAllocator));
    if (!KIV_PLIST_HEAP_REPORT(tree, "tree")) return false;
    *tree = PositionTree{kTreeMark, 0, nullptr, treeSeed()};
    uint8_t* table = mPtr;
    mPtr = reinterpret_cast<uint8_t*>(tree);
    for (uint32_t i = 0; i < count; ++i) {
        if (treeInsert(reinterpret_cast<Element**>(table + 8)[i], i)) continue;
        freeTree(); // back to the table, which still holds every child
        mPtr = table;
        return false;
    }
    deallocate(table);
    return true;
}

bool Array::treeInsert(Element* element, uint32_t index) {
    PositionTree* tree = treeOf(mPtr);
    auto* node = static_cast<TreeNode*>(allocateFromHeap(sizeof(TreeNode), mAllocator));
    if (!KIV_PLIST_HEAP_REPORT(node, "node")) return false;
    // xorshift32
    tree->random ^= tree->random << 13;
    tree->random ^= tree->random >> 17;
    tree->random ^= tree->random << 5;
    *node = TreeNode{element, nullptr, nullptr, 1, tree->random};
    TreeNode *first, *rest;
    split(tree->root, index, &first, &rest);
    tree->root = join(join(first, node), rest);
    ++tree->count;
    return true;
}

Element*& Array::treeSlot(uint32_t index) const {
    return nodeAt(treeOf(mPtr)->root, index)->element;
}

Element* Array::treeTake(uint32_t index) {
    PositionTree* tree = treeOf(mPtr);
    TreeNode *first, *middle, *rest;
    split(tree->root, index, &first, &rest);
    split(rest, 1, &middle, &rest);
    tree->root = join(first, rest);
    --tree->count;
    Element* element = middle->element;
    freeToHeap(middle, mAllocator);
    return element;
}

void Array::freeTree() {
    freeNodes(treeOf(mPtr)->root, mAllocator);
    deallocate(mPtr);
    mPtr = nullptr;
}

bool Array::reserve(uint32_t capacity) {
    if (getCapacity() >= capacity) return true;
    uint8_t* newData = nullptr;
    if (capacity <= (UINT32_MAX - 8) / 8) newData = static_cast<uint8_t*>(allocate(8 + 8 * capacity));
    if (!KIV_PLIST_HEAP_REPORT(newData, "newData")) return false;
    const uint32_t count = getNumElems();
    sizeField(newData)[0] = capacity;
    sizeField(newData)[1] = count;
    if (count) memcpy(newData + 8, mPtr + 8, sizeof(Element*) * count);
    deallocate(mPtr);
    mPtr = newData;
    return true;
}

bool Array::resize(uint32_t count) {
    const uint32_t oldCount = getNumElems();
    if (count == oldCount) return true;
    if (mInDocument) return resizeInDocument(count);
    if (isTree()) {
        for (uint32_t i = oldCount; i > count; --i)
            release(treeTake(i - 1));
        for (uint32_t i = oldCount; i < count; ++i) {
            if (treeInsert(nullptr, i)) continue;
            // Whole or not at all: the positions added go again.
            while (i-- > oldCount)
                treeTake(i);
            return false;
        }
        return true;
    }
    if (!reserve(count)) return false;
    for (uint32_t i = count; i < oldCount; ++i)
        release(elems()[i]);
    for (uint32_t i = oldCount; i < count; ++i)
        elems()[i] = nullptr;
    sizeField(mPtr)[1] = count;
    return true;
}

bool Array::grow() {
    if (isTree()) return true;
    const uint32_t capacity = getCapacity();
    if (getNumElems() < capacity) return true;
    const uint64_t wanted = capacity ? 2 * uint64_t(capacity) : 4;
    const bool res = reserve(saturate32(wanted));
    return KIV_PLIST_HEAP_REPORT(res, "res");
}

bool Array::adopt(Element* element) {
    if (!element) return true;
    const int32_t shift = int32_t(mDepth) + 1 - int32_t(element->mDepth);
    if (shift == 0) return true;
    if (shift > 0) {
        uint32_t deepest = 0;
        forEachInSubtree(element, [&deepest](Element* e) {
            if (e->mDepth > deepest) deepest = e->mDepth;
        });
        if (deepest + uint32_t(shift) >= kMaxDepth) {
            KIV_LOG_ERROR("plist: an element would sit deeper than %u levels\n", kMaxDepth);
            return false;
        }
    }
    forEachInSubtree(element, [shift](Element* e) { e->mDepth = uint8_t(int32_t(e->mDepth) + shift); });
    return true;
}

bool Array::insertValue(Element* element, uint32_t index) {
    return mType == tDict ? static_cast<Dict*>(this)->insertValue(element, index) : insertAt(element, index);
}

bool Array::setValue(Element* element, uint32_t index) {
    return mType == tDict ? static_cast<Dict*>(this)->setValue(element, index) : replaceAt(element, index);
}

bool Array::removeValueByName(const char* name) {
    return mType == tDict ? static_cast<Dict*>(this)->removeValueByName(name) : removeFirstNamed(name);
}

bool Array::insertAt(Element* element, uint32_t index) {
    if (!KIV_ASSERT(index <= getNumElems())) return false;
    return mInDocument ? placeInDocument(element, index, false) : insertPlain(element, index);
}

bool Array::insertPlain(Element* element, uint32_t index) {
    if (!adopt(element)) return false;
    // Without room for a tree the table shifts, O(count) a call; a load that cannot hold one is
    // refused.
    if (!treeFor(index) && budget::refused()) return false;
    if (isTree()) return treeInsert(element, index);
    if (!grow()) return false;
    uint32_t& count = sizeField(mPtr)[1];
    memmove(elems() + index + 1, elems() + index, sizeof(Element*) * (count - index));
    elems()[index] = element;
    ++count;
    return true;
}

bool Array::replaceAt(Element* element, uint32_t index) {
    if (!KIV_ASSERT(index < getNumElems())) return false;
    if (at(index) == element) return true;
    return mInDocument ? placeInDocument(element, index, true) : replacePlain(element, index);
}

bool Array::replacePlain(Element* element, uint32_t index) {
    Element*& slot = isTree() ? treeSlot(index) : elems()[index];
    if (!adopt(element)) return false;
    release(slot);
    slot = element;
    return true;
}

void Array::removeValue(uint32_t index) {
    const uint32_t numElems = getNumElems();
    if (numElems == 0) return;
    if (!KIV_ASSERT(index < numElems)) return;
    if (mInDocument) {
        removeInDocument(index);
        return;
    }
    if (treeFor(index + 1) && isTree()) {
        release(treeTake(index));
        return;
    }
    release(elems()[index]);
    memmove(elems() + index, elems() + index + 1, sizeof(Element*) * (numElems - index - 1));
    sizeField(mPtr)[1] = numElems - 1;
}

bool Array::removeFirstNamed(const char* name) {
    if (!name) return false;
    const uint32_t count = getNumElems();
    for (uint32_t i = 0; i < count; ++i) {
        const Element* child = at(i);
        if (child && child->getName() && strcmp(child->getName(), name) == 0) {
            removeValue(i);
            return true;
        }
    }
    return false;
}

void Array::clear() {
    if (!mPtr) return;
    if (mInDocument) {
        clearInDocument();
        return;
    }
    if (isTree()) {
        for (uint32_t i = getNumElems(); i > 0; --i)
            release(treeTake(i - 1));
        freeTree(); // a table comes with the next child
        return;
    }
    for (uint32_t i = getNumElems(); i > 0; --i)
        release(elems()[i - 1]);
    sizeField(mPtr)[1] = 0;
}

// ---- Array in a kept document ----

bool Array::placeInDocument(Element* element, uint32_t index, bool replace) {
    Allocator* document = mAllocator;
    const bool binary = document->documentBinary();
    const bool named = mType == tDict;
    const uint32_t count = getNumElems();
    SaveFigure added, removed;
    if (element) {
        uint32_t deepest = 0;
        bool foreign = false;
        added = figure::subtree(element, int32_t(mDepth) + 1 - int32_t(element->mDepth), named, binary,
                                &deepest, document, &foreign);
        // Its members' later edits are judged on its arena: one from elsewhere would count nowhere.
        if (foreign) {
            KIV_LOG_ERROR("plist: a tree from another arena is not placed in a kept document\n");
            return false;
        }
        if (deepest >= kMaxDepth) {
            KIV_LOG_ERROR("plist: an element would sit deeper than %u levels\n", kMaxDepth);
            return false;
        }
    }
    if (replace) {
        removed = figure::subtree(at(index), 0, named, binary);
    } else {
        added += figure::members(mType, count + 1, binary);
        removed = figure::members(mType, count, binary);
    }
    if (!document->takesEdit(added, removed)) return false;
    if (!(replace ? replacePlain(element, index) : insertPlain(element, index))) return false;
    if (element) enterDocument(element);
    document->recordEdit(added, removed);
    return true;
}

bool Array::replaceNamesake(Element* element, uint32_t index) {
    const Element* old = at(index);
    const auto leaf = [](const Element* e) { return e && e->mType != tArray && e->mType != tDict; };
    // Anything else, or a case placeInDocument refuses with its line, takes the whole judgement.
    if (!mInDocument || old == element || !leaf(element) || !leaf(old) || element->mAllocator != mAllocator ||
        mDepth + 1u >= kMaxDepth)
        return replaceAt(element, index);
    Allocator* document = mAllocator;
    const bool binary = document->documentBinary();
    // Of one type, only the values' terms differ; a number or a Bool moves nothing, nor a value of
    // the same size in the binary form.
    const bool sameType = element->mType == old->mType;
    const bool valued = element->mType == tData || element->mType == tString;
    if (sameType && (!valued || (binary && static_cast<const Data*>(element)->getSize() ==
                                               static_cast<const Data*>(old)->getSize()))) {
        if (!replacePlain(element, index)) return false;
        element->mInDocument = 1;
        return true;
    }
    const SaveFigure added =
        sameType ? figure::leafValue(element, binary) : figure::own(element, mDepth + 1u, false, binary);
    const SaveFigure removed =
        sameType ? figure::leafValue(old, binary) : figure::own(old, mDepth + 1u, false, binary);
    const bool moves = !(added == removed);
    if ((moves && !document->takesEdit(added, removed)) || !replacePlain(element, index)) return false;
    element->mInDocument = 1;
    if (moves) document->recordEdit(added, removed);
    return true;
}

void Array::removeInDocument(uint32_t index) {
    const bool binary = mAllocator->documentBinary();
    const uint32_t count = getNumElems();
    SaveFigure removed = figure::subtree(at(index), 0, mType == tDict, binary);
    removed += figure::members(mType, count, binary);
    const SaveFigure added = figure::members(mType, count - 1, binary);
    mInDocument = 0; // the removal as any container's, which frees the member and its terms
    removeValue(index);
    mInDocument = 1;
    mAllocator->recordEdit(added, removed);
}

void Array::clearInDocument() {
    const bool binary = mAllocator->documentBinary();
    const uint32_t count = getNumElems();
    SaveFigure removed = figure::members(mType, count, binary);
    for (uint32_t i = 0; i < count; ++i)
        removed += figure::subtree(at(i), 0, mType == tDict, binary);
    mInDocument = 0;
    clear();
    mInDocument = 1;
    mAllocator->recordEdit(figure::members(mType, 0, binary), removed);
}

bool Array::resizeInDocument(uint32_t count) {
    Allocator* document = mAllocator;
    const bool binary = document->documentBinary();
    const uint32_t oldCount = getNumElems();
    SaveFigure removed = figure::members(mType, oldCount, binary);
    for (uint32_t i = count; i < oldCount; ++i)
        removed += figure::subtree(at(i), 0, mType == tDict, binary);
    const SaveFigure added = figure::members(mType, count, binary);
    if (!document->takesEdit(added, removed)) return false;
    mInDocument = 0; // new positions hold no element, so nothing enters
    const bool resized = resize(count);
    mInDocument = 1;
    if (resized) document->recordEdit(added, removed);
    return resized;
}

// ---- Dict ----

uint32_t Dict::lowerBound(const char* name) const {
    if (isTree()) {
        uint32_t below = 0, found = getNumElems();
        for (const TreeNode* node = treeOf(mPtr)->root; node;) {
            if (strcmp(nameOf(node->element), name) < 0) {
                below += sizeOf(node->left) + 1;
                node = node->right;
            } else {
                found = below + sizeOf(node->left);
                node = node->left;
            }
        }
        return found;
    }
    uint32_t low = 0;
    uint32_t high = getNumElems();
    while (low < high) {
        const uint32_t mid = low + (high - low) / 2;
        if (strcmp(nameOf(elems()[mid]), name) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

bool Dict::insertValue(Element* element, uint32_t) {
    KIV_LOG_INFO(
        "!!!Trying to insert elem in DictElem at concrete index! Inserting by name will be performed...");
    return addValue(element);
}

bool Dict::setValue(Element* element, uint32_t) {
    KIV_LOG_INFO(
        "!!!Trying to setValue elem in DictElem at concrete index! Inserting by name will be performed...");
    return addValue(element);
}

bool Dict::addValue(Element* v) {
    // Unnamed members come from documents and script-made names as well, so this only reports.
    if (!KIV_REPORT_MSG(v && v->getName(), "v && v->getName()")) return false;
    const char* name = v->getName();
    const uint32_t count = getNumElems();
    // Members mostly arrive in order (every stored form is sorted): append without a search.
    if (count == 0 || strcmp(nameOf(at(count - 1)), name) < 0) return append(v);
    const uint32_t pos = lowerBound(name);
    if (pos < count && strcmp(nameOf(at(pos)), name) == 0) return replaceNamesake(v, pos);
    return insertAt(v, pos);
}

bool Dict::removeValueByName(const char* name) {
    if (!name) return false;
    const uint32_t pos = lowerBound(name);
    if (pos >= getNumElems() || strcmp(nameOf(at(pos)), name) != 0) return false;
    removeValue(pos);
    return true;
}

Element* Dict::getValueByName(const char* name) const {
    if (!name) return nullptr;
    const uint32_t pos = lowerBound(name);
    if (pos >= getNumElems() || strcmp(nameOf(at(pos)), name) != 0) return nullptr;
    return at(pos);
}

} // namespace plist
