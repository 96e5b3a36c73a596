/*
 * Turns plist element trees into a compact binary form and back. A record is a type byte and a
 * value, preceded inside a Dict by a length byte and the name; a container's value is a 32-bit
 * count followed by its members' records. Reading recurses from readElement through
 * readRecordValue and readContainer back to readElement, passing one buffer, a position, the
 * allocator and the depth along. Writing recurses between writeElement and writeValue in the same
 * layout, so a change to one side needs the matching change on the other.
 */
#include "native/core/plist/binary_form.h"

#include "native/core/assert.h"
#include "native/core/plist/element.h"
#include "native/core/plist/load_budget.h"

#include <cstring>

namespace plist::binary {

namespace {

// Assembles the value low byte first, whatever the host's byte order and the pointer's alignment:
// 10 27 00 00 gives 0x2710, or 10000. The caller must have checked that four bytes are there.
uint32_t load32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The inverse of load32: the low byte goes out first on every host.
void put32(form::Sink& out, uint32_t value) {
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                              uint8_t(value >> 24)};
    out.put(bytes, 4);
}

// The most member records that fit in that many bytes: each takes at least the type byte and one
// value byte, plus a length byte and one name byte inside a Dict. A larger count is refused.
uint32_t maxMembers(bool isDict, uint32_t bytes) {
    // With 12 bytes left a Dict can hold at most 3 members and an Array 6, so a damaged count is
    // refused before it sizes a table.
    return isDict ? bytes / 4 : bytes / 2;
}

// strcmp order, inline: member names are short and compared once per member.
int compareNames(const char* a, const char* b) {
    // Only a needs the test for its end: if b ends first, the bytes differ and the loop stops.
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    // Bytes are compared unsigned, so those from 0x80 up sort after ASCII; equal names give 0.
    return int(uint8_t(*a)) - int(uint8_t(*b));
}

bool readValueOf(Element* element, int type, const uint8_t* buf, uint32_t* bufPos, uint32_t bufSize,
                 int depth);

// Fills array from a count and that many records. *bufPos moves only on success, while members
// read before a failure stay in array for the caller to deal with.
bool readContainer(Array* array, bool isDict, const uint8_t* buf, uint32_t* bufPos, uint32_t bufSize,
                   int depth) {
    uint32_t pos = *bufPos;
    // The room is tested by subtraction, as pos + 4 could wrap; this in turn needs pos to be no
    // greater than bufSize.
    if (!KIV_REPORT_MSG(buf && bufSize - pos >= 4, "buf && bufPos + 4 <= bufSize")) return false;
    const uint32_t numElems = load32(buf + pos);
    pos += 4;
    if (!KIV_REPORT_MSG(numElems <= maxMembers(isDict, bufSize - pos),
                        "numElems <= (bufSize - pos) / minMemberSize(isDict)"))
        return false;
    Allocator* allocator = array->getAllocator();
    // What the members cannot take less than, their element objects and the table unless the
    // arena holds it: a document that cannot fit its budget is refused before the table is made.
    const uint64_t table = 8 + 8 * uint64_t(numElems);
    // The sign is tested before the cast, and table is 64-bit, so a large count cannot wrap to a
    // small size.
    const bool tableInArena =
        allocator && allocator->getFreeSize() > 0 && uint64_t(allocator->getFreeSize()) >= table;
    // Three members with no arena room need 3 * 32 bytes for the objects and heapBlockSize(32) =
    // 48 for the table, 144 in all. This check charges nothing, but a refusal here stays with the
    // load scope and makes its later charges fail too.
    if (numElems > 0 && !budget::fits(Allocator::kObjectSize * uint64_t(numElems) +
                                      (tableInArena ? 0 : heapBlockSize(table))))
        return false;
    if (numElems > 0 && !array->reserve(numElems)) return false;
    const char* lastName = nullptr;
    for (uint32_t i = 0; i < numElems; ++i) {
        Element* elem = readElement(buf, &pos, bufSize, isDict, allocator, depth + 1);
        if (!KIV_PLIST_HEAP_REPORT(elem, "elems[i]")) return false;
        // Members out of order or repeated would hide each other from the binary search of
        // lookups; they are placed by name instead, as the XML reader does.
        if (isDict && lastName && compareNames(lastName, elem->getName()) >= 0) {
            // A result of 0 from compareNames, a repeated name, takes this path as well as a
            // smaller one.
            if (!static_cast<Dict*>(array)->addValue(elem)) {
                Element::release(elem);
                return false;
            }
            // The name just placed may not be the greatest, so the last one is read back from the
            // table. After a, c, b the last name is still c, and a following d can be appended
            // directly.
            lastName = array->getValue(array->getNumElems() - 1)->getName();
            continue;
        }
        array->append(elem); // the table already holds numElems children
        if (isDict) lastName = elem->getName();
    }
    *bufPos = pos;
    return true;
}

// The name points into the read buffer without a terminator, which is why its length travels with
// it. Null comes back when the element cannot be made, and callers must test for it.
template <class T> T* makeElement(const char* name, uint32_t nameLen, Allocator* allocator, int depth) {
    T* elem = Element::createChecked<T>(name, nameLen, allocator, uint32_t(depth));
    KIV_PLIST_HEAP_REPORT(elem, "elem");
    return elem;
}

// The element of one record whose value starts at *bufPos, made and filled in one step; *bufPos
// moves past the value. The value's bounds are checked before the element is made.
Element* readRecordValue(int type, const char* name, uint32_t nameLen, const uint8_t* buf, uint32_t* bufPos,
                         uint32_t bufSize, Allocator* allocator, int depth) {
    const uint32_t pos = *bufPos;
    switch (type) {
    case tBool: {
        if (!KIV_REPORT_MSG(pos < bufSize, "buf && bufPos < bufSize")) return nullptr;
        Bool* elem = makeElement<Bool>(name, nameLen, allocator, depth);
        if (!elem) return nullptr;
        elem->setValue(buf[pos] != 0);
        *bufPos = pos + 1;
        return elem;
    }
    case tInt:
    case tFloat: {
        if (!KIV_REPORT_MSG(bufSize - pos >= 4, "buf && bufPos+4 <= bufSize")) return nullptr;
        const uint32_t bits = load32(buf + pos);
        // Both branches meet in made, so the position moves past the four bytes only when an
        // element exists.
        Element* made;
        if (type == tInt) {
            Int* elem = makeElement<Int>(name, nameLen, allocator, depth);
            if (elem) elem->setValue(int32_t(bits));
            made = elem;
        } else {
            Float* elem = makeElement<Float>(name, nameLen, allocator, depth);
            if (elem) {
                float value;
                memcpy(&value, &bits, 4);
                elem->setValue(value);
            }
            made = elem;
        }
        if (made) *bufPos = pos + 4;
        return made;
    }
    case tData:
    case tString: {
        if (!KIV_REPORT_MSG(bufSize - pos >= 4, "buf && bufPos + 4 <= bufSize")) return nullptr;
        const uint32_t dataSize = load32(buf + pos);
        const uint32_t start = pos + 4;
        // The check above guarantees start <= bufSize, so this subtraction cannot wrap. With
        // bufSize 20 and pos 8, start is 12 and at most 8 bytes of data are accepted.
        if (!KIV_REPORT_MSG(dataSize <= bufSize - start, "bufPos + dataSize <= bufSize")) return nullptr;
        const bool isString = type == tString;
        // A longer text cannot have come from this writer.
        if (isString && !KIV_REPORT(dataSize < uint32_t(INT32_MAX))) return nullptr;
        Data* elem = isString ? makeElement<String>(name, nameLen, allocator, depth)
                              : makeElement<Data>(name, nameLen, allocator, depth);
        if (!elem) return nullptr;
        if (!KIV_PLIST_HEAP_REPORT(elem->assign(buf + start, dataSize, isString), "mPtr != 0")) {
            Element::release(elem);
            return nullptr;
        }
        *bufPos = start + dataSize;
        return elem;
    }
    default: {
        // Any type without a case of its own becomes an Array unless it is tDict; this relies on
        // readElement having refused values from tNum up.
        const bool isDict = type == tDict;
        Array* elem = isDict ? makeElement<Dict>(name, nameLen, allocator, depth)
                             : makeElement<Array>(name, nameLen, allocator, depth);
        if (!elem) return nullptr;
        // readContainer moves *bufPos itself. On failure the partly filled container is released
        // here, because the caller receives only null.
        if (!readContainer(elem, isDict, buf, bufPos, bufSize, depth)) {
            Element::release(elem);
            return nullptr;
        }
        return elem;
    }
    }
}

} // namespace

// Reads one record, with its name when hasName is set. It advances a local position and stores it
// in *bufPos only on success. A named Int with a two-byte name takes 1 + 2 + 1 + 4 = 8 bytes.
Element* readElement(const uint8_t* buf, uint32_t* bufPos, uint32_t bufSize, bool hasName,
                     Allocator* allocator, int depth) {
    if (!KIV_REPORT_MSG(buf && *bufPos < bufSize, "buf && bufPos < bufSize")) return nullptr;
    // Bounds the recursion, since nesting is chosen by the input: depths 0 to kMaxDepth - 1 are
    // read. The refusal is noted in the standing load scope, if there is one, before null is
    // returned.
    if (depth >= form::kMaxDepth) {
        budget::refuseForDepth();
        return nullptr;
    }
    uint32_t pos = *bufPos;
    const char* name = nullptr;
    uint32_t nameLen = 0;
    if (hasName) {
        if (!KIV_REPORT_MSG(pos < bufSize, "bufPos < bufSize")) return nullptr;
        nameLen = buf[pos++];
        // The name and the type byte after it must both be there.
        if (!KIV_REPORT_MSG(nameLen < bufSize - pos, "bufPos + nameLen < bufSize")) return nullptr;
        name = reinterpret_cast<const char*>(buf + pos);
        pos += nameLen;
        // A Dict member must have a name; an empty one (or one starting with a zero) is damage.
        if (!KIV_REPORT_MSG(nameLen > 0 && name[0] != 0, "nameLen > 0")) return nullptr;
    }
    // This read is in bounds either way: the first check covers a record without a name, and the
    // strict comparison of nameLen leaves one byte after a name.
    const uint8_t elemType = buf[pos++];
    if (!KIV_REPORT(elemType < tNum)) return nullptr;
    Element* elem = readRecordValue(elemType, name, nameLen, buf, &pos, bufSize, allocator, depth);
    if (elem) *bufPos = pos;
    return elem;
}

// Fills an element that already exists. The type comes from the element, so *bufPos must stand at
// the value itself, as writeValue writes it, with no type byte before it.
bool readValue(Element* element, const uint8_t* buf, uint32_t* bufPos, uint32_t bufSize, int depth) {
    return readValueOf(element, element->getType(), buf, bufPos, bufSize, depth);
}

namespace {

// Unlike readRecordValue, it tests buf in each case, as readValue does not check it, and it leaves
// the element with the caller when it fails.
bool readValueOf(Element* element, int type, const uint8_t* buf, uint32_t* bufPos, uint32_t bufSize,
                 int depth) {
    const uint32_t pos = *bufPos;
    switch (type) {
    case tBool:
        if (!KIV_REPORT_MSG(buf && pos < bufSize, "buf && bufPos < bufSize")) return false;
        static_cast<Bool*>(element)->setValue(buf[pos] != 0);
        *bufPos = pos + 1;
        return true;
    case tInt:
    case tFloat: {
        if (!KIV_REPORT_MSG(buf && bufSize - pos >= 4, "buf && bufPos+4 <= bufSize")) return false;
        const uint32_t bits = load32(buf + pos);
        if (type == tInt) {
            static_cast<Int*>(element)->setValue(int32_t(bits));
        } else {
            float value;
            // The bits are copied, not converted, so the float comes back exactly as writeValue
            // stored it.
            memcpy(&value, &bits, 4);
            static_cast<Float*>(element)->setValue(value);
        }
        *bufPos = pos + 4;
        return true;
    }
    case tData:
    case tString: {
        if (!KIV_REPORT_MSG(buf && bufSize - pos >= 4, "buf && bufPos + 4 <= bufSize")) return false;
        const uint32_t dataSize = load32(buf + pos);
        const uint32_t start = pos + 4;
        if (!KIV_REPORT_MSG(dataSize <= bufSize - start, "bufPos + dataSize <= bufSize")) return false;
        Data* data = static_cast<Data*>(element);
        if (type == tString) {
            // setString's length is signed; a longer text cannot have come from this writer.
            if (!KIV_REPORT(dataSize < uint32_t(INT32_MAX))) return false;
            data->setString(reinterpret_cast<const char*>(buf + start), int32_t(dataSize));
            // The stored size shows whether the text was taken: it counts the terminator, so a
            // 5-byte text must give 6.
            if (data->getSize() != dataSize + 1) return false;
        } else if (!data->setData(buf + start, dataSize)) {
            return false;
        }
        *bufPos = start + dataSize;
        return true;
    }
    case tArray:
    case tDict:
        return readContainer(static_cast<Array*>(element), type == tDict, buf, bufPos, bufSize, depth);
    }
    // Reached only for a type that has no case above; nothing is read and the position stays.
    return false;
}

} // namespace

// Writes no name: inside a Dict, writeValue puts the name out before calling this.
void writeElement(form::Sink& out, const Element* element) {
    if (!KIV_ASSERT_MSG(element, "elem")) return;
    out.putByte(uint8_t(element->getType()));
    writeValue(out, element);
}

void writeValue(form::Sink& out, const Element* element) {
    switch (element->getType()) {
    case tBool:
        out.putByte(static_cast<const Bool*>(element)->getValue() ? 1 : 0);
        return;
    case tInt:
        put32(out, uint32_t(static_cast<const Int*>(element)->getValue()));
        return;
    case tFloat: {
        const float value = static_cast<const Float*>(element)->getValue();
        uint32_t bits;
        memcpy(&bits, &value, 4);
        put32(out, bits);
        return;
    }
    case tData:
    case tString: {
        const Data* data = static_cast<const Data*>(element);
        uint32_t size = data->getSize();
        // The terminator is counted in the size but not written. The test for zero keeps an empty
        // size from wrapping to 4294967295.
        if (element->getType() == tString && size) --size;
        put32(out, size);
        out.put(data->getData(), size);
        return;
    }
    case tArray:
    case tDict: {
        const Array* array = static_cast<const Array*>(element);
        const bool isDict = element->getType() == tDict;
        const uint64_t start = out.count();
        const uint32_t count = array->getNumElems();
        // The count goes ahead of the members so that the reader can check it against the bytes
        // left and reserve the table once.
        put32(out, count);
        for (uint32_t i = 0; i < count; ++i) {
            const Element* elem = array->getValue(i);
            if (isDict) {
                const char* elemName = elem ? elem->getName() : nullptr;
                if (!KIV_ASSERT(elemName)) {
                    out.rewind(start);
                    return;
                }
                const size_t nameLen = strlen(elemName);
                out.putByte(uint8_t(nameLen));
                out.put(elemName, nameLen);
            }
            writeElement(out, elem);
        }
        return;
    }
    }
}

} // namespace plist::binary
