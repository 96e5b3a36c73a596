#include "native/core/memory.h"
#include "native/core/plist/plist.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/work_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <vector>
#include <string>

namespace plist_element_test {

using namespace plist;

namespace {

struct ReleaseElement {
    void operator()(Element* element) const { Element::release(element); }
};
template <class T> using Owned = std::unique_ptr<T, ReleaseElement>;

template <class T> Owned<T> make(const char* name = nullptr, Allocator* allocator = nullptr) {
    return Owned<T>(Element::create<T>(name, allocator));
}

Int* newInt(const char* name, int32_t value, Allocator* allocator = nullptr) {
    Int* element = Element::create<Int>(name, allocator);
    element->setValue(value);
    return element;
}

std::string childNames(const Array& array) {
    std::string names;
    for (uint32_t i = 0; i < array.getNumElems(); ++i)
        names += array.getValue(i) && array.getValue(i)->getName() ? array.getValue(i)->getName() : "-";
    return names;
}

// Releases an arena's creator reference at the end of a test.
struct ArenaRef {
    Allocator* arena;
    explicit ArenaRef(int32_t size) : arena(new Allocator(size)) {}
    ~ArenaRef() { arena->release(); }
};

} // namespace

// Pieces start 8-aligned and end where they end; names (allocateBytes) pack without alignment.
TEST(PlistAllocator, HandsOutAlignedPiecesUntilFull) {
    ArenaRef ref(64);
    Allocator* arena = ref.arena;
    EXPECT_EQ(arena->getRefCount(), 1);
    EXPECT_EQ(arena->getFreeSize(), 64);

    uint8_t* first = static_cast<uint8_t*>(arena->allocate(17));
    uint8_t* second = static_cast<uint8_t*>(arena->allocate(9));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second - first, 24); // starts at 17 rounded up to 24
    EXPECT_EQ(arena->getFreeSize(), 64 - 24 - 9);
    EXPECT_EQ(arena->allocate(0), nullptr);
    EXPECT_EQ(arena->allocate(25), nullptr); // 24 left from the next aligned start
    EXPECT_TRUE(arena->owns(second));
    EXPECT_NE(arena->allocate(24), nullptr);
    EXPECT_EQ(arena->getFreeSize(), 0);
    EXPECT_FALSE(arena->owns(first + 64));

    arena->reset();
    EXPECT_EQ(arena->allocate(64), first);
}

TEST(PlistAllocator, NamesPackWithoutAlignmentAndNothingPassesTheEnd) {
    ArenaRef ref(20);
    uint8_t* block = static_cast<uint8_t*>(ref.arena->allocate(17));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(ref.arena->getFreeSize(), 3);
    EXPECT_EQ(ref.arena->allocate(1), nullptr); // the next aligned start is past the end
    EXPECT_EQ(ref.arena->allocateBytes(4), nullptr);
    EXPECT_EQ(ref.arena->allocateBytes(3), block + 17);
    EXPECT_EQ(ref.arena->getFreeSize(), 0);
    EXPECT_EQ(ref.arena->allocateBytes(1), nullptr);
}

TEST(PlistAllocator, ElementsHoldTheArenaAndFallBackToTheHeap) {
    Allocator* arena = new Allocator(16);
    Element* onArena = Element::create(tString, "abc", arena);
    EXPECT_EQ(arena->getRefCount(), 2);
    EXPECT_TRUE(arena->owns(onArena->getName()));

    // The arena has 8 bytes left: a 20-byte name comes from the heap.
    Element* onHeap = Element::create(tInt, "a-name-of-20-bytes..", arena);
    EXPECT_STREQ(onHeap->getName(), "a-name-of-20-bytes..");
    EXPECT_FALSE(arena->owns(onHeap->getName()));
    EXPECT_EQ(arena->getRefCount(), 3);

    arena->release(); // the creator lets go; the elements keep it
    Element::release(onHeap);
    EXPECT_EQ(arena->getRefCount(), 1);
    Element::release(onArena); // frees the arena with the last element (checked by the leak sanitizer)
}

TEST(PlistAllocator, ElementObjectsComeFromItsPoolAndAreReused) {
    ArenaRef ref(64);
    std::vector<Int*> live;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 300; ++i)
            live.push_back(newInt(nullptr, round * 1000 + i, ref.arena));
        // Give back every other one; the next round takes their slots.
        std::vector<Int*> kept;
        for (size_t i = 0; i < live.size(); ++i) {
            if (i % 2)
                Element::release(live[i]);
            else
                kept.push_back(live[i]);
        }
        live.swap(kept);
    }
    EXPECT_EQ(ref.arena->getRefCount(), 1 + int(live.size()));
    std::set<int32_t> values;
    for (Int* element : live) {
        values.insert(element->getValue());
        Element::release(element);
    }
    EXPECT_EQ(values.size(), live.size()); // no two live elements shared a slot
    EXPECT_EQ(ref.arena->getRefCount(), 1);
}

// The pool hands a released slot out again in every build; under AddressSanitizer the slot is
// poisoned while it is free, so a use of the released element is still caught.
TEST(PlistAllocator, AReleasedSlotIsReusedInEveryBuild) {
    ArenaRef ref(64);
    Int* first = newInt(nullptr, 1, ref.arena);
    void* slot = first;
    Element::release(first);
#ifdef KIV_PLIST_POISON_SLOTS
    EXPECT_TRUE(__asan_address_is_poisoned(slot));
#endif
    Int* second = newInt(nullptr, 2, ref.arena);
    EXPECT_EQ(static_cast<void*>(second), slot);
#ifdef KIV_PLIST_POISON_SLOTS
    EXPECT_EQ(__asan_region_is_poisoned(slot, Allocator::kObjectSize), nullptr);
#endif
    EXPECT_EQ(second->getValue(), 2);
    Element::release(second);
}

// A loaded tree takes one pool slot per element; a larger class would make every load write more.
TEST(PlistElement, EveryClassFitsA32ByteSlot) {
    const size_t sizes[] = {sizeof(Bool),   sizeof(Int),   sizeof(Float), sizeof(Data),
                            sizeof(String), sizeof(Array), sizeof(Dict)};
    for (size_t size : sizes)
        EXPECT_LE(size, 32u);
    EXPECT_EQ(Allocator::kObjectSize, 32u);
}

TEST(PlistElement, CreateBuildsTheClassOfEachTypeNumber) {
    for (int type = tBool; type < tNum; ++type) {
        Owned<Element> element(Element::create(type, nullptr, nullptr));
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->getType(), type);
        EXPECT_EQ(element->getName(), nullptr);
    }
    test::AssertCapture capture;
    EXPECT_EQ(Element::create(tNum, "x", nullptr), nullptr);
    EXPECT_TRUE(capture.has("type < (sizeof(createFuncs)/sizeof(createFuncs[0]))"));
}

TEST(PlistElement, NamesOfOneTo255BytesAreKept) {
    const std::string longest(255, 'n');
    EXPECT_STREQ(make<Bool>(longest.c_str())->getName(), longest.c_str());
    EXPECT_EQ(make<Bool>("")->getName(), nullptr);

    test::AssertCapture capture;
    const std::string tooLong(300, 'n');
    EXPECT_EQ(make<Bool>(tooLong.c_str())->getName(), nullptr);
    ASSERT_EQ(capture.count(), 1u);
    EXPECT_TRUE(capture.has("(nameLen < 256)"));
    EXPECT_FALSE(capture.raised()[0].fatal);
}

TEST(PlistData, SetStringStoresTheTextAndATerminator) {
    auto string = make<String>();
    string->setString("abc", -1);
    EXPECT_EQ(string->getSize(), 4u);
    EXPECT_EQ(std::string(string->getText(), 4), std::string("abc\0", 4));
    EXPECT_EQ(string->getLength(), 3u);

    string->setString("abcdef", 2);
    EXPECT_EQ(string->getSize(), 3u);
    EXPECT_EQ(std::string(string->getText(), 3), std::string("ab\0", 3));

    string->setString("a\0b", 3); // zero bytes inside the text are kept
    EXPECT_EQ(string->getLength(), 3u);
    EXPECT_EQ(std::string(string->getText(), 3), std::string("a\0b", 3));

    EXPECT_EQ(make<String>()->getLength(), 0u);
    EXPECT_EQ(make<String>()->getText(), nullptr);
}

TEST(PlistData, ResizeKeepsALargerBlockAndZeroesOnRequest) {
    auto data = make<Data>();
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(data->setData(bytes, sizeof(bytes)));
    uint8_t* block = data->getData();
    ASSERT_TRUE(data->resize(2, false));
    EXPECT_EQ(data->getData(), block);
    EXPECT_EQ(data->getSize(), 2u);
    EXPECT_EQ(block[1], 2);
    ASSERT_TRUE(data->resize(4, true)); // larger than the stored size: a new block
    EXPECT_EQ(0, memcmp(data->getData(), "\0\0\0\0", 4));
    ASSERT_TRUE(data->resize(100, true));
    EXPECT_EQ(data->getSize(), 100u);
}

TEST(PlistData, ACheckOnAMissingTextIsFatal) {
    test::AssertCapture capture;
    auto string = make<String>();
    string->setString(nullptr, 3);
    EXPECT_TRUE(capture.has("str"));
    EXPECT_EQ(string->getSize(), 0u);
}

TEST(PlistArray, GrowsFromFourByDoubling) {
    auto array = make<Array>();
    EXPECT_EQ(array->getCapacity(), 0u);
    array->addValue(newInt(nullptr, 0));
    EXPECT_EQ(array->getCapacity(), 4u);
    for (int i = 1; i < 5; ++i)
        array->addValue(newInt(nullptr, i));
    EXPECT_EQ(array->getCapacity(), 8u);
    ASSERT_EQ(array->getNumElems(), 5u);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(static_cast<Int*>(array->getValue(i))->getValue(), int32_t(i));
}

TEST(PlistArray, InsertSetAndRemoveByIndex) {
    auto array = make<Array>();
    array->addValue(newInt("a", 1));
    array->addValue(newInt("c", 3));
    EXPECT_TRUE(array->insertValue(newInt("b", 2), 1));
    EXPECT_TRUE(array->insertValue(newInt("d", 4), 3)); // at the count: appends
    EXPECT_EQ(childNames(*array), "abcd");

    EXPECT_TRUE(array->setValue(newInt("x", 9), 0));
    EXPECT_EQ(childNames(*array), "xbcd");
    array->removeValue(1);
    EXPECT_EQ(childNames(*array), "xcd");

    array->addValue(newInt("c", 5));
    EXPECT_TRUE(array->removeValueByName("c")); // the first of that name
    EXPECT_EQ(childNames(*array), "xdc");
    EXPECT_EQ(static_cast<Int*>(array->getValue(2))->getValue(), 5);
    EXPECT_FALSE(array->removeValueByName("zz"));
}

TEST(PlistArray, IndexErrorsAreReportedAndChangeNothing) {
    struct Case {
        const char* expression;
        void (*operation)(Array&);
    };
    const Case cases[] = {
        {"index < numElems", [](Array& a) { a.removeValue(5); }},
        {"index < numElems", [](Array& a) { EXPECT_EQ(a.getValue(3), nullptr); }},
        {"index <= getNumElems()",
         [](Array& a) {
             Int* orphan = newInt("o", 0);
             EXPECT_FALSE(a.insertValue(orphan, 4)); // the caller keeps what was refused
             Element::release(orphan);
         }},
        {"index < getNumElems()",
         [](Array& a) {
             Int* orphan = newInt("o", 0);
             EXPECT_FALSE(a.setValue(orphan, 3));
             Element::release(orphan);
         }},
    };
    for (const Case& c : cases) {
        auto array = make<Array>();
        for (const char* name : {"a", "b", "c"})
            array->addValue(newInt(name, 0));
        test::AssertCapture capture;
        c.operation(*array);
        EXPECT_EQ(capture.expressions(), std::vector<std::string>{c.expression});
        EXPECT_EQ(childNames(*array), "abc") << c.expression;
    }
}

TEST(PlistArray, RemovingFromAnEmptyArrayIsQuiet) {
    test::AssertCapture capture;
    auto array = make<Array>();
    array->removeValue(0);
    EXPECT_EQ(capture.count(), 0u);
}

TEST(PlistArray, ResizeLeavesEmptyPositionsAndDestroysTheCutOnes) {
    ArenaRef ref(1024);
    Owned<Array> array(Element::create<Array>(nullptr, ref.arena));
    array->addValue(newInt("a", 1, ref.arena));
    array->addValue(newInt("b", 2, ref.arena));
    EXPECT_EQ(ref.arena->getRefCount(), 4); // creator, array, two children

    ASSERT_TRUE(array->resize(5));
    EXPECT_EQ(array->getNumElems(), 5u);
    for (uint32_t i = 2; i < 5; ++i)
        EXPECT_EQ(array->getValue(i), nullptr);

    ASSERT_TRUE(array->resize(1));
    EXPECT_EQ(childNames(*array), "a");
    EXPECT_EQ(ref.arena->getRefCount(), 3); // b is gone

    array->clear();
    EXPECT_EQ(array->getNumElems(), 0u);
    EXPECT_EQ(array->getCapacity(), 5u);
    EXPECT_EQ(ref.arena->getRefCount(), 2);
}

TEST(PlistDict, KeepsMembersSortedAndReplacesANamesake) {
    ArenaRef ref(1024);
    Owned<Dict> dict(Element::create<Dict>(nullptr, ref.arena));
    for (const char* name : {"b", "a", "c"})
        dict->addValue(newInt(name, 1, ref.arena));
    EXPECT_EQ(childNames(*dict), "abc");
    const int liveRefs = ref.arena->getRefCount();

    dict->addValue(newInt("a", 2, ref.arena));
    EXPECT_EQ(childNames(*dict), "abc");
    EXPECT_EQ(static_cast<Int*>(dict->getValueByName("a"))->getValue(), 2);
    EXPECT_EQ(ref.arena->getRefCount(), liveRefs); // the replaced member was destroyed

    EXPECT_EQ(dict->getValueByName("bb"), nullptr);
    EXPECT_EQ(dict->getValueByName(nullptr), nullptr);
    EXPECT_TRUE(dict->removeValueByName("b"));
    EXPECT_FALSE(dict->removeValueByName("b"));
    EXPECT_EQ(childNames(*dict), "ac");
}

TEST(PlistDict, IndexedInsertsGoByName) {
    auto dict = make<Dict>();
    dict->addValue(newInt("m", 0));
    test::LogCapture log;
    dict->insertValue(newInt("z", 0), 0);
    EXPECT_TRUE(log.contains(
        "!!!Trying to insert elem in DictElem at concrete index! Inserting by name will be performed..."));
    dict->setValue(newInt("a", 0), 1);
    EXPECT_TRUE(log.contains(
        "!!!Trying to setValue elem in DictElem at concrete index! Inserting by name will be performed..."));
    EXPECT_EQ(childNames(*dict), "amz");
}

// Callers holding a container as an Array get the Dict's placement by name; the positional
// operations leave the order to them.
TEST(PlistDict, ReachedAsAnArrayItStillPlacesByName) {
    auto dict = make<Dict>();
    Array& array = *dict;
    EXPECT_TRUE(array.addValue(newInt("m", 0)));
    EXPECT_TRUE(array.insertValue(newInt("z", 0), 0));
    EXPECT_TRUE(array.setValue(newInt("a", 0), 2));
    EXPECT_EQ(childNames(*dict), "amz");
    EXPECT_TRUE(array.addValue(newInt("m", 7)));
    EXPECT_EQ(childNames(*dict), "amz");
    EXPECT_EQ(static_cast<Int*>(dict->getValueByName("m"))->getValue(), 7);
    EXPECT_TRUE(array.removeValueByName("z"));
    EXPECT_EQ(childNames(*dict), "am");

    EXPECT_TRUE(array.append(newInt("b", 0)));
    EXPECT_TRUE(array.insertAt(newInt("y", 0), 0));
    EXPECT_TRUE(array.replaceAt(newInt("x", 0), 1));
    EXPECT_EQ(childNames(*dict), "yxmb");
    EXPECT_TRUE(array.removeFirstNamed("m"));
    EXPECT_EQ(childNames(*dict), "yxb");
}

namespace {

std::string memberName(int i) {
    char name[16];
    std::snprintf(name, sizeof(name), "k%07d", i);
    return name;
}

// Bytes of the container's document in one form.
std::string documentOf(const Element& root, bool binary) {
    uint32_t size = 0;
    void* bytes = save(&root, binary, &size);
    std::string document(static_cast<const char*>(bytes), bytes ? size : 0);
    kiv_free(bytes);
    return document;
}

} // namespace

// A dictionary filled out of order, with members replaced and removed inside it, reads, looks up
// and writes as one filled in order.
TEST(PlistDict, MembersPlacedAnywhereKeepTheOrderAndTheDocuments) {
    constexpr int kMembers = 1000;
    auto scrambled = make<Dict>();
    auto ordered = make<Dict>();
    for (int i = 0; i < kMembers; ++i) {
        const int k = (i * 379) % kMembers; // every member once, out of order
        scrambled->addValue(newInt(memberName(k).c_str(), -1));
    }
    for (int i = 0; i < kMembers; i += 3) // replaced inside
        scrambled->addValue(newInt(memberName(i).c_str(), i));
    for (int i = 0; i < kMembers; i += 7) { // removed inside, by name and by position
        if (i % 2)
            EXPECT_TRUE(scrambled->removeValueByName(memberName(i).c_str()));
        else
            Elem(scrambled.get()).removeElement(memberName(i).c_str());
    }
    scrambled->removeValue(10);
    for (int i = 0; i < kMembers; ++i)
        if (i % 7 && i != 12) ordered->addValue(newInt(memberName(i).c_str(), i % 3 ? -1 : i));
    ASSERT_EQ(scrambled->getNumElems(), ordered->getNumElems());
    for (uint32_t i = 0; i < ordered->getNumElems(); ++i)
        ASSERT_STREQ(scrambled->getValue(i)->getName(), ordered->getValue(i)->getName()) << i;
    EXPECT_EQ(static_cast<Int*>(scrambled->getValueByName(memberName(999).c_str()))->getValue(), 999);
    EXPECT_EQ(scrambled->getValueByName(memberName(7).c_str()), nullptr);
    EXPECT_EQ(scrambled->getMemorySize(), ordered->getMemorySize());
    for (bool binary : {true, false})
        EXPECT_EQ(documentOf(*scrambled, binary), documentOf(*ordered, binary))
            << (binary ? "binary" : "XML");
    scrambled->clear();
    EXPECT_EQ(scrambled->getNumElems(), 0u);
    EXPECT_TRUE(scrambled->addValue(newInt("again", 1)));
    EXPECT_EQ(childNames(*scrambled), "again");
}

// Each member placed before the others costs about what an appended one costs: per member, 32
// times the members take about what the few take (n log n and the caches: ratio about 1.3), where a
// table moved on every insert takes some 14 times (the moves' 32, thinned by each insert's own
// costs); the bound 4.5 is near their geometric middle.
TEST(PlistDict, MembersInDescendingOrderTakeLogarithmicTimeEach) {
    const auto filling = [](int members) {
        auto names = std::make_shared<std::vector<std::string>>();
        for (int i = members; i > 0; --i)
            names->push_back(memberName(i));
        return test::Work{[names] {
                              auto dict = make<Dict>();
                              for (const std::string& name : *names)
                                  dict->addValue(newInt(name.c_str(), 0));
                              EXPECT_EQ(dict->getNumElems(), uint32_t(names->size()));
                              EXPECT_STREQ(dict->getValue(0)->getName(), memberName(1).c_str());
                          },
                          double(members)};
    };
    constexpr int kFew = 2500;
    EXPECT_TRUE(test::costRatioBelow(4.5, filling(kFew), filling(32 * kFew)));
}

namespace {

// The values of an array's members in order, read by position through a handle, as scripts read
// them; -1 for a member that is not an Int.
std::vector<int32_t> valuesOf(Elem array) {
    std::vector<int32_t> values;
    for (uint32_t i = 0; i < array.getNumElems(); ++i)
        values.push_back(array.getElementAt(i).getInt(-1));
    return values;
}

} // namespace

// An array whose members go in at the front and in the middle, and are replaced, removed and cut
// inside it, reads, writes and loads as one filled in order. Its inserts soon shift more than 64
// members, so the calls after them run on the tree by position.
TEST(PlistArray, MembersPlacedAnywhereKeepTheOrderAndTheDocuments) {
    constexpr int kMembers = 1000;
    auto scrambled = make<Array>();
    const Elem handle(scrambled.get());
    std::vector<int32_t> expected; // the same calls on a vector
    for (int i = 0; i < kMembers; ++i) {
        const uint32_t size = uint32_t(expected.size());
        const uint32_t at = i % 3 == 0 ? 0 : i % 3 == 1 ? size / 2 : size;
        ASSERT_TRUE(scrambled->insertValue(newInt(nullptr, i), at));
        expected.insert(expected.begin() + at, i);
    }
    for (uint32_t at = 5; at < expected.size(); at += 7) { // replaced inside
        ASSERT_TRUE(scrambled->setValue(newInt(nullptr, -int32_t(at)), at));
        expected[at] = -int32_t(at);
    }
    for (uint32_t at = 3; at < expected.size(); at += 11) { // removed inside
        handle.removeElementAt(at);
        expected.erase(expected.begin() + at);
    }
    ASSERT_TRUE(scrambled->insertValue(newInt("twin", 7001), 300));
    ASSERT_TRUE(scrambled->insertValue(newInt("twin", 7002), 600));
    EXPECT_TRUE(scrambled->removeValueByName("twin")); // the first of that name
    expected.insert(expected.begin() + 599, 7002);
    const uint32_t grown = uint32_t(expected.size()) + 2; // new positions, then filled
    ASSERT_TRUE(scrambled->resize(grown));
    EXPECT_EQ(scrambled->getValue(grown - 1), nullptr);
    for (uint32_t at : {grown - 2, grown - 1}) {
        ASSERT_TRUE(scrambled->setValue(newInt(nullptr, int32_t(at)), at));
        expected.push_back(int32_t(at));
    }
    ASSERT_TRUE(scrambled->resize(grown - 10)); // cut
    expected.resize(grown - 10);
    handle.removeElementAt(0);
    expected.erase(expected.begin());

    ASSERT_EQ(valuesOf(handle), expected);
    auto ordered = make<Array>();
    for (int32_t value : expected)
        ordered->addValue(newInt(nullptr, value));
    EXPECT_EQ(scrambled->getMemorySize(), ordered->getMemorySize());
    for (bool binary : {true, false}) {
        const std::string document = documentOf(*scrambled, binary);
        EXPECT_EQ(document, documentOf(*ordered, binary)) << (binary ? "binary" : "XML");
        Owned<Element> loaded(load(document.data(), uint32_t(document.size())));
        EXPECT_EQ(valuesOf(Elem(loaded.get())), expected) << (binary ? "binary" : "XML");
    }
    scrambled->clear();
    EXPECT_EQ(scrambled->getNumElems(), 0u);
    EXPECT_TRUE(scrambled->insertValue(newInt(nullptr, 2), 0));
    EXPECT_TRUE(scrambled->insertValue(newInt(nullptr, 1), 0));
    EXPECT_EQ(valuesOf(handle), (std::vector<int32_t>{1, 2}));
}

// Members placed at the front and in the middle, read by position and removed there cost about
// what appended ones cost: per member, 16 times the members take about what the few take (n log n
// and the caches: ratio about 1.5), where a table moved on every call takes 16 times; the bound 5 is
// near their geometric middle.
TEST(PlistArray, MembersPlacedAnywhereTakeLogarithmicTimeEach) {
    const auto placing = [](uint32_t members) {
        return test::Work{[members] {
                              auto array = make<Array>();
                              const Elem handle(array.get());
                              for (uint32_t i = 0; i < members; ++i)
                                  array->insertValue(newInt(nullptr, int32_t(i)), i % 2 ? 0 : i / 2);
                              int64_t sum = 0;
                              for (uint32_t i = 0; i < members; ++i)
                                  sum += handle.getElementAt(i).getInt(0);
                              for (uint32_t count = members; count > members / 2; --count)
                                  handle.removeElementAt(count % 2 ? 0 : count / 2);
                              EXPECT_EQ(sum, int64_t(members) * (members - 1) / 2);
                              EXPECT_EQ(handle.getNumElems(), members / 2);
                          },
                          double(members)};
    };
    constexpr uint32_t kFew = 6250;
    EXPECT_TRUE(test::costRatioBelow(5.0, placing(kFew), placing(16 * kFew)));
}

TEST(PlistDict, RefusesUnnamedMembers) {
    auto dict = make<Dict>();
    test::AssertCapture capture;
    Owned<Int> unnamed(newInt(std::string(300, 'x').c_str(), 0));
    EXPECT_FALSE(dict->addValue(unnamed.get()));
    EXPECT_TRUE(capture.has("v && v->getName()"));
    EXPECT_FALSE(dict->addValue(nullptr));
    EXPECT_EQ(dict->getNumElems(), 0u);
}

// Each container counts its table, each block its size + 4, each member's name its length + 2,
// each rounded to 8: rows whose figure differs from one that counts a name as it packs.
TEST(PlistElement, MemorySizeCountsEachPieceRoundedToEight) {
    struct Case {
        const char* what;
        void (*fill)(Elem root); // fills a Dict root, or an Array root when array is set
        bool array;
        uint32_t size;
    };
    const Case cases[] = {
        {"an Int named abc", [](Elem d) { d.addInt("abc", 1); }, false, 24},
        {"Ints named ab and cdef",
         [](Elem d) {
             d.addInt("ab", 1);
             d.addInt("cdef", 2);
         },
         false, 40},
        {"the String x named abcdef", [](Elem d) { d.addString("abcdef", "x"); }, false, 32},
        {"a Dict a holding an Int b", [](Elem d) { d.addDict("a").addInt("b", 1); }, false, 48},
        {"an Array of a Bool and the String ab",
         [](Elem a) {
             a.addBool(nullptr, true);
             a.addString(nullptr, "ab");
         },
         true, 32},
        {"a name of 6 bytes, a block of 8", [](Elem d) { d.addData("abcdef", "1234", 4); }, false, 32},
        {"a name of 7 bytes", [](Elem d) { d.addBool("abcdefg", true); }, false, 32},
        {"an empty Dict", [](Elem) {}, false, 8},
    };
    for (const Case& c : cases) {
        Owned<Element> root(Element::create(c.array ? tArray : tDict, nullptr, nullptr));
        c.fill(Elem(root.get()));
        EXPECT_EQ(root->getMemorySize(), c.size) << c.what;
    }
    EXPECT_EQ(make<Data>()->getMemorySize(), 8u);
    EXPECT_EQ(make<Array>()->getMemorySize(), 8u);
    EXPECT_EQ(make<Float>()->getMemorySize(), 0u);
}

// The arena packs names unaligned and starts each table and block on 8: a loaded tree's pieces
// all fit an arena of the figure, names of every length and blocks of every size among them.
TEST(PlistElement, ALoadFitsAnArenaOfTheMemorySize) {
    Owned<Element> root(Element::create(tDict, nullptr, nullptr));
    Elem dict(root.get());
    for (int length = 1; length <= 40; ++length) {
        const std::string name(size_t(length), char('a' + length % 26));
        Elem member = dict.addDict((name + "d").c_str());
        member.addInt(name.c_str(), length);
        member.addString((name + "s").c_str(), std::string(size_t(length % 13), 'x').c_str());
        member.addArray((name + "a").c_str());
        dict.addBool(name.c_str(), true);
    }
    uint32_t size = 0;
    void* saved = save(root.get(), true, &size);
    ASSERT_NE(saved, nullptr);
    const uint32_t figure = root->getMemorySize();
    ArenaRef ref{int32_t(figure)};
    Owned<Element> back(load(saved, size, ref.arena));
    kiv_free(saved);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getAllocator(), ref.arena);
    // Every name and block of the tree lies in the arena.
    std::vector<const Element*> walk = {back.get()};
    uint32_t pieces = 0;
    while (!walk.empty()) {
        const Element* element = walk.back();
        walk.pop_back();
        if (element->getName()) {
            EXPECT_TRUE(ref.arena->owns(element->getName())) << element->getName();
            ++pieces;
        }
        if (element->getType() == tData || element->getType() == tString) {
            EXPECT_TRUE(ref.arena->owns(static_cast<const Data*>(element)->getData()));
            ++pieces;
        }
        if (element->getType() == tArray || element->getType() == tDict) {
            const Array* container = static_cast<const Array*>(element);
            for (uint32_t i = 0; i < container->getNumElems(); ++i)
                walk.push_back(container->getValue(i));
        }
    }
    EXPECT_EQ(pieces, 40u * 6);
    EXPECT_GE(ref.arena->getFreeSize(), 0);
}

// A built subtree is placed below the container it joins: one that would nest deeper than the
// readers accept is refused by every way of attaching it, and the caller keeps it.
TEST(PlistArray, RefusesSubtreesThatWouldNestTooDeep) {
    // A standalone chain of that many levels.
    auto chain = [](int levels) {
        Element* top = Element::create(tArray, "top", nullptr);
        Elem last(top);
        for (int i = 1; i < levels; ++i)
            last = last.addArray(nullptr);
        return top;
    };
    auto deepest = [](Elem elem) {
        while (elem.getNumElems())
            elem = elem.getElementAt(0);
        return elem;
    };
    Owned<Dict> root = make<Dict>();
    Elem at100(root.get());
    for (int i = 0; i < 99; ++i)
        at100 = at100.addDict("d");
    Array* list = static_cast<Array*>(at100.addArray("list").getElement()); // depth 100
    Dict* dict = static_cast<Dict*>(at100.addDict("dict").getElement());    // depth 100
    list->addValue(newInt(nullptr, 0));
    struct Case {
        const char* name;
        bool (*attach)(Array* list, Dict* dict, Element* element);
    };
    const Case cases[] = {
        {"addValue", [](Array* l, Dict*, Element* e) { return l->addValue(e); }},
        {"append", [](Array* l, Dict*, Element* e) { return l->append(e); }},
        {"insertValue", [](Array* l, Dict*, Element* e) { return l->insertValue(e, 0); }},
        {"setValue", [](Array* l, Dict*, Element* e) { return l->setValue(e, 0); }},
        {"Dict::addValue", [](Array*, Dict* d, Element* e) { return d->addValue(e); }},
    };
    test::LogCapture log;
    for (const Case& c : cases) {
        // Placed at depth 101, 156 levels reach depth 256.
        Element* tooDeep = chain(156);
        EXPECT_FALSE(c.attach(list, dict, tooDeep)) << c.name;
        Element::release(tooDeep);
        Element* fits = chain(155);
        ASSERT_TRUE(c.attach(list, dict, fits)) << c.name;
        EXPECT_FALSE(deepest(Elem(fits)).addInt(nullptr, 1).isValid()) << c.name;
    }
    EXPECT_TRUE(log.contains("deeper than")) << log.text();
}

} // namespace plist_element_test
