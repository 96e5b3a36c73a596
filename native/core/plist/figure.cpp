#include "native/core/plist/figure.h"

#include "native/core/plist/allocator.h"
#include "native/core/plist/element.h"
#include "native/core/plist/writer.h"

#include <cstring>

namespace plist::figure {

namespace {

// A load's element slots come in chunks of 64 doubling to 8192, each at its heap block: every
// chunk it fills costs at most 33 bytes a slot, and the last one, partly used, at most a whole
// chunk of 8192.
constexpr uint64_t kSlot = 33;
constexpr uint64_t kLastChunk = heapBlockSize(uint64_t(Allocator::kObjectSize) * (8192 + 1));
// The binary load asks a container's slots before it reads its members: one chunk's slots more.
constexpr uint64_t kLookAhead = uint64_t(Allocator::kObjectSize) * 8192;
// What heapBlockSize adds to a block of any size: the chunk header and a mapping's page.
constexpr uint64_t kBlockRounding = 4128;
static_assert(heapBlockSize(uint64_t(1) << 30) <= (uint64_t(1) << 30) + kBlockRounding, "the rounding");

// The widest and narrowest written number, by type: "false" / "true"; "-2147483648" / one digit;
// a float in fixed notation with six decimals, "-340282346638528859811704183484516925440.000000".
struct NumberText {
    uint32_t wide, low;
};
constexpr NumberText kNumbers[3] = {{5, 4}, {11, 1}, {47, 1}};

// The frame of each type in the XML form: its open and close tags.
constexpr uint32_t kFrames[tNum] = {3, 19, 13, 13, 17, 16, 14};

uint64_t align8(uint64_t size) {
    return (size + 7) & ~uint64_t(7);
}

[[gnu::always_inline]] inline SaveFigure sized(uint64_t figure, uint64_t size, uint64_t low) {
    SaveFigure out;
    out.figure = figure;
    out.size = size;
    out.sizeLow = low;
    return out;
}

uint32_t nameLength(const Element* element) {
    const char* name = element->getName();
    return name ? uint32_t(strlen(name)) : 0;
}

} // namespace

uint64_t escapedExtra(const uint8_t* text, uint32_t length) {
    uint64_t extra = 0;
    for (uint32_t i = 0; i < length; ++i) {
        switch (text[i]) {
        case '<':
        case '>':
            extra += 3;
            break;
        case '&':
            extra += 4;
            break;
        case '"':
        case '\'':
            extra += 5;
            break;
        default:
            break;
        }
    }
    return extra;
}

SaveFigure document(bool binary) {
    const uint64_t fixed = heapBlockSize(sizeof(Allocator)) + kBlockRounding + kLastChunk;
    if (binary) return sized(fixed + kLookAhead, detail::kBinaryHeaderSize, detail::kBinaryHeaderSize);
    const uint64_t frame = detail::kXmlHeader.size() + detail::kXmlFooter.size() + 1;
    return sized(fixed + frame, frame, frame);
}

SaveFigure members(int type, uint32_t count, bool binary) {
    if (type != tArray && type != tDict) return {};
    if (binary) return sized(8 + 8 * uint64_t(count), 0, 0);
    // The reader grows a table from 4 by doubling as members arrive: each table it made counts.
    uint64_t figure = 0;
    for (uint64_t capacity = 4; count; capacity *= 2) {
        figure += heapBlockSize(8 + 8 * capacity);
        if (capacity >= count) break;
    }
    return sized(figure, 0, 0);
}

namespace {
// What value() gives, here where own() inlines it.
[[gnu::always_inline]] inline SaveFigure valueOf(int type, uint32_t stored, uint64_t escapedExtra,
                                                 bool binary) {
    if (type == tData) {
        if (binary) return sized(align8(uint64_t(stored) + 4), stored, stored);
        const uint64_t text = (uint64_t(stored) + 2) / 3 * 4;
        return sized(text + (stored ? heapBlockSize(text / 4 * 3 + 4) : 0), text, text);
    }
    const uint64_t length = stored ? stored - 1 : 0;
    if (binary) return sized(align8(uint64_t(stored) + 4), length, length);
    const uint64_t text = length + escapedExtra;
    return sized(text + heapBlockSize(text + 1 + 4), text, text);
}

} // namespace

SaveFigure value(int type, uint32_t stored, uint64_t escapedExtra, bool binary) {
    return valueOf(type, stored, escapedExtra, binary);
}

SaveFigure leafValue(const Element* element, bool binary) {
    const int type = element->getType();
    if (type != tData && type != tString) return {};
    const Data* data = static_cast<const Data*>(element);
    const uint64_t extra = !binary && type == tString
                               ? escapedExtra(data->getData(), static_cast<const String*>(data)->getLength())
                               : 0;
    return valueOf(type, data->getSize(), extra, binary);
}

SaveFigure own(const Element* element, uint32_t depth, bool named, bool binary) {
    const int type = element->getType();
    SaveFigure out;
    if (binary) {
        out.figure = kSlot;
        out.size = 1 + (type == tBool ? 1 : 4); // its type, and its value, count or size field
        out.sizeLow = out.size;
        if (named) {
            const uint32_t name = nameLength(element);
            out += sized(align8(uint64_t(name) + 2), 1 + name, 1 + name);
        }
    } else {
        uint64_t size = depth + kFrames[type] + (depth ? 1 : 0); // its tabs, its frame, its line's end
        uint64_t low = size;
        if (type <= tFloat) {
            size += kNumbers[type].wide;
            low += kNumbers[type].low;
        }
        if (type == tArray || type == tDict) {
            size += depth; // the closing tag's tabs
            low += depth;
        }
        out = sized(kSlot + size, size, low);
        if (named) {
            const char* name = element->getName();
            const uint32_t length = nameLength(element);
            const uint64_t key =
                depth + 5 + length + escapedExtra(reinterpret_cast<const uint8_t*>(name), length) + 7;
            out += sized(key + heapBlockSize(uint64_t(length) + 1), key, key);
        }
    }
    if (type == tData || type == tString) out += leafValue(element, binary);
    if (type == tArray || type == tDict)
        out += members(type, static_cast<const Array*>(element)->getNumElems(), binary);
    return out;
}

SaveFigure subtree(const Element* element, int32_t depthShift, bool named, bool binary, uint32_t* deepest,
                   const void* arena, bool* foreign) {
    SaveFigure out;
    if (!element) return out;
    // A leaf, the common edit: its own terms alone.
    if (element->getType() != tArray && element->getType() != tDict) {
        const uint32_t depth = uint32_t(int32_t(element->getDepth()) + depthShift);
        if (deepest) *deepest = depth;
        if (foreign && element->getAllocator() != arena) *foreign = true;
        return own(element, depth, named, binary);
    }
    struct Level {
        const Array* array;
        uint32_t next;
    };
    Level levels[kMaxDepth];
    uint32_t count = 0;
    uint32_t deep = 0;
    const auto visit = [&](const Element* e, bool isNamed) {
        const uint32_t depth = uint32_t(int32_t(e->getDepth()) + depthShift);
        if (depth > deep) deep = depth;
        if (foreign && e->getAllocator() != arena) *foreign = true;
        out += own(e, depth, isNamed, binary);
        const bool container = e->getType() == tArray || e->getType() == tDict;
        if (container && count < kMaxDepth) levels[count++] = {static_cast<const Array*>(e), 0};
    };
    visit(element, named);
    while (count) {
        Level& level = levels[count - 1];
        if (level.next >= level.array->getNumElems()) {
            --count;
            continue;
        }
        const Element* child = level.array->getValue(level.next++);
        if (child) visit(child, level.array->getType() == tDict);
    }
    if (deepest) *deepest = deep;
    return out;
}

} // namespace plist::figure

namespace plist {

SaveFigure figureOf(const Element* root, bool binary) {
    SaveFigure out = figure::document(binary);
    out += figure::subtree(root, 0, false, binary);
    return out;
}

} // namespace plist
