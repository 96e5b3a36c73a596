// The tool functions run from tool_functions_test.lua: texts with tags and the typewriter fill on
// a text element, files in the storages, the platform's answers through recording hooks, the
// catalogue lookups over small configs, and the map queries on the grid.
#include "native/common/config.h"
#include "native/core/file.h"
#include "native/core/platform.h"
#include "native/core/plist/plist.h"
#include "native/graphics/textureloader.h"
#include "native/ui/elems/uielement.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"
#include "sources/gameplay/update_logic/building_update_logic.h"
#include "sources/tools/lua_support/tool_functions.h"
#include "tests/native/ui/ui_text_fixture.h"
#include "tests/sources/tools/lua_support/effects_script_fixture.h"
#include "tests/support/fake_battle.h"
#include "tests/support/temp_dir.h"

#include <array>
#include <filesystem>
#include <string>

namespace tool_functions_test {

namespace {

// What the platform hooks saw and answer.
struct PlatformRecord {
    int pushRegistrations = 0;
    int publisher = -1; // none: the hook is not installed
    bool iphoneX = false;
};
// At file scope because the platform hooks are plain function pointers with no argument for the
// test's own state. SetUp resets it, so no count or answer carries over into the next test.
PlatformRecord gPlatform;
// Points at the running fixture's fonts. It is set in SetUp and cleared in TearDown, so it never
// outlives the member it points to.
test::ScopedTextFonts* gFonts = nullptr;

// Counts the request and accepts it only when a completion callback came with it. The callback
// itself is never called here.
bool recordPushRegistration(platform::PushRegistrationCallback onDone) {
    ++gPlatform.pushRegistrations;
    return onDone != nullptr;
}
// Reads the record at call time, so a changed index shows on the next query.
void answerWebPublisher(int* publisher) {
    *publisher = gPlatform.publisher;
}
bool answerIphoneX() {
    return gPlatform.iphoneX;
}

// Lua: the last text the element's text rendered.
int shownText(lua_State* L) {
    lua_pushstring(L, gFonts ? gFonts->lastText.c_str() : "");
    return 1;
}
int pushRegistrations(lua_State* L) {
    lua_pushinteger(L, gPlatform.pushRegistrations);
    return 1;
}
// Lua: setWebPublisher(index), nil removes the hook.
int setWebPublisher(lua_State* L) {
    // Only an explicit nil removes the hook. A call with no argument is not nil to Lua, so it
    // takes the other branch, where lua_tointeger yields 0.
    if (lua_isnil(L, 1)) {
        platform::setGetWebPublisherCallback(nullptr);
    } else {
        gPlatform.publisher = int(lua_tointeger(L, 1));
        platform::setGetWebPublisherCallback(&answerWebPublisher);
    }
    return 0;
}
int setIphoneX(lua_State* L) {
    gPlatform.iphoneX = lua_toboolean(L, 1);
    // Three states: nil removes the hook, while false keeps it installed and answering false,
    // which is a different case from having no answer at all.
    platform::setIsIphoneXCallback(lua_isnil(L, 1) ? nullptr : &answerIphoneX);
    return 0;
}
int setUse2xTextures(lua_State* L) {
    TextureLoader::setUse2xTextures(lua_toboolean(L, 1));
    return 0;
}

} // namespace

class ToolFunctionsTest : public test::EffectScriptFixture {
protected:
    // Indexed by storage type, so the order must follow that enumeration. An empty entry gets an
    // empty root and no directory.
    static constexpr std::array<const char*, file::numStorageTypes> kFolders = {
        "data", "documents", "storage", "cache", "", "local", "public"};

    void SetUp() override {
        EffectScriptFixture::SetUp();
        Render::getInstance()->setViewport(64, 48);
        file::Setup setup{};
        for (int i = 0; i < file::numStorageTypes; ++i) {
            mRoots[i] = *kFolders[i] ? mDirs.file(kFolders[i]) : std::string();
            if (!mRoots[i].empty()) std::filesystem::create_directories(mRoots[i]);
            // The setup holds bare pointers into mRoots. The strings are members and are not
            // changed after this loop, so the pointers stay valid until the fixture is destroyed.
            setup.roots[i] = mRoots[i].c_str();
        }
        setup.mainArchivePath = "";
        setup.patchArchivePath = "";
        file::init(setup);
        config::init();
        // Needs config::init first, since it looks up config indices by name. A failed ASSERT in
        // there returns from that helper only; the rest of SetUp still runs.
        installConfigs();
        game::resetToolFunctions();
        gPlatform = {};
        gFonts = &mFonts;
        // Only the push hook is installed for every test. The publisher and iPhone X hooks start
        // absent, and a script adds them through its setters.
        platform::setRegisterForPushNotificationsCallback(&recordPushRegistration);
        const struct {
            const char* name;
            lua_CFunction function;
        } globals[] = {{"shownText", &shownText},
                       {"pushRegistrations", &pushRegistrations},
                       {"setWebPublisher", &setWebPublisher},
                       {"setIphoneX", &setIphoneX},
                       {"setUse2xTextures", &setUse2xTextures}};
        for (const auto& g : globals) {
            lua_pushcfunction(L(), g.function);
            lua_setglobal(L(), g.name);
        }
        // Gives scripts the real path of the data folder, which differs per run. Lua copies the
        // string, so passing a temporary is fine.
        lua_pushstring(L(), mDirs.file("data").c_str());
        lua_setglobal(L(), "dataDir");
    }
    void TearDown() override {
        // The hooks and the 2x switch are process-wide and would otherwise leak into later tests.
        // After them config goes down before file, the reverse of SetUp, and the base fixture goes
        // last.
        platform::setRegisterForPushNotificationsCallback(nullptr);
        platform::setGetWebPublisherCallback(nullptr);
        platform::setIsIphoneXCallback(nullptr);
        TextureLoader::setUse2xTextures(false);
        gFonts = nullptr;
        game::resetToolFunctions();
        UIElement::flushRemoved();
        config::shutdown();
        file::shutdown();
        EffectScriptFixture::TearDown();
    }

    // The unit levels and hero pads the catalogue cases read.
    static void installConfigs() {
        plist::Element* units = plist::Element::create(plist::tDict, nullptr, nullptr);
        const plist::Elem buggy = plist::Elem(units).addArray("buggy");
        // Three empty levels make 0 to 2 the valid indices for "buggy", while "raider" below is a
        // known name with no levels at all.
        for (int i = 0; i < 3; ++i)
            buggy.addDict(nullptr);
        plist::Elem(units).addArray("raider");
        ASSERT_TRUE(config::set(config::getIndexByName("units"), units, ""));
        plist::Element* buildings = plist::Element::create(plist::tDict, nullptr, nullptr);
        const plist::Elem pads = plist::Elem(buildings).addArray("hero_pad");
        // The first level carries a radius of 7.5 and the second has none, so a lookup can meet
        // both a present and a missing attribute.
        pads.addDict(nullptr).addFloat("detection_radius", 7.5f);
        pads.addDict(nullptr);
        ASSERT_TRUE(config::set(config::getIndexByName("buildings"), buildings, ""));
    }

    void write(const std::string& name) {
        std::filesystem::create_directories(std::filesystem::path(mDirs.file(name)).parent_path());
        mDirs.write(name, "x");
    }
    // Asks the disk directly rather than the file layer, so the check does not depend on the code
    // under test.
    bool exists(const std::string& name) const { return std::filesystem::exists(mDirs.file(name)); }

    test::TempDir mDirs;
    std::array<std::string, file::numStorageTypes> mRoots;
    test::ScopedTextFonts mFonts;
};

TEST_F(ToolFunctionsTest, TextsTimeAndPlatformFromScript) {
    // Loading the script defines its functions, so it must precede the run calls that invoke them.
    ASSERT_TRUE(runFile("tests/sources/tools/lua_support/tool_functions_test.lua"));
    ASSERT_TRUE(run("texts()"));
    ASSERT_TRUE(run("platformAndTime()"));
    EXPECT_EQ(failures(), "");
    // A text over the engine's fixed length is cut with a report, never stopping.
    EXPECT_TRUE(mAsserts->has("!*p"));
    // Covers every captured assert, including those no test names: reports are allowed here, fatal
    // ones are not.
    for (const test::RaisedAssert& raised : mAsserts->raised())
        EXPECT_FALSE(raised.fatal) << raised.expression;
}

TEST_F(ToolFunctionsTest, TypewriterFillShowsWholeWordsToTheLastCharacter) {
    ASSERT_TRUE(runFile("tests/sources/tools/lua_support/tool_functions_test.lua"));
    ASSERT_TRUE(run("fill()"));
    EXPECT_EQ(failures(), "");
    for (const test::RaisedAssert& raised : mAsserts->raised())
        EXPECT_FALSE(raised.fatal) << raised.expression;
}

TEST_F(ToolFunctionsTest, FilesOnlyInsideTheirStorages) {
    write("data/icons/a.webp");
    // "b" exists only as a 2x file and "c" only as a plain one.
    write("data/icons/b@2x.png");
    write("data/icons/c.png");
    write("documents/old.txt");
    write("documents/keep.txt");
    write("cache/stale.bin");
    // Lies beside the storage folders, directly in the temporary directory. Its survival below
    // shows that the script's calls did not remove a file outside the named folders.
    write("outside.txt");
    ASSERT_TRUE(runFile("tests/sources/tools/lua_support/tool_functions_test.lua"));
    ASSERT_TRUE(run("files()"));
    EXPECT_EQ(failures(), "");
    EXPECT_FALSE(exists("documents/old.txt"));
    EXPECT_FALSE(exists("cache/stale.bin"));
    EXPECT_TRUE(exists("documents/keep.txt"));
    EXPECT_TRUE(exists("outside.txt"));
    EXPECT_TRUE(exists("data/icons/c.png"));
}

TEST_F(ToolFunctionsTest, CatalogueLookupsReportOutOfRangeWithoutStopping) {
    ASSERT_TRUE(runFile("tests/sources/tools/lua_support/tool_functions_test.lua"));
    ASSERT_TRUE(run("catalogue()"));
    EXPECT_EQ(failures(), "");
    // Each out-of-range lookup must leave its own report, found by the text of the asserted
    // expression. Order is not checked, and further non-fatal reports do not fail the test.
    for (const char* report :
         {"index < gNumConfigs", "index >= 0 && index < getInfo_getReferenceNumMissions()", "type < numTypes",
          "unitType < numUnitTypes", "techType < numTechTypes", "!\"Unknown unit type name!\"",
          "attr.isValid() && attr.getNumElems() > 0"})
        EXPECT_TRUE(mAsserts->has(report)) << report;
    for (const test::RaisedAssert& raised : mAsserts->raised())
        EXPECT_FALSE(raised.fatal) << raised.expression;
}

TEST_F(ToolFunctionsTest, MapQueriesOnTheGrid) {
    test::FakeBattleModel model;
    load(10, 10, {"x#o"});
    // Hero pads stand on walkable cells: standing, destroyed, and another building kind.
    const struct {
        int uid, type;
        float health;
        int x;
    } pads[] = {{1, gameAPI::builds::btHeroPad, 40.0f, 20},
                {2, gameAPI::builds::btHeroPad, 0.0f, 21},
                {3, 5, 40.0f, 22}};
    // Each pad exists twice: as a building in the model, which holds type and health, and as an
    // object on the map.
    for (const auto& p : pads) {
        model.addBuilding(p.uid, p.type, p.health);
        GameLuaObject* pad = object("pad", true);
        // The uid ties the two together. Pad 2, for example, leads to a building with health 0,
        // which is what makes it the destroyed one.
        pad->createUpdateLogic<BuildingUpdateLogic>(pad->getGamePosition())->setBuildingUID(unsigned(p.uid));
        // The pads sit side by side at x 20, 21 and 22 on y 10, so a query can tell them apart by
        // position. They must be in place before the script runs.
        map::fillCellsWithObject(math::Vec2(float(p.x), 10.0f), 1, pad);
    }
    ASSERT_TRUE(runFile("tests/sources/tools/lua_support/tool_functions_test.lua"));
    ASSERT_TRUE(run("mapQueries()"));
    EXPECT_EQ(failures(), "");
}

} // namespace tool_functions_test
