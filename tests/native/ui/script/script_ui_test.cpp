/*
 * Drives the interface elements through their Lua binding and checks the outcome from both sides,
 * natively on the element tree and in Lua through text read back. The fixture holds one Lua state,
 * the test root and a recording listener; run executes a chunk, eval reads an expression as text,
 * and tap sends a touch that may come back into Lua through forwardClick. Most tests start from
 * the page script kPage, whose globals (panel, ok, progress) later chunks use. Removal takes two
 * steps: UIElement:remove takes the element out of the tree, and flushRemoved later frees it, so
 * tests on stale values must flush first. The rest covers texts, listeners and the limits on how
 * many elements and children can be made.
 */
#include "native/core/object_handles.h"
#include "native/lua/luakiv.h"
#include "native/lua/host_raw.h"
#include "native/lua/luakivprivate.h"
#include "native/lua/state_objects.h"
#include "native/ui/script/script_ui.h"
#include "tests/native/ui/ui_fixture.h"
#include "tests/native/ui/ui_text_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/cap_row.h"
#include "tests/support/lua_globals.h"
#include "tests/support/log_capture.h"

#include <cctype>
#include <string>
#include <vector>

namespace script_ui_test {

using math::Vec2;
using test::input;

// A Lua state over the test tree: the global "screen" is the test root, "listener" a recorder that
// forwards each click to the script function onButtonClicked(path), as a page does.
class ScriptUI : public test::UITree {
protected:
    void SetUp() override {
        test::UITree::SetUp();
        // Scripts name these two images in setStateInfo, setup and setMaterial, so renaming one
        // here breaks the page and several table rows. The row that asks for 'missing' relies on
        // no image having that name.
        scene.fill("normal", test::rgba(255, 0, 0), 8, 8);
        scene.fill("bar", test::rgba(0, 0, 255), 10, 4);
        luaKiv::create(&ignoreError);
        L = luaKiv::getLuaState();
        // A fatal failure here leaves SetUp early; GoogleTest then skips the test body but still
        // runs TearDown.
        ASSERT_NE(L, nullptr);
        // On the script side a vector is a plain table with x and y, which is why the tables below
        // can read results such as ok:getSize().x.
        ASSERT_TRUE(run("function Vec2(x, y) return {x = x, y = y} end"));
        luaKiv::toLua(L, ui_script::lend(root));
        lua_setglobal(L, "screen");
        listener.onClick = [this](UIElement* source) { forwardClick(source); };
        // Attach, push and detach all cast to the same Listener base. The address of a base part
        // can differ from that of the whole object, so passing &listener uncast in one of them
        // could name a different pointer.
        luaKiv::attachObject(static_cast<UIElement::Listener*>(&listener));
        luaKiv::toLua(L, static_cast<UIElement::Listener*>(&listener));
        lua_setglobal(L, "listener");
    }
    // Undoes SetUp from the inside out: the listener is detached while the state still exists,
    // then the state goes, and the element tree goes last.
    void TearDown() override {
        luaKiv::detachObject(static_cast<UIElement::Listener*>(&listener));
        luaKiv::destroy();
        test::UITree::TearDown();
    }

    // Errors can be dropped here because run and forwardClick take the message from the Lua stack
    // and report it as a test failure themselves.
    static void ignoreError(const char*) {}

    // Runs inside the native click, so the Lua handler may change the tree while the touch is
    // still being handled. The path is taken from root, so a click on the page's button arrives as
    // "panel.ok".
    void forwardClick(UIElement* source) {
        UIElement::Path path;
        source->getPath(path, root);
        lua_getglobal(L, "onButtonClicked");
        // A script without a handler is allowed: the nil that lua_getglobal pushed is popped and
        // the click is recorded natively only.
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            return;
        }
        lua_pushstring(L, path.c_str());
        // The call consumes the function and its argument. On success nothing is left on the
        // stack; on failure one message is, which has to be read before the pop.
        if (luaKiv::luaProtectedCall(L, 1, 0) != 0) {
            ADD_FAILURE() << lua_tostring(L, -1);
            lua_pop(L, 1);
        }
    }

    // Runs a chunk for its effects and restores the stack height whatever happens. Loading and
    // calling both leave their error message on top, so one report serves syntax and runtime
    // errors. The failure reported here doesn't stop the test; callers wrap run in ASSERT_TRUE
    // where going on makes no sense.
    bool run(const std::string& code) {
        const int top = lua_gettop(L);
        bool ok = luaL_loadbuffer(L, code.data(), code.size(), "test") == 0 &&
                  luaKiv::luaProtectedCall(L, 0, 0) == 0;
        if (!ok) ADD_FAILURE() << lua_tostring(L, -1);
        lua_settop(L, top);
        return ok;
    }
    // The value of a Lua expression as tostring gives it.
    std::string eval(const std::string& expression) {
        // A chunk that fails to load or run gives "<error>" and no failure of its own, so the
        // caller's comparison has to catch it. The text is copied into result before lua_settop
        // drops the Lua string that owns it. An expression that yields no value at all makes
        // tostring raise an error; extra parentheses around a call, as in "(ok:getCharName())",
        // turn no value into nil.
        const int top = lua_gettop(L);
        const std::string code = "return tostring(" + expression + ")";
        std::string result = "<error>";
        if (luaL_loadbuffer(L, code.data(), code.size(), "eval") == 0 &&
            luaKiv::luaProtectedCall(L, 0, 1) == 0)
            result = lua_tostring(L, -1);
        lua_settop(L, top);
        return result;
    }
    // Begins and ends the touch at one point, so that it counts as a click and not a drag.
    void tap(Vec2 point) {
        root->handleInput(input(app::ieTouchBegan, point));
        root->handleInput(input(app::ieTouchEnded, point));
    }

    // Set in SetUp and valid until luaKiv::destroy in TearDown.
    lua_State* L = nullptr;
    test::EventRecorder listener;
};

// A page built by a script: a panel with a button and a bar; the button's click handler fills the
// bar and removes the button from inside its own click.
const char* const kPage = R"(
    panel = UIElement:create("panel", true)
    panel:setSize(Vec2(60, 40))
    panel:setPosition(Vec2(2, 2), true)
    screen:addChild(panel)
    panel:addListener(listener)
    ok = UIElement_create("ok", true)
    ok:setSize(Vec2(20, 10))
    ok:setPosition(Vec2(5, 5), true)
    ok:setLayer(2)
    panel:addChild(ok)
    ok:button():setStateInfo(0, "normal", Vec2(0, 0), Vec2(1, 1), 0xFFFFFFFF)
    progress = UIElement:create("progress", true)
    progress:setSize(Vec2(40, 4))
    progress:setPosition(Vec2(5, 30), true)
    panel:addChild(progress)
    progress:bar():setup("bar", "", "", 0, 0)
    clicked = {}
    function onButtonClicked(path)
        clicked[#clicked + 1] = path
        progress:bar():setProgress(150)
        UIElement:remove(ok)
    end
)";

TEST_F(ScriptUI, AScriptBuildsAPageAndHandlesItsButton) {
    ASSERT_TRUE(run(kPage));
    UIElement* panel = root->getChild("panel");
    ASSERT_NE(panel, nullptr);
    UIElement* ok = panel->getChildByPath("ok");
    ASSERT_NE(ok, nullptr);
    // Panel at (2, 2) plus button at (5, 5) within it gives (7, 7).
    EXPECT_EQ(ok->getGlobalPositionLT(), Vec2(7, 7));
    EXPECT_EQ(ok->getGlobalLayer(), 2);
    ASSERT_NE(ok->button()->getImageSprite(), nullptr);

    // The button is 20x10 from (7, 7), so it covers x 7 to 27 and y 7 to 17, and (10, 10) hits it.
    // The bar starts at y 32 and is out of the way.
    tap({10, 10});
    EXPECT_EQ(listener.clicks, std::vector<std::string>{"ok"});
    // The recorder notes "ok", while the script is handed the path from the root.
    EXPECT_EQ(eval("clicked[1]"), "panel.ok");
    EXPECT_EQ(eval("progress:bar():getProgress()"), "100") << "clamped to 100";
    EXPECT_EQ(panel->getChild("ok"), nullptr) << "removed by its own click";
    // The click is over, so the button that removed itself can now be freed; the Lua global ok
    // still refers to it.
    UIElement::flushRemoved();

    // Capturing must start before the eval below, since that call is what writes the expected
    // line.
    test::LogCapture log;
    EXPECT_EQ(eval("(ok:getCharName())"), "nil") << "a removed element reads as nothing";
    EXPECT_TRUE(log.contains("luaL_UIElement method called without a live object"));
    tap({10, 10});
    EXPECT_EQ(listener.clicks.size(), 1u) << "nothing is left to click";
}

// One row of the table test. Expected is text, because eval passes the expression through
// tostring: a flag reads "true", a missing element "nil", a size "20x10".
struct Case {
    const char* name;
    const char* script; // run after the page was built
    const char* expression;
    const char* expected;
};

// The rows build on the page's numbers. In the first, c1, c2 and c3 get layers 5, 1 and 5 beside
// ok at layer 2: c2 stands just before ok, and c1 just before c3 because it was added earlier,
// hence "c3,ok". Moving the panel from x 2 to 12 takes the button from 7 to 17 with the children,
// or leaves it at 7 without them. Scaling z from nothing to (4, 6) multiplies its 1x1 child to
// 4x6.
const Case kCases[] = {
    {"children stand by layer, equal layers in adding order",
     "for i, l in ipairs({5, 1, 5}) do local c = UIElement:create('c' .. i, true); c:setLayer(l); "
     "panel:addChild(c) end",
     "panel:getChild('c1'):getNext():getCharName() .. ',' .. panel:getChild('c2'):getNext():getCharName()",
     "c3,ok"},
    {"setLayer to another layer moves the element", "ok:setLayer(-1)", "panel:getFirstChild():getCharName()",
     "ok"},
    {"a dotted path finds the grandchild", "", "screen:getChildByPath('panel.ok'):getCharName()", "ok"},
    {"a path with an empty segment finds nothing", "", "screen:getChildByPath('panel..ok')", "nil"},
    {"a missing child is nil", "", "panel:getChild('none')", "nil"},
    {"moving without the children keeps their screen place", "panel:setPosition(Vec2(12, 2), false)",
     "ok:getGlobalPositionLT().x", "7"},
    {"moving with the children takes them along", "panel:setPosition(Vec2(12, 2), true)",
     "ok:getGlobalPositionLT().x", "17"},
    {"the visibility lock holds every element",
     "ok:setVisibleLock(true); ok:setVisible(false); panel:setVisible(false); ok:setVisibleLock(false)",
     "tostring(ok:isVisible()) .. tostring(panel:isVisible())", "truetrue"},
    {"setHue with the current hue answers true", "", "ok:setHue(ok:getHue(), false)", "true"},
    {"adjustSizeToFit changes nothing", "ok:adjustSizeToFit()", "ok:getSize().x .. 'x' .. ok:getSize().y",
     "20x10"},
    {"removeChildren without deleting leaves the children alive", "panel:removeChildren(false)",
     "(function() local r = tostring(ok:getParent()) .. ok:getCharName(); UIElement:remove(ok); "
     "UIElement:remove(progress); return r end)()",
     "nilok"},
    {"removeChildren with deleting removes them", "panel:removeChildren(true)", "(ok:getCharName())", "nil"},
    {"scaling from a size of nothing scales the children by the new size",
     "local e = UIElement:create('z', true); panel:addChild(e); local c = UIElement:create('zc', true); "
     "c:setSize(Vec2(1, 1)); e:addChild(c); e:setScaledSize(Vec2(4, 6), false)",
     "panel:getChildByPath('z.zc'):getSize().x .. 'x' .. panel:getChildByPath('z.zc'):getSize().y", "4x6"},
    {"the bar stores 0 below the range", "progress:bar():setProgress(-5)", "progress:bar():getProgress()",
     "0"},
    {"the bar ignores a change below 0.001",
     "progress:bar():setProgress(40); progress:bar():setProgress(40.0005)", "progress:bar():getProgress()",
     "40"},
    {"a scroller scrolled past its end reads 100",
     "local s = panel:scroller(); s:setup(1, 0); for i = 1, 4 do local r = UIElement:create('r' .. i, true); "
     "r:setSize(Vec2(60, 30)); s:add(r) end; s:flushAndArrange(Vec2(0, 0), false); s:setScrollPercent(250)",
     "panel:scroller():getScrollPercent()", "100"},
    {"a second scroller setup keeps its container",
     "local s = panel:scroller(); s:setup(1, 0); s:getContainer():setTag(7); s:setup(1, 0)",
     "panel:scroller():getContainer():getTag()", "7"},
    {"a slider moved past its end reads 100",
     "local s = progress:slider(); s:setup(0, 'normal', 'normal', 'bar', 'bar', 0, false); "
     "s:setSliderPosition(1000)",
     "progress:slider():getSliderPercent()", "100"},
    {"a slider set to 25 percent reads 25",
     "local s = progress:slider(); s:setup(0, 'normal', 'normal', 'bar', 'bar', 0, false); "
     "s:setSliderPercent(25)",
     "progress:slider():getSliderPercent()", "25"},
    {"the button's mode and checked flag read back", "ok:button():setMode(1); ok:button():setChecked(true)",
     "ok:button():getMode() .. tostring(ok:button():getChecked())", "1true"},
    {"the image keeps its material", "ok:image():setMaterial('normal', false)",
     "ok:image():getMaterial() ~= nil and ok:image():getImageSprite() ~= nil", "true"},
    {"an unknown image material changes nothing", "ok:image():setMaterial('missing', false)",
     "ok:image():getImageSprite()", "nil"},
    {"the captured element reads back and is released", "UIElement:captureInputForElem(ok)",
     "UIElement:getCapturedInputElem():getCharName()", "ok"},
    {"the screen-size follower fills the screen", "ok:screenResizable():setFillMethod(0, true)",
     "ok:getSize().x .. 'x' .. ok:getSize().y", "64x64"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class ScriptUICases : public ScriptUI, public testing::WithParamInterface<Case> {};

TEST_P(ScriptUICases, ReadsBack) {
    // Each row gets its own fixture and page, so rows may remove or rearrange elements without
    // affecting one another.
    ASSERT_TRUE(run(kPage));
    // Starts after the page is built, so the count covers the row's script and the reading of its
    // expression.
    test::AssertCapture asserts;
    ASSERT_TRUE(run(GetParam().script));
    EXPECT_EQ(eval(GetParam().expression), GetParam().expected);
    EXPECT_EQ(asserts.count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, ScriptUICases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so "a
                             // missing child is nil" becomes "a_missing_child_is_nil". Names must
                             // also be unique: two rows that differ only in punctuation would
                             // collide. The cast is needed because isalnum is undefined for
                             // negative char values.
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// Values of a removed element and of its properties, after the flush freed them: every use is
// refused or reads nil, never the freed memory (AddressSanitizer watches).
const char* const kUsesAfterRemoval[] = {
    "return ok:getCharName()",
    "ok:setSize(Vec2(1, 1))",
    "return ok:button()",
    "okButton:setChecked(true)",
    "return okButton:getChecked()",
    "return okImage:getImageSprite()",
    "panel:addChild(ok)",
    "UIElement:remove(ok)",
    "UIElement:captureInputForElem(ok)",
    "return okChild:getParent()",
    "return okScroller:getContainer()",
    "okContainer:setVisible(false)",
};

TEST_F(ScriptUI, ValuesOfRemovedElementsNeverReachFreedMemory) {
    // Each use gets a freshly built page, since the button has to be alive when its properties are
    // fetched and freed when they are used.
    for (const char* use : kUsesAfterRemoval) {
        SCOPED_TRACE(use);
        ASSERT_TRUE(run(kPage));
        // Stores the button's properties, its child and its scroller's container in globals first
        // and removes the button last, so Lua keeps values whose native side is about to go.
        ASSERT_TRUE(run(
            "okButton = ok:button(); okImage = ok:image(); okImage:setMaterial('normal', false); "
            "okChild = UIElement:create('inner', true); ok:addChild(okChild); "
            "okScroller = ok:scroller(); okScroller:setup(0, 0); okContainer = okScroller:getContainer(); "
            "UIElement:remove(ok)"));
        UIElement::flushRemoved();
        // Zero proves that nothing is still waiting to be freed; otherwise the use below could
        // pass on memory that is merely retired.
        EXPECT_EQ(UIElement::getNumRetired(), 0);
        test::AssertCapture asserts;
        // The wrapping function lets both kinds of use share one check: a statement without a
        // return yields no value, and the assignment turns that into nil. The use must also raise
        // no Lua error, or run fails.
        EXPECT_TRUE(run(std::string("result = (function() ") + use + " end)()"));
        EXPECT_EQ(eval("result"), "nil");
        EXPECT_FALSE(asserts.has("!mAlreadyRemoved")) << "refused by the binding, never reaching the element";
        // Matters most for the use panel:addChild(ok), which must not bring the button back.
        EXPECT_EQ(root->getChild("panel")->getChild("ok"), nullptr);
        // Clears the screen for the next round, so that getChild("panel") can't find a panel left
        // from this one.
        ASSERT_TRUE(run("UIElement:remove(panel)"));
        UIElement::flushRemoved();
    }
}

// Only native objects listen: a value of another class is refused.
TEST_F(ScriptUI, ListenersComeOnlyFromNative) {
    ASSERT_TRUE(run(kPage));
    test::LogCapture log;
    // The chunk itself succeeds: a refused listener raises no Lua error, so only the count below
    // shows the refusal. The one listener counted is the recorder added by the page.
    ASSERT_TRUE(run("panel:addListener(panel)"));
    EXPECT_EQ(root->getChild("panel")->getNumListeners(), 1) << "an element is no listener";
    ASSERT_TRUE(run("panel:removeListener(listener)"));
    EXPECT_EQ(root->getChild("panel")->getNumListeners(), 0);
    // The point still lies on the button, but with the panel's only listener gone the click
    // reaches neither the recorder nor onButtonClicked.
    tap({10, 10});
    EXPECT_TRUE(listener.clicks.empty());
}

TEST_F(ScriptUI, ScriptsWriteAndEditTexts) {
    test::ScopedTextFonts fonts;
    ASSERT_TRUE(run(R"(
        label = UIElement:create("label", true)
        label:setSize(Vec2(60, 20))
        screen:addChild(label)
        shown = label:text():setup("Hi [ui:(4,4)]", "Bender", 12, 0xFFFF0000, Vec2(0, 0), UIPText.cmDockCenter,
                                   false, false)
        embedded = label:getChild("emb_1"):getSize().x
        edit = label:textEdit()
        edit:setup(0, 8, "", "who", Vec2(0, 0), false, false)
        edit:setText("typed")
    )"));
    // Rows run in order on the same label, and the order counts: the sprite must be present before
    // change('') clears it, and the last row reads the result. The width of emb_1 was saved in
    // embedded while the first text stood, because setting up the edit field replaces that text
    // and its embedded child.
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"shown", "true"},
        {"label:text():getFontName()", "Bender"},
        {"label:text():getFontSize()", "12"},
        {"label:text():getFontColor() == 0xFFB2B2B2", "true"}, // the holder's grey
        {"label:text():isRTLText()", "false"},
        {"label:text():getTextSprite() ~= nil", "true"},
        {"embedded", "4"},
        {"label:getChild('emb_1')", "nil"}, // the holder replaced the text
        {"label:getSize().x", "60"},
        {"edit:getHolder()", "who"},
        {"edit:getText()", "typed"},
        {"edit:startEdit()", "false"}, // no platform field here
        {"label:text():change('')", "true"},
        {"label:text():getTextSprite()", "nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(c.expression), c.expected) << c.expression;
    // The holder is still the last text the fonts were given, although setText("typed") and
    // change('') came after it.
    EXPECT_EQ(fonts.lastText, "who");
}

// The interface's capped factories, filled from empty: the state's elements and one element's
// children. A refused element is neither made nor retired to wait for the flush (test::checkCapRow).
TEST_F(ScriptUI, EveryCappedFactoryRefusesBeforeItMakes) {
    // Fill, clear and refuse become the bodies of global Lua functions. Fill stops at the first
    // refusal and returns how many were made; its bound of 100000 ends the loop even if no refusal
    // comes.
    struct Case {
        const char* name;
        const char* setup;  // Lua: made before the fill
        const char* fill;   // Lua function body: fills from empty, answers what it made
        const char* clear;  // Lua function body: frees what fill made
        const char* refuse; // Lua function body, true when refused
        int cap;
        const char* line;
    };
    const Case cases[] = {
        {"elements", "",
         "held = {} while #held < 100000 do local e = UIElement_create('e', false) "
         "if e == nil then break end held[#held + 1] = e end return #held",
         "for i = 1, #held do UIElement:remove(held[i]) end held = {}",
         "return UIElement_create('e', false) == nil",
         int(luaKiv::findStateClass("interface elements")->getCap()), "UIElement_create: this script state"},
        {"children", "parent = UIElement_create('p', false) extra = UIElement_create('x', false)",
         "local count = 0 while count < 100000 do local e = UIElement_create('c', false) parent:addChild(e) "
         "if e:getParent() == nil then UIElement:remove(e) break end count = count + 1 end return count",
         "parent:removeChildren(true)", "parent:addChild(extra) return extra:getParent() == nil",
         UIElement::kMaxChildren, "children at most"},
    };
    for (const Case& c : cases) {
        // Parent and extra must exist before the fill. Extra is a ready element offered to the
        // full parent, so its refusal tests the limit on children and not the making of an
        // element.
        ASSERT_TRUE(run(c.setup));
        // Redefines the same three globals for each row, so the callbacks below can call them by
        // fixed names.
        ASSERT_TRUE(run((std::string("function fill() ") + c.fill + " end function clear() " + c.clear +
                         " end function refuse() " + c.refuse + " end")
                            .c_str()));
        const test::CapRow row{
            c.name,
            [this] { return test::callCount(L, "fill"); },
            [this] { EXPECT_EQ(test::callCount(L, "clear"), 0); },
            [this] { return test::callGlobal(L, "refuse"); },
            [this] {
                // One full collection runs the finalizers, and objects that have one are freed
                // only by the next, hence two. The flush comes after them, so elements released by
                // a finalizer are freed as well.
                lua_gc(L, LUA_GCCOLLECT, 0);
                lua_gc(L, LUA_GCCOLLECT, 0);
                UIElement::flushRemoved();
            },
            c.line,
            [] { return UIElement::getNumRetired(); },
        };
        test::checkCapRow(row, c.cap);
        // Clear frees only what fill made, so the second row's parent and extra are removed by
        // hand; the refused extra never became a child of parent.
        ASSERT_TRUE(
            run("clear() if parent then UIElement:remove(parent) UIElement:remove(extra) end parent = nil"));
        UIElement::flushRemoved();
    }
}

} // namespace script_ui_test
