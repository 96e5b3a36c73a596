#include "native/core/plist/plist.h"
#include "tests/native/core/plist/plist_test_util.h"
#include "tests/support/work_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace plist_order_test {

using namespace plist;

namespace {

using Names = std::vector<std::string>;

constexpr uint32_t kTableMembers = 64; // members a table holds before an insert in front of them makes a tree

std::string nameOf(char prefix, uint32_t rank) {
    char name[16];
    std::snprintf(name, sizeof(name), "%c%07u", prefix, rank);
    return name;
}

// The tail: members appended in order, which every later member sorts before; the first of
// those turns the table into a tree with the tail in it.
Names withTail(const Names& members) {
    Names names;
    for (uint32_t i = 0; i < kTableMembers; ++i)
        names.push_back(nameOf('z', i));
    names.insert(names.end(), members.begin(), members.end());
    return names;
}

Names ascending(uint32_t count) {
    Names names;
    for (uint32_t i = 0; i < count; ++i)
        names.push_back(nameOf('a', i));
    return names;
}

Names descending(uint32_t count) {
    Names names = ascending(count);
    std::reverse(names.begin(), names.end());
    return names;
}

// Lowest, highest, second lowest, second highest...: each member lands next to the middle.
Names alternating(uint32_t count) {
    const Names sorted = ascending(count);
    Names names;
    for (uint32_t low = 0, high = count; low < high;) {
        names.push_back(sorted[low++]);
        if (low < high) names.push_back(sorted[--high]);
    }
    return names;
}

// The order that makes a path of a treap whose k-th insert takes the k-th value of xorshift32
// from 0x9E3779B9: the members after the tail, in insert order, named so that their names sort
// as their priorities do, highest first.
Names byFixedPriority(uint32_t count) {
    uint32_t random = 0x9E3779B9u;
    const auto next = [&random] {
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        return random;
    };
    for (uint32_t i = 0; i < kTableMembers; ++i)
        next(); // taken by the tail when the tree is made
    std::vector<uint32_t> priorities(count);
    for (uint32_t& priority : priorities)
        priority = next();
    std::vector<uint32_t> byPriority(count);
    std::iota(byPriority.begin(), byPriority.end(), 0u);
    std::sort(byPriority.begin(), byPriority.end(),
              [&](uint32_t a, uint32_t b) { return priorities[a] > priorities[b]; });
    Names names(count);
    for (uint32_t rank = 0; rank < count; ++rank)
        names[byPriority[rank]] = nameOf('a', rank);
    return names;
}

// The same members in an order unrelated to their names.
Names shuffled(Names names) {
    std::mt19937 generator(20261219u);
    std::shuffle(names.begin() + kTableMembers, names.end(), generator);
    return names;
}

// Fills a dictionary with the members in that order, then looks each one up.
void fillAndFind(const Names& names) {
    Elem dict(Element::create(tDict, nullptr, nullptr));
    for (const std::string& name : names)
        dict.addInt(name.c_str(), 1);
    int32_t found = 0;
    for (const std::string& name : names)
        found += dict.getElement(name.c_str()).getInt(0);
    EXPECT_EQ(found, int32_t(names.size()));
    EXPECT_EQ(dict.getNumElems(), uint32_t(names.size()));
    Element::release(dict.getElement());
}

std::string le32(uint32_t v) {
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// A document of one dictionary holding the members in that order, each an integer.
std::string documentOf(const Names& names, bool binary) {
    std::string document;
    if (binary) {
        document = std::string("SAS3_PBH") + le32(0) + '\x06' + le32(uint32_t(names.size()));
        for (const std::string& name : names)
            document += char(name.size()) + name + '\x01' + le32(1);
        return document;
    }
    document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const std::string& name : names)
        document += "\t<key>" + name + "</key>\n\t<integer>1</integer>\n";
    return document + "</dict>\n</plist>" + '\0';
}

// Loads the document, then looks each member up.
void loadAndFind(const std::string& document, const Names& names) {
    Element* root = plist_test::loadString(document);
    ASSERT_NE(root, nullptr);
    Elem dict(root);
    int32_t found = 0;
    for (const std::string& name : names)
        found += dict.getElement(name.c_str()).getInt(0);
    EXPECT_EQ(found, int32_t(names.size()));
    Element::release(root);
}

struct Order {
    const char* name;
    Names (*members)(uint32_t count);
};

const Order kOrders[] = {
    {"descending", descending},
    {"ascending", ascending},
    {"alternating", alternating},
    {"by a fixed generator's priorities", byFixedPriority},
};

constexpr uint32_t kSizes[] = {2000, 16000};

} // namespace

// Members added in an order a script or a document chooses cost about what the same members
// cost in an unrelated order: a balanced tree takes the same logarithmic walks in both (ratio
// about 1, below it for orders that stay in the cache); a tree shaped by its input walks a path
// as long as the members on each insert and lookup (ratio some 30 at 2,000 members, 200 at
// 16,000). The bound 3 is near the geometric middle at the smaller size.
TEST(PlistDict, EveryOrderOfMembersCostsWhatAnUnrelatedOrderCosts) {
    for (const Order& order : kOrders) {
        for (uint32_t size : kSizes) {
            const auto names = std::make_shared<Names>(withTail(order.members(size)));
            const auto unrelated = std::make_shared<Names>(shuffled(*names));
            const double amount = double(names->size());
            EXPECT_TRUE(test::costRatioBelow(3.0,
                                             test::Work{[unrelated] { fillAndFind(*unrelated); }, amount},
                                             test::Work{[names] { fillAndFind(*names); }, amount}))
                << order.name << ", " << size << " members";
        }
    }
}

// A document's members go in through the same tree: a document whose members come in such an
// order loads and answers lookups as fast as one in an unrelated order, in both forms.
TEST(PlistDocument, EveryOrderOfMembersLoadsAsAnUnrelatedOrderDoes) {
    for (bool binary : {false, true}) {
        for (const Order& order : kOrders) {
            const Names names = withTail(order.members(4000));
            const auto unrelated = std::make_shared<Names>(shuffled(names));
            const auto ordered = std::make_shared<Names>(names);
            const auto unrelatedDocument = std::make_shared<std::string>(documentOf(*unrelated, binary));
            const auto orderedDocument = std::make_shared<std::string>(documentOf(*ordered, binary));
            const double amount = double(names.size());
            EXPECT_TRUE(test::costRatioBelow(
                3.0, test::Work{[=] { loadAndFind(*unrelatedDocument, *unrelated); }, amount},
                test::Work{[=] { loadAndFind(*orderedDocument, *ordered); }, amount}))
                << order.name << (binary ? ", binary" : ", XML");
        }
    }
}

// Whatever order built it, the dictionary holds its members sorted, and writes the document one
// filled in order writes.
TEST(PlistDict, EveryOrderOfMembersKeepsTheSortedOrderAndTheDocuments) {
    for (const Order& order : kOrders) {
        const Names names = withTail(order.members(500));
        Names sorted = names;
        std::sort(sorted.begin(), sorted.end());
        Elem built(Element::create(tDict, nullptr, nullptr));
        Elem inOrder(Element::create(tDict, nullptr, nullptr));
        for (const std::string& name : names)
            built.addInt(name.c_str(), 1);
        for (const std::string& name : sorted)
            inOrder.addInt(name.c_str(), 1);
        ASSERT_EQ(built.getNumElems(), uint32_t(sorted.size())) << order.name;
        for (uint32_t i = 0; i < sorted.size(); ++i)
            ASSERT_STREQ(built.getElementAt(i).getName(), sorted[i].c_str()) << order.name << " at " << i;
        for (bool binary : {false, true}) {
            EXPECT_EQ(plist_test::saveToString(built.getElement(), binary),
                      plist_test::saveToString(inOrder.getElement(), binary))
                << order.name << (binary ? ", binary" : ", XML");
            Element* loaded = plist_test::loadString(documentOf(names, binary));
            EXPECT_TRUE(plist_test::treesEqual(loaded, inOrder.getElement())) << order.name;
            Element::release(loaded);
        }
        Element::release(built.getElement());
        Element::release(inOrder.getElement());
    }
}

} // namespace plist_order_test
