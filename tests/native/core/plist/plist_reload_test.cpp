// The save door: what it works out from a tree is what the load of the tree's bytes counts, and it
// gives no bytes that load would refuse.
#include "native/core/memory.h"
#include "native/core/plist/plist.h"
#include "native/core/plist/writer.h"
#include "tests/native/core/plist/plist_test_util.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Frees a kiv_malloc buffer when a test returns, also when a failed ASSERT returns early. After a
// refused save data is null, and the destructor hands that null to kiv_free. Keep it a plain
// local: a copy would hold the same pointer and free the block a second time.
struct Bytes {
    void* data = nullptr;
    uint32_t size = 0;
    ~Bytes() { kiv_free(data); }
};

// The i-th name of that length, in the 94 printable characters (some of which XML escapes).
std::string nameOf(uint32_t i, uint32_t length) {
    std::string name(length, '!');
    // Writes i in base 94 from the last character backwards, with '!' as the digit zero. For
    // length 3, i = 95 leaves 1, then 1, and gives an exclamation mark and two double quotes.
    // Names stay distinct while i is below 94 to the power of length, which is 830,584 for three
    // characters and so covers the largest Dict here.
    for (uint32_t at = length; at-- > 0 && i;) {
        name[at] = char('!' + i % 94);
        i /= 94;
    }
    return name;
}

// Fills a Dict with count Bools named by nameOf, or an Array with count unnamed ones.
std::function<void(plist::Elem)> bools(uint32_t count, uint32_t nameLength = 0) {
    // A nameLength of 0 passes a null name and the value false, as Array members need; any other
    // length gives named members that are true.
    return [count, nameLength](plist::Elem r) {
        for (uint32_t i = 0; i < count; ++i)
            r.addBool(nameLength ? nameOf(i, nameLength).c_str() : nullptr, nameLength != 0);
    };
}

// The caller owns the returned root and has to release it; fill gets a handle to it and adds the
// members.
plist::Element* tree(int type, const std::function<void(plist::Elem)>& fill) {
    plist::Element* root = plist::Element::create(type, nullptr, nullptr);
    fill(plist::Elem(root));
    return root;
}

// One row of the charge test. The name is more than a label: the word "refused" in it tells the
// test that the binary form must not load.
struct Case {
    const char* name;
    int rootType;
    std::function<void(plist::Elem)> fill;
};

// Every member kind, nested, with names that need escaping and arenas small and large.
const Case kCases[] = {
    {"empty dict", plist::tDict, [](plist::Elem) {}},
    {"a bool root's neighbour: one int", plist::tDict, [](plist::Elem r) { r.addInt("a", 1); }},
    {"mixed leaves", plist::tDict,
     [](plist::Elem r) {
         r.addBool("b", true);
         r.addInt("i", -7);
         r.addFloat("f", 1.5f);
         r.addString("s", "a<b&c\"d'e>");
         r.addString("empty", "");
         const uint8_t bytes[5] = {1, 2, 3, 4, 5};
         r.addData("d", bytes, 5);
         r.addData("nodata", nullptr, 0);
     }},
    {"nested containers", plist::tArray,
     [](plist::Elem r) {
         // 40 dicts of 9 arrays with one int each, so 360 inner arrays that each hold very little.
         for (int i = 0; i < 40; ++i) {
             plist::Elem d = r.addDict(nullptr);
             for (int j = 0; j < 9; ++j)
                 d.addArray(nameOf(uint32_t(j), 2).c_str()).addInt(nullptr, j);
         }
     }},
    {"20000 bools, 3-byte names", plist::tDict, bools(20000, 3)},
    {"300000 bools, 3-byte names", plist::tDict, bools(300000, 3)},
    {"360000 bools, 3-byte names: refused", plist::tDict, bools(360000, 3)},
    {"400000 bools in an array", plist::tArray, bools(400000)},
    {"450000 bools in an array: refused", plist::tArray, bools(450000)},
    {"100000 empty strings, 17-byte names", plist::tDict,
     [](plist::Elem r) {
         for (uint32_t i = 0; i < 100000; ++i)
             r.addString(nameOf(i, 17).c_str(), "");
     }},
    {"long texts", plist::tArray,
     [](plist::Elem r) {
         // Lengths run from 0 to 145,000 ampersands. XML writes each as five bytes, so the longest
         // text takes 725,000 bytes in that form and 145,000 once loaded.
         for (int i = 0; i < 30; ++i)
             r.addString(nullptr, std::string(size_t(5000 * i), '&').c_str());
     }},
};

// Computes the cost from the tree, then really loads the bytes and compares the verdict and the
// charge, for each case in both forms.
TEST(PlistSaveDoor, TheChargeWorkedOutFromTheTreeIsTheLoadsCount) {
    for (const Case& c : kCases) {
        for (const bool binary : {true, false}) {
            const std::string row = std::string(c.name) + (binary ? " (binary)" : " (XML)");
            plist::Element* root = tree(c.rootType, c.fill);
            Bytes bytes;
            // Written through writeDocument instead of save, because save gives no bytes for the
            // refused rows and the load would then have nothing to count.
            bytes.data = plist::detail::writeDocument(root, binary, &bytes.size);
            ASSERT_TRUE(bytes.data) << row;
            const plist::ReloadCost cost = plist::reloadCost(root, binary, bytes.size);
            plist::Element* loaded = nullptr;
            {
                const test::LogCapture log;
                loaded = plist::load(bytes.data, bytes.size);
            }
            EXPECT_EQ(cost.loads, loaded != nullptr) << row;
            // The "refused" rows are refused in binary only; the XML document of the same tree has
            // to load.
            EXPECT_EQ(cost.loads, std::string(c.name).find("refused") == std::string::npos || !binary) << row;
            // Checked for refused loads too, so the worked-out charge must match what the load had
            // counted when it gave up. No other load may come between that one and this line.
            EXPECT_EQ(cost.charge, plist::lastLoadCharge()) << row;
            if (loaded) {
                EXPECT_TRUE(plist_test::treesEqual(root, loaded)) << row;
            }
            // On the refused rows loaded is null here.
            plist::Element::release(loaded);
            plist::Element::release(root);
        }
    }
}

TEST(PlistSaveDoor, ADocumentItsLoadWouldRefuseIsNotWrittenAndSaidOnce) {
    plist::Element* root = tree(plist::tDict, [](plist::Elem r) {
        for (uint32_t i = 0; i < 360000; ++i)
            r.addBool(nameOf(i, 3).c_str(), true);
    });
    const test::LogCapture log;
    // Starts at a value that is not zero, so the check below shows that the refused save itself
    // stored the 0.
    uint32_t size = 7;
    EXPECT_EQ(plist::save(root, true, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(plist::lastSaveRefused());
    EXPECT_EQ(log.countOf("plist: "), 1u) << log.text();
    EXPECT_TRUE(log.contains("it is not saved")) << log.text();
    // The same tree less members goes out, and the flag is the last save's.
    static_cast<plist::Array*>(root)->removeValue(0);
    // Saving a tree of one member right after the refusal shows that the flag is set anew by each
    // save and does not stay raised.
    plist::Element* small = tree(plist::tDict, [](plist::Elem r) { r.addInt("a", 1); });
    Bytes bytes;
    bytes.data = plist::save(small, true, &bytes.size);
    EXPECT_TRUE(bytes.data);
    EXPECT_FALSE(plist::lastSaveRefused());
    plist::Element::release(small);
    plist::Element::release(root);
}

} // namespace

// A door told the room its kept load will have holds the tree to that room, as the load told the
// same room does; a door asked to say nothing writes no line and hands the caller its figure.
TEST(PlistSaveDoor, ADoorToldItsLoadsRoomAgreesWithThatLoadAndAQuietOneGivesItsFigure) {
    plist::Element* root = tree(plist::tDict, bools(20000, 3));
    const uint32_t size = uint32_t(plist::detail::documentSize(root, true));
    // The charge with no room given; it is the boundary that the cases below step across. It has
    // to load as a whole, or the first row's expectation would be meaningless.
    const plist::ReloadCost whole = plist::reloadCost(root, true, size, plist::Kept::scripts);
    ASSERT_TRUE(whole.loads);
    // The document made without the door's check, so that the load can be tried with the rooms for
    // which save returns nothing.
    Bytes doorless;
    doorless.data = plist::detail::writeDocument(root, true, &doorless.size);
    ASSERT_TRUE(doorless.data);
    const struct {
        const char* name;
        // Heap bytes granted to the load. Exactly the charge is enough and one byte less is not; 0
        // is a real limit and does not mean unlimited.
        uint64_t room;
        bool loads;
    } cases[] = {
        {"the room of its charge", whole.charge, true},
        {"a byte less", whole.charge - 1, false},
        {"no room", 0, false},
        {"more than the share", UINT64_MAX, true},
    };
    for (const auto& c : cases) {
        const test::LogCapture log;
        // Passing this to save is what makes the door quiet: no line may appear, whether the tree
        // goes out or not, and the figures of a refusal arrive here instead.
        plist::ReloadCost refused;
        Bytes bytes;
        bytes.data = plist::save(root, true, &bytes.size, plist::Kept::scripts, c.room, &refused);
        EXPECT_EQ(bytes.data != nullptr, c.loads) << c.name;
        EXPECT_EQ(plist::lastSaveRefused(), !c.loads) << c.name;
        EXPECT_EQ(log.countOf("\n"), 0u) << c.name << ": " << log.text();
        if (!c.loads) {
            EXPECT_EQ(refused.budget, c.room) << c.name;
            // wanted need only exceed the room; it is not compared with whole.charge.
            EXPECT_GT(refused.wanted, c.room) << c.name;
            EXPECT_EQ(plist::refusalText(refused), "a binary document of " + std::to_string(size) +
                                                       " bytes would need " + std::to_string(refused.wanted) +
                                                       " heap bytes to load again, more than its load's " +
                                                       std::to_string(c.room))
                << c.name;
        }
        plist::Element* loaded = nullptr;
        {
            const test::LogCapture quiet;
            // The same room given to the real load must lead to the same answer as the door gave.
            loaded = plist::load(doorless.data, doorless.size, plist::Kept::scripts, c.room);
        }
        EXPECT_EQ(loaded != nullptr, c.loads) << c.name;
        plist::Element::release(loaded);
    }
    // Not asked to be quiet, the door says it in its own line.
    const test::LogCapture log;
    uint32_t refusedSize = 7;
    // The same call without the last argument, one byte short of the charge: now save has to
    // report the refusal itself, in exactly one line.
    EXPECT_EQ(plist::save(root, true, &refusedSize, plist::Kept::scripts, whole.charge - 1), nullptr);
    EXPECT_EQ(refusedSize, 0u);
    EXPECT_EQ(log.countOf("\n"), 1u) << log.text();
    EXPECT_TRUE(log.contains("plist: a binary document of " + std::to_string(size) + " bytes would need"))
        << log.text();
    EXPECT_TRUE(log.contains("; it is not saved")) << log.text();
    plist::Element::release(root);
}
