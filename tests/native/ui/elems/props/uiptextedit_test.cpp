/*
 * Drives the editable text property against a fake of the platform's text field. The fixture
 * installs showField and hideField as the platform hooks, and both work on the one global gField.
 * A test starts an edit, then types into or closes gField, which calls the property back as its
 * listener. Results are read from the element's text property, the recorded fonts and events, and
 * the root's position. In the events, code 1 marks the start of an edit, 3 its close, and 2
 * follows 3 when Enter closed it.
 */
#include "native/core/object_handles.h"
#include "native/core/platform.h"
#include "native/graphics/2d/sprite.h"
#include "native/ui/elems/props/uipscroller.h"
#include "native/ui/elems/props/uiptext.h"
#include "native/ui/elems/props/uiptextedit.h"
#include "native/ui/elems/uielement.h"
#include "tests/native/ui/ui_fixture.h"
#include "tests/native/ui/ui_text_fixture.h"
#include "tests/support/assert_capture.h"

#include <string>
#include <vector>

namespace uiptextedit_test {

using math::Vec2;
using test::input;

// The platform's text field as the hooks see it: one field at a time; opening one closes the
// open one, which reports its close first.
struct FakeField {
    bool open = false;
    bool refuse = false;
    int x = 0, y = 0, width = 0, height = 0;
    std::string fontName, text, holder;
    int fontSize = 0, maxLength = 0, keyboardType = 0;
    int32_t color = 0;
    bool centred = false, capitalize = false, option = false;
    // Borrowed from the property that opened the field and set while the field is open; close()
    // clears it before making the call.
    platform::TextFieldListener* listener = nullptr;
    // Counts the fields really opened. A refused request leaves it alone, so a test can tell a
    // refusal from a field that opened and closed again.
    int opened = 0;

    // The player types: the listener hears each change.
    void type(const std::string& typed) {
        // The text is stored even with no field open, but the listener hears of it only while one
        // is.
        text = typed;
        if (open && listener) listener->onTextFieldChanged(text.c_str());
    }
    void close(bool byEnter) {
        if (!open) return;
        // The field is marked closed and its listener dropped before the callback runs. A listener
        // may remove the element from inside that callback, and a hide request arriving then finds
        // nothing open instead of reporting a second close.
        open = false;
        platform::TextFieldListener* to = listener;
        listener = nullptr;
        // The call goes through the local copy because the member is already null here.
        to->onTextFieldClosed(text.c_str(), byEnter);
    }
};
// The hooks are plain functions without a context argument, so they share their state with the
// tests through this global.
FakeField gField;

// Stands in for the platform's show call and keeps the arguments for the tests to compare. The
// unnamed bool is not recorded.
bool showField(int x, int y, int width, int height, const char* fontName, int fontSize, int maxLength,
               const char* text, const char* holder, int32_t color, platform::TextFieldListener* listener,
               int keyboardType, bool centred, bool, bool capitalize, bool option) {
    // Refusal is checked first, so a refused request neither closes the field already open nor
    // raises the count.
    if (gField.refuse) return false;
    // Must come before the new values are stored: the close reports to the old listener with the
    // old text, and both are overwritten below.
    gField.close(false);
    gField.open = true;
    gField.x = x, gField.y = y, gField.width = width, gField.height = height;
    gField.fontName = fontName, gField.fontSize = fontSize, gField.maxLength = maxLength;
    gField.text = text, gField.holder = holder, gField.color = color, gField.listener = listener;
    gField.keyboardType = keyboardType, gField.centred = centred, gField.capitalize = capitalize;
    gField.option = option;
    ++gField.opened;
    return true;
}

// A hide counts as a close without Enter, so the listeners get code 3 and no code 2. The result
// tells whether there was a field to close.
bool hideField() {
    if (!gField.open) return false;
    gField.close(false);
    return true;
}

class TextEditTest : public test::UITree {
protected:
    void SetUp() override {
        test::UITree::SetUp();
        // The global outlives each test, so text, the refuse flag or a listener from the test
        // before must not leak into this one.
        gField = FakeField{};
        platform::setShowTextFieldCallback(&showField);
        platform::setHideTextFieldCallback(&hideField);
        // Listening at the root gathers the events of every element below it, with paths relative
        // to the root.
        root->addListener(&events);
    }
    // The hooks are cleared last, so hideField is still installed while the base class takes its
    // tree down. The recorder leaves first, while the root is certain to exist.
    void TearDown() override {
        root->removeListener(&events);
        test::UITree::TearDown();
        platform::setShowTextFieldCallback(nullptr);
        platform::setHideTextFieldCallback(nullptr);
    }
    // An editable element with a white text property and a holder.
    UIPTextEdit* field(UIElement* parent, Vec2 position, const char* text = "", const char* holder = "name") {
        // The element is 40 by 12, sizes that the field rectangle and the tap tests rely on.
        UIElement* e = child(parent, "name", position, {40, 12});
        // The text property has to exist before the edit is set up, as setup reports a failure on
        // an element without one.
        e->text()->setup("x", "Bender", 10, 0xFFFFFFFFu, {0, 0}, UIPText::cmDockCenter, false, false);
        UIPTextEdit* edit = e->textEdit();
        edit->setup(UIPTextEdit::ktDefault, 16, text, holder, {0, 0}, false, false);
        return edit;
    }
    static UIPText* textOf(UIPTextEdit* edit) { return edit->getOwner()->text(); }

    // Keeps the last text rendered and the number of renders, which is how the tests see what an
    // element shows.
    test::ScopedTextFonts fonts;
    test::EventRecorder events;
};

// Text wins over the holder, and a null text counts as an empty one. With both empty, setup
// returns false and renders nothing, so the colour stays white.
TEST_F(TextEditTest, SetupShowsTheTextOrTheGreyHolder) {
    struct Case {
        const char* name;
        const char* text;
        const char* holder;
        bool result;
        const char* shown; // the last text rendered; null when none was
        uint32_t colour;
    } cases[] = {
        {"holder in grey", "", "name", true, "name", UIPTextEdit::kHolderColor},
        {"text in the saved colour", "Ann", "name", true, "Ann", 0xFFFFFFFFu},
        {"null text: the holder", nullptr, "name", true, "name", UIPTextEdit::kHolderColor},
        {"neither: nothing changes", "", "", false, nullptr, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        UIElement* e = child(root, "e", {0, 0}, {40, 12});
        e->text()->setup("x", "Bender", 10, 0xFFFFFFFFu, {0, 0}, UIPText::cmDockCenter, false, false);
        // The text property's own setup may have rendered "x". Clearing here makes an empty
        // lastText mean that the edit's setup rendered nothing.
        fonts.lastText.clear();
        UIPTextEdit* edit = e->textEdit();
        EXPECT_EQ(edit->setup(UIPTextEdit::ktDefault, 16, c.text, c.holder, {0, 0}, false, false), c.result)
            << c.name;
        EXPECT_EQ(fonts.lastText, c.shown ? c.shown : "") << c.name;
        EXPECT_EQ(e->text()->getFontColor(), c.colour) << c.name;
        EXPECT_EQ(edit->getText(), std::string(c.text ? c.text : "")) << c.name;
        UIElement::remove(e);
    }
}

// The two refusals leave different traces. Without a text property the keyboard type is still
// stored, while an out-of-range type is reported and the earlier one is kept.
TEST_F(TextEditTest, SetupRefusals) {
    UIElement* bare = child(root, "bare", {0, 0}, {40, 12});
    test::AssertCapture asserts;
    EXPECT_FALSE(bare->textEdit()->setup(UIPTextEdit::ktNumeric, 4, "1", "", {0, 0}, false, false));
    EXPECT_TRUE(asserts.has("mOwner->hasProp<UIPText>()"));
    EXPECT_FALSE(bare->hasProp<UIPText>()) << "the text property is not made by the text edit";
    EXPECT_EQ(bare->textEdit()->getKeyboardType(), UIPTextEdit::ktNumeric);
    // The list is compared whole further down, so the first report must go. It also means that the
    // valid setup inside field() may report nothing.
    asserts.clear();
    UIPTextEdit* edit = field(root, {0, 20});
    edit->setup(7, 4, "1", "", {0, 0}, false, false);
    EXPECT_EQ(asserts.expressions(), std::vector<std::string>{"keyboardType < numKeyboardTypes"});
    EXPECT_EQ(edit->getKeyboardType(), UIPTextEdit::ktDefault) << "the old type stays";
}

TEST_F(TextEditTest, StartEditOpensTheFieldOverTheElement) {
    UIElement* panel = child(root, "panel", {10, 20}, {60, 40});
    UIPTextEdit* edit = field(panel, {5, 6}, "Ann");
    // Worked through: the panel at (10, 20) plus the element at (5, 6) gives (15, 26). The offset
    // makes that (16.5, 23.3), which reaches the platform as whole pixels (16, 23), with the size
    // unchanged at 40 by 12.
    edit->setCorrectOffset({1.5f, -2.7f});
    edit->setCapitalize(true);
    ASSERT_TRUE(edit->startEdit());
    EXPECT_TRUE(gField.open);
    EXPECT_EQ(gField.listener, static_cast<platform::TextFieldListener*>(edit));
    EXPECT_EQ((std::vector<int>{gField.x, gField.y, gField.width, gField.height}),
              (std::vector<int>{16, 23, 40, 12}));
    EXPECT_EQ(gField.fontName, "Bender");
    EXPECT_EQ(gField.fontSize, 10);
    EXPECT_EQ(gField.maxLength, 16);
    EXPECT_EQ(gField.text, "Ann");
    EXPECT_EQ(gField.holder, "name");
    // The hook takes the colour as a signed number, so it is cast back before being compared with
    // the unsigned constant.
    EXPECT_EQ(uint32_t(gField.color), 0xFFFFFFFFu);
    EXPECT_TRUE(gField.centred);
    EXPECT_TRUE(gField.capitalize);
    EXPECT_FALSE(textOf(edit)->getTextSprite()->isVisible()) << "the field shows the text while editing";
    // The path leaves out the listening root itself, hence "panel.name". The last two numbers are
    // the event's code and value.
    EXPECT_EQ(events.events, (std::vector<test::SeenEvent>{{"panel.name", UIProp::kTextEdit, 1, 0}}));
}

// Each row prepares an element on which one condition for editing fails. The reports are compared
// as a whole list, so a refusal may give just the one named, and it must open no field and send no
// event.
TEST_F(TextEditTest, StartEditRefusals) {
    struct Case {
        const char* name;
        const char* report; // null: refused without a report
        std::function<UIPTextEdit*()> make;
    } cases[] = {
        {"before setup", "mKeyboardType < numKeyboardTypes",
         [&] {
             UIElement* e = child(root, "e", {0, 0}, {40, 12});
             // Gives the element a text property without touching the edit's setup, so the unset
             // keyboard type is what stops startEdit.
             e->text()->change("x");
             return e->textEdit();
         }},
        {"hidden", "mOwner->isVisible()",
         [&] {
             UIPTextEdit* edit = field(root, {0, 0});
             edit->getOwner()->setVisible(false);
             return edit;
         }},
        {"without a text property", "mOwner->hasProp<UIPText>()",
         [&] {
             UIElement* e = child(root, "e", {0, 0}, {40, 12});
             // Lives until the lambda returns, which keeps setup's report out of the capture that
             // the loop opens around startEdit.
             test::AssertCapture quiet; // setup's own report
             e->textEdit()->setup(0, 0, "a", "", {0, 0}, false, false);
             return e->textEdit();
         }},
        {"while editing", "!mInEdit",
         [&] {
             UIPTextEdit* edit = field(root, {0, 0});
             // This first start succeeds and leaves a field open; the one made by the loop is the
             // one refused.
             edit->startEdit();
             return edit;
         }},
        {"the platform has no field", nullptr,
         [&] {
             gField.refuse = true;
             return field(root, {0, 0});
         }},
    };
    for (const Case& c : cases) {
        UIPTextEdit* edit = c.make();
        // Read after make() has run, because the "while editing" row has already opened a field
        // and sent its start event by then.
        events.events.clear();
        const int opened = gField.opened;
        test::AssertCapture asserts;
        EXPECT_FALSE(edit->startEdit()) << c.name;
        EXPECT_EQ(asserts.expressions(),
                  c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(gField.opened, opened) << c.name;
        EXPECT_TRUE(events.events.empty()) << c.name;
        // Undone for each row, as the flag sits in the shared field and would refuse the fields of
        // later rows too.
        gField.refuse = false;
        UIElement::remove(edit->getOwner());
    }
}

TEST_F(TextEditTest, TypingShowsTheTextAndAnEmptyTextTheHolder) {
    // The lists run in parallel: after typed[i] has been entered, shown[i] is the last text
    // rendered and colours[i] the font colour.
    struct Case {
        const char* name;
        bool showEmpty;
        std::vector<std::string> typed;
        std::vector<std::string> shown; // rendered after each change
        std::vector<uint32_t> colours;
    } cases[] = {
        {"typing three letters",
         false,
         {"A", "An", "Ann"},
         {"A", "An", "Ann"},
         {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},
        {"deleting everything shows the holder",
         false,
         {"A", ""},
         {"A", "name"},
         {0xFFFFFFFFu, UIPTextEdit::kHolderColor}},
        {"an emptied text stays empty in white", true, {"A", ""}, {"A", "A"}, {0xFFFFFFFFu, 0xFFFFFFFFu}},
    };
    for (const Case& c : cases) {
        UIElement* e = child(root, "e", {0, 0}, {40, 12});
        e->text()->setup("x", "Bender", 10, 0xFFFFFFFFu, {0, 0}, UIPText::cmDockCenter, false, false);
        UIPTextEdit* edit = e->textEdit();
        // Editing starts with no text, so the grey holder is showing and the first letter has to
        // bring the white back.
        edit->setup(UIPTextEdit::ktDefault, 16, "", "name", {0, 0}, c.showEmpty, false);
        ASSERT_TRUE(edit->startEdit()) << c.name;
        for (size_t i = 0; i < c.typed.size(); ++i) {
            gField.type(c.typed[i]);
            EXPECT_EQ(edit->getText(), c.typed[i]) << c.name;
            // With showEmpty the second entry is still "A": deleting the letter renders nothing
            // new, so the recorder keeps the earlier text.
            EXPECT_EQ(fonts.lastText, c.shown[i]) << c.name << " " << i;
            EXPECT_EQ(textOf(edit)->getFontColor(), c.colours[i]) << c.name << " " << i;
        }
        if (c.showEmpty) {
            // With showEmpty an emptied text has no sprite at all, neither a blank one nor the
            // holder.
            EXPECT_EQ(textOf(edit)->getTextSprite(), nullptr) << c.name;
        }
        UIElement::remove(edit->getOwner());
    }
}

// The close is announced before Enter, so a listener that handles code 2 has already seen code 3.
// Either way the typed text is kept and the sprite hidden at the start is visible again.
TEST_F(TextEditTest, ClosingSendsItsEvents) {
    struct Case {
        const char* name;
        bool byEnter;
        std::vector<int> codes;
    } cases[] = {{"Enter", true, {1, 3, 2}}, {"a click elsewhere", false, {1, 3}}};
    for (const Case& c : cases) {
        UIPTextEdit* edit = field(root, {0, 0});
        // Drops what the previous row recorded, so the codes begin with this row's start event.
        events.events.clear();
        ASSERT_TRUE(edit->startEdit());
        gField.type("Bob");
        gField.close(c.byEnter);
        EXPECT_EQ(events.codes(), c.codes) << c.name;
        EXPECT_FALSE(edit->isInEdit());
        EXPECT_EQ(edit->getText(), std::string("Bob"));
        EXPECT_TRUE(textOf(edit)->getTextSprite()->isVisible()) << c.name;
        UIElement::remove(edit->getOwner());
    }
}

// Removes the element whose close it hears.
struct RemoveOnClose : test::EventRecorder {
    bool onCustomPropEvent(UIElement* source, const char* path, int type, int code, int value) override {
        test::EventRecorder::onCustomPropEvent(source, path, type, code, value);
        // Acts between the two events of an Enter close: code 3 has been sent and code 2 would
        // come next.
        if (type == UIProp::kTextEdit && code == 3) UIElement::remove(source);
        return false;
    }
};

// An Enter close normally gives 1, 3, 2. Here the element is removed in the handler of 3, so the
// property has to notice this after the call and leave out the 2.
TEST_F(TextEditTest, ListenerRemovingTheElementOnCloseGetsNoEnterEvent) {
    UIPTextEdit* edit = field(root, {0, 0});
    UIElement* owner = edit->getOwner();
    RemoveOnClose remover;
    root->addListener(&remover);
    ASSERT_TRUE(edit->startEdit());
    gField.close(true);
    EXPECT_EQ(remover.codes(), (std::vector<int>{1, 3}));
    // The pointer may still be read, because a removed element keeps its memory until
    // flushRemoved.
    EXPECT_TRUE(owner->isRemoved());
    root->removeListener(&remover);
}

// What a listener does to the panel when it hears the field close: remove it through its script
// handle, as a page script does, remove it by pointer, or empty it.
enum class OnClose { RemoveByHandle, RemoveByPointer, EmptyPanel };

struct PanelOnClose : test::EventRecorder {
    bool onCustomPropEvent(UIElement* source, const char* path, int type, int code, int value) override {
        // Recorded before the action, so the close is in the list even when the action removes
        // things.
        test::EventRecorder::onCustomPropEvent(source, path, type, code, value);
        if (type != UIProp::kTextEdit || code != 3) return false;
        if (action == OnClose::RemoveByHandle) {
            // A handle stops resolving once its element's removal has begun. A panel already on
            // its way out is therefore skipped quietly, whereas the pointer branch below reaches
            // remove() and is reported.
            if (auto* found = static_cast<UIElement*>(luaKiv::resolveHandle(handle)))
                UIElement::remove(found);
        } else if (action == OnClose::RemoveByPointer) {
            UIElement::remove(panel);
        } else {
            panel->removeChildren(true);
        }
        return false;
    }
    OnClose action = OnClose::RemoveByHandle;
    luaKiv::ObjectHandle handle;
    // Not owned. It stays readable after the panel's removal up to the flush at the end of each
    // row.
    UIElement* panel = nullptr;
};

// Removing an element releases its open field, whose close reaches the listeners while the
// removal runs; whatever they remove then, every element and property is retired once.
TEST_F(TextEditTest, AListenerHearingAFieldCloseDuringItsRemovalRemovesNothingTwice) {
    const struct {
        const char* name;
        bool removePanel; // else the field's own element
        OnClose action;
        std::vector<std::string> asserts;
        int retired;
    } cases[] = {
        {"the panel again, through a script's dead handle", true, OnClose::RemoveByHandle, {}, 4},
        {"the panel again by pointer: refused", true, OnClose::RemoveByPointer, {"!mAlreadyRemoved"}, 4},
        {"the panel around the field", false, OnClose::RemoveByHandle, {}, 4},
        {"the field's element, emptying its panel", false, OnClose::EmptyPanel, {}, 3},
    };
    for (const auto& c : cases) {
        UIElement* panel = child(root, "panel", {0, 0}, {64, 40});
        UIPTextEdit* edit = field(panel, {0, 0});
        UIElement* owner = edit->getOwner();
        PanelOnClose listener;
        listener.action = c.action;
        listener.handle = luaKiv::attachObject(panel);
        listener.panel = panel;
        root->addListener(&listener);
        ASSERT_TRUE(edit->startEdit());
        test::AssertCapture asserts;
        // One nested path is tested here: the removal releases the edit property, which hides the
        // field, whose close sends code 3, whose listener removes again while this call is still
        // on the stack.
        UIElement::remove(c.removePanel ? panel : owner);
        EXPECT_EQ(asserts.expressions(), c.asserts) << c.name;
        EXPECT_EQ(listener.codes(), (std::vector<int>{1, 3}))
            << c.name << ": the close reaches the listeners";
        EXPECT_FALSE(gField.open);
        EXPECT_TRUE(owner->isRemoved());
        EXPECT_EQ(panel->getFirstChild(), nullptr) << c.name;
        // The field's element and its two properties, and the panel when it went too.
        EXPECT_EQ(UIElement::getNumRetired(), c.retired) << c.name;
        root->removeListener(&listener);
        // Only the row that empties the panel leaves the panel itself alive.
        if (!panel->isRemoved()) UIElement::remove(panel);
        // Brings the retired count back to zero, so the next row's number covers its own objects
        // alone.
        UIElement::flushRemoved();
    }
}

// These setters change the stored strings without rendering. A null text is ignored and "Zed"
// stays, unlike in setup, where null means empty.
TEST_F(TextEditTest, SetTextAndHolderLeaveTheShownText) {
    UIPTextEdit* edit = field(root, {0, 0}, "Ann");
    const int renders = fonts.renders;
    edit->setText("Zed");
    edit->setHolder("who");
    edit->setText(nullptr);
    EXPECT_EQ(edit->getText(), std::string("Zed"));
    EXPECT_EQ(edit->getHolder(), std::string("who"));
    EXPECT_EQ(fonts.renders, renders);
    test::AssertCapture asserts;
    // Callbacks that come while no edit is running are reported and dropped, so a late answer from
    // the platform cannot overwrite the text.
    edit->onTextFieldChanged("late");
    edit->onTextFieldClosed("late", true);
    EXPECT_EQ(asserts.expressions(), (std::vector<std::string>{"mInEdit", "mInEdit"}));
    EXPECT_EQ(edit->getText(), std::string("Zed"));
}

TEST_F(TextEditTest, LongTextIsCut) {
    UIPTextEdit* edit = field(root, {0, 0});
    ASSERT_TRUE(edit->startEdit());
    // The fake records the maximum length of 16 but does not enforce it, so the cut to 2047 is the
    // property's own.
    gField.type(std::string(3000, 'a'));
    EXPECT_EQ(std::string(edit->getText()).size(), 2047u);
}

TEST_F(TextEditTest, TapsStartEditingInsideTheVisibleRectangle) {
    // The list shows y from 0 to 20, while the field in it covers 16 to 28. A tap at 18 hits the
    // visible part; one at 24 is inside the element but below the viewport.
    UIElement* list = child(root, "list", {0, 0}, {64, 20});
    UIPScroller* scroller = list->scroller();
    scroller->setup(UIPScroller::stVert, 2);
    UIPTextEdit* inList = field(scroller->getContainer(), {0, 16});
    inList->getOwner()->setLayer(1);
    scroller->flush();
    UIPTextEdit* plain = field(root, {0, 40});
    struct Case {
        const char* name;
        UIPTextEdit* edit;
        int type;
        Vec2 point;
        bool starts;
    } cases[] = {
        {"a tap inside", plain, app::ieTouchBegan, {10, 45}, true},
        {"a move inside", plain, app::ieTouchMoved, {10, 45}, false},
        {"a tap outside", plain, app::ieTouchBegan, {10, 60}, false},
        {"in the viewport", inList, app::ieTouchBegan, {10, 18}, true},
        {"scrolled out of the viewport", inList, app::ieTouchBegan, {10, 24}, false},
    };
    for (const Case& c : cases) {
        // Ends the edit an earlier row may have started, since startEdit refuses an element that
        // is still in edit.
        gField.close(false);
        EXPECT_EQ(c.edit->onTouch(input(c.type, c.point)), c.starts) << c.name;
        EXPECT_EQ(c.edit->isInEdit(), c.starts) << c.name;
    }
}

// The second start makes the platform close the first field before it answers, so the first
// element's 3 comes ahead of the second's 1.
TEST_F(TextEditTest, OpeningAnotherFieldClosesTheFirst) {
    UIPTextEdit* first = field(root, {0, 0});
    UIPTextEdit* second = field(root, {0, 20});
    ASSERT_TRUE(first->startEdit());
    ASSERT_TRUE(second->startEdit());
    EXPECT_FALSE(first->isInEdit());
    EXPECT_TRUE(second->isInEdit());
    EXPECT_EQ(events.codes(), (std::vector<int>{1, 3, 1}));
}

class TextEditRootShift : public TextEditTest {
protected:
    void SetUp() override {
        TextEditTest::SetUp();
        // The shift applies to the UI module's own root, not to the fixture's, so that root must
        // exist and carry its own recorder.
        UIElement::initUI();
        UIElement::getRoot()->addListener(&rootEvents);
    }
    void TearDown() override {
        // Runs before the base teardown, while the text field hooks are still installed.
        UIElement::shutdownUI();
        TextEditTest::TearDown();
    }
    test::EventRecorder rootEvents;
};

TEST_F(TextEditRootShift, TheRootMovesWhileEditing) {
    UIElement* screen = UIElement::getRoot();
    const Vec2 home = screen->getPosition();
    UIPTextEdit* edit = field(screen, {0, 30});
    edit->setShiftRootForEditState({0, -20});
    // The shift has to be in place before the platform is asked, as the field's rectangle is taken
    // from the shifted element: 30 - 20 = 10.
    ASSERT_TRUE(edit->startEdit());
    EXPECT_EQ(screen->getPosition(), home + Vec2(0, -20));
    EXPECT_EQ(gField.y, 10) << "the field opens over the shifted element";
    gField.close(true);
    EXPECT_EQ(screen->getPosition(), home);

    gField.refuse = true; // a refused field leaves nothing shifted
    EXPECT_FALSE(edit->startEdit());
    EXPECT_EQ(screen->getPosition(), home);
}

TEST_F(TextEditRootShift, RemovingTheElementWhileEditingClosesTheField) {
    UIElement* screen = UIElement::getRoot();
    const Vec2 home = screen->getPosition();
    UIPTextEdit* edit = field(screen, {0, 30});
    edit->setShiftRootForEditState({0, -20});
    ASSERT_TRUE(edit->startEdit());
    gField.type("Eve");
    // Leaves just the events of the removal: one close, and no Enter event.
    rootEvents.events.clear();
    UIElement::remove(edit->getOwner());
    EXPECT_FALSE(gField.open);
    EXPECT_EQ(gField.listener, nullptr);
    EXPECT_EQ(rootEvents.codes(), (std::vector<int>{3}));
    EXPECT_EQ(screen->getPosition(), home);
    UIElement::flushRemoved();
}

TEST_F(TextEditRootShift, RemovalWithoutAnAnsweringFieldStillUndoesTheShift) {
    UIElement* screen = UIElement::getRoot();
    const Vec2 home = screen->getPosition();
    UIPTextEdit* edit = field(screen, {0, 30});
    edit->setShiftRootForEditState({5, 0});
    ASSERT_TRUE(edit->startEdit());
    // With no hook to hide the field, no close callback comes back, so the removal itself has to
    // put the root back.
    platform::setHideTextFieldCallback(nullptr); // the platform lost its field
    UIElement::remove(edit->getOwner());
    EXPECT_EQ(screen->getPosition(), home);
    UIElement::flushRemoved();
    gField = FakeField{}; // the fake's listener is gone with the property
}

} // namespace uiptextedit_test
