#include "native/tools/simple_list_auto.h"

#include <gtest/gtest.h>

#include <string>

namespace simple_list_auto_test {

struct Node : SimpleListAuto<Node> {
    explicit Node(char n) : name(n) {}
    char name;
};

std::string walk(const Node* first) {
    std::string out;
    for (const Node* n = first; n; n = n->getNext()) {
        out += n->name;
        if (n->getNext() && n->getNext()->getPrev() != n) out += '!'; // broken back link
    }
    return out;
}

TEST(SimpleListAuto, LinksUnlinksAndMovesChains) {
    Node a('a'), b('b'), c('c'), d('d'), e('e');
    b.linkAfter(&a);
    c.linkAfter(&b);
    EXPECT_EQ(walk(&a), "abc");
    d.linkAfter(&a); // in the middle
    EXPECT_EQ(walk(&a), "adbc");
    b.unlink();
    EXPECT_EQ(walk(&a), "adc");
    EXPECT_FALSE(b.isLinked());
    c.linkAfter(&e); // moved into another chain
    EXPECT_EQ(walk(&a), "ad");
    EXPECT_EQ(walk(&e), "ec");
    b.linkAfter(&e);
    EXPECT_EQ(walk(&e), "ebc");
    e.linkChainAfter(&d); // a first node takes its chain along
    EXPECT_EQ(walk(&a), "adebc");
    Node f('f');
    b.linkChainAfter(&f); // a node in the middle ends the chain before it
    EXPECT_EQ(walk(&a), "ade");
    EXPECT_EQ(walk(&f), "fbc");
    f.linkChainAfter(&c); // into its own chain: refused
    EXPECT_EQ(walk(&f), "fbc");
    EXPECT_TRUE(f.chainContains(&c));
    EXPECT_FALSE(c.chainContains(&a));
}

TEST(SimpleListAuto, DestructorUnlinks) {
    Node a('a'), c('c');
    {
        Node b('b');
        b.linkAfter(&a);
        c.linkAfter(&b);
        EXPECT_EQ(walk(&a), "abc");
    }
    EXPECT_EQ(walk(&a), "ac");
    EXPECT_EQ(c.getPrev(), &a);
}

} // namespace simple_list_auto_test
