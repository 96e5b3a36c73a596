/*
 * Drives the page manager with scripted pages and compares what happens with an expected sequence.
 * A page copies the behaviour listed for its tag as it starts, then writes its init, update,
 * touch, back and shutdown calls into one shared log. Switches are requested and carried out by a
 * later update, while popups are pushed and closed within the call itself, so the tests mix direct
 * calls, updates and sent events. The log, the behaviour table, the atlas record and the active
 * flag are globals that the fixture resets before each test. A behaviour has to be in the table
 * before its page is created.
 */
#include "native/core/event.h"
#include "native/core/vary.h"
#include "native/graphics/material.h"
#include "native/ui/elems/uielement.h"
#include "native/ui/page/page.h"
#include "native/core/call_gate.h"
#include "native/ui/page_manager/page_manager.h"
#include "native/ui/pageprerequisites/pageprerequisites.h"
#include "tests/native/ui/ui_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/cap_row.h"
#include "tests/support/log_capture.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace page_manager_test {

std::vector<std::string> gCalls; // "<tag> <operation>" of every page, in order
// Counts constructed pages that are not yet destroyed, so a page that is closed but still waits
// for deletion is included. SetUp does not reset it: each test has to bring it back to zero
// itself.
int gLivePages = 0;

// What a test page does, set per tag before it is created.
struct Behaviour {
    std::vector<std::string> atlases;
    bool inputEnabled = true;
    // init() still does its whole work, with the root element created and onInit run, before it
    // returns false. A failing page therefore leaves something behind for shutdown() to undo.
    bool failInit = false;
    // Each handler runs inside the page method of the same name and may close that very page; an
    // empty one is skipped. Writing "class TestPage" here also declares the type, which is defined
    // further down.
    std::function<void(class TestPage*)> onInit, onUpdate, onTouch, onShutdown;
};
std::map<int, Behaviour> gBehaviours;

class TestPage : public Page {
public:
    explicit TestPage(bool popup) : mPopup(popup) { ++gLivePages; }
    ~TestPage() override { --gLivePages; }

    bool init(const PageParams& params) override {
        // Set before the first call(), which puts the tag in front of the log line; otherwise the
        // start would be logged as "-1 init".
        tag = params.type;
        // A copy, so later changes to gBehaviours do not reach a page that has started; a test
        // that wants to change a running page writes to the page's own member. A tag without an
        // entry gets a default one here.
        behaviour = gBehaviours[tag];
        call("init");
        Page::init(params);
        // The element is named after the tag, "page10" for tag 10, and TopPageName expects exactly
        // that name.
        root = UIElement::createChild(("page" + std::to_string(tag)).c_str(), UIElement::getRoot(), 0, true);
        if (behaviour.onInit) behaviour.onInit(this);
        return !behaviour.failInit;
    }
    void shutdown() override {
        call("shutdown");
        // Runs while the root element still exists. The root is removed and nulled afterwards, so
        // a null root on a page that is still allocated tells a test that its shutdown has already
        // happened.
        if (behaviour.onShutdown) behaviour.onShutdown(this);
        UIElement::remove(root);
        root = nullptr;
        Page::shutdown();
    }
    bool isPopup() const override { return mPopup; }
    void update(float) override {
        call("update");
        if (behaviour.onUpdate) behaviour.onUpdate(this);
        if (isClosed()) return; // closed by its own update: nothing more of it runs
        call("after update");
    }
    void onTouch(const app::InputEvent& event) override {
        call("touch " + std::to_string(event.type));
        if (behaviour.onTouch) behaviour.onTouch(this);
        touches += 1; // the page must still exist here
    }
    void onBack() override { call("back"); }
    bool isInputEnabled() const override { return behaviour.inputEnabled; }
    std::vector<std::string> getAtlasNames() const override { return behaviour.atlases; }
    UIElement* getRootElement() const override { return root; }

    void call(const std::string& what) { gCalls.push_back(std::to_string(tag) + " " + what); }

    int tag = -1;
    Behaviour behaviour;
    UIElement* root = nullptr;
    int touches = 0;

private:
    bool mPopup;
};

// Registers itself under its name for as long as it lives. The registry hands back the very
// pointer it was given, so the destructor has to take it out before the object goes.
class Creator : public PageCreator {
public:
    Creator(const char* name, bool popup) : mName(name), mPopup(popup) {
        // The name is already set at this point, which matters because registering asks for
        // getName() to find duplicates.
        pageprerequisites::registerCreator(this);
    }
    ~Creator() override { pageprerequisites::unregisterCreator(this); }
    const std::string& getName() const override { return mName; }
    Page* create() override { return new TestPage(mPopup); }
    void destroy(Page* page) override { delete page; }

private:
    std::string mName;
    bool mPopup;
};

// The type field carries the tag, which TestPage::init() reads back. The same helper builds popup
// results, where the type is just a number to recognise.
PageParams params(int tag) {
    PageParams p;
    p.type = tag;
    return p;
}

// Atlas name with true for a load and false for an unload, in the order the hook was called.
std::vector<std::pair<std::string, bool>> gAtlasCalls;

bool recordAtlas(const char* name, const char*, int, bool loading) {
    gAtlasCalls.emplace_back(name, loading);
    return true;
}

// Records each closed popup as its page name and the type of its result, for example "TestPopup
// 77". The manager is given a plain pointer, so a listener has to outlive the popups pushed with
// it.
class Popups : public PopupListener {
public:
    void onPopupClosed(const char* pageName, const PageParams& result) override {
        closed.push_back(std::string(pageName) + " " + std::to_string(result.type));
        if (onClosed) onClosed();
    }
    std::vector<std::string> closed;
    std::function<void()> onClosed;
};

// The answer to the manager's active query. While it is false, a requested switch stays pending.
bool gActive = true;

class PageManager : public test::DXRenderFixture {
protected:
    void SetUp() override {
        test::DXRenderFixture::SetUp();
        vary::init();
        vary::QueueInfo info{24, 0.0f, 1.0f, "app"};
        vary::createQueue(0, info);
        UIElement::initUI();
        page_manager::init();
        page_manager::setActiveQuery([] { return gActive; });
        Material::setAtlasHook(&recordAtlas);
        // These globals outlive a test, so entries left by the previous one would show up in the
        // next comparison.
        gCalls.clear();
        gBehaviours.clear();
        gAtlasCalls.clear();
        gActive = true;
    }
    void TearDown() override {
        // Comes before shutdownUI() because closing pages remove their root elements, which needs
        // the UI to be still there. The page count is checked after that, so a page leaked by a
        // test fails here.
        page_manager::shutdown();
        page_manager::setActiveQuery(nullptr);
        Material::setAtlasHook(nullptr);
        UIElement::shutdownUI();
        EXPECT_EQ(gLivePages, 0);
        vary::shutdown();
        test::DXRenderFixture::TearDown();
    }
    // Requests a page and carries the request out in one step. The same update also gives the new
    // page its first turn, so go(2) logs "2 init", "2 update" and "2 after update".
    void go(int tag, const char* name = "TestPage") {
        page_manager::setPageToGo(name, params(tag));
        page_manager::update(0.1f);
    }
    // Index 0 is the bottom of the stack. The unchecked cast holds because both creators make a
    // TestPage, and a null result stays null.
    TestPage* popup(int index) { return static_cast<TestPage*>(page_manager::getPopup(index)); }

    // As fixture members they are registered before SetUp and unregistered after TearDown, so they
    // are still there while the manager destroys its pages.
    Creator pages{"TestPage", false};
    Creator popups{"TestPopup", true};
};

// The second request replaces the first before either is carried out, so page 1 is not made at all
// and the log starts with "2 init".
TEST_F(PageManager, SwitchCreatesOnlyTheLastRequest) {
    page_manager::setPageToGo("TestPage", params(1));
    page_manager::setPageToGo("TestPage", params(2));
    EXPECT_TRUE(page_manager::isPageSwitching());
    EXPECT_EQ(page_manager::getPage(), nullptr); // not inside the caller's frame
    page_manager::update(0.1f);
    EXPECT_FALSE(page_manager::isPageSwitching());
    ASSERT_NE(page_manager::getPage(), nullptr);
    EXPECT_EQ(static_cast<TestPage*>(page_manager::getPage())->tag, 2);
    EXPECT_EQ(page_manager::getLastPageParams()->type, 2);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"2 init", "2 update", "2 after update"}));
    EXPECT_EQ(page_manager::getPage()->getName(), "TestPage");
}

TEST_F(PageManager, SwitchWaitsForTheApplicationToBeActive) {
    gActive = false;
    page_manager::setPageToGo("TestPage", params(1));
    page_manager::update(0.1f);
    EXPECT_EQ(page_manager::getPage(), nullptr);
    EXPECT_TRUE(page_manager::isPageSwitching());
    gActive = true;
    page_manager::update(0.1f);
    EXPECT_NE(page_manager::getPage(), nullptr);
}

TEST_F(PageManager, SwitchClosesPopupsTopmostFirst) {
    go(1);
    Popups listener;
    page_manager::pushPopup("TestPopup", params(10), false, &listener);
    page_manager::pushPopup("TestPopup", params(11), false, &listener);
    PageParams result = params(77);
    // Index 1 is popup 11, the top one. It closes first and reports 77; popup 10 was given no
    // result and reports the default type, 0.
    page_manager::setPopupResult(page_manager::getPopup(1), result);
    gCalls.clear();
    go(2);
    EXPECT_EQ(listener.closed, (std::vector<std::string>{"TestPopup 77", "TestPopup 0"}));
    EXPECT_EQ(page_manager::getPopupCount(), 0);
    // Both popups shut down before the page under them, and the old page shuts down before the new
    // one starts.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"11 shutdown", "10 shutdown", "1 shutdown", "2 init",
                                                "2 update", "2 after update"}));
}

// The third argument of pushPopup pauses what lies below. With popups 10 and 11 over page 1,
// pausing at 11 leaves its two log lines alone; without it the turns go 11, 10, 1.
TEST_F(PageManager, PopupsPauseThePagesBelow) {
    struct Case {
        const char* name;
        bool pauseTop;
        std::vector<std::string> updated;
    } cases[] = {
        {"the top pauses everything below", true, {"11 update", "11 after update"}},
        {"nothing paused: top down, then the page",
         false,
         {"11 update", "11 after update", "10 update", "10 after update", "1 update", "1 after update"}},
    };
    for (const Case& c : cases) {
        go(1);
        page_manager::pushPopup("TestPopup", params(10), false, nullptr);
        page_manager::pushPopup("TestPopup", params(11), c.pauseTop, nullptr);
        gCalls.clear();
        page_manager::update(0.1f);
        EXPECT_EQ(gCalls, c.updated) << c.name;
        // Empties the stack so that the next case starts with popups 10 and 11 alone.
        page_manager::closePopups(true);
    }
}

// The number after "touch" is the event type. A popup that refuses input expects an empty log: the
// touch is swallowed, not handed down to the page.
TEST_F(PageManager, InputGoesToTheTopPageOnly) {
    struct Case {
        const char* name;
        bool popup, popupEnabled;
        int type, numTouches;
        std::vector<std::string> calls;
    } cases[] = {
        {"the current page", false, true, app::ieTouchBegan, 1, {"1 touch 0"}},
        {"the top popup", true, true, app::ieTouchBegan, 1, {"11 touch 0"}},
        {"a popup refusing input keeps it from the page", true, false, app::ieTouchBegan, 1, {}},
        {"a touch without touches is dropped", false, true, app::ieTouchBegan, 0, {}},
        {"a key without touches is delivered", false, true, app::ieKeyDown, 0, {"1 touch 4"}},
    };
    go(1);
    for (const Case& c : cases) {
        Behaviour b;
        b.inputEnabled = c.popupEnabled;
        // Stored before the push, because the popup takes its copy while it starts.
        gBehaviours[11] = b;
        if (c.popup) page_manager::pushPopup("TestPopup", params(11), false, nullptr);
        gCalls.clear();
        app::InputEvent event = test::input(c.type, {1, 1});
        event.numTouches = c.numTouches;
        event::send(EVENT_INPUT, &event);
        EXPECT_EQ(gCalls, c.calls) << c.name;
        page_manager::closePopups(true);
    }
    gCalls.clear();
    page_manager::setInputLocked(true);
    app::InputEvent event = test::input(app::ieTouchBegan, {1, 1});
    event::send(EVENT_INPUT, &event);
    event::send(EVENT_BACK_PRESSED, nullptr);
    EXPECT_TRUE(gCalls.empty());
    page_manager::setInputLocked(false);
    // The same back event that was dropped under the lock now arrives, which shows that the lock
    // was what held it back.
    event::send(EVENT_BACK_PRESSED, nullptr);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"1 back"}));
}

TEST_F(PageManager, PopupStackOrderAndIteration) {
    go(1);
    for (int tag : {10, 11, 12})
        page_manager::pushPopup("TestPopup", params(tag), false, nullptr);
    Page* bottom = page_manager::getPopup(0);
    Page* top = page_manager::getPopup(2);
    // Removing 11 from 10, 11, 12 closes the gap: 12 moves from index 2 to index 1, and index 2
    // then answers null.
    page_manager::closePopup(page_manager::getPopup(1)); // the middle one
    ASSERT_EQ(page_manager::getPopupCount(), 2);
    EXPECT_EQ(page_manager::getPopup(0), bottom);
    EXPECT_EQ(page_manager::getPopup(1), top);
    EXPECT_EQ(page_manager::getPopup(2), nullptr);
    // Iteration goes upwards: null asks for the bottom popup, and the topmost one is followed by
    // null.
    EXPECT_EQ(page_manager::getNextPopup(nullptr), bottom);
    EXPECT_EQ(page_manager::getNextPopup(bottom), top);
    EXPECT_EQ(page_manager::getNextPopup(top), nullptr);
    EXPECT_EQ(page_manager::getCurrentPage(), top);
    test::AssertCapture asserts;
    // The current full-screen page is not on the popup stack, so it is reported as an invalid
    // position and the iteration ends.
    EXPECT_EQ(page_manager::getNextPopup(page_manager::getPage()), nullptr);
    EXPECT_TRUE(asserts.has("!\"Fail to iterate popups, current popup is invalid!\""));
    // Two popups still stand, so seven more would make nine. That is past the cap, and the push
    // that finds the stack full is reported.
    for (int tag = 20; tag < 27; ++tag)
        page_manager::pushPopup("TestPopup", params(tag), false, nullptr);
    EXPECT_TRUE(asserts.has("gPopups.canAdd()"));
    EXPECT_EQ(page_manager::getPopupCount(), page_manager::kMaxPopups);
}

// The popup queue, filled from empty: past the cap no page is made, nothing is kept, the refusal
// is reported once and costs less than a popup pushed (test::checkCapRow).
TEST_F(PageManager, APopupPastTheQueuesCapIsRefusedBeforeItsPageIsMade) {
    go(1);
    test::AssertCapture asserts;
    // Success is read from the popup count, which grows by one for an accepted push and stays the
    // same for a refused one.
    const auto push = [] {
        const int before = page_manager::getPopupCount();
        page_manager::pushPopup("TestPopup", params(10), false, nullptr);
        return page_manager::getPopupCount() > before;
    };
    const test::CapRow row{
        "popups",
        [&] {
            int made = 0;
            // The bound of 1000 ends the loop even if the stack had no cap, so a missing cap shows
            // as a wrong number instead of an endless run.
            while (made < 1000 && push())
                ++made;
            return made;
        },
        [] {
            page_manager::closePopups(true);
            gCalls.clear();
        },
        [&] {
            // Comparing live pages as well as the push result catches a refusal that comes after
            // the page has been made and kept.
            const int pages = gLivePages;
            return !push() && gLivePages == pages;
        },
        [] { page_manager::update(0.0f); },
        "gPopups.canAdd()",
        [] { return gLivePages; },
    };
    test::checkCapRow(row, page_manager::kMaxPopups);
    gCalls.clear();
}

// A popup holds its place on the stack while its page is made, so the pushes its start makes are
// refused before their pages are; one entry makes at most kMaxPopupsPerEntry popups, the rest
// refused before their pages are made and said once, with their count, as the entry ends; the
// next entry makes its own. Each start or close would open more: the pushes stop at 200, so that
// a chain without end shows as 200 pages made.
TEST_F(PageManager, APopupsStartAndCloseOpenABoundedNumberInsideOneEntry) {
    enum Entry { kPushOne, kCloseTop, kSwitch };
    struct Case {
        const char* name;
        int standing; // popups of the row's kind opened one by one first, each in an entry of its own
        Entry entry;
        int made;  // pages made inside the entry
        int after; // popups standing after it
        int past;  // refused past the entry's budget
    } cases[] = {
        {"a popup's start opens itself", 0, kPushOne, 8, 8, 0},
        {"a popup's start opens itself twice", 0, kPushOne, 8, 8, 0},
        {"a full-screen page's start opens ten", 0, kSwitch, 8, 8, 0},
        {"a popup's close closes the top and opens itself twice", 8, kCloseTop, 8, 8, 0},
        {"a popup's close opens the next", 8, kCloseTop, 1, 8, 0},
        {"a popup's close opens itself, then closes the top", 8, kCloseTop, 16, 0, 8},
    };
    int pushes = 0;
    const auto push = [&pushes](int tag) {
        if (++pushes < 200) page_manager::pushPopup("TestPopup", params(tag), false, nullptr);
    };
    // Behaviours for tag 30, in the order of the cases. Entry 2 stays empty because in that case
    // page 2 does the opening, with popups of tag 31.
    Behaviour rows[std::size(cases)];
    // Each start pushes the next popup before it returns, so the starts nest. Eight places are
    // taken, and the ninth push meets the full stack.
    rows[0].onInit = [&](TestPage*) {
        EXPECT_TRUE(page_manager::isEntryOpen());
        push(30);
    };
    rows[1].onInit = [&](TestPage*) {
        push(30);
        push(30);
    };
    // The eight closes nest down to the bottom popup before any of them pushes. They then ask for
    // two popups each, sixteen in all: eight fill the empty stack and the other eight meet its
    // cap, so none counts as past the budget.
    rows[3].onShutdown = [&](TestPage*) {
        page_manager::closePopups(false);
        push(30);
        push(30);
    };
    rows[4].onShutdown = [&](TestPage*) { push(30); };
    // Pushing first keeps the chain going, since the popup just opened is the next one closed. The
    // 8 standing popups and the 16 the entry may make all close, and each asks for one more: 24
    // pushes, of which 16 are made and 8 are past the budget, leaving an empty stack.
    rows[5].onShutdown = [&](TestPage*) {
        push(30);
        page_manager::closePopups(false);
    };
    Behaviour opensTen;
    opensTen.onInit = [&](TestPage*) {
        for (int i = 0; i < 10; ++i)
            push(31);
    };
    gBehaviours[2] = opensTen;
    go(1);
    for (size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        gBehaviours[30] = rows[row];
        for (int i = 0; i < c.standing; ++i)
            page_manager::pushPopup("TestPopup", params(30), false, nullptr);
        ASSERT_EQ(page_manager::getPopupCount(), c.standing) << c.name;
        test::AssertCapture asserts; // the stack's cap reached
        test::LogCapture log;
        const int pages = gLivePages;
        gCalls.clear();
        // Closing the popups of the previous case still ran their handlers, and those counted here
        // too.
        pushes = 0;
        if (c.entry == kPushOne) push(30);
        if (c.entry == kCloseTop) page_manager::closePopups(false);
        if (c.entry == kSwitch) go(2);
        // Counts starts in the log, not standing popups, so one that was opened and closed again
        // within the entry is included. A refused popup has no "init" line.
        const auto made = std::count(gCalls.begin(), gCalls.end(), "30 init") +
                          std::count(gCalls.begin(), gCalls.end(), "31 init");
        EXPECT_EQ(made, c.made) << c.name;
        EXPECT_EQ(page_manager::getPopupCount(), c.after) << c.name;
        // Closed pages must already be deleted. In the last case there are 9 pages before the
        // entry, the current one and 8 popups, and 9 - 8 + 0 = 1 after it.
        EXPECT_EQ(gLivePages, pages - c.standing + c.after) << c.name << ": pages made past the stack";
        EXPECT_EQ(log.countOf("Popups not opened: "), c.past > 0 ? 1u : 0u) << c.name;
        if (c.past > 0) {
            EXPECT_TRUE(log.contains("Popups not opened: " + std::to_string(c.past) + " past the " +
                                     std::to_string(page_manager::kMaxPopupsPerEntry) +
                                     " one call makes, the first TestPopup\n"))
                << c.name << "\n"
                << log.text();
        }
        EXPECT_FALSE(page_manager::isEntryOpen()) << c.name;
        // The full stack is the one assert allowed here; running past the entry's budget is logged
        // instead.
        for (const std::string& raised : asserts.expressions())
            EXPECT_EQ(raised, "gPopups.canAdd()") << c.name;
        gBehaviours[30] = Behaviour();
        page_manager::closePopups(true);
        page_manager::update(0.0f); // the safe point deletes what closed
        EXPECT_EQ(page_manager::getNumClosedPages(), 0) << c.name;
    }
}

TEST_F(PageManager, ClosingAPopupFromItsOwnHandlersDefersItsDeletion) {
    // Each case closes the popup from inside its own code; the page then keeps running its
    // handler (it writes to itself), which must not reach freed memory.
    struct Case {
        const char* name;
        int where; // 0 input, 1 update, 2 the listener of an earlier close
    } cases[] = {{"from its input handler", 0}, {"from its update", 1}, {"from a close listener", 2}};
    go(1);
    for (const Case& c : cases) {
        Behaviour b;
        auto closeSelf = [](TestPage* page) { page_manager::closePopup(page); };
        if (c.where == 0) b.onTouch = closeSelf;
        if (c.where == 1) b.onUpdate = closeSelf;
        gBehaviours[11] = b;
        Popups listener;
        page_manager::pushPopup("TestPopup", params(11), false, nullptr);
        // Kept to look at the page after it has closed. That works while the frame scope below is
        // open; once the scope ends the page is deleted and the pointer must not be used.
        TestPage* page = popup(0);
        {
            // The frame's turn holds the call depth, as the message loop does.
            const luaKiv::CallScope frame;
            if (c.where == 0) {
                app::InputEvent event = test::input(app::ieTouchBegan, {1, 1});
                event::send(EVENT_INPUT, &event);
                EXPECT_EQ(page->touches, 1) << c.name;
            } else if (c.where == 1) {
                gCalls.clear();
                page_manager::update(0.1f);
                // Popups update from the top down, so the popup comes before page 1. Its update
                // then stops at isClosed(), which is why no "11 after update" follows.
                EXPECT_EQ(gCalls[0], "11 update") << c.name;
                EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "11 after update"), 0) << c.name;
            } else {
                // Popup 12 goes on top of 11. closePopups(false) closes 12, its listener closes 11
                // from inside that call, and both have left the stack when the call returns.
                page_manager::pushPopup("TestPopup", params(12), false, &listener);
                listener.onClosed = [page] { page_manager::closePopup(page); };
                page_manager::closePopups(false);
            }
            EXPECT_EQ(page_manager::getPopupCount(), 0) << c.name;
            EXPECT_TRUE(page->isClosed()) << c.name;
            EXPECT_EQ(page->root, nullptr) << c.name; // shut down at once
            EXPECT_GT(page_manager::getNumClosedPages(), 0) << c.name;
        }
        // Deleted at the safe point, outside its code.
        EXPECT_EQ(page_manager::getNumClosedPages(), 0) << c.name;
        EXPECT_EQ(gLivePages, 1) << c.name;
    }
}

// Pages closed by a switch, the shutdown or a close of every popup open nothing from their
// handlers (a page's close, a popup's close, the opener told of a close); a popup closed alone still
// lets its page or its opener open the next. Each opened popup would open another as it closes:
// the pushes are counted and stop at 50, so that a close which never ends shows as 50.
TEST_F(PageManager, ClosingPagesOpenNoPopup) {
    enum Close { kSwitch, kShutdown, kAllPopups, kOnePopup };
    enum From { kPage, kPopup, kListener };
    struct Case {
        const char* name;
        Close close;
        From from;
        int pushes;      // asked for
        int popupsAfter; // standing after the close
    } cases[] = {
        {"the current page closing for a switch", kSwitch, kPage, 1, 0},
        {"a popup closing for a switch", kSwitch, kPopup, 1, 0},
        {"the opener told of a close for a switch", kSwitch, kListener, 1, 0},
        {"the current page at the shutdown", kShutdown, kPage, 1, 0},
        {"a popup at the shutdown", kShutdown, kPopup, 1, 0},
        {"a popup closed with every other", kAllPopups, kPopup, 1, 0},
        {"the opener told of a close of every popup", kAllPopups, kListener, 1, 0},
        {"a popup closed alone", kOnePopup, kPopup, 1, 1},
        {"the opener told of one close", kOnePopup, kListener, 1, 1},
    };
    for (const Case& c : cases) {
        int pushes = 0;
        Popups listener;
        // The opened popup gets the same listener, so its own close would ask for yet another one.
        // It is also pushed with pausing on, which would stop the page below from updating.
        auto open = [&] {
            if (++pushes < 50) page_manager::pushPopup("TestPopup", params(20), true, &listener);
        };
        Behaviour opener;
        opener.onShutdown = [&](TestPage*) { open(); };
        gBehaviours.clear();
        if (c.from == kPage) gBehaviours[1] = opener;
        // Tag 20 is given the handler too, so that a popup wrongly let through would go on opening
        // others as it closes.
        if (c.from == kPopup) gBehaviours[10] = gBehaviours[20] = opener;
        if (c.from == kListener) listener.onClosed = open;
        go(1);
        if (c.from != kPage) page_manager::pushPopup("TestPopup", params(10), false, &listener);
        gCalls.clear();
        test::LogCapture log;
        if (c.close == kSwitch) go(2);
        if (c.close == kShutdown) page_manager::shutdown();
        if (c.close == kAllPopups) page_manager::closePopups(true);
        if (c.close == kOnePopup) page_manager::closePopups(false);
        EXPECT_EQ(pushes, c.pushes) << c.name;
        EXPECT_EQ(page_manager::getPopupCount(), c.popupsAfter) << c.name;
        // What was asked for and is not standing must have been refused with one line: 1 - 0 = 1
        // for the closes that open nothing, and 1 - 1 = 0 for a popup closed alone.
        EXPECT_EQ(log.countOf("Popup TestPopup not opened: asked while the pages close"),
                  size_t(c.pushes - c.popupsAfter))
            << c.name;
        if (c.close == kSwitch) { // the new page runs, under no popup
            page_manager::update(0.1f);
            // One update came from go(2) and one from the line above. A popup left standing would
            // have paused page 2 and kept the count lower.
            EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "2 update"), 2) << c.name;
        }
        // The next case and TearDown both expect a running manager.
        if (c.close == kShutdown) page_manager::init();
        // Cleared first so that the closing below does not call back into the opener. The popups
        // refer to this iteration's counter and listener, so they have to be closed before the
        // loop body ends.
        listener.onClosed = nullptr;
        gBehaviours.clear();
        page_manager::closePopups(true);
        page_manager::update(0.0f); // the safe point deletes what closed
    }
}

// A switch asked while a full-screen page closes (for a switch or at the shutdown) is dropped with
// one line, and the switch under way reaches its page; one asked while a popup closes alone waits
// for the next update.
TEST_F(PageManager, ASwitchAskedWhileAPageClosesForAnotherIsDropped) {
    enum Close { kSwitch, kShutdown, kOnePopup };
    struct Case {
        const char* name;
        Close close;
        bool fromPopup;
        int pageAfter; // the current page's tag after the next update, -1 for none
        int dropped;
    } cases[] = {
        {"the current page closing for a switch", kSwitch, false, 2, 1},
        {"a popup closing for a switch", kSwitch, true, 2, 1},
        {"the current page at the shutdown", kShutdown, false, -1, 1},
        {"a popup closed alone", kOnePopup, true, 3, 0},
    };
    for (const Case& c : cases) {
        Behaviour asking;
        asking.onShutdown = [](TestPage*) { page_manager::setPageToGo("TestPage", params(3)); };
        gBehaviours.clear();
        gBehaviours[c.fromPopup ? 10 : 1] = asking;
        go(1);
        if (c.fromPopup) page_manager::pushPopup("TestPopup", params(10), false, nullptr);
        test::LogCapture log;
        if (c.close == kSwitch) go(2);
        if (c.close == kShutdown) {
            page_manager::shutdown();
            // The request made during the shutdown is not kept, so it cannot resurface once the
            // manager is started again.
            EXPECT_STREQ(page_manager::getPageNameToGo(), "") << c.name;
            page_manager::init();
        }
        if (c.close == kOnePopup) page_manager::closePopups(false);
        gBehaviours.clear();
        // Gives a request that was kept its chance. After a popup closed alone this makes page 3;
        // after a switch page 2 stays, and after the shutdown there is still no page.
        page_manager::update(0.1f);
        const auto* page = static_cast<const TestPage*>(page_manager::getPage());
        EXPECT_EQ(page ? page->tag : -1, c.pageAfter) << c.name;
        EXPECT_EQ(log.countOf("Switch to page TestPage dropped: asked while the pages close"),
                  size_t(c.dropped))
            << c.name;
        EXPECT_FALSE(page_manager::isPageSwitching()) << c.name;
    }
}

// Writes the popup count at the moment it runs, which shows how far the entry had got: "safe
// point, 1 popups" means the pushed popup was already on the stack.
void noteSafePoint(void*) {
    gCalls.push_back("safe point, " + std::to_string(page_manager::getPopupCount()) + " popups");
}

// A page's start or close asks for a step at the safe point, as a script's restart does, while
// native code enters the manager at depth 0: the step runs once the entry has returned, after all
// it does (the opener told of a close, the popup stacked); and a page started with no entry around
// it is reported.
TEST_F(PageManager, AStepAskedInsideAnEntryRunsOnceTheEntryHasReturned) {
    enum Entry { kPush, kClosePopup, kCloseAll, kCloseTop, kShutdown, kSwitch };
    const struct Case {
        const char* name;
        Entry entry;
        std::vector<std::string> calls;
    } cases[] = {
        {"a popup pushed", kPush, {"10 init", "safe point, 1 popups"}},
        {"a popup closed", kClosePopup, {"10 shutdown", "told", "safe point, 0 popups"}},
        {"every popup closed", kCloseAll, {"10 shutdown", "told", "safe point, 0 popups"}},
        {"the top popup closed", kCloseTop, {"10 shutdown", "told", "safe point, 0 popups"}},
        {"the shutdown", kShutdown, {"10 shutdown", "1 shutdown", "safe point, 0 popups"}},
        {"a switch",
         kSwitch,
         {"10 shutdown", "told", "1 shutdown", "2 init", "2 update", "2 after update",
          "safe point, 0 popups"}},
    };
    for (const Case& c : cases) {
        Behaviour asking;
        const auto ask = [](TestPage*) { luaKiv::endLater(&noteSafePoint, &gCalls); };
        if (c.entry == kPush)
            asking.onInit = ask;
        else
            asking.onShutdown = ask;
        go(1);
        Popups listener;
        listener.onClosed = [] { gCalls.push_back("told"); };
        if (c.entry != kPush) page_manager::pushPopup("TestPopup", params(10), false, &listener);
        gBehaviours[10] = asking;
        // This popup copied its behaviour when it started, so the handler has to be put into its
        // own copy. The table entry above serves the kPush case, whose popup is not made yet.
        if (c.entry != kPush) popup(0)->behaviour = asking;
        gCalls.clear();
        // With an outer call scope open, the step would wait for that scope to end instead of
        // running as the entry returns.
        ASSERT_EQ(luaKiv::getCallDepth(), 0) << c.name;
        switch (c.entry) {
        case kPush:
            page_manager::pushPopup("TestPopup", params(10), false, &listener);
            break;
        case kClosePopup:
            page_manager::closePopup(popup(0));
            break;
        case kCloseAll:
            page_manager::closePopups(true);
            break;
        case kCloseTop:
            page_manager::closePopups(false);
            break;
        case kShutdown:
            // The expected log has no "told" here: a shutdown closes the popup without calling its
            // listener, unlike the other closes in the table.
            page_manager::shutdown();
            break;
        case kSwitch:
            // The whole update is one entry, so the step asked for by the closing popup waits
            // until the new page has also had its first update.
            go(2);
            break;
        }
        EXPECT_EQ(gCalls, c.calls) << c.name;
        EXPECT_EQ(page_manager::getNumClosedPages(), 0) << c.name;
        if (c.entry == kShutdown) page_manager::init();
        gBehaviours.clear();
        page_manager::closePopups(true);
    }
    test::AssertCapture asserts;
    // Called directly, with no manager entry around it. The unknown name makes the result null, so
    // there is no page to destroy afterwards.
    EXPECT_EQ(page_manager::createPage("NoSuchPage", params(1)), nullptr);
    EXPECT_TRUE(asserts.has("a page starts under a page manager entry"));
}

TEST_F(PageManager, APageThatFailsToStartLeavesNothingBehind) {
    Behaviour failing;
    failing.failInit = true;
    failing.atlases = {"a"};
    gBehaviours[5] = failing;
    test::LogCapture log;
    go(5);
    EXPECT_EQ(page_manager::getPage(), nullptr);
    EXPECT_EQ(UIElement::getRoot()->getFirstChild(), nullptr); // its root element is gone
    // The failed start is followed by a shutdown, which is what removes the root element that
    // init() had already created.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"5 init", "5 shutdown"}));
    EXPECT_TRUE(log.contains("Page 'TestPage' failed to start"));
    page_manager::pushPopup("TestPopup", params(5), false, nullptr);
    EXPECT_EQ(page_manager::getPopupCount(), 0);
    // The page and the popup both listed atlas "a", and they share one record. It stays in the
    // list, but its use count is back at zero.
    ASSERT_EQ(Page::getAtlasInfos().size(), 1u);
    EXPECT_EQ(Page::getAtlasInfos()[0].wantedUseCount, 0);
    go(1, "NoSuchPage");
    EXPECT_TRUE(log.contains("Error: Couldn't create page by name NoSuchPage"));
    EXPECT_EQ(page_manager::getPage(), nullptr);
}

TEST_F(PageManager, TopPageName) {
    EXPECT_EQ(page_manager::getTopPageName(), nullptr); // no page
    go(1);
    // The name is that of the page's root element, "page1", not the name "TestPage" it was
    // requested by.
    EXPECT_STREQ(page_manager::getTopPageName(), "page1");
    page_manager::pushPopup("TestPopup", params(10), false, nullptr);
    EXPECT_STREQ(page_manager::getTopPageName(), "page10");
    UIElement::remove(popup(0)->root); // a page whose tree is gone has no name
    EXPECT_EQ(page_manager::getTopPageName(), nullptr);
    // The element was removed behind the page's back, so the stale pointer has to go before the
    // page's shutdown() passes root to remove() again.
    popup(0)->root = nullptr;
}

TEST_F(PageManager, RequestedNames) {
    // Lengths at and past the limit. 31 characters are kept whole but already reported, since the
    // length has to be below the limit; 40 characters are reported and cut to the first 31.
    const std::string name31(31, 'p'), name40(40, 'q');
    struct Case {
        const char* name;
        std::string expected;
        bool reported;
    } cases[] = {
        {"TestPage", "TestPage", false},
        {nullptr, "", true},
        {"", "", true},
        {name31.c_str(), name31, true},
        {name40.c_str(), name40.substr(0, 31), true},
    };
    for (const Case& c : cases) {
        test::AssertCapture asserts;
        page_manager::setPageToGo(c.name, params(3));
        EXPECT_EQ(page_manager::getPageNameToGo(), c.expected) << (c.name ? c.name : "null");
        EXPECT_EQ(asserts.has("name && *name && strlen(name) < gPageNameToGo.maxLength()"), c.reported)
            << (c.name ? c.name : "null");
        page_manager::update(0.0f); // carries the request out (or finds none)
        // The request is used up even when its name matches no creator, so it is not tried again
        // on later updates.
        EXPECT_STREQ(page_manager::getPageNameToGo(), "");
    }
}

TEST_F(PageManager, AtlasesStayLoadedAcrossASwitchThatKeepsThem) {
    Behaviour a, b, w, none;
    a.atlases = {"x", "y"};
    b.atlases = {"y", "z"};
    w.atlases = {"w"};
    gBehaviours[1] = a;
    gBehaviours[2] = b;
    gBehaviours[3] = w;
    gBehaviours[4] = none;
    go(1);
    EXPECT_EQ(gAtlasCalls, (std::vector<std::pair<std::string, bool>>{{"x", true}, {"y", true}}));
    gAtlasCalls.clear();
    // Both pages want "y", so no call is made for it. The unload of "x" comes before the load of
    // "z".
    go(2);
    EXPECT_EQ(gAtlasCalls, (std::vector<std::pair<std::string, bool>>{{"x", false}, {"z", true}}));
    gAtlasCalls.clear();
    page_manager::pushPopup("TestPopup", params(3), false, nullptr);
    page_manager::closePopups(true);
    EXPECT_EQ(gAtlasCalls, (std::vector<std::pair<std::string, bool>>{{"w", true}})); // stays after the close
    gAtlasCalls.clear();
    go(4); // no atlases of its own: unloads what nobody wants
    EXPECT_EQ(gAtlasCalls,
              (std::vector<std::pair<std::string, bool>>{{"y", false}, {"z", false}, {"w", false}}));
}

TEST_F(PageManager, CreatorRegistry) {
    test::AssertCapture asserts;
    // Takes the name already held by the fixture's creator. The duplicate is reported and not
    // stored, so looking up "TestPage" still finds the first one.
    Creator second("TestPage", false);
    EXPECT_TRUE(asserts.has("creator && !get(creator->getName())"));
    EXPECT_EQ(pageprerequisites::get("TestPage"), &pages); // the first one
    pageprerequisites::registerCreator(nullptr);
    EXPECT_EQ(pageprerequisites::getAt(pageprerequisites::getCount()), nullptr);
    EXPECT_EQ(pageprerequisites::get("testpage"), nullptr);
    // Made directly and not started, so it has to be given back through Page::destroy() for the
    // live count to return to zero.
    Page* made = Page::create("TestPopup");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getCreator(), &popups);
    Page::destroy(made);
    // No creator made this page, so it has no name to report. It is destroyed at the end of the
    // test body, before TearDown checks the count.
    TestPage loose(false);
    EXPECT_EQ(loose.getName(), "");
}

// Needs no manager, so it runs without the fixture. Six bytes are stored and the size is then
// lowered to 3, which makes "abc" the used part and "def" bytes that must not be copied.
TEST(PageParamsCopy, CopiesTheUsedBytesOnly) {
    PageParams a;
    a.type = 7;
    ASSERT_TRUE(a.setData("abcdef", 6));
    a.size = 3;
    PageParams b;
    // Fills the target with non-zero bytes, so reading "abc" back as a string works only if the
    // assignment also writes a zero after the three copied bytes.
    std::memset(b.data, 'z', sizeof(b.data));
    b = a;
    EXPECT_EQ(b.type, 7);
    EXPECT_EQ(b.size, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data)), "abc");
    b.clear();
    // clear() empties the data and leaves the type alone.
    EXPECT_EQ(b.type, 7);
    EXPECT_EQ(b.size, 0);
    EXPECT_EQ(b.data[0], 0);
    a.size = 5000; // a size beyond the block never copies past it
    PageParams c = a;
    EXPECT_EQ(c.size, PageParams::kDataSize);
    // One byte more than the block holds is refused. The source is a short literal, so the size
    // has to be checked before anything is read from it.
    EXPECT_FALSE(c.setData("x", PageParams::kDataSize + 1));
}

} // namespace page_manager_test
