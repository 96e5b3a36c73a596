// The popup queue: order and unique keys, replacement in place, removal, ranges, cut keys, and
// the copies it keeps of the documents it is given.
#include "sources/tools/popup_queue.h"

#include "native/core/plist/element.h"
#include "native/core/plist/plist.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace popup_queue_test {

namespace queue = gameAPI::popupQueue;

// A document {"v": value}, owned by the test.
struct Doc {
    explicit Doc(int value) : root(plist::Element::create(plist::tDict, nullptr, nullptr)) {
        plist::Elem(root).addInt("v", value);
    }
    ~Doc() { plist::Element::release(root); }
    Doc(const Doc&) = delete;
    Doc& operator=(const Doc&) = delete;
    plist::Elem elem() const { return plist::Elem(root); }
    plist::Element* root;
};

// The queue as "key=v key=v ...", "-" for an entry without a document.
std::string shown() {
    std::string text;
    for (size_t i = 0; i < queue::size(); ++i) {
        const plist::Elem info = queue::infoAt(i);
        text += (i ? " " : "") + std::string(queue::keyAt(i)) + "=" +
                (info.isValid() ? std::to_string(info.getElement("v").getInt(-1)) : "-");
    }
    return text;
}

class PopupQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        plist::init();
        queue::clear();
    }
    void TearDown() override { queue::clear(); }
};

TEST_F(PopupQueueTest, OperationsKeepOrderAndOneEntryPerKey) {
    Doc x(1), y(2), z(3);
    const struct {
        const char* name;
        std::function<void()> step;
        const char* queue;
    } cases[] = {
        {"append", [&] { EXPECT_TRUE(queue::add("a", x.elem())); }, "a=1"},
        {"append another", [&] { EXPECT_TRUE(queue::add("b", y.elem())); }, "a=1 b=2"},
        {"a known key keeps its place", [&] { EXPECT_TRUE(queue::add("a", z.elem())); }, "a=3 b=2"},
        {"the same document twice keeps it", [&] { EXPECT_TRUE(queue::add("a", z.elem())); }, "a=3 b=2"},
        {"no document", [&] { EXPECT_TRUE(queue::add("c", plist::Elem())); }, "a=3 b=2 c=-"},
        {"a null key is refused", [&] { EXPECT_FALSE(queue::add(nullptr, x.elem())); }, "a=3 b=2 c=-"},
        {"keys compare exactly", [&] { EXPECT_TRUE(queue::add("A", x.elem())); }, "a=3 b=2 c=- A=1"},
        {"remove the first", [] { queue::remove("a"); }, "b=2 c=- A=1"},
        {"remove an unknown key", [] { queue::remove("zz"); }, "b=2 c=- A=1"},
        {"remove a null key", [] { queue::remove(nullptr); }, "b=2 c=- A=1"},
        {"remove the last", [] { queue::remove("A"); }, "b=2 c=-"},
        {"clear", [] { queue::clear(); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.step();
        EXPECT_EQ(shown(), c.queue);
    }
}

TEST_F(PopupQueueTest, PositionsOutsideTheQueueGiveNothing) {
    Doc x(1);
    queue::add("a", x.elem());
    queue::add("b", x.elem());
    for (size_t index : {size_t(2), size_t(5), size_t(-1)}) {
        EXPECT_STREQ(queue::keyAt(index), "") << index;
        EXPECT_FALSE(queue::infoAt(index).isValid()) << index;
    }
    EXPECT_EQ(queue::indexOf("b"), 1);
    EXPECT_EQ(queue::indexOf("c"), -1);
    EXPECT_EQ(queue::indexOf(nullptr), -1);
}

TEST_F(PopupQueueTest, LongKeysAreReportedAndCutOnACharacterBoundary) {
    Doc x(1);
    const struct {
        std::string key;
        std::string stored;
        bool reported;
    } cases[] = {
        {std::string(31, 'k'), std::string(31, 'k'), false},
        {std::string(40, 'k'), std::string(31, 'k'), true},
        // 30 bytes, then a two-byte character that would end at byte 32
        {std::string(30, 'k') + "\xc3\xa9", std::string(30, 'k'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        queue::clear();
        test::AssertCapture asserts;
        EXPECT_TRUE(queue::add(c.key.c_str(), x.elem()));
        EXPECT_EQ(queue::keyAt(0), c.stored);
        EXPECT_EQ(asserts.has("!*p"), c.reported);
        for (const test::RaisedAssert& raised : asserts.raised())
            EXPECT_FALSE(raised.fatal);
        // The cut key names the entry.
        queue::add(c.key.c_str(), x.elem());
        EXPECT_EQ(queue::size(), 1u);
    }
}

// The queue keeps copies: the caller's tree stays the caller's, and an entry's own document handed
// back under its key keeps its content.
TEST_F(PopupQueueTest, TheQueueKeepsCopiesOfTheDocuments) {
    {
        Doc x(7);
        queue::add("a", x.elem());
        EXPECT_NE(queue::infoAt(0).getElement(), x.root);
        plist::Elem(x.root).addInt("v", 8); // the caller changes its tree, then frees it
    }
    EXPECT_EQ(shown(), "a=7");
    // The stored document itself, also a member of it, under its own key and under another.
    EXPECT_TRUE(queue::add("a", queue::infoAt(0)));
    EXPECT_EQ(shown(), "a=7");
    queue::infoAt(0).addDict("inner").addInt("v", 9);
    EXPECT_TRUE(queue::add("b", queue::infoAt(0).getElement("inner")));
    EXPECT_TRUE(queue::add("a", queue::infoAt(0)));
    EXPECT_EQ(shown(), "a=7 b=9");
    EXPECT_EQ(queue::infoAt(0).getElement("inner").getElement("v").getInt(0), 9);
    // A replaced document goes: a handle on it no longer resolves.
    const plist::ElementRef old = queue::infoAt(0).getElement()->getRef();
    Doc z(3);
    queue::add("a", z.elem());
    EXPECT_EQ(plist::Element::resolve(old), nullptr);
    EXPECT_EQ(shown(), "a=3 b=9");
}

// The copies are kept as what scripts keep: charged while queued, refused with one line past the
// scripts' share, given back as they go. Before, they were charged nothing.
TEST_F(PopupQueueTest, TheCopiesAreChargedAsWhatScriptsKeep) {
    struct LowTotal {
        LowTotal() { ledger::_setTotal(4u << 20); }
        ~LowTotal() { ledger::_setTotal(0); }
    } low;
    const uint64_t before = ledger::charged(plist::Kept::scripts);
    Doc large(1);
    const std::string text(100000, 'x');
    for (int i = 0; i < 4; ++i)
        plist::Elem(large.root).addString(("text" + std::to_string(i)).c_str(), text.c_str());
    bool refused = false;
    for (int i = 0; i < 64 && !refused; ++i) {
        const test::LogCapture log;
        const std::string key = "k" + std::to_string(i);
        if (queue::add(key.c_str(), large.elem())) {
            EXPECT_GT(ledger::charged(plist::Kept::scripts), before + (i + 1) * 4 * text.size());
            continue;
        }
        refused = true;
        EXPECT_EQ(log.countOf("\n"), 1u) << log.text();
        EXPECT_TRUE(log.contains("would pass what the program keeps (script documents")) << log.text();
    }
    EXPECT_TRUE(refused);
    EXPECT_LE(ledger::charged(plist::Kept::scripts), ledger::shareOf(plist::Kept::scripts));
    queue::clear();
    EXPECT_EQ(ledger::charged(plist::Kept::scripts), before);
}

// The copy's door judges the scripts' share; its load meets what the scripts hold then. A copy
// that load refuses leaves the entry it would have replaced as it was, with one line.
TEST_F(PopupQueueTest, ACopyItsLoadRefusesKeepsTheOldEntry) {
    struct LowTotal {
        LowTotal() { ledger::_setTotal(4u << 20); }
        ~LowTotal() { ledger::_setTotal(0); }
    } low;
    const Doc old(1);
    ASSERT_TRUE(queue::add("a", old.elem()));
    plist::Element* held = plist::createKeptOnHeap(plist::tDict, plist::Kept::scripts);
    ASSERT_NE(held, nullptr);
    ASSERT_TRUE(plist::Elem(held).addString("held", std::string(500000, 'h').c_str()).isValid());
    Doc large(2);
    plist::Elem(large.root).addString("text", std::string(400000, 'x').c_str());
    {
        const test::LogCapture log;
        EXPECT_FALSE(queue::add("a", large.elem()));
        EXPECT_EQ(log.countOf("\n"), 1u) << log.text();
        EXPECT_TRUE(log.contains("would pass what the program keeps (script documents")) << log.text();
    }
    EXPECT_EQ(shown(), "a=1");
    plist::Element::release(held);
    EXPECT_TRUE(queue::add("a", large.elem()));
    EXPECT_EQ(shown(), "a=2");
}

} // namespace popup_queue_test
