// The dearest trees a byte for the save door: a table of shapes at the edge of what a load takes,
// for each way the program saves a document and loads it again. A row names its shape, its
// pairing and the most members the door lets out; the row checks that those members go out and
// load again whole at the charge the door worked out, and that one member more is held back with
// one line, its door-less bytes refused by the same load. A row fails by name when the budget,
// the charge or the figure a byte moves.
#pragma once

#include "native/core/memory.h"
#include "native/core/plist/plist.h"
#include "native/core/plist/writer.h"
#include "tests/native/core/plist/plist_test_util.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace test::dearest {

enum class Leaf : uint8_t { boolean, integer, emptyString, emptyDict, emptyArray };

struct Shape {
    Leaf leaf;
    // 0: the members sit in the root Array; else the Dict members' names have that many bytes
    // (1 to 17). Names of 1 or 2 bytes lack room for many distinct ones: their members fill
    // Dicts of 255 each in a root Array.
    uint32_t nameLength;
};

// How the program writes a document and reads it back.
struct Pairing {
    const char* name;
    bool binary;                                    // the form the door writes
    plist::Element* (*load)(const void*, uint32_t); // the program's load of those bytes
    bool kept;                                      // whether the door is told kind
    plist::Kept kind;
};

// The i-th distinct name of that length, of bytes 1 to 255 (escaped in XML where they need it).
inline std::string nameOf(uint32_t i, uint32_t length) {
    std::string name(length, '\x01');
    for (uint32_t at = length; at-- > 0 && i;) {
        name[at] = char(1 + i % 255);
        i /= 255;
    }
    return name;
}

inline void addLeaf(plist::Elem container, const char* name, Leaf leaf) {
    switch (leaf) {
    case Leaf::boolean:
        container.addBool(name, true);
        return;
    case Leaf::integer:
        container.addInt(name, 1);
        return;
    case Leaf::emptyString:
        container.addString(name, "");
        return;
    case Leaf::emptyDict:
        container.addDict(name);
        return;
    case Leaf::emptyArray:
        container.addArray(name);
        return;
    }
}

// A tree of count members of the shape; the caller releases it.
inline plist::Element* build(const Shape& shape, uint32_t count) {
    const bool spread = shape.nameLength > 0 && shape.nameLength < 3;
    plist::Element* root = plist::Element::create(
        shape.nameLength == 0 || spread ? plist::tArray : plist::tDict, nullptr, nullptr);
    plist::Elem into(root);
    for (uint32_t i = 0; i < count; ++i) {
        if (spread && i % 255 == 0) into = plist::Elem(root).addDict(nullptr);
        const std::string name = shape.nameLength ? nameOf(spread ? i % 255 : i, shape.nameLength) : "";
        addLeaf(into, shape.nameLength ? name.c_str() : nullptr, shape.leaf);
    }
    return root;
}

struct Row {
    const char* name;
    Shape shape;
    const Pairing* pairing;
    uint32_t edge; // the most members the door lets out
};

inline void* saveThroughDoor(const plist::Element* root, const Pairing& pairing, uint32_t* size) {
    return pairing.kept ? plist::save(root, pairing.binary, size, pairing.kind)
                        : plist::save(root, pairing.binary, size);
}

// The door lets the tree out, and its load takes it whole at the charge the door worked out.
inline void checkGoesOutAndLoads(const std::string& where, const plist::Element* root,
                                 const Pairing& pairing) {
    uint32_t size = 0;
    void* bytes = saveThroughDoor(root, pairing, &size);
    EXPECT_TRUE(bytes) << where << ": the door held it back";
    if (bytes) {
        const plist::ReloadCost cost = plist::reloadCost(root, pairing.binary, size);
        plist::Element* loaded = pairing.load(bytes, size);
        EXPECT_TRUE(loaded) << where << ": what the door let out did not load";
        EXPECT_EQ(plist::lastLoadCharge(), cost.charge) << where;
        EXPECT_TRUE(plist_test::treesEqual(root, loaded)) << where;
        plist::Element::release(loaded);
    }
    kiv_free(bytes);
}

// The door holds the tree back and says so once; the load refuses its door-less bytes.
inline void checkHeldBack(const std::string& where, const plist::Element* root, const Pairing& pairing) {
    uint32_t size = 0;
    const test::LogCapture log;
    void* bytes = saveThroughDoor(root, pairing, &size);
    EXPECT_FALSE(bytes) << where << ": the door let it out";
    EXPECT_TRUE(plist::lastSaveRefused()) << where;
    EXPECT_EQ(log.countOf("plist: "), 1u) << where << ": " << log.text();
    kiv_free(bytes);
    bytes = plist::detail::writeDocument(root, pairing.binary, &size);
    plist::Element* loaded = bytes ? pairing.load(bytes, size) : nullptr;
    EXPECT_FALSE(loaded) << where << ": the door held back what loads";
    plist::Element::release(loaded);
    kiv_free(bytes);
}

// The edge members go out and load again; one more is held back.
inline void checkRow(const Row& row) {
    const std::string where = std::string(row.name) + " (" + row.pairing->name + ")";
    plist::Element* root = build(row.shape, row.edge);
    checkGoesOutAndLoads(where + ", " + std::to_string(row.edge) + " members", root, *row.pairing);
    plist::Element::release(root);
    root = build(row.shape, row.edge + 1);
    checkHeldBack(where + ", " + std::to_string(row.edge + 1) + " members", root, *row.pairing);
    plist::Element::release(root);
}

} // namespace test::dearest
