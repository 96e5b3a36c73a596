#include "native/tools/simple_array.h"

#include "native/math/random.h"
#include "native/tools/simple_string.h"
#include "tests/support/assert_capture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace simple_array_test {

namespace {

template <class T, uint32_t N> std::vector<T> contents(const SimpleArray<T, N>& a) {
    return std::vector<T>(a.begin(), a.end());
}

template <uint32_t N> SimpleArray<char, N> make(const std::string& elems) {
    SimpleArray<char, N> a;
    for (char c : elems)
        a.add(c);
    return a;
}

std::vector<char> chars(const std::string& s) {
    return std::vector<char>(s.begin(), s.end());
}

// Constant initialised, so static initialisers of other files may already add to it.
constinit SimpleArray<const char*, 4> gConstantArray;

} // namespace

TEST(SimpleArray, AGlobalArrayIsConstantInitialisedEmpty) {
    EXPECT_TRUE(gConstantArray.empty());
    gConstantArray.add("a");
    EXPECT_EQ(gConstantArray.size(), 1u);
    EXPECT_STREQ(gConstantArray[0], "a");
    gConstantArray.clear();
}

TEST(SimpleArray, CanAddCountsFreeSlots) {
    SimpleArray<int, 3> a;
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(a.canAdd(3));
    EXPECT_FALSE(a.canAdd(4));
    a.add(1);
    a.add(2);
    EXPECT_TRUE(a.canAdd());
    EXPECT_FALSE(a.canAdd(2));
    a.add(3);
    EXPECT_FALSE(a.canAdd());
    EXPECT_TRUE(a.canAdd(0));
    EXPECT_FALSE(a.canAdd(0xFFFFFFFFu)); // no wrap-around
}

TEST(SimpleArray, AddToFullArrayStoresNothing) {
    SimpleArray<int, 2> a;
    a.add(1);
    *a.add() = 2;
    test::AssertCapture capture;
    a.add(3);
    EXPECT_EQ(a.add(), nullptr);
    EXPECT_EQ(capture.count(), 2u);
    EXPECT_TRUE(capture.has("canAdd()"));
    EXPECT_EQ(contents(a), (std::vector<int>{1, 2}));
}

TEST(SimpleArray, Remove) {
    struct Case {
        const char* elems;
        uint32_t index;
        bool keepOrder;
        const char* left;
    };
    const Case cases[] = {
        {"ABC", 0, false, "CB"}, {"ABC", 0, true, "BC"},   {"ABC", 2, false, "AB"},
        {"ABC", 2, true, "AB"},  {"ABCD", 1, true, "ACD"}, {"A", 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.elems) + " " + std::to_string(c.index) + (c.keepOrder ? " ordered" : ""));
        auto a = make<8>(c.elems);
        a.remove(c.index, c.keepOrder);
        EXPECT_EQ(contents(a), chars(c.left));
    }
    auto a = make<8>("AB");
    test::AssertCapture capture;
    a.remove(2, true);
    EXPECT_TRUE(capture.has("index < mNumElems"));
    EXPECT_EQ(contents(a), chars("AB"));
}

TEST(SimpleArray, Insert) {
    auto a = make<4>("BC");
    a.insert('D', a.end());
    EXPECT_EQ(contents(a), chars("BCD"));
    a.insert('A', a.begin());
    EXPECT_EQ(contents(a), chars("ABCD"));

    test::AssertCapture capture;
    a.insert('E', a.begin()); // full
    auto b = make<4>("AB");
    b.insert('X', b.end() + 1); // beyond the used elements
    b.insert('X', b.end() + 2); // one past the storage
    EXPECT_EQ(capture.count(), 3u);
    EXPECT_TRUE(capture.has("canAdd() && where >= begin() && where <= end()"));
    EXPECT_EQ(contents(a), chars("ABCD"));
    EXPECT_EQ(contents(b), chars("AB"));
}

TEST(SimpleArray, InsertOwnElement) {
    // The value may be a reference into the tail that moves.
    auto a = make<4>("ABC");
    a.insert(a[1], a.begin());
    EXPECT_EQ(contents(a), chars("BABC"));
}

TEST(SimpleArray, FindAndRemoveValue) {
    auto a = make<8>("ABAC");
    EXPECT_EQ(a.find('A'), 0);
    EXPECT_EQ(a.find('C'), 3);
    EXPECT_EQ(a.find('Z'), -1);
    a.removeValue('Z', true);
    EXPECT_EQ(contents(a), chars("ABAC"));
    a.removeValue('A', true);
    EXPECT_EQ(contents(a), chars("BAC"));
}

TEST(SimpleArray, PopAndPopFront) {
    auto a = make<8>("ABC");
    EXPECT_EQ(a.pop(), 'C');
    EXPECT_EQ(a.popFront(), 'A');
    EXPECT_EQ(a.back(), 'B');
    EXPECT_EQ(a.get(0), 'B');
    EXPECT_EQ(a.pop(), 'B');
    test::AssertCapture capture;
    a.pop();
    a.popFront();
    a.back();
    EXPECT_EQ(capture.count(), 3u);
    EXPECT_TRUE(capture.has("!empty()"));
    EXPECT_EQ(a.size(), 0u);
}

TEST(SimpleArray, IndexChecks) {
    auto a = make<4>("AB");
    a[1] = 'Z';
    EXPECT_EQ(a[1], 'Z');
    test::AssertCapture capture;
    (void)a[2];
    (void)a.get(7);
    EXPECT_EQ(capture.count(), 2u);
    EXPECT_TRUE(capture.has("index < mNumElems"));
}

TEST(SimpleArray, ResizeKeepsSlotContents) {
    auto a = make<4>("ABC");
    a.clear();
    EXPECT_TRUE(a.empty());
    a.resize(3);
    EXPECT_EQ(contents(a), chars("ABC"));
    test::AssertCapture capture;
    a.resize(5);
    EXPECT_TRUE(capture.has("size <= SIZE"));
    EXPECT_EQ(a.size(), 3u);
}

TEST(SimpleArray, HoldsStrings) {
    SimpleArray<SimpleString<16>, 4> names;
    // Every slot is a valid (empty) string from the start.
    SimpleString<16>* slot = names.add();
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->empty());
    names.clear();
    names.add("alpha");
    names.add("beta");
    names.insert("first", names.begin());
    EXPECT_EQ(names.find("beta"), 2);
    names.remove(0, true);
    EXPECT_STREQ(names[0].c_str(), "alpha");
    EXPECT_STREQ(names[1].c_str(), "beta");
    EXPECT_EQ(names.size(), 2u);
}

TEST(SimpleArray, GetRandom) {
    SimpleArray<int, 4> one;
    one.add(7);
    math::seedRandom(99);
    EXPECT_EQ(one.getRandom(), 7);
    const int next = math::random15();
    math::seedRandom(99);
    EXPECT_EQ(math::random15(), next); // no value was drawn for a single element

    SimpleArray<int, 4> three;
    three.add(1);
    three.add(2);
    three.add(3);
    std::set<int> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(three.getRandom());
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));

    test::AssertCapture capture;
    SimpleArray<int, 4> empty;
    empty.getRandom();
    EXPECT_TRUE(capture.has("mNumElems > 0"));
}

TEST(SimpleArray, DestroyCheck) {
    test::AssertCapture capture;
    {
        SimpleArray<int, 2, true> checked;
        checked.add(1);
    }
    EXPECT_TRUE(capture.has("!CHECK_DESTROY || mNumElems == 0"));
    capture.clear();
    {
        SimpleArray<int, 2, true> emptied;
        emptied.add(1);
        emptied.clear();
        SimpleArray<int, 2> unchecked;
        unchecked.add(1);
    }
    EXPECT_EQ(capture.count(), 0u);
}

} // namespace simple_array_test
