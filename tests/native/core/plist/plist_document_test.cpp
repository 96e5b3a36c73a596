/*
 * Exercises plist documents from three sides: recognising, loading and saving them, editing trees
 * through Elem handles, and building members through Serializable. Tests hold their roots in a
 * Tree, which owns the elements, while Elem values are plain handles into it and must not outlive
 * it. Several tests touch process-wide state: the debugging switches, the allocator set on
 * Serializable, and the ledger's share for a kind. Each of them puts that state back before it
 * ends, because later tests start from the defaults.
 */
#include "native/core/plist/plist.h"
#include "tests/native/core/plist/plist_test_util.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace plist_document_test {

using namespace plist;
using plist_test::loadString;
using plist_test::saveToString;
using plist_test::treesEqual;

namespace {

// Lets unique_ptr free an element through Element::release instead of delete. A null Tree, such as
// one made from a failed load, is fine, since unique_ptr skips its deleter for null.
struct ReleaseElement {
    void operator()(Element* element) const { Element::release(element); }
};
using Tree = std::unique_ptr<Element, ReleaseElement>;

// The null arguments leave the root without a name and without an arena, so its elements come from
// the heap.
Tree newDict() {
    return Tree(Element::create(tDict, nullptr, nullptr));
}

// Resets the debugging switches at the end of a test that turns them on.
struct Switches {
    Switches(bool types, bool consistency) {
        setTypeValidation(types);
        setConsistencyCheck(consistency);
    }
    // Turns both switches off instead of restoring their earlier values, so a nested Switches
    // would also end the outer one's settings. Running in a destructor, it also covers a test that
    // returns early.
    ~Switches() {
        setTypeValidation(false);
        setConsistencyCheck(false);
    }
};

} // namespace

TEST(PlistDocument, RecognisesBothForms) {
    struct Case {
        std::string bytes;
        bool plist;
    };
    // Lengths are given where a text holds a zero byte, which a plain literal would be cut at. The
    // binary signature counts only with its terminating zero: 8 bytes fail, the same 8 and a zero
    // pass. The XML form needs "<plist" somewhere before the first zero, so "<plis" fails.
    const Case cases[] = {
        {"SAS3_PBH", false},
        {std::string("SAS3_PBH\0", 9), true},
        {"<?xml?>\n<plist version=\"1.0\"><true/></plist>", true},
        {"some text <plist", true},
        {std::string("short\0<plist>", 13), false}, // searched as a zero-terminated text
        {"<plis", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPlist(c.bytes.data(), uint32_t(c.bytes.size())), c.plist) << c.bytes;
    // A null pointer is refused even when the size claims 20 bytes.
    EXPECT_FALSE(isPlist(nullptr, 20));
}

TEST(PlistDocument, LoadAndSaveRefuseNothing) {
    EXPECT_EQ(load(nullptr, 10), nullptr);
    EXPECT_EQ(load("x", 0), nullptr);
    EXPECT_EQ(load("no plist here", 13), nullptr);
    // Starts at a value save would not produce, so the check below proves that a failed save
    // writes 0 instead of leaving the caller's size alone.
    uint32_t size = 7;
    EXPECT_EQ(save(nullptr, true, &size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(PlistDocument, TreesRoundTripThroughBothForms) {
    plist::init();
    plist::init(); // a second init keeps the lock
    Tree root = newDict();
    Elem dict(root.get());
    dict.addBool("flag", true);
    dict.addInt("count", -12);
    dict.addFloat("ratio", 0.75f);
    // The name mixes a two-byte UTF-8 character with & and < and >, which XML must escape. The
    // ratio 0.75 is exact in binary, so a trip through decimal text can be compared for equality.
    dict.addString("name", "caf\xC3\xA9 & <co>");
    const uint8_t bytes[] = {0, 1, 2, 250};
    dict.addData("blob", bytes, sizeof(bytes));
    // Covers nesting, an unnamed member, an empty Array and an empty String, where a reader could
    // easily lose a member or confuse empty with absent.
    Elem items = dict.addArray("items");
    items.addDict(nullptr).addInt("id", 1);
    items.addArray(nullptr);
    items.addString(nullptr, "");

    for (bool binary : {true, false}) {
        test::AssertCapture capture;
        Tree back(loadString(saveToString(root.get(), binary)));
        EXPECT_TRUE(treesEqual(root.get(), back.get())) << binary;
        EXPECT_EQ(capture.count(), 0u);
    }
}

TEST(PlistDocument, LoadsOntoTheCallersArena) {
    Allocator* arena = new Allocator(4096);
    Tree source = newDict();
    Elem(source.get()).addString("key", "value");
    const std::string saved = saveToString(source.get(), true);
    // Loading onto an arena places the root there and the texts too: the check on owns below looks
    // at the String's characters, not at its element.
    Tree root(load(saved.data(), uint32_t(saved.size()), arena));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getAllocator(), arena);
    EXPECT_TRUE(arena->owns(Elem(root.get()).getElement("key").getString(nullptr)));
    // Gives up only the creator's reference. The elements hold their own, so the arena lives until
    // root is destroyed at the end of the scope.
    arena->release();
}

TEST(PlistElem, TypedGettersFallBackToTheDefault) {
    Tree root = newDict();
    Elem dict(root.get());
    dict.addFloat("up", 2.9f);
    dict.addFloat("down", -2.9f);
    dict.addFloat("huge", 1e20f);
    dict.addInt("three", 3);
    dict.addString("text", "hi");
    dict.addBool("yes", true);
    dict.addData("data", "ab", 2);

    // Floats are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. A value beyond the int range
    // is clamped, as a bare cast of 1e20 would be undefined. Numbers convert between Int and
    // Float, but a Bool read as a Float or a String read as an Int gives the default.
    EXPECT_EQ(dict.getElement("up").getInt(7), 2);
    EXPECT_EQ(dict.getElement("down").getInt(7), -2);
    EXPECT_EQ(dict.getElement("huge").getInt(7), INT32_MAX);
    EXPECT_EQ(dict.getElement("text").getInt(7), 7);
    EXPECT_EQ(dict.getElement("three").getFloat(0), 3.0f);
    EXPECT_EQ(dict.getElement("yes").getFloat(1.5f), 1.5f);
    EXPECT_TRUE(dict.getElement("yes").getBool(false));
    EXPECT_TRUE(dict.getElement("three").getBool(true));
    EXPECT_STREQ(dict.getElement("text").getString("d"), "hi");
    EXPECT_STREQ(dict.getElement("data").getString("d"), "d");
    EXPECT_STREQ(Elem().getString("d"), "d");

    // The -1 shows whether getData wrote the size: it becomes 2 for the Data, and stays -1 when
    // the element is of another type.
    int32_t size = -1;
    EXPECT_EQ(memcmp(dict.getElement("data").getData(&size), "ab", 2), 0);
    EXPECT_EQ(size, 2);
    size = -1;
    EXPECT_EQ(dict.getElement("text").getData(&size), nullptr);
    EXPECT_EQ(size, -1);
}

TEST(PlistElem, InvalidHandlesAndNames) {
    Tree root = newDict();
    Elem dict(root.get());
    Elem list = dict.addArray("list");
    Elem member = list.addInt("named", 1);
    EXPECT_STREQ(dict.getElement("list").getName(), "list");
    EXPECT_STREQ(member.getName(), "named"); // an Array member keeps the name it was made with
    EXPECT_EQ(list.addBool(nullptr, true).getName(), nullptr);

    // A handle without an element answers every call here harmlessly, so lookups can be chained
    // without a check at each step. Its name is an empty text, whereas a real member without a
    // name gives null, as just above.
    Elem invalid;
    EXPECT_FALSE(invalid.isValid());
    EXPECT_STREQ(invalid.getName(), "");
    EXPECT_EQ(invalid.getType(), tNum);
    EXPECT_EQ(invalid.getNumElems(), 0u);
    EXPECT_FALSE(invalid.getElementAt(0).isValid());
    EXPECT_FALSE(invalid.getElementByPath("a.b").isValid());
    EXPECT_FALSE(invalid.addInt("x", 1).isValid());
    invalid.removeElementAt(0);
    invalid.removeElement("x");
}

TEST(PlistElem, AddsByNameInDictsAndAppendsInArrays) {
    Tree root = newDict();
    Elem dict(root.get());
    // Adding under a name already in a Dict replaces the member, so the count stays 1 and the
    // value is 2. The same two adds on the Array below give two members.
    dict.addInt("x", 1);
    dict.addInt("x", 2);
    EXPECT_EQ(dict.getNumElems(), 1u);
    EXPECT_EQ(dict.getElement("x").getInt(0), 2);

    Elem list = dict.addArray("list");
    list.addInt("x", 1);
    list.addInt("x", 2);
    EXPECT_EQ(list.getNumElems(), 2u);
    EXPECT_EQ(list.getElementAt(1).getInt(0), 2);
    EXPECT_FALSE(list.getElementAt(2).isValid());
    EXPECT_FALSE(list.getElement("x").isValid()); // only Dicts are searched by key

    // Only containers take members: adding to a Bool gives an invalid handle and leaves its type
    // unchanged.
    Elem flag = dict.addBool("flag", false);
    EXPECT_FALSE(flag.addString("s", "v").isValid());
    EXPECT_EQ(flag.getType(), tBool);
    EXPECT_FALSE(dict.addInt(nullptr, 1).isValid()); // a Dict refuses an unnamed member
    // x, list and flag; the refused adds left nothing behind.
    EXPECT_EQ(dict.getNumElems(), 3u);
}

TEST(PlistElem, RemovesMembers) {
    Tree root = newDict();
    Elem dict(root.get());
    for (const char* name : {"a", "b", "c"})
        dict.addInt(name, 0);
    dict.removeElement("b");
    dict.removeElement("zz");
    dict.removeElement(nullptr);
    EXPECT_EQ(dict.getNumElems(), 2u);
    // Positions close up after a removal: with b gone the Dict holds a and c, so removing position
    // 0 takes a and leaves c at the front.
    dict.removeElementAt(0);
    dict.removeElementAt(5); // past the end: nothing
    EXPECT_EQ(dict.getNumElems(), 1u);
    EXPECT_STREQ(dict.getElementAt(0).getName(), "c");

    // Not held in a Tree, because destroy frees the element itself and a second owner would
    // release it again. The handle is cleared by the call.
    Elem detached(Element::create(tDict, nullptr, nullptr));
    detached.addInt("x", 1);
    detached.destroy(); // the whole subtree goes (checked by the leak sanitizer)
    EXPECT_FALSE(detached.isValid());
}

TEST(PlistElem, FollowsDottedPathsThroughDicts) {
    Tree root = newDict();
    Elem dict(root.get());
    Elem network = dict.addDict("network");
    network.addInt("chat_lifetime_in_bg", 30);
    dict.addArray("list").addDict(nullptr).addInt("b", 1);
    // Longer than the segment limit tested below, yet it is found: the last segment of a path is
    // not held to that limit, only one that ends at a dot.
    const std::string longKey(100, 'k');
    network.addInt(longKey.c_str(), 5);

    EXPECT_EQ(dict.getElementByPath("network.chat_lifetime_in_bg").getInt(0), 30);
    EXPECT_EQ(dict.getElementByPath("network").getElement(), network.getElement());
    EXPECT_EQ(dict.getElementByPath(("network." + longKey).c_str()).getInt(0), 5);
    // A path steps through Dicts only, so list.b stops at the Array although the Dict inside it
    // has a b. A leading, doubled or trailing dot makes an empty segment, which matches nothing.
    for (const char* missing : {"list.b", "network..chat_lifetime_in_bg", ".network", "network.", "nope.x.y"})
        EXPECT_FALSE(dict.getElementByPath(missing).isValid()) << missing;

    // A segment before a dot has to fit a fixed buffer. At 64 characters it raises the assert and
    // the lookup fails instead of cutting the name short.
    test::AssertCapture capture;
    const std::string longSegment = std::string(64, 's') + ".x";
    EXPECT_FALSE(dict.getElementByPath(longSegment.c_str()).isValid());
    EXPECT_TRUE(capture.has("dotPos-parsePos < (sizeof(elemName)/sizeof(elemName[0]))"));
}

TEST(PlistElem, SwitchesReportMismatches) {
    Tree root = newDict();
    Elem dict(root.get());
    dict.addString("s", "v");
    {
        test::AssertCapture capture;
        EXPECT_EQ(dict.getElement("s").getInt(4), 4);
        EXPECT_FALSE(dict.getElement("missing").isValid());
        EXPECT_EQ(capture.count(), 0u); // off by default
    }
    // Declared in the test's scope so that the switches stay on for all the checks below and go
    // off however the test ends.
    Switches on(true, true);
    test::AssertCapture capture;
    EXPECT_EQ(dict.getElement("s").getInt(4), 4);
    EXPECT_TRUE(capture.has("!gTypeValidation"));
    EXPECT_TRUE(capture.has("!gCheckForConsistancy"));
    capture.clear();
    EXPECT_FALSE(dict.getElement("missing").isValid());
    // A missing key concerns only the consistency switch, so exactly one report is expected,
    // whereas a wrong type is reported under both. The clear before it keeps the earlier reports
    // out of the comparison.
    EXPECT_EQ(capture.expressions(), std::vector<std::string>{"elem != 0 || !gCheckForConsistancy"});
    capture.clear();
    EXPECT_STREQ(dict.getString("d"), "d");
    EXPECT_TRUE(capture.has("str != 0 || !gTypeValidation"));
    EXPECT_TRUE(capture.has("str != 0 || !gCheckForConsistancy"));
    // The reports are warnings: the getters still return their defaults and execution goes on.
    for (const test::RaisedAssert& raised : capture.raised())
        EXPECT_FALSE(raised.fatal);
}

TEST(PlistElem, RendersElementsAsText) {
    Tree root = newDict();
    Elem dict(root.get());
    struct Case {
        Elem elem;
        const char* text;
    };
    // Each add returns the handle of the new member, so the table fills the Dict as it is built.
    // The last two rows cover the container itself and a handle without an element.
    const Case cases[] = {
        {dict.addInt("i", -5), "-5"},
        {dict.addBool("b", true), "true"},
        {dict.addFloat("f", 0.5f), "0.500000"},
        {dict.addFloat("big", 3e38f), "3000000005497755757778039942811"}, // cut to 31 characters
        {dict.addData("d", "x", 1), "[data]"},
        {dict.addString("s", "text"), "text"},
        {dict.addArray("a"), "[array]"},
        {dict, "[dict]"},
        {Elem(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(elemToString(c.elem), c.text);
}

TEST(PlistSerializable, BuildsOnTheSetArena) {
    // Relies on every earlier user of Serializable having set the allocator back to null. Without
    // one, the new element is made on the heap.
    EXPECT_EQ(Serializable::getAllocator(), nullptr);
    Tree root = newDict();
    Serializable::serialize(root.get(), 5, "heap");
    EXPECT_EQ(Elem(root.get()).getElement("heap").getElement()->getAllocator(), nullptr);

    Allocator* arena = new Allocator(1024);
    Serializable::setAllocator(arena);
    // The creator's reference and the one Serializable takes while the arena is set.
    EXPECT_EQ(arena->getRefCount(), 2);
    Serializable::serialize(root.get(), true, "b");
    Serializable::serialize(root.get(), 1.5f, "f");
    Serializable::serialize(root.get(), "text", "s");
    Serializable::serialize(root.get(), "raw", 3u, "d");
    const int32_t ints[] = {4, 5, 6};
    Serializable::serialize(root.get(), ints, 3, "ints");
    const char* const texts[] = {"x", "y"};
    Serializable::serialize(root.get(), texts, 2u, "texts");
    Serializable::setAllocator(nullptr);
    // Serializable's reference is back, leaving 1 for the creator. The elements add 4 for b, f, s
    // and d, 4 for ints with its three members, and 3 for texts with its two: 1 + 11 = 12.
    EXPECT_EQ(arena->getRefCount(), 12); // creator and the eleven new elements
    arena->release();

    Elem dict(root.get());
    EXPECT_EQ(dict.getNumElems(), 7u);
    EXPECT_TRUE(dict.getElement("b").getBool(false));
    EXPECT_EQ(dict.getElement("f").getFloat(0), 1.5f);
    EXPECT_STREQ(dict.getElement("s").getString(nullptr), "text");
    EXPECT_EQ(dict.getElement("d").getType(), tData);
    EXPECT_EQ(dict.getElementByPath("ints").getNumElems(), 3u);
    EXPECT_EQ(dict.getElement("ints").getElementAt(2).getInt(0), 6);
    EXPECT_STREQ(dict.getElement("texts").getElementAt(1).getString(nullptr), "y");
    EXPECT_EQ(dict.getElement("texts").getElementAt(1).getName(), nullptr);
}

TEST(PlistSerializable, AttachDestroysWhatItCannotPlace) {
    Allocator* arena = new Allocator(256);
    Tree flag(Element::create(tBool, nullptr, nullptr));
    // attach takes over the element even when it fails, so the caller must not release it
    // afterwards. The arena's count shows this: each element holds a reference while it lives, and
    // the count returns to 1.
    EXPECT_FALSE(Serializable::attach(flag.get(), Element::create(tInt, "x", arena)));
    EXPECT_EQ(arena->getRefCount(), 1); // the refused element is gone
    EXPECT_FALSE(Serializable::attach(nullptr, Element::create(tInt, "x", arena)));
    EXPECT_EQ(arena->getRefCount(), 1);
    arena->release();
    EXPECT_FALSE(Serializable::attach(flag.get(), nullptr));
}

// On a kept arena whose share has no room for the new value, a text, a block or a list of texts
// over a namesake is not attached: the namesake keeps what it held. Before, the text and the block
// went in empty and the list with the members made before the refusal.
TEST(PlistSerializable, AValueThatCannotBeMadeLeavesTheNamesake) {
    const Kept kind = Kept::scripts;
    Allocator* arena = newKeptArena(0, kind);
    ASSERT_NE(arena, nullptr);
    Tree root(Element::create(tDict, nullptr, arena));
    Elem dict(root.get());
    dict.addString("s", "old");
    dict.addData("d", "old", 3);
    dict.addArray("texts").addString(nullptr, "old");
    Serializable::setAllocator(arena);
    const std::string large(64 << 10, 'x');
    const char* const texts[] = {"a", "b", "c", large.c_str()};
    // Measured after the arena and the old members are made, so their charges are already taken
    // off. Taking all but 4096 bytes leaves too little for the 65536-byte text. In the list, the
    // three short texts come first, so the refusal arrives with the list partly built.
    const uint64_t rest = ledger::shareOf(kind) - ledger::charged(kind);
    ASSERT_TRUE(ledger::take(kind, rest - 4096)); // room for elements and names, not for the text
    {
        const test::LogCapture log;
        Serializable::serialize(root.get(), large.c_str(), "s");
        Serializable::serialize(root.get(), large.data(), uint32_t(large.size()), "d");
        Serializable::serialize(root.get(), texts, 4u, "texts");
    }
    // Must return exactly what was taken, since the ledger is shared by the whole process and
    // later tests would otherwise run short.
    ledger::giveBack(kind, rest - 4096);
    Serializable::setAllocator(nullptr);
    EXPECT_STREQ(dict.getElement("s").getString(nullptr), "old");
    int32_t size = 0;
    EXPECT_EQ(dict.getElement("d").getData(&size) != nullptr && size == 3, true);
    EXPECT_EQ(dict.getElement("texts").getNumElems(), 1u);
    EXPECT_STREQ(dict.getElement("texts").getElementAt(0).getString(nullptr), "old");
    root.reset();
    arena->release();
}

// Nesting deeper than the readers accept is refused where a tree is built, so every tree can be
// saved, read back and released. Far more adds are tried than the limit allows.
TEST(PlistElem, AddsStopAtTheNestingLimit) {
    Tree root = newDict();
    test::LogCapture log;
    Elem last(root.get());
    // Counts the root as the first level, so 255 adds succeed and the next one is refused.
    int levels = 1;
    for (int i = 0; i < 100000; ++i) {
        // Alternating the two containers shows that the limit counts both kinds together.
        const Elem next = i % 2 ? last.addDict("d") : last.addArray("a");
        if (!next.isValid()) break;
        last = next;
        ++levels;
    }
    EXPECT_EQ(levels, 256) << "the root and 255 levels below it";
    // Even a leaf is refused at the deepest level. The last container made is an Array, which
    // takes members under any name, so the depth alone is the reason.
    EXPECT_FALSE(last.addInt("x", 1).isValid());
    EXPECT_EQ(last.getNumElems(), 0u);
    EXPECT_TRUE(log.contains("deeper than")) << log.text();
    // The deepest tree that can be built must pass both readers, otherwise a document could be
    // saved that no longer loads.
    for (const bool binary : {false, true}) {
        const std::string saved = saveToString(root.get(), binary);
        ASSERT_FALSE(saved.empty()) << binary;
        Tree loaded(loadString(saved));
        ASSERT_NE(loaded, nullptr) << binary;
        EXPECT_TRUE(treesEqual(root.get(), loaded.get())) << binary;
    }
}

} // namespace plist_document_test
