// What a kept document's save and its next load may cost, as one figure summed over its members:
// each term is read from one element alone (its kind, its name, its block's size, its depth, a
// container's member count), so the figure depends on the tree and not on the edits that made it.
// It is at least what the save door (reloadCost) finds for the tree: for the binary form the
// door's own pieces plus a slot chunk for the load's look-ahead; for the XML form the arena of the
// document's length plus the element slots plus every piece the load may put on the heap, each at
// its heap block. Numbers count at their widest written form, so no number's value moves it.
#pragma once

#include <cstdint>

namespace plist {

class Element;

struct SaveFigure {
    uint64_t figure = 0;  // the heap the next load may take
    uint64_t size = 0;    // the form's length, numbers at their widest
    uint64_t sizeLow = 0; // the same with numbers at their narrowest

    SaveFigure& operator+=(const SaveFigure& other) {
        figure += other.figure;
        size += other.size;
        sizeLow += other.sizeLow;
        return *this;
    }
    SaveFigure& operator-=(const SaveFigure& other) {
        figure -= other.figure;
        size -= other.size;
        sizeLow -= other.sizeLow;
        return *this;
    }
    bool operator==(const SaveFigure& other) const = default;
};

// The figure of root's whole document in that form, by a walk over the tree.
SaveFigure figureOf(const Element* root, bool binary);

namespace figure {

// The document's own terms: its header and footer, the load's arena and allocator, the slot chunk
// a load leaves partly used, and for the binary form the look-ahead chunk.
SaveFigure document(bool binary);
// An element's own terms at depth, as a Dict's member when named, its members left out but not
// the member count of a container.
SaveFigure own(const Element* element, uint32_t depth, bool named, bool binary);
// The terms a container's member count adds (its table, or each doubling of it).
SaveFigure members(int type, uint32_t count, bool binary);
// The value of a Data or String of stored bytes (a String's with its zero) whose XML text escapes
// to escapedExtra bytes more: what of its own terms the value sets.
SaveFigure value(int type, uint32_t stored, uint64_t escapedExtra, bool binary);
// A Data's or a String's value terms as it stands (nothing for another type): all that differs
// between the own terms of two elements of one type at one place with one name.
SaveFigure leafValue(const Element* element, bool binary);
// The bytes the XML form's entities add to a text.
uint64_t escapedExtra(const uint8_t* text, uint32_t length);

// The terms of element's subtree as it would sit depthShift levels deeper, a Dict's member when
// named. *deepest receives the deepest depth it would reach; *foreign is set when a member lives on
// another arena than arena.
SaveFigure subtree(const Element* element, int32_t depthShift, bool named, bool binary,
                   uint32_t* deepest = nullptr, const void* arena = nullptr, bool* foreign = nullptr);

} // namespace figure
} // namespace plist
