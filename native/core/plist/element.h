// The plist element model: a tree of typed elements whose leaves are booleans, integers, floats,
// byte blocks and texts and whose inner nodes are arrays and dictionaries kept sorted by name.
// An element built on an Allocator takes its object from the allocator's slot pool and its name,
// child table or data block from the allocator's arena when it has room, else from the heap; an
// element without an allocator lives on the heap. Every element knows its depth, so no tree grows
// deeper than the readers accept and walks over a tree stay within kMaxDepth levels.
// Elements carry their type number instead of a virtual table, so every class fits one 32-byte
// slot; the operations that differ by class dispatch on it.
#pragma once

#include "native/core/plist/allocator.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace plist {

// Type numbers; they are part of the binary form and of the script interface.
enum Type { tBool = 0, tInt = 1, tFloat = 2, tData = 3, tString = 4, tArray = 5, tDict = 6, tNum = 7 };

constexpr uint32_t kMaxNameLength = 255;
// Nesting limit shared by the readers and the builders: an element sits at a depth below it, a
// root at depth 0. Attaching anything that would sit deeper is refused.
constexpr uint32_t kMaxDepth = 256;
static_assert(kMaxDepth <= 256, "a depth is kept in one byte");

// A generation-checked identity of an element, for holders that may outlive it (script values):
// it resolves to the element while that lives and to null after, also once another element has
// taken its memory.
struct ElementRef {
    uint32_t slot = 0; // 0: no element
    uint32_t generation = 0;
};

class Element {
public:
    // Builds an element of the class of that type number; null for an unknown type. A null or
    // empty name gives an unnamed element; a name of 256 bytes or more is refused.
    static Element* create(int type, const char* name, Allocator* allocator);
    // The same with a name of nameLength bytes, cut at a zero byte, for the depth at which the
    // element will be attached (null when that is not below kMaxDepth).
    static Element* create(int type, const char* name, uint32_t nameLength, Allocator* allocator,
                           uint32_t depth = 0);
    template <class T> static T* create(const char* name, Allocator* allocator);
    // For readers that checked the arguments, inline for their loops: an element of class T at a
    // depth below kMaxDepth, named by nameLength bytes (at most kMaxNameLength, the first one not
    // zero; the name is cut at a zero byte) or unnamed for 0. Null when there is no memory.
    template <class T>
    static T* createChecked(const char* name, uint32_t nameLength, Allocator* allocator, uint32_t depth);
    static void release(Element* element); // destroys the element with its subtree; null is fine

    ElementRef getRef() const;               // gives the element an identity on first use
    static Element* resolve(ElementRef ref); // null once that element is gone
    // Runs check(context) with the identities' table locked and its element addresses masked, so
    // that a leak check finds no tree reachable through the table alone.
    static void runWithRefsHidden(void (*check)(void* context), void* context);

    void destroy(); // runs the destructor in place; the object's own memory is not freed
    // Writes the value part in the binary or XML form and returns its size; a null buf only counts.
    uint32_t write(uint8_t* buf, bool isBinary, int indent) const;
    // Reads the value part at *bufPos and moves *bufPos past it.
    bool read(const uint8_t* buf, uint32_t* bufPos, uint32_t bufSize, bool isBinary);
    int getType() const { return mType; }
    // Arena bytes that a load of this subtree draws: storage blocks, child tables and names.
    uint32_t getMemorySize() const;

    const char* getName() const { return mName; } // null for an unnamed element
    uint32_t getDepth() const { return mDepth; }  // levels above it in its tree; 0 for a root
    Allocator* getAllocator() const { return mAllocator; }
    void* allocate(uint32_t size);     // from the arena, else from the heap; null for 0 bytes
    void deallocate(void* ptr);        // arena pieces stay until the arena goes
    char* allocateName(uint32_t size); // as allocate, unaligned in the arena

    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

protected:
    // Elements are made by create and end through release, which know where the object lives.
    Element(Allocator* allocator, int type)
        : mName(nullptr), mPtr(nullptr), mAllocator(allocator), mType(uint8_t(type)) {
        if (mAllocator) mAllocator->retain();
    }
    ~Element();

    char* mName;
    union {
        bool mBool;
        int32_t mInt;
        float mFloat;
        uint8_t* mPtr; // storage block of Data, String, Array and Dict; null until needed
    };
    Allocator* mAllocator;
    mutable uint32_t mRefSlot = 0; // slot of its identity, 0 until one is asked for
    uint8_t mType;
    uint8_t mDepth = 0;
    uint8_t mInDocument = 0; // counted in its arena's document figure

private:
    friend class Array;
    friend class Allocator;
    // Counts the subtree in its arena's document from now on.
    static void enterDocument(Element* root);
    template <class T> static Element* construct(void* memory, Allocator* allocator);
    void destruct(); // runs the destructor of the element's class
    // A heap piece charged its block size to the running load, and to the arena's kept share
    // when the account (the element's arena) is kept; null when either refuses it.
    static void* allocateFromHeap(uint32_t size, Allocator* account);
    static void freeToHeap(void* ptr, Allocator* account);
    // False when there was no memory for the copy; an overlong name is reported and left out.
    bool assignName(const char* name, size_t nameLen);
    static void copyShort(char* to, const char* from, uint32_t length);
};

class Bool : public Element {
public:
    static constexpr int kType = tBool;
    bool getValue() const { return mBool; }
    void setValue(bool value) { mBool = value; }

protected:
    friend class Element;
    explicit Bool(Allocator* allocator) : Element(allocator, kType) { mBool = false; }
};

class Int : public Element {
public:
    static constexpr int kType = tInt;
    int32_t getValue() const { return mInt; }
    void setValue(int32_t value) { mInt = value; }

protected:
    friend class Element;
    explicit Int(Allocator* allocator) : Element(allocator, kType) { mInt = 0; }
};

class Float : public Element {
public:
    static constexpr int kType = tFloat;
    float getValue() const { return mFloat; }
    void setValue(float value) { mFloat = value; }

protected:
    friend class Element;
    explicit Float(Allocator* allocator) : Element(allocator, kType) { mFloat = 0.0f; }
};

// A block of bytes: a 32-bit size followed by the bytes.
class Data : public Element {
public:
    static constexpr int kType = tData;

    uint32_t getSize() const { return mPtr ? *reinterpret_cast<const uint32_t*>(mPtr) : 0; }
    uint8_t* getData() const { return mPtr ? mPtr + 4 : nullptr; } // null without a block
    // Sets the size; a larger one takes a new block (old bytes are not kept), a smaller one keeps
    // the block. zero fills the bytes with 0.
    bool resize(uint32_t size, bool zero);
    bool setData(const void* bytes, uint32_t size);
    // Takes a new block holding a copy of the size bytes, with a zero after them when terminate;
    // false when there is no memory, the element then unchanged. Inline, for the readers.
    bool assign(const void* bytes, uint32_t size, bool terminate);
    // Stores length bytes and a zero after them; a negative length is measured with strlen. False
    // when there is no memory for them, the element then unchanged.
    bool setString(const char* text, int32_t length);

protected:
    friend class Element;
    explicit Data(Allocator* allocator, int type = kType) : Element(allocator, type) {}
    ~Data();

private:
    bool resizeBlock(uint32_t size, bool zero);
    bool storeBlock(const void* bytes, uint32_t size);
    bool assignBlock(const void* bytes, uint32_t size, bool terminate);
    bool assignInDocument(const void* bytes, uint32_t size, bool terminate);
    // A member of a kept document: the value's edit to stored bytes (whose text the XML form
    // escapes to extraOf() bytes more) judged by its document before it is made, and counted once
    // made.
    template <class Extra, class Edit> bool editValue(uint32_t stored, Extra extraOf, Edit edit);
};

// Text: Data whose bytes end with a terminating zero.
class String : public Data {
public:
    static constexpr int kType = tString;
    uint32_t getLength() const; // size - 1, 0 without bytes
    const char* getText() const { return reinterpret_cast<const char*>(getData()); }

protected:
    friend class Element;
    explicit String(Allocator* allocator) : Data(allocator, kType) {}
};

// An ordered list of owned children: a table of capacity, count and child pointers. An Array or
// Dict whose children would be moved in bulk by an insert or a removal inside it keeps them in a
// balanced tree by position instead (its first word then reads kTreeMark where a table keeps its
// capacity, and its count stays in the second), so that each insert, removal and read by
// position costs logarithmic time.
class Array : public Element {
public:
    static constexpr int kType = tArray;

    uint32_t getNumElems() const { return mPtr ? reinterpret_cast<const uint32_t*>(mPtr)[1] : 0; }
    // The table's room for children; kTreeMark once they are kept in a tree.
    uint32_t getCapacity() const { return mPtr ? reinterpret_cast<const uint32_t*>(mPtr)[0] : 0; }
    void setNumElems(uint32_t count);
    Element* getValue(uint32_t index) const;
    bool reserve(uint32_t capacity);
    bool resize(uint32_t count); // new positions hold no element until setValue fills them
    // The insert, add and set operations return whether the container took the element; they
    // refuse one whose subtree would reach kMaxDepth below it. When it did not, the caller still
    // owns it. On a Dict they act as the Dict's own (placed by name).
    bool insertValue(Element* element, uint32_t index);
    bool addValue(Element* element);
    bool setValue(Element* element, uint32_t index); // destroys the child it replaces
    void removeValue(uint32_t index);
    bool removeValueByName(const char* name);
    void clear(); // destroys the children; a table stays, a tree goes

    // The same by position, also on a Dict, for callers that keep its name order themselves.
    bool insertAt(Element* element, uint32_t index);
    bool append(Element* element);
    bool replaceAt(Element* element, uint32_t index); // destroys the child it replaces
    bool removeFirstNamed(const char* name);          // the first child of that name

protected:
    friend class Element;
    static constexpr uint32_t kTreeMark = UINT32_MAX; // beyond any table's capacity
    static constexpr uint32_t kTreeFrom = 64;         // children moved in bulk before a tree takes them

    explicit Array(Allocator* allocator, int type = kType) : Element(allocator, type) {}
    ~Array();
    Element** elems() const { return reinterpret_cast<Element**>(mPtr + 8); } // of a table only
    bool isTree() const { return mPtr && reinterpret_cast<const uint32_t*>(mPtr)[0] == kTreeMark; }
    // A table that an insert or a removal at index would shift by kTreeFrom or more becomes a
    // tree; false when there is no room for one (the table stays, and the edit shifts it). The
    // whole tree's room is asked before a node is made, so a refusal costs nothing of the tree.
    bool treeFor(uint32_t index);
    bool treeInsert(Element* element, uint32_t index); // false when there is no memory
    Element*& treeSlot(uint32_t index) const;
    Element* treeTake(uint32_t index); // removes the position and gives its child
    void freeTree();                   // the positions, not the children
    Element* at(uint32_t index) const { return isTree() ? treeSlot(index) : elems()[index]; }
    bool grow();                      // room for one more child
    uint32_t tableMemorySize() const; // getMemorySize of an Array or Dict
    bool insertPlain(Element* element, uint32_t index);
    bool replacePlain(Element* element, uint32_t index);
    // The edits of a container in a kept document: each is judged by the document's figure after
    // it, refused whole (false, the caller keeps element) past its room, and counted once made.
    bool placeInDocument(Element* element, uint32_t index, bool replace);
    // A Dict's replacement of a member by one of its name: in a kept document the names' terms
    // cancel, so a leaf for a leaf is judged by their own terms alone.
    bool replaceNamesake(Element* element, uint32_t index);
    void removeInDocument(uint32_t index);
    bool resizeInDocument(uint32_t count);
    void clearInDocument();
    // Moves the element's subtree to the depths below this container; false (logged) when a
    // member would sit at kMaxDepth or deeper. Null is fine.
    bool adopt(Element* element);
};

// Named children kept sorted by name (strcmp order), one child per name.
class Dict : public Array {
public:
    static constexpr int kType = tDict;

    bool insertValue(Element* element, uint32_t index); // ignores the index
    bool addValue(Element* element);                    // replaces a child of the same name
    bool setValue(Element* element, uint32_t index);    // ignores the index
    bool removeValueByName(const char* name);
    Element* getValueByName(const char* name) const;

protected:
    friend class Element;
    explicit Dict(Allocator* allocator) : Array(allocator, kType) {}

private:
    uint32_t lowerBound(const char* name) const; // first child whose name is not less
};

inline void* Element::allocate(uint32_t size) {
    void* ptr = mAllocator ? mAllocator->allocate(size) : nullptr;
    return ptr ? ptr : allocateFromHeap(size, mAllocator);
}

inline char* Element::allocateName(uint32_t size) {
    void* ptr = mAllocator ? mAllocator->allocateBytes(size) : nullptr;
    return static_cast<char*>(ptr ? ptr : allocateFromHeap(size, mAllocator));
}

inline void Element::deallocate(void* ptr) {
    if (ptr && !(mAllocator && mAllocator->owns(ptr))) freeToHeap(ptr, mAllocator);
}

inline bool Array::append(Element* element) {
    if (mInDocument) return placeInDocument(element, getNumElems(), false);
    if (element && element->mDepth != mDepth + 1 && !adopt(element)) return false;
    if (isTree()) return treeInsert(element, getNumElems());
    if (getNumElems() == getCapacity() && !grow()) return false;
    elems()[reinterpret_cast<uint32_t*>(mPtr)[1]++] = element;
    return true;
}

inline bool Array::addValue(Element* element) {
    return mType == tDict ? static_cast<Dict*>(this)->addValue(element) : append(element);
}

template <class T> T* Element::create(const char* name, Allocator* allocator) {
    return static_cast<T*>(create(T::kType, name, allocator));
}

// Names are short: two overlapping moves copy one of up to 16 bytes, where a block move for a
// length known to be small costs more to start than the copy.
inline void Element::copyShort(char* to, const char* from, uint32_t length) {
    if (length >= 8) {
        uint64_t word;
        for (uint32_t at = 0; at + 8 < length; at += 8) {
            memcpy(&word, from + at, 8);
            memcpy(to + at, &word, 8);
        }
        memcpy(&word, from + length - 8, 8);
        memcpy(to + length - 8, &word, 8);
    } else if (length >= 4) {
        uint32_t head, tail;
        memcpy(&head, from, 4);
        memcpy(&tail, from + length - 4, 4);
        memcpy(to, &head, 4);
        memcpy(to + length - 4, &tail, 4);
    } else if (length) {
        to[0] = from[0];
        to[length / 2] = from[length / 2];
        to[length - 1] = from[length - 1];
    }
}

template <class T>
T* Element::createChecked(const char* name, uint32_t nameLength, Allocator* allocator, uint32_t depth) {
    void* memory =
        allocator ? allocator->allocateObject() : allocateFromHeap(Allocator::kObjectSize, nullptr);
    if (!memory) return nullptr;
    T* element = new (memory) T(allocator);
    element->mDepth = uint8_t(depth);
    if (nameLength) {
        char* copy = element->allocateName(nameLength + 1);
        if (!copy) {
            release(element);
            return nullptr;
        }
        copyShort(copy, name, nameLength);
        copy[nameLength] = 0;
        element->mName = copy;
    }
    return element;
}

inline bool Data::assign(const void* bytes, uint32_t size, bool terminate) {
    return mInDocument ? assignInDocument(bytes, size, terminate) : assignBlock(bytes, size, terminate);
}

inline bool Data::assignBlock(const void* bytes, uint32_t size, bool terminate) {
    const uint32_t stored = size + (terminate ? 1 : 0);
    uint8_t* block = size <= UINT32_MAX - 5 ? static_cast<uint8_t*>(allocate(stored + 4)) : nullptr;
    if (!block) return false;
    deallocate(mPtr);
    mPtr = block;
    memcpy(block, &stored, 4);
    if (size) memcpy(block + 4, bytes, size);
    if (terminate) block[4 + size] = 0;
    return true;
}

// Reads one element record at *bufPos (hasName inside a Dict) on the allocator; null on failure.
Element* readElement(const uint8_t* buf, uint32_t* bufPos, uint32_t bufSize, bool isBinary, bool hasName,
                     Allocator* allocator);
// Writes one element record and returns its size; a null buf only counts.
uint32_t writeElement(const Element* element, uint8_t* buf, bool isBinary, int indent);

} // namespace plist
