#include "native/core/memory.h"
#include "native/core/plist/element.h"
#include "native/core/plist/ledger.h"
#include "native/core/plist/plist.h"
#include "native/core/plist/writer.h"
#include "native/lua/script_elem.h"
#include "native/lua/state_objects.h"
#include "native/lua/script_time.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/work_time.h"

#include <string>

namespace script_elem_test {

namespace {

class ElemTest : public test::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        createState();
        L = luaKiv::getLuaState();
        ASSERT_TRUE(run("root = plist_createNewDict()\n"
                        "root:addBool('flag', true)\n"
                        "root:addInt('count', 3)\n"
                        "root:addFloat('ratio', 2.9)\n"
                        "root:addString('name', 'text')\n"
                        "list = root:addArray('list')\n"
                        "list:addInt('', 7)\n"
                        "root:addDict('a'):addDict('b'):addInt('c', 42)"));
    }
    void TearDown() override {
        run("if root then root:clear() end");
        LuaFixture::TearDown();
    }
    lua_State* L = nullptr;
};

TEST_F(ElemTest, ReadsWithDefaultsForOtherTypes) {
    struct Case {
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        {"root:isValid()", "true"},
        {"root:getType()", "6"},
        {"root:getNumElems()", "6"},
        {"root:getName()", "nil"},
        {"root:getElem('flag'):getBool()", "true"},
        {"root:getElem('count'):getInt()", "3"},
        {"root:getElem('count'):getFloat()", "3"},
        {"root:getElem('count'):getString()", ""},
        {"root:getElem('count'):getBool()", "false"},
        {"root:getElem('count'):getName()", "count"},
        {"root:getElem('ratio'):getInt()", "2"},
        {"root:getElem('name'):getString()", "text"},
        {"root:getElem('list'):getType()", "5"},
        {"root:getElem('list'):getElem('x'):isValid()", "false"},
        {"root:getElem('missing'):isValid()", "false"},
        {"root:getElem('missing'):getType()", "7"},
        {"root:getElem('missing'):getName()", ""},
        {"root:getElem('missing'):getNumElems()", "0"},
        {"root:getElemByPath('a.b.c'):getInt()", "42"},
        {"root:getElemByPath('a.x.c'):isValid()", "false"},
        {"plist_getElemByIndex(root, 0):getName()", "a"},
        {"plist_getElemByIndex(root, 1):getName()", "count"},
        {"plist_getElemByIndex(root, 5):getName()", "ratio"},
        {"plist_getElemByIndex(root, 6):isValid()", "false"},
        {"plist_getElemByIndex(root, -1):isValid()", "false"},
        {"plist_getElemByIndex(root:getElem('list'), 0):getInt()", "7"},
        {"plist_elemToString(root:getElem('count'))", "3"},
        {"plist_elemToString(root:getElem('ratio'))", "2.900000"},
        {"plist_elemToString(root:getElem('flag'))", "true"},
        {"plist_elemToString(root)", "[dict]"},
        {"plist_elemToString(root:getElem('list'))", "[array]"},
        {"plist_elemToString(root:getElem('missing'))", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(c.expression), c.expected) << c.expression;
}

TEST_F(ElemTest, AddingToALeafGivesAnInvalidElement) {
    EXPECT_EQ(eval("root:getElem('name'):addInt('x', 1):isValid()"), "false");
    EXPECT_EQ(eval("root:getNumElems()"), "6");
    EXPECT_EQ(eval("root:addString('s', 'v'):getString()"), "v");
}

TEST_F(ElemTest, WrongArgumentsWarnAndGiveDefaults) {
    test::LogCapture log;
    EXPECT_EQ(eval("plist_elemToString(5)"), "");
    EXPECT_TRUE(log.contains("function must return a userdata [number], index '1'\n"));
    EXPECT_EQ(eval("plist_elemToString(kiv_time_getTimeDate())"), "");
    EXPECT_TRUE(log.contains("function must return a userdata of class [luaL_Elem], index: 1\n"));
    EXPECT_EQ(eval("root:getElem({}):isValid()"), "false");
    EXPECT_EQ(eval("root:addInt(nil, 'x'):isValid()"), "false");
    EXPECT_FALSE(run("Elem.isValid(5)"));
    EXPECT_NE(mLastError.find("luaL_Elem expected, got number"), std::string::npos);
}

// Adding a member under an existing name destroys the old member and its subtree: values the
// script still holds of them must read as invalid instead of reaching freed memory.
TEST_F(ElemTest, ValuesOfAReplacedMemberGoInvalid) {
    ASSERT_TRUE(run(
        "a = root:getElem('a'); b = a:getElem('b'); c = b:getElem('c')\n"
        "count = root:getElem('count'); list = root:getElem('list'); item = plist_getElemByIndex(list, 0)\n"
        "root:addDict('a'); root:addInt('count', 9); list:addInt('', 8)"));
    struct Case {
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        {"a:isValid()", "false"},
        {"b:isValid()", "false"},
        {"c:getInt()", "0"},
        {"b:addInt('d', 1):isValid()", "false"},
        {"plist_elemToString(c)", ""},
        {"count:isValid()", "false"},
        // Values of members that stayed are still good, as is what replaced the old members.
        {"list:getNumElems()", "2"},
        {"item:getInt()", "7"},
        {"root:getElem('count'):getInt()", "9"},
        {"root:getElem('a'):getNumElems()", "0"},
        {"root:getElem('a'):addInt('x', 3):getInt()", "3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(c.expression), c.expected) << c.expression;
    // The same within a lent tree.
    plist::Element* tree = plist::Element::create(plist::tDict, nullptr, nullptr);
    plist::Elem(tree).addDict("d").addInt("n", 1);
    int owner = 0;
    {
        luaKiv::ScopedScriptObject lent(&owner);
        luaKiv::toLua(L, luaKiv::ScriptElem{plist::Elem(tree), luaKiv::findObjectHandle(&owner)});
        lua_setglobal(L, "info");
        ASSERT_TRUE(run("n = info:getElemByPath('d.n'); info:addDict('d')"));
        EXPECT_EQ(eval("n:isValid()"), "false");
        EXPECT_EQ(eval("info:getElem('d'):isValid()"), "true");
    }
    plist::Element::release(tree);
}

// A value checks its own element on each use, whatever happened elsewhere in the tree: after a
// replacement, reads through a value made before it cost what reads through one made after it cost
// (ratio about 1), where a value that looks its element up again among the 20000 members once the
// tree has changed costs some hundred times; the bound 8 is near their geometric middle.
TEST_F(ElemTest, ReadsStayFastAfterAReplacement) {
    ASSERT_TRUE(
        run("big = root:addDict('big')\n"
            "for i = 1, 20000 do big:addInt('m' .. i, i) end\n"
            "held = big:getElem('m2500')\n"
            "function readHeld() local s = 0 for i = 1, 2000 do s = s + held:getInt() end return s end"));
    ASSERT_TRUE(
        run("root:addInt('count', 9)\n"
            "fresh = big:getElem('m2500')\n"
            "function readFresh() local s = 0 for i = 1, 2000 do s = s + fresh:getInt() end return s end"));
    const auto reading = [this](const char* reads) {
        return test::Work{[this, reads] { EXPECT_EQ(eval(reads), "5000000"); }};
    };
    EXPECT_TRUE(test::costRatioBelow(8.0, reading("readFresh()"), reading("readHeld()")));
    EXPECT_EQ(eval("held:getInt()"), "2500");
}

// Script adds stop where the readers' nesting limit is; the tree built that deep still saves,
// loads and clears.
TEST_F(ElemTest, AddsStopAtTheNestingLimit) {
    test::LogCapture log;
    ASSERT_TRUE(run("local e = root\n"
                    "levels = 1\n"
                    "for i = 1, 100000 do\n"
                    "  e = e:addDict('d')\n"
                    "  if not e:isValid() then break end\n"
                    "  levels = levels + 1\n"
                    "end"));
    EXPECT_EQ(eval("levels"), "256");
    EXPECT_TRUE(log.contains("deeper than")) << log.text();
    for (const char* binary : {"true", "false"}) {
        EXPECT_EQ(eval(std::string("plist_saveToFile('deep.plist', file.stDocuments, root, ") + binary + ")"),
                  "true")
            << binary;
        ASSERT_TRUE(run("loaded = plist_loadFromFile('deep.plist', file.stDocuments)\n"
                        "depth = 0; local e = loaded\n"
                        "while e:getElem('d'):isValid() do e = e:getElem('d'); depth = depth + 1 end\n"
                        "loaded:clear()"));
        EXPECT_EQ(eval("depth"), "255") << binary;
    }
}

TEST_F(ElemTest, ClearingTheRootInvalidatesEveryValueOfTheTree) {
    ASSERT_TRUE(
        run("copy = root; child = root:getElem('a'); deep = root:getElemByPath('a.b')\n root:clear()"));
    for (const char* name : {"root", "copy", "child", "deep"})
        EXPECT_EQ(eval(std::string(name) + ":isValid()"), "false") << name;
    EXPECT_EQ(eval("child:getElem('b'):getType()"), "7");
    EXPECT_EQ(eval("plist_elemToString(deep)"), "");
    ASSERT_TRUE(run("root:clear(); copy:clear()")); // nothing left to free
    ASSERT_TRUE(run("root = nil"));
}

TEST_F(ElemTest, ClearingAChildOnlyClearsTheValue) {
    test::LogCapture log;
    ASSERT_TRUE(run("child = root:getElem('a'); other = root:getElem('a'); child:clear()"));
    EXPECT_TRUE(log.contains("not the root of a script-owned tree"));
    EXPECT_EQ(eval("child:isValid()"), "false");
    EXPECT_EQ(eval("other:isValid()"), "true");
    EXPECT_EQ(eval("root:getElemByPath('a.b.c'):getInt()"), "42");
}

TEST_F(ElemTest, LentElementsLiveAsLongAsTheirOwner) {
    plist::Element* tree = plist::Element::create(plist::tDict, nullptr, nullptr);
    plist::Elem(tree).addInt("code", 5);
    int owner = 0; // stands for the object that lends the tree, such as a server response
    {
        luaKiv::ScopedScriptObject lent(&owner);
        luaKiv::toLua(L, luaKiv::ScriptElem{plist::Elem(tree), luaKiv::findObjectHandle(&owner)});
        lua_setglobal(L, "info");
        EXPECT_EQ(eval("info:getElem('code'):getInt()"), "5");
        test::LogCapture log;
        ASSERT_TRUE(run("keep = info:getElem('code'); info:clear()"));
        EXPECT_TRUE(log.contains("not the root of a script-owned tree"));
        EXPECT_EQ(plist::Elem(tree).getNumElems(), 1u);
    }
    EXPECT_EQ(eval("keep:isValid()"), "false");
    plist::Element::release(tree);
    // Elements native code pushes without an owner stay as they are.
    plist::Element* free = plist::Element::create(plist::tInt, nullptr, nullptr);
    luaKiv::toLua(L, plist::Elem(free));
    EXPECT_EQ(luaKiv::fromLua<plist::Elem>(L, -1).getElement(), free);
    lua_settop(L, 0);
    plist::Element::release(free);
}

// plist_createNewDict past the documents' cap answers nil, as every other class's factory does, so
// a loop that makes until refused ends at the cap.
TEST_F(ElemTest, NewDictsEndAtTheCapWithNil) {
    const luaKiv::StateClass* documents = luaKiv::findStateClass("documents");
    ASSERT_NE(documents, nullptr);
    const uint32_t before = documents->liveCount();
    // Bounded past the cap, so that a factory that never answers nil fails here rather than loop.
    const std::string loop = "held = {} for i = 1, " + std::to_string(documents->getCap() - before + 100) +
                             " do local d = plist_createNewDict() if not d then break end "
                             "held[#held + 1] = d end made = #held";
    ASSERT_TRUE(run(loop));
    EXPECT_EQ(eval("made"), std::to_string(documents->getCap() - before));
    EXPECT_EQ(documents->liveCount(), documents->getCap());
    EXPECT_EQ(eval("type(plist_createNewDict())"), "nil");
    ASSERT_TRUE(run("for i = 1, #held do held[i]:clear() end held = nil"));
}

// What a script makes is charged as what scripts keep, piece by piece as it fills it: with the
// ledger's total set low, making and filling dicts is refused with one line once the scripts'
// share of it would pass, and the room comes back when the script frees them (Elem:clear) or its
// state closes. Before, such trees were charged nothing.
TEST_F(ElemTest, MadeDocumentsAreChargedUntilFreed) {
    using plist::Kept;
    struct LowTotal {
        LowTotal() { ledger::_setTotal(1 << 20); }
        ~LowTotal() { ledger::_setTotal(0); }
    } low;
    const uint64_t share = ledger::shareOf(Kept::scripts);
    const uint64_t held = ledger::charged(Kept::scripts); // the fixture's root
    ASSERT_GT(held, 0u);
    ASSERT_TRUE(run("function fill(members)\n"
                    "  held = {}\n"
                    "  for i = 1, 100000 do\n"
                    "    local d = plist_createNewDict()\n"
                    "    if d == nil then return i end\n"
                    "    held[#held + 1] = d\n"
                    "    for j = 1, members do\n"
                    "      if not d:addInt('member' .. j, j):isValid() then return i end\n"
                    "    end\n"
                    "  end\n"
                    "end\n"
                    "function free() for i = 1, #held do held[i]:clear() end held = {} end"));
    // Refused at a dict, a name, an element or a table's growth as the members and the room fall.
    for (int members = 1; members <= 17; ++members) {
        SCOPED_TRACE(members);
        const test::AssertCapture reports;
        const test::LogCapture log;
        ASSERT_TRUE(run("refusedAt = fill(" + std::to_string(members) + ")"));
        EXPECT_EQ(eval("refusedAt ~= nil and refusedAt > 100"), "true");
        EXPECT_EQ(log.countOf("\n"), 1u) << log.text();
        EXPECT_TRUE(log.contains("would pass what the program keeps (script documents")) << log.text();
        EXPECT_EQ(reports.count(), 0u);
        EXPECT_LE(ledger::charged(Kept::scripts), share);
        EXPECT_GT(ledger::charged(Kept::scripts), share - 4096);
        ASSERT_TRUE(run("free()"));
        EXPECT_EQ(ledger::charged(Kept::scripts), held);
    }
    // Filled again and left to the state's close.
    ASSERT_TRUE(run("fill(16)"));
    EXPECT_GT(ledger::charged(Kept::scripts), share - 4096);
    luaKiv::destroy();
    EXPECT_EQ(ledger::charged(Kept::scripts), 0u);
    createState();
}

// A script's addString over a name it holds makes the text before the old member goes: a text
// the scripts' share cannot hold is refused with one line, the call gives an invalid element, and
// the member keeps its old text (and its values stay valid). Before, the member was emptied first.
TEST_F(ElemTest, AStringReplacedByNameKeepsItsOldTextWhenTheNewOneIsRefused) {
    using plist::Kept;
    ASSERT_TRUE(run("old = root:getElem('name')\n"
                    "function replace(size) return root:addString('name', string.rep('x', size)) end"));
    const uint64_t rest = ledger::shareOf(Kept::scripts) - ledger::charged(Kept::scripts);
    const struct {
        const char* name;
        uint64_t room; // left in the scripts' share
        const char* size;
        bool taken;
    } cases[] = {
        {"no room for the text", 4096, "65536", false},
        {"room for it", 1 << 20, "65536", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ledger::take(Kept::scripts, rest - c.room));
        const test::AssertCapture reports;
        const test::LogCapture log;
        ASSERT_TRUE(run(std::string("made = replace(") + c.size + ")"));
        ledger::giveBack(Kept::scripts, rest - c.room);
        EXPECT_EQ(eval("made:isValid()"), c.taken ? "true" : "false");
        EXPECT_EQ(eval("string.len(root:getElem('name'):getString())"), c.taken ? c.size : "4");
        EXPECT_EQ(eval("old:isValid()"), c.taken ? "false" : "true");
        EXPECT_EQ(log.countOf("\n"), c.taken ? 0u : 1u) << log.text();
        EXPECT_EQ(reports.count(), 0u);
    }
}

TEST_F(ElemTest, SavesAndLoadsInBothForms) {
    for (const char* binary : {"true", "false"}) {
        const std::string save =
            std::string("plist_saveToFile('saved.plist', file.stDocuments, root, ") + binary + ")";
        EXPECT_EQ(eval(save), "true") << binary;
        ASSERT_TRUE(run("loaded = plist_loadFromFile('saved.plist', file.stDocuments)"));
        EXPECT_EQ(eval("loaded:getElemByPath('a.b.c'):getInt()"), "42") << binary;
        EXPECT_EQ(eval("loaded:getElem('name'):getString()"), "text") << binary;
        ASSERT_TRUE(run("loaded:clear()"));
    }
    EXPECT_EQ(eval("plist_loadFromFile('absent.plist', file.stDocuments):isValid()"), "false");
}

// The i-th name of that length, in the 94 printable characters (some of which XML escapes).
std::string memberName(uint32_t i, uint32_t length) {
    std::string name(length, '!');
    for (uint32_t at = length; at-- > 0 && i;) {
        name[at] = char('!' + i % 94);
        i /= 94;
    }
    return name;
}

// The dearest shapes a script's tree can take, at the edge of the budget of plist_loadFromFile's
// load, in both forms: what plist_saveToFile writes, that load takes again whole; what it holds
// back is said in one line, leaves the older file byte for byte, and is what that load would have
// refused. Each row's verdict moves when the budget, the charge or the arena's figure does.
TEST_F(ElemTest, WhatASaveWritesItsLoadTakesAgainAndWhatItHoldsBackIsSaid) {
    using Fill = void (*)(plist::Elem, uint32_t);
    const Fill bools = [](plist::Elem array, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            array.addBool(nullptr, true);
    };
    const Fill named = [](plist::Elem dict, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            dict.addBool(memberName(i, 3).c_str(), true);
    };
    const Fill ints = [](plist::Elem array, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            array.addInt(nullptr, int32_t(i));
    };
    const Fill emptyDicts = [](plist::Elem array, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            array.addDict(nullptr);
    };
    const Fill emptyArrays = [](plist::Elem array, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            array.addArray(nullptr);
    };
    const Fill emptyStrings = [](plist::Elem dict, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            dict.addString(memberName(i, 17).c_str(), "");
    };
    // Dicts of one-byte names up to seventeen-byte ones: every length the arena rounds.
    const Fill lengths = [](plist::Elem array, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            plist::Elem dict = array.addDict(nullptr);
            for (uint32_t length = 1; length <= 17; ++length)
                dict.addBool(memberName(i % 94, length).c_str(), false);
        }
    };
    const struct Case {
        const char* name;
        Fill fill;
        bool inDict; // the members go into a Dict, else into an Array
        uint32_t count;
        bool binary;
        bool saved;
    } cases[] = {
        {"400,000 Bools in an Array, binary", bools, false, 400000, true, true},
        {"450,000 Bools in an Array, binary", bools, false, 450000, true, false},
        {"450,000 Bools in an Array, XML", bools, false, 450000, false, true},
        {"300,000 Bools with 3-byte names, binary", named, true, 300000, true, true},
        {"360,000 Bools with 3-byte names, binary", named, true, 360000, true, false},
        {"360,000 Bools with 3-byte names, XML", named, true, 360000, false, true},
        {"300,000 Ints in an Array, binary", ints, false, 300000, true, true},
        {"450,000 Ints in an Array, binary", ints, false, 450000, true, false},
        {"450,000 Ints in an Array, XML", ints, false, 450000, false, true},
        {"300,000 empty Dicts in an Array, binary", emptyDicts, false, 300000, true, true},
        {"450,000 empty Dicts in an Array, binary", emptyDicts, false, 450000, true, false},
        {"450,000 empty Arrays in an Array, XML", emptyArrays, false, 450000, false, true},
        {"100,000 empty Strings with 17-byte names, binary", emptyStrings, true, 100000, true, true},
        {"20,000 Dicts of names of 1 to 17 bytes, binary", lengths, false, 20000, true, true},
        {"20,000 Dicts of names of 1 to 17 bytes, XML", lengths, false, 20000, false, true},
    };
    const std::string older = "<plist version=\"1.0\"><dict><key>older</key><true/></dict></plist>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("documents/shape.plist", older);
        plist::Element* root = plist::createKeptOnHeap(plist::tDict, plist::Kept::scripts);
        ASSERT_NE(root, nullptr);
        const plist::Elem members =
            c.inDict ? plist::Elem(root).addDict("members") : plist::Elem(root).addArray("members");
        c.fill(members, c.count);
        ASSERT_EQ(members.getNumElems(), c.count);
        luaKiv::toLua(L, plist::Elem(root));
        lua_setglobal(L, "shape");
        test::LogCapture log;
        const std::string save = std::string("plist_saveToFile('shape.plist', file.stDocuments, shape, ") +
                                 (c.binary ? "true" : "false") + ")";
        EXPECT_EQ(eval(save), c.saved ? "true" : "false");
        if (c.saved) {
            ASSERT_TRUE(run("loaded = plist_loadFromFile('shape.plist', file.stDocuments)"));
            EXPECT_EQ(eval("loaded:getElem('members'):getNumElems()"), std::to_string(c.count));
            ASSERT_TRUE(run("loaded:clear()"));
            EXPECT_EQ(log.countOf("plist: "), 0u) << log.text();
        } else {
            EXPECT_EQ(log.countOf("plist: "), 1u) << log.text();
            EXPECT_TRUE(log.contains("it is not saved")) << log.text();
            EXPECT_TRUE(mDirs.read("documents/shape.plist") == older) << "the older file stays";
            // The bytes held back are the ones the load would refuse.
            uint32_t size = 0;
            void* bytes = plist::detail::writeDocument(root, c.binary, &size);
            ASSERT_NE(bytes, nullptr);
            const test::LogCapture quiet;
            plist::Element* again = plist::load(bytes, size, plist::Kept::scripts);
            EXPECT_EQ(again, nullptr);
            plist::Element::release(again);
            kiv_free(bytes);
        }
        ASSERT_TRUE(run("shape = nil"));
        plist::Element::release(root);
    }
}

// plist_saveToFile's door judges a document against the scripts' share; its load comes later,
// under what the scripts hold then. A load the share then refuses gives an invalid element with
// one line and leaves the file as it was, and loads it once the scripts hold less.
TEST_F(ElemTest, ASavedFileWhoseLaterLoadTheShareRefusesStaysForALaterLoad) {
    struct LowTotal {
        LowTotal() { ledger::_setTotal(1 << 20); }
        ~LowTotal() { ledger::_setTotal(0); }
    } low;
    ASSERT_TRUE(run("doc = plist_createNewDict()\n"
                    "doc:addString('text', string.rep('x', 120000))"));
    EXPECT_EQ(eval("plist_saveToFile('held.plist', file.stDocuments, doc, true)"), "true");
    const std::string saved = mDirs.read("documents/held.plist");
    ASSERT_GT(saved.size(), 120000u);
    {
        const test::LogCapture log;
        EXPECT_EQ(eval("plist_loadFromFile('held.plist', file.stDocuments):isValid()"), "false");
        EXPECT_EQ(log.countOf("\n"), 1u) << log.text();
        EXPECT_TRUE(log.contains("would pass what the program keeps (script documents")) << log.text();
    }
    EXPECT_TRUE(mDirs.read("documents/held.plist") == saved) << "the file stays";
    ASSERT_TRUE(run("doc:clear()"));
    ASSERT_TRUE(run("loaded = plist_loadFromFile('held.plist', file.stDocuments)"));
    EXPECT_EQ(eval("#loaded:getElem('text'):getString()"), "120000");
    ASSERT_TRUE(run("loaded:clear()"));
}

TEST_F(ElemTest, ScriptPathsStayInsideTheirStorage) {
    writeFile("outside.plist", "<plist><dict/></plist>");
    struct Case {
        const char* call;
        const char* expected;
    };
    const Case cases[] = {
        {"plist_saveToFile('x.plist', file.stNone, root, true)", "false"},
        {"plist_saveToFile('/tmp/x.plist', file.stDocuments, root, true)", "false"},
        {"plist_saveToFile('../x.plist', file.stDocuments, root, true)", "false"},
        {"plist_saveToFile('x.plist', file.stData, root, true)", "false"},
        {"plist_saveToFile('x.plist', 42, root, true)", "false"},
        {"plist_saveToFile(nil, file.stDocuments, root, true)", "false"},
        {"plist_loadFromFile('../outside.plist', file.stDocuments):isValid()", "false"},
        {"plist_loadFromFile('"
         "/etc/hosts', file.stNone):isValid()",
         "false"},
        {"plist_loadFromFile('x', -1):isValid()", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(c.call), c.expected) << c.call;
}

class TimeTest : public test::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        createState();
    }
};

TEST_F(TimeTest, DatesAreCopies) {
    EXPECT_EQ(
        eval(
            "(function() local d = kiv_time_convertUtcSecondsToTimeDate(0) return table.concat({d:getYear(), "
            "d:getMonth(), d:getYDay(), d:getMDay(), d:getWDay(), d:getHour(), d:getMinute(), "
            "d:getSecond()}, ' ') end)()"),
        "1970 1 1 1 5 0 0 0");
    // A negative number wraps modulo 2^32.
    EXPECT_EQ(eval("(function() local d = kiv_time_convertUtcSecondsToTimeDate(-1) return "
                   "table.concat({d:getYear(), "
                   "d:getMonth(), d:getMDay(), d:getHour(), d:getMinute(), d:getSecond()}, ' ') end)()"),
              "2106 2 7 6 28 15");
    ASSERT_TRUE(run("a = kiv_time_getTimeDate(); b = kiv_time_getTimeDate()"));
    EXPECT_EQ(eval("a == b"), "false");
    EXPECT_EQ(eval("a:getYear() >= 2024"), "true");
    const time_t before = time(nullptr);
    const std::string now = eval("kiv_time_getSecondsSince1970()");
    const time_t after = time(nullptr);
    EXPECT_GE(std::stod(now), double(before));
    EXPECT_LE(std::stod(now), double(after));
    ASSERT_TRUE(run("dict = plist_createNewDict()"));
    EXPECT_FALSE(run("TimeDate.getYear(dict)"));
    EXPECT_NE(mLastError.find("luaL_TimeDate expected, got userdata"), std::string::npos);
    ASSERT_TRUE(run("dict:clear()"));
}

} // namespace

} // namespace script_elem_test
