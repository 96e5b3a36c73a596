// An edit of a kept document is made whole or not at all, and a refused one costs no more than the
// edit: every edit path that can stop midway, at the edge of its kind's share over the dearest
// shapes (a server profile of 1.5 million members with the offer record first, an Array of 1.6
// million that a script filled, a small Array kept in a tree), and the time of an insert and a removal
// whose tree the share cannot hold.
#include "native/core/plist/plist.h"
#include "native/tools/tools.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/plist_bytes.h"
#include "tests/support/work_time.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plist_edit_test {
namespace {

using plist::Elem;
using plist::Element;
using plist::Kept;

constexpr uint32_t kMembers = 1500000;
constexpr uint32_t kListMembers = 1600000; // where the scripts' share cannot hold its tree
constexpr uint32_t kProfileFirst = 3;      // the record, a String and a Data before the Bools
constexpr uint64_t kNode = plist::heapBlockSize(32);
constexpr uint64_t kMiB = 1 << 20;
// A kept arena's next slot chunk: 8192 slots and its header, as the allocator charges it.
constexpr uint64_t kSlotChunk = plist::heapBlockSize(plist::Allocator::kObjectSize * (8192 + 1));

void fillRecord(Elem record, int32_t countdown) {
    record.addDict("oatMine").addInt("countdown", countdown);
}

// The shapes, made once for the suite: they are large.
struct Shapes {
    Element* profile = nullptr; // loaded, kept as the profile documents
    Element* list = nullptr;    // kListMembers Bools appended to a table exactly that large, kept as scripts
    Element* tree = nullptr;    // 200 Bools on the scripts' shared account, kept in a tree
};
Shapes gShapes;

enum class Shape { profile, list, tree };

Element* root(Shape shape) {
    return shape == Shape::profile ? gShapes.profile : shape == Shape::list ? gShapes.list : gShapes.tree;
}

plist::Array* array(Shape shape) {
    return static_cast<plist::Array*>(root(shape));
}

Kept kindOf(Shape shape) {
    return root(shape)->getAllocator()->keptKind();
}

uint64_t treeRoom(Shape shape) {
    return plist::heapBlockSize(24) + kNode * array(shape)->getNumElems();
}

// The kind's share taken but for leave bytes, and the tree's arena left without a free byte or a
// free slot, so that every piece an edit asks for is the ledger's to grant or refuse.
class Edge {
public:
    Edge(Shape shape, uint64_t leave) : mKind(kindOf(shape)), mArena(root(shape)->getAllocator()) {
        const test::LogCapture drained; // the slot chunk refused below
        takeAllBut(0);
        while (mArena->getFreeSize() > 0)
            mArena->allocateBytes(uint32_t(mArena->getFreeSize()));
        while (void* slot = mArena->allocateObject())
            mSlots.push_back(slot);
        ledger::giveBack(mKind, mTaken);
        mTaken = 0;
        takeAllBut(leave);
    }
    ~Edge() {
        for (void* slot : mSlots)
            mArena->deallocateObject(slot);
        ledger::giveBack(mKind, mTaken);
    }

private:
    void takeAllBut(uint64_t leave) {
        const uint64_t share = ledger::shareOf(mKind) - ledger::charged(mKind);
        const uint64_t all = ledger::total() - ledger::charged();
        const uint64_t rest = share < all ? share : all;
        mTaken = rest > leave ? rest - leave : 0;
        EXPECT_TRUE(ledger::take(mKind, mTaken));
    }
    Kept mKind;
    plist::Allocator* mArena;
    std::vector<void*> mSlots;
    uint64_t mTaken = 0;
};

class PlistKeptEdit : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string bytes = test::profileBytes(kMembers, [](Elem doc) {
            fillRecord(doc.addDict("offer_for_advisor"), 9);
            doc.addString("offer_note", "nine char");
            doc.addData("offer_pixels", "\1\2\3", 3);
        });
        gShapes.profile = plist::load(bytes.data(), uint32_t(bytes.size()), Kept::profileDocuments);
        ASSERT_NE(gShapes.profile, nullptr);
        ASSERT_EQ(array(Shape::profile)->getNumElems(), kMembers + kProfileFirst);

        gShapes.list = plist::createKept(plist::tArray, Kept::scripts);
        plist::Array* list = array(Shape::list);
        ASSERT_TRUE(list->reserve(kListMembers));
        for (uint32_t i = 0; i < kListMembers; ++i)
            ASSERT_TRUE(list->append(Element::create<plist::Bool>(nullptr, list->getAllocator())));
        ASSERT_EQ(list->getCapacity(), kListMembers);

        gShapes.tree = plist::createKeptOnHeap(plist::tArray, Kept::scripts);
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(Elem(gShapes.tree).addBool(nullptr, true).isValid());
        plist::Array* tree = array(Shape::tree);
        ASSERT_TRUE(tree->insertAt(Element::create<plist::Bool>(nullptr, tree->getAllocator()), 0));
        ASSERT_EQ(tree->getCapacity(), UINT32_MAX); // kept in a tree
    }
    static void TearDownTestSuite() {
        Element::release(gShapes.profile);
        Element::release(gShapes.list);
        Element::release(gShapes.tree);
        gShapes = Shapes{};
    }
    void SetUp() override {
        if (!gShapes.profile || !gShapes.list || !gShapes.tree) GTEST_SKIP() << "the shapes were not made";
    }
};

Elem doc(Shape shape) {
    return Elem(root(shape));
}

int32_t recordCountdown() {
    return doc(Shape::profile).getElementByPath("offer_for_advisor.oatMine.countdown").getInt(-1);
}

bool recordAsLoaded() {
    const Elem record = doc(Shape::profile).getElement("offer_for_advisor");
    return record.getType() == plist::tDict && record.getNumElems() == 1 && recordCountdown() == 9;
}

bool profileFirstIs(const char* name) {
    return std::strcmp(doc(Shape::profile).getElementAt(0).getName(), name) == 0;
}

bool notATree(Shape shape) {
    return array(shape)->getCapacity() != UINT32_MAX;
}

constexpr int64_t kAsLoaded = -1; // no edge: the share as the shapes left it

struct Row {
    const char* name;
    Shape shape;
    int64_t leave;              // the room the share leaves the edit, or kAsLoaded
    std::function<bool()> edit; // whether the document took the edit
    bool taken;
    std::function<bool()> holds; // what the document holds after it
    std::function<void()> undo;  // after a taken edit: back as it was
};

// Every edit path of a kept document that can stop midway, and what each does at the edge. Rows
// run in order over the same shapes, each leaving its shape as it found it; the list's table is
// exactly full until its first insert is taken.
TEST_F(PlistKeptEdit, EveryEditIsMadeWholeOrNotAtAllAtTheSharesEdge) {
    ASSERT_FALSE(ledger::fits(Kept::profileDocuments, treeRoom(Shape::profile)));
    ASSERT_FALSE(ledger::fits(Kept::scripts, treeRoom(Shape::list)));
    const uint32_t profileCount = kMembers + kProfileFirst;
    const std::string large(2 * kMiB, 'x');
    const std::string firstBool = test::profileMemberName(0);
    const std::string secondBool = test::profileMemberName(1);
    const auto profileCountIs = [](uint32_t count) { return doc(Shape::profile).getNumElems() == count; };
    const auto replacedBy = [](int type) {
        return [type] {
            Elem profile = doc(Shape::profile);
            switch (type) {
            case plist::tBool:
                return profile.addBool("offer_for_advisor", true).isValid();
            case plist::tInt:
                return profile.addInt("offer_for_advisor", 1).isValid();
            case plist::tFloat:
                return profile.addFloat("offer_for_advisor", 1.0f).isValid();
            case plist::tString:
                return profile.addString("offer_for_advisor", "x").isValid();
            case plist::tData:
                return profile.addData("offer_for_advisor", "x", 1).isValid();
            case plist::tArray:
                return profile.addArray("offer_for_advisor").isValid();
            default:
                return profile.addDict("offer_for_advisor").isValid();
            }
        };
    };
    const auto newBool = [](Shape shape) {
        return Element::create<plist::Bool>(nullptr, root(shape)->getAllocator());
    };
    const auto insertFirst = [newBool](Shape shape) {
        Element* element = newBool(shape);
        if (element && array(shape)->insertAt(element, 0)) return true;
        Element::release(element);
        return false;
    };
    const Row rows[] = {
        {"profile: a new first name, no room for a tree: the table shifts", Shape::profile, kAsLoaded,
         [] { return doc(Shape::profile).addBool("a", true).isValid(); }, true,
         [&] { return profileCountIs(profileCount + 1) && profileFirstIs("a") && notATree(Shape::profile); },
         [] { doc(Shape::profile).removeElement("a"); }},
        {"profile: a name removed near the front, no room for a tree: the table shifts", Shape::profile,
         kAsLoaded,
         [&] {
             doc(Shape::profile).removeElement(firstBool.c_str());
             return !doc(Shape::profile).getElement(firstBool.c_str()).isValid();
         },
         true,
         [&] {
             return profileCountIs(profileCount - 1) &&
                    std::strcmp(doc(Shape::profile).getElementAt(kProfileFirst).getName(),
                                secondBool.c_str()) == 0 &&
                    notATree(Shape::profile);
         },
         [&] { doc(Shape::profile).addBool(firstBool.c_str(), true); }},
        {"profile: the record replaced by one filled apart", Shape::profile, kAsLoaded,
         [] {
             return doc(Shape::profile)
                 .addDict("offer_for_advisor",
                          [](Elem record) {
                              fillRecord(record, 10);
                              return true;
                          })
                 .isValid();
         },
         true,
         [&] {
             return recordCountdown() == 10 && profileCountIs(profileCount) &&
                    profileFirstIs("offer_for_advisor");
         },
         [] {
             doc(Shape::profile).addDict("offer_for_advisor", [](Elem record) {
                 fillRecord(record, 9);
                 return true;
             });
         }},
        {"profile: the record replaced, refused while it is filled", Shape::profile,
         int64_t(kSlotChunk + 100),
         [] {
             return doc(Shape::profile)
                 .addDict("offer_for_advisor",
                          [](Elem record) {
                              for (const char* kind : {"oatUnits", "oatDron", "oatResouces", "oatMine"}) {
                                  Elem entry = record.addDict(kind);
                                  if (!entry.addInt("countdown", 1).isValid()) return false;
                              }
                              return true;
                          })
                 .isValid();
         },
         false, recordAsLoaded, nullptr},
        {"profile: replaced by name by a Bool, no room for it", Shape::profile, 0, replacedBy(plist::tBool),
         false, recordAsLoaded, nullptr},
        {"profile: replaced by name by an Int, no room for it", Shape::profile, 0, replacedBy(plist::tInt),
         false, recordAsLoaded, nullptr},
        {"profile: replaced by name by a Float, no room for it", Shape::profile, 0, replacedBy(plist::tFloat),
         false, recordAsLoaded, nullptr},
        {"profile: replaced by name by a String, no room for it", Shape::profile, 0,
         replacedBy(plist::tString), false, recordAsLoaded, nullptr},
        {"profile: replaced by name by a Data, no room for it", Shape::profile, 0, replacedBy(plist::tData),
         false, recordAsLoaded, nullptr},
        {"profile: replaced by name by an Array, no room for it", Shape::profile, 0,
         replacedBy(plist::tArray), false, recordAsLoaded, nullptr},
        {"profile: replaced by name by a Dict, no room for it", Shape::profile, 0, replacedBy(plist::tDict),
         false, recordAsLoaded, nullptr},
        {"profile: a String replaced by name, no room for its text", Shape::profile, int64_t(kMiB),
         [&] { return doc(Shape::profile).addString("offer_note", large.c_str()).isValid(); }, false,
         [] {
             return std::string(doc(Shape::profile).getElement("offer_note").getString("")) == "nine char";
         },
         nullptr},
        {"profile: a Data replaced by name, no room for its bytes", Shape::profile, int64_t(kMiB),
         [&] {
             return doc(Shape::profile)
                 .addData("offer_pixels", large.data(), uint32_t(large.size()))
                 .isValid();
         },
         false,
         [] {
             int32_t size = 0;
             const void* bytes = doc(Shape::profile).getElement("offer_pixels").getData(&size);
             return size == 3 && bytes && std::memcmp(bytes, "\1\2\3", 3) == 0;
         },
         nullptr},
        {"profile: a member's bytes grown in place, no room for them", Shape::profile, int64_t(kMiB),
         [&] {
             auto* data =
                 static_cast<plist::Data*>(doc(Shape::profile).getElement("offer_pixels").getElement());
             return data->setData(large.data(), uint32_t(large.size()));
         },
         false,
         [] {
             int32_t size = 0;
             const void* bytes = doc(Shape::profile).getElement("offer_pixels").getData(&size);
             return size == 3 && bytes && std::memcmp(bytes, "\1\2\3", 3) == 0;
         },
         nullptr},
        {"profile: a tree copied in, refused while it is made", Shape::profile, int64_t(kSlotChunk + 1000),
         [] {
             Element* source = Element::create(plist::tDict, nullptr, nullptr);
             for (int i = 0; i < 1000; ++i)
                 Elem(source).addString(("m" + std::to_string(i)).c_str(), "a value");
             Element* copy = tools::copyPlistElement(source, "offer_copy", gShapes.profile->getAllocator());
             Element::release(source);
             if (copy && static_cast<plist::Array*>(gShapes.profile)->addValue(copy)) return true;
             Element::release(copy);
             return false;
         },
         false,
         [&] {
             return profileCountIs(profileCount) && !doc(Shape::profile).getElement("offer_copy").isValid();
         },
         nullptr},
        {"list: appended, the table's doubling refused", Shape::list, int64_t(kMiB),
         [] { return doc(Shape::list).addBool(nullptr, true).isValid(); }, false,
         [] {
             return array(Shape::list)->getNumElems() == kListMembers &&
                    array(Shape::list)->getCapacity() == kListMembers;
         },
         nullptr},
        {"list: inserted first, no room for a tree nor the table's doubling", Shape::list, int64_t(kMiB),
         [insertFirst] { return insertFirst(Shape::list); }, false,
         [] { return array(Shape::list)->getNumElems() == kListMembers && notATree(Shape::list); }, nullptr},
        {"list: inserted first, no room for a tree: the table shifts", Shape::list, kAsLoaded,
         [insertFirst] { return insertFirst(Shape::list); }, true,
         [] { return array(Shape::list)->getNumElems() == kListMembers + 1 && notATree(Shape::list); },
         [] { array(Shape::list)->removeValue(0); }},
        {"list: the first removed, no room for a tree: the table shifts", Shape::list, kAsLoaded,
         [] {
             array(Shape::list)->removeValue(0);
             return true;
         },
         true, [] { return array(Shape::list)->getNumElems() == kListMembers - 1 && notATree(Shape::list); },
         [insertFirst] { insertFirst(Shape::list); }},
        {"tree: grown by resize, refused at its eleventh node", Shape::tree, int64_t(10 * kNode),
         [] { return array(Shape::tree)->resize(201 + 1000); }, false,
         [] { return array(Shape::tree)->getNumElems() == 201; }, nullptr},
        {"tree: appended, no room for its node", Shape::tree, int64_t(kNode),
         [] { return doc(Shape::tree).addBool(nullptr, true).isValid(); }, false,
         [] { return array(Shape::tree)->getNumElems() == 201; }, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<Edge> edge;
        if (row.leave != kAsLoaded) edge = std::make_unique<Edge>(row.shape, uint64_t(row.leave));
        const uint64_t held = ledger::charged(kindOf(row.shape));
        bool taken = false;
        {
            const test::AssertCapture reports;
            const test::LogCapture log;
            taken = row.edit();
            EXPECT_EQ(log.countOf("\n"), row.taken ? 0u : 1u) << log.text();
            if (!row.taken) {
                EXPECT_TRUE(log.contains("would pass what the program keeps")) << log.text();
            }
            EXPECT_EQ(reports.count(), 0u);
        }
        EXPECT_EQ(taken, row.taken);
        EXPECT_TRUE(row.holds());
        if (!row.taken) {
            // A slot chunk made stays with its arena, its slots there for the next edits.
            EXPECT_LE(ledger::charged(kindOf(row.shape)), held + kSlotChunk)
                << "a refused edit keeps nothing more";
        }
        edge.reset();
        if (taken && row.undo) row.undo();
    }
    EXPECT_TRUE(recordAsLoaded());
    EXPECT_EQ(doc(Shape::profile).getNumElems(), profileCount);
    EXPECT_EQ(array(Shape::list)->getNumElems(), kListMembers);
}

// An insert of a new first name and its removal on the profile, which the share cannot give a
// tree, cost about the table's shift itself (here a move of as many pointers there and back): a
// ratio about 1.1. Building the tree until the share refuses it took some 60 times the shift
// (155 to 175 ms a call against 2 to 3); the bound 4 lies between.
TEST_F(PlistKeptEdit, ARefusedTreeCostsAboutTheShift) {
    ASSERT_FALSE(ledger::fits(Kept::profileDocuments, treeRoom(Shape::profile)));
    const uint32_t count = array(Shape::profile)->getNumElems();
    auto table = std::make_shared<std::vector<void*>>(count + 1, nullptr);
    const test::Work shift{
        [table] {
            std::memmove(table->data() + 1, table->data(), sizeof(void*) * (table->size() - 1));
            std::memmove(table->data(), table->data() + 1, sizeof(void*) * (table->size() - 1));
        },
        1.0};
    const test::Work edit{[count] {
                              Elem profile = doc(Shape::profile);
                              EXPECT_TRUE(profile.addBool("a", true).isValid());
                              profile.removeElement("a");
                              EXPECT_EQ(profile.getNumElems(), count);
                          },
                          1.0};
    EXPECT_TRUE(test::costRatioBelow(4.0, shift, edit));
    EXPECT_TRUE(notATree(Shape::profile));
}

} // namespace
} // namespace plist_edit_test
