// A kept document's figure under random edits at the dearest shapes of both forms: after every
// edit it equals the figure counted afresh, the door never refuses a document the figure let
// through, a removal and a replacement no longer than its namesake are always taken, and the
// document saved loads again within it.
#include "native/core/memory.h"
#include "native/core/plist/plist.h"
#include "native/core/plist/writer.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

namespace plist_figure_test {
namespace {

using plist::Elem;

// What a shape's members are: a leaf made from a number (its length or value), into the shape's
// container.
enum class Leaf { emptyDict, emptyArray, boolean, quotes, escapes, widestReal, lowestInt, data };

// Where the members go: the root, a container below a chain of Dicts named by a quote, or Dicts
// of 255 one-byte names (a quote among them) in an Array there.
enum class Place { root, chain, spread };

struct Shape {
    const char* name;
    Place place;
    uint32_t depth;   // of the container the members go into (for spread, of the Array of Dicts)
    bool dict;        // the container is a Dict, its members named
    uint32_t keySize; // bytes of a member's name (quotes and escapes for the escaping shapes)
    Leaf leaf;
};

const Shape kShapes[] = {
    {"empty Dicts at depth 255 named by a byte", Place::spread, 253, false, 1, Leaf::emptyDict},
    {"empty Arrays at depth 255", Place::chain, 254, false, 0, Leaf::emptyArray},
    {"keys and Strings of quotes and escapes", Place::chain, 1, true, 12, Leaf::escapes},
    {"Bools in an Array at depth 1", Place::chain, 1, false, 0, Leaf::boolean},
    {"Strings of quotes in an Array", Place::chain, 1, false, 0, Leaf::quotes},
    {"Bools of 4-byte keys at the root", Place::root, 0, true, 4, Leaf::boolean},
    {"reals at their widest", Place::chain, 1, false, 0, Leaf::widestReal},
    {"the lowest Int at depth 255", Place::chain, 254, false, 0, Leaf::lowestInt},
    {"data", Place::chain, 1, false, 0, Leaf::data},
};

// The i-th name of the shape: entities and a number.
std::string keyOf(const Shape& shape, uint32_t i) {
    std::string key = shape.leaf == Leaf::escapes ? "\"<&>'" : "";
    key += std::to_string(i);
    while (key.size() < shape.keySize)
        key.insert(key.begin(), 'k');
    return key;
}

// A member of the shape made into container (by name in a Dict), n setting its length.
bool addLeaf(Elem container, const char* name, Leaf leaf, uint32_t n) {
    switch (leaf) {
    case Leaf::emptyDict:
        return container.addDict(name).isValid();
    case Leaf::emptyArray:
        return container.addArray(name).isValid();
    case Leaf::boolean:
        return container.addBool(name, n % 2).isValid();
    case Leaf::quotes:
        return container.addString(name, std::string(n % 40, '"').c_str()).isValid();
    case Leaf::escapes:
        return container.addString(name, std::string(n % 30, "<&>\"'x"[n % 6]).c_str()).isValid();
    case Leaf::widestReal:
        return container.addFloat(name, n % 2 ? -FLT_MAX : FLT_MIN).isValid();
    case Leaf::lowestInt:
        return container.addInt(name, INT32_MIN + int32_t(n % 2)).isValid();
    case Leaf::data: {
        const std::string bytes(n % 50, char(n));
        return container.addData(name, bytes.data(), uint32_t(bytes.size())).isValid();
    }
    }
    return false;
}

// A kept document of one form on an arena of its own, its room stated.
struct Document {
    Document(bool binary, uint64_t room) : binary(binary), room(room) {
        plist::Allocator* arena = new plist::Allocator(16384);
        root = plist::Element::create(plist::tDict, nullptr, arena);
        arena->release(); // the root holds it
        arena->holdDocument(root, binary, "the test document");
        setRoom(room);
    }
    void setRoom(uint64_t bytes) {
        room = bytes;
        arena()->setDocumentRoom(room, plist::kMaxDocumentBytes);
    }
    ~Document() { plist::Element::release(root); }
    plist::Allocator* arena() const { return root->getAllocator(); }
    uint64_t figure() const { return arena()->documentFigure().figure; }
    plist::ReloadCost door() const {
        const uint64_t size = plist::detail::documentSize(root, binary);
        return plist::reloadCost(root, binary, uint32_t(size), std::nullopt, room);
    }

    bool binary;
    uint64_t room;
    plist::Element* root = nullptr;
};

// The container of the shape's members, below Dicts named by a quote.
Elem containerOf(const Document& doc, const Shape& shape) {
    Elem at(doc.root);
    if (shape.place == Place::root) return at;
    for (uint32_t level = 1; level < shape.depth && at.isValid(); ++level)
        at = at.getElement("\"").isValid() ? at.getElement("\"") : at.addDict("\"");
    return shape.dict ? at.addDict("m") : at.addArray("a");
}

// Where the next member goes and its name: for spread shapes the last Dict of the Array while it
// holds no member of that one-byte name, else a new one.
Elem targetOf(Elem container, const Shape& shape, std::string* key, uint32_t serial) {
    if (shape.place != Place::spread) {
        *key = shape.dict ? keyOf(shape, serial) : "";
        return container;
    }
    const uint32_t count = container.getNumElems();
    *key = std::string(1, char(1 + serial % 255));
    Elem last = count ? container.getElementAt(count - 1) : Elem();
    if (!last.isValid() || last.getElement(key->c_str()).isValid()) last = container.addDict(nullptr);
    return last;
}

// One random edit of the shape's container; the kinds of edit.
enum class Edit { add, replace, remove, apart };

struct Outcome {
    Edit edit;
    bool taken;
    bool shrinks;    // a replacement no longer than its namesake
    uint64_t before; // the figure before the edit
    uint32_t count;  // the members of its container before it
    Elem container;
};

Outcome editOnce(Document& doc, const Shape& shape, Elem members, std::mt19937& random, uint32_t* serial) {
    std::string fresh;
    Elem container = targetOf(members, shape, &fresh, *serial);
    const bool named = shape.dict || shape.place == Place::spread;
    if (!container.isValid()) return {Edit::add, false, true, doc.figure(), 0, container};
    const uint32_t count = container.getNumElems();
    const uint32_t pick = random() % 10;
    const Edit edit = count == 0 || pick < 5 ? Edit::add
                      : pick < 7             ? Edit::replace
                      : pick < 9             ? Edit::remove
                                             : Edit::apart;
    const uint64_t before = doc.figure();
    const uint32_t n = random();
    bool taken = false;
    bool shrinks = false; // a replacement no longer than its namesake
    switch (edit) {
    case Edit::add:
        ++*serial;
        taken = addLeaf(container, named ? fresh.c_str() : nullptr, shape.leaf, n);
        break;
    case Edit::replace: {
        // Made apart in a holder at the container's depth, then over its namesake in a Dict, over a
        // position in an Array; whether it is longer is known before it is placed.
        const uint32_t at = random() % count;
        plist::Element* old = static_cast<plist::Array*>(container.getElement())->getValue(at);
        const std::string key = named ? old->getName() : "";
        Elem holder(plist::Element::create(named ? plist::tDict : plist::tArray, nullptr, 0, doc.arena(),
                                           container.getElement()->getDepth()));
        addLeaf(holder, named ? key.c_str() : nullptr, shape.leaf, n);
        plist::Array* made = static_cast<plist::Array*>(holder.getElement());
        plist::Element* member = made->getNumElems() ? made->getValue(0) : nullptr;
        if (member) {
            made->setNumElems(0); // the member leaves its holder without being freed
            const bool binary = doc.binary;
            shrinks = plist::figure::subtree(member, 0, named, binary).figure <=
                      plist::figure::subtree(old, 0, named, binary).figure;
            plist::Array* array = static_cast<plist::Array*>(container.getElement());
            taken = named ? array->addValue(member) : array->setValue(member, at);
            if (!taken) plist::Element::release(member);
        }
        holder.destroy();
        break;
    }
    case Edit::remove:
        container.removeElementAt(random() % count);
        taken = true;
        break;
    case Edit::apart: {
        ++*serial;
        taken = container
                    .addDict(named ? fresh.c_str() : nullptr,
                             [&](Elem record) {
                                 for (uint32_t i = 0; i < 1 + n % 4; ++i)
                                     addLeaf(record, keyOf(shape, i).c_str(), shape.leaf, n + i);
                                 return true;
                             })
                    .isValid();
        break;
    }
    }
    return {edit, taken, shrinks, before, count, container};
}

// The random sequences at a room a few thousand members fill: each edit checked.
TEST(PlistFigureTest, RandomEditsKeepTheFigureExactAndNeverPastWhatTheDoorTakes) {
    for (const bool binary : {false, true}) {
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE(std::string(binary ? "binary: " : "XML: ") + shape.name);
            Document doc(binary, UINT64_MAX);
            Elem container = containerOf(doc, shape);
            doc.setRoom(doc.figure() + (16u << 10));
            std::mt19937 random(12345);
            uint32_t serial = 0;
            uint32_t refused = 0, removals = 0, replacements = 0;
            const test::LogCapture log;
            for (int step = 0; step < 4000; ++step) {
                const Outcome outcome = editOnce(doc, shape, container, random, &serial);
                const uint64_t before = outcome.before;
                ASSERT_EQ(doc.arena()->documentFigure(), plist::figureOf(doc.root, binary))
                    << "step " << step;
                if (!outcome.taken) {
                    ++refused;
                    EXPECT_EQ(doc.figure(), before) << "a refused edit leaves the figure";
                    EXPECT_EQ(outcome.container.getNumElems(), outcome.count) << "and the document";
                    EXPECT_NE(outcome.edit, Edit::remove);
                }
                if (outcome.edit == Edit::remove) ++removals;
                if (outcome.edit == Edit::replace && outcome.taken) ++replacements;
                // A replacement that would not grow the figure is never refused.
                EXPECT_FALSE(outcome.edit == Edit::replace && !outcome.taken && outcome.shrinks);
                EXPECT_LE(doc.figure(), std::max(before, doc.room));
                if (step % 50 == 0 || !outcome.taken) {
                    const plist::ReloadCost cost = doc.door();
                    ASSERT_TRUE(cost.loads) << plist::refusalText(cost);
                    EXPECT_LE(cost.wanted, doc.figure());
                }
            }
            EXPECT_GT(refused, 0u) << "the room was reached";
            EXPECT_GT(removals, 0u);
            EXPECT_GT(replacements, 0u);
            EXPECT_LE(log.countOf("plist: an edit of the test document is refused"), 1u) << log.text();
            // Saved, it loads again within the figure.
            uint32_t size = 0;
            void* bytes = plist::save(doc.root, binary, &size);
            ASSERT_NE(bytes, nullptr);
            plist::Element* again = plist::load(bytes, size);
            kiv_free(bytes);
            ASSERT_NE(again, nullptr);
            EXPECT_LE(plist::lastLoadCharge(), doc.figure());
            EXPECT_EQ(plist::figureOf(again, binary), doc.arena()->documentFigure())
                << "the figure is the tree's";
            plist::Element::release(again);
        }
    }
}

// A removal gives back exactly what its member added, and a member counts once placed: the same
// member made apart and filled adds nothing until it takes its place.
TEST(PlistFigureTest, AMemberCountsFromWhereItTakesItsPlaceUntilItLeaves) {
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "XML");
        Document doc(binary, UINT64_MAX);
        Elem root(doc.root);
        root.addInt("runs", 1);
        const plist::SaveFigure before = doc.arena()->documentFigure();
        uint64_t apart = 0;
        const Elem placed = root.addDict("record", [&](Elem record) {
            for (int i = 0; i < 20; ++i)
                record.addString(std::to_string(i).c_str(), "\"quoted\"");
            apart = doc.figure();
            return true;
        });
        ASSERT_TRUE(placed.isValid());
        EXPECT_EQ(apart, before.figure) << "a record made apart is not counted";
        EXPECT_GT(doc.figure(), before.figure);
        EXPECT_EQ(doc.arena()->documentFigure(), plist::figureOf(doc.root, binary));
        root.removeElement("record");
        EXPECT_EQ(doc.arena()->documentFigure(), before) << "the removal gives back what it added";
        // The run counter's replacement: an Int at its widest, whatever its value.
        EXPECT_TRUE(root.addInt("runs", INT32_MIN).isValid());
        EXPECT_EQ(doc.arena()->documentFigure(), before);
    }
}

// Grown to the local document's room with each shape's members, the figure over the door's figure
// for the tree that stops there, printed per shape; the door lets it out.
TEST(PlistFigureTest, AtTheRoomTheFigureOverTheDoorsFigureIsPrintedForEachShape) {
    constexpr uint64_t kRoom = 16u << 20;
    for (const bool binary : {false, true}) {
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE(std::string(binary ? "binary: " : "XML: ") + shape.name);
            Document doc(binary, kRoom);
            Elem container = containerOf(doc, shape);
            uint32_t added = 0;
            const test::LogCapture log;
            const bool named = shape.dict || shape.place == Place::spread;
            for (; added < 4000000; ++added) {
                std::string key;
                const Elem target = targetOf(container, shape, &key, added);
                if (!target.isValid() || !addLeaf(target, named ? key.c_str() : nullptr, shape.leaf, added))
                    break;
            }
            EXPECT_LT(added, 4000000u);
            EXPECT_EQ(log.countOf("\n"), 1u) << log.text();
            ASSERT_EQ(doc.arena()->documentFigure(), plist::figureOf(doc.root, binary));
            const plist::ReloadCost cost = doc.door();
            ASSERT_TRUE(cost.loads) << plist::refusalText(cost);
            EXPECT_LE(cost.wanted, doc.figure());
            std::printf("[ figures  ] %s %-44s %8u members, figure %9llu, door %9llu: %.3f\n",
                        binary ? "binary" : "XML   ", shape.name, added, (unsigned long long)doc.figure(),
                        (unsigned long long)cost.wanted, double(doc.figure()) / double(cost.wanted));
        }
    }
}

} // namespace
} // namespace plist_figure_test
