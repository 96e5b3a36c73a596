#include "native/core/event.h"
#include "native/core/platform.h"
#include "native/core/traceback_provider.h"
#include "native/core/log.h"
#include "native/core/task.h"
#include "native/core/vary.h"
#include "native/lua/call_clock.h"
#include "native/lua/binding.h"
#include "native/lua/script_elem.h"
#include "native/resources/localization.h"
#include "native/resources/resource_loader.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/log_clock.h"

#include <atomic>
#include <ctime>
#include <cstring>
#include <string>
#include <vector>

namespace engine_api_test {

namespace {

using test::LuaFixture;

class EngineApiTest : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        createState();
        L = luaKiv::getLuaState();
    }
    lua_State* L = nullptr;
};

struct EnumCase {
    const char* owner;
    const char* name;
    int value;
};

TEST_F(EngineApiTest, EnumerationsAreRegistered) {
    const EnumCase cases[] = {
        {"_G", "lEnglish", 0},
        {"_G", "lRussian", 1},
        {"_G", "lGerman", 2},
        {"_G", "lFrench", 3},
        {"_G", "lItalian", 4},
        {"_G", "lSpanish", 5},
        {"_G", "lPortuguese", 6},
        {"_G", "lJapanese", 7},
        {"_G", "lKorean", 8},
        {"_G", "lChineseSimplified", 9},
        {"_G", "lMalaysian", 10},
        {"_G", "lIndonesian", 11},
        {"_G", "lCzech", 12},
        {"_G", "lIran", 13},
        {"_G", "numLanguages", 14},
        {"UIPButton", "LINEAR", 0},
        {"UIPButton", "PARABOLIC", 1},
        {"UIPButton", "INV_PARABOLIC", 2},
        {"UIPButton", "INSTANTLY", 3},
        {"GSProtocolResponse", "sCompleted", 0},
        {"GSProtocolResponse", "sFailed", 1},
        {"GSProtocolResponse", "sCancelled", 2},
        {"GSProtocolResponse", "sConnectionError", 3},
        {"GSProtocolResponse", "sConnectionTimeout", 4},
        {"UIPText", "cmParentFit", 0},
        {"UIPText", "cmDockLeftTop", 1},
        {"UIPText", "cmDockLeftCenter", 2},
        {"UIPText", "cmDockCenter", 3},
        {"resource_loader", "rtAtlas", 0},
        {"resource_loader", "rtMaterial", 1},
        {"resource_loader", "rtSound", 2},
        {"resource_loader", "rtModel", 3},
        {"resource_loader", "rtAnimation", 5},
        {"resource_loader", "numResourceTypes", 6},
        {"resource_loader", "rsLoaded", 0},
        {"resource_loader", "rsUnloaded", 1},
        {"resource_loader", "rsNumStates", 2},
        {"video", "sNotExist", 0},
        {"video", "sInitial", 1},
        {"video", "sOpened", 2},
        {"video", "sPlaying", 3},
        {"video", "sPaused", 4},
        {"video", "sStoped", 5},
        {"video", "numStatuses", 6},
        {"file", "stData", 0},
        {"file", "stDocuments", 1},
        {"file", "stPersistentStorage", 2},
        {"file", "stCache", 3},
        {"file", "stNone", 4},
        {"file", "stLocal", 5},
        {"file", "numStorageTypes", 7},
        {"plist", "tBool", 0},
        {"plist", "tInt", 1},
        {"plist", "tFloat", 2},
        {"plist", "tData", 3},
        {"plist", "tString", 4},
        {"plist", "tArray", 5},
        {"plist", "tDict", 6},
        {"plist", "tNum", 7},
    };
    ASSERT_EQ(std::size(cases), 59u);
    for (const EnumCase& c : cases)
        EXPECT_EQ(eval(std::string(c.owner) + "." + c.name), std::to_string(c.value))
            << c.owner << "." << c.name;
    EXPECT_EQ(eval("lCzech"), "12");
    // Every constant lands exactly once: count the fields of the plain tables.
    EXPECT_EQ(
        eval("(function() local n = 0 for _, t in ipairs({GSProtocolResponse, resource_loader, video, file, "
             "plist}) do for k, v in pairs(t) do n = n + 1 end end return n end)()"),
        "36");
    EXPECT_EQ(eval("(function() for k, v in pairs(resource_loader) do if v == 4 then return k end end return "
                   "'none' end)()"),
              "none");
}

struct NameCase {
    const char* name;
    bool built;
};

// Classes whose subsystems exist are bound; the others come with their subsystems.
TEST_F(EngineApiTest, ClassesAreRegisteredUnderBothNames) {
    const NameCase classes[] = {
        {"AnimSprite", true},
        {"Elem", true},
        {"GameSound", true},
        {"GameSoundAffector", true},
        {"GameSprite", true},
        {"GameSpriteAffector", true},
        {"GameSpriteTemplate", true},
        {"Material", true},
        {"RenderHelper", true},
        {"Response", true},
        {"Sprite", true},
        {"Texture", true},
        {"TimeDate", true},
        {"UIElement", false},
        {"UIListener", false},
        {"UIPBar", false},
        {"UIPButton", false},
        {"UIPClipRect", false},
        {"UIPImage", false},
        {"UIPScaledBg", false},
        {"UIPScreenResizable", false},
        {"UIPScroller", false},
        {"UIPSlider", false},
        {"UIPText", false},
        {"UIPTextEdit", false},
        {"UIPTouchWall", false},
        {"chat_AbstractMessageResponse", true},
    };
    openTestDebug();
    ASSERT_EQ(std::size(classes), 27u);
    for (const NameCase& c : classes) {
        const std::string name = c.name;
        EXPECT_EQ(eval("debug.getregistry()['luaL_" + name + "'] ~= nil"), c.built ? "true" : "false")
            << name;
        if (c.built) {
            EXPECT_EQ(eval("debug.getregistry()['luaL_" + name + "'] == " + name), "true") << name;
            EXPECT_EQ(eval(name + ".__index == " + name), "true") << name;
        }
    }
    // Method counts without "__gc".
    EXPECT_EQ(luaKiv::LuaClass<luaKiv::ScriptElem>::table().numRegs - 1, 17);
    EXPECT_EQ(eval("(function() local n = 0 for k in pairs(TimeDate) do n = n + 1 end return n end)()"),
              "10");
}

TEST_F(EngineApiTest, GlobalFunctionsAreRegistered) {
    const NameCase functions[] = {
        {"GSProtocol_getTimeDifferenceWithServerTime", true},
        {"GSProtocol_isDebug", true},
        {"GameCenter_getPlayerName", true},
        {"GameCenter_isLoggedIn", true},
        {"GameCenter_login", true},
        {"GameCenter_showAchievemntsUI", true},
        {"GameSoundTemplate_preloadByName", true},
        {"GameSound_create", true},
        {"GameSound_play", true},
        {"GameSound_remove", true},
        {"GameSound_removeAll", true},
        {"GameSpriteTemplate_create", true},
        {"GameSpriteTemplate_remove", true},
        {"GameSpriteTemplate_removeAll", true},
        {"GameSprite_createFromSprite", true},
        {"GameSprite_remove", true},
        {"Material_create", true},
        {"Material_createMaterialWithText", true},
        {"Material_createWithColor", true},
        {"Material_createWithSizeAndColor", true},
        {"Material_release", true},
        {"Sprite_adjustColor", true},
        {"UIElement_create", false},
        {"account_new_getId", true},
        {"kiv_time_convertUtcSecondsToTimeDate", true},
        {"kiv_time_getSecondsSince1970", true},
        {"kiv_time_getTimeDate", true},
        {"chat_getChatRoom", true},
        {"chat_getChatRoomHistory", true},
        {"chat_getGlobalChatJID", true},
        {"chat_getGroupChatDomain", true},
        {"chat_getPrivateChatDomain", true},
        {"chat_getSystemJID", true},
        {"chat_getUserJID", true},
        {"chat_hasConnectionError", true},
        {"chat_isBusy", true},
        {"chat_isChatRoomAvailable", true},
        {"chat_isConnected", true},
        {"chat_isConnecting", true},
        {"chat_isRoomReady", true},
        {"chat_sendPrivateMessage", true},
        {"chat_sendRoomMessage", true},
        {"chat_setAvailable", true},
        {"chat_setChatRoom", true},
        {"chat_setRoomAvailable", true},
        {"debugDraw_drawCircle2D", true},
        {"debugDraw_drawEllipse2D", true},
        {"debugDraw_drawPoint2D", true},
        {"debugDraw_setColor", true},
        {"debugDraw_setPointSize", true},
        {"doCrash", true},
        {"engine_getEngineGsAppVersion", true},
        {"file_closeDir", true},
        {"file_getNextNameInDir", true},
        {"file_isExists", true},
        {"file_openDir", true},
        {"getServerTimeCurrent", true},
        {"isAndroidApp", true},
        {"isDebugTest", true},
        {"isFullScreen", true},
        {"isSteamApp", true},
        {"isWebApp", true},
        {"localization_getLanguage", true},
        {"localization_getLanguageByName", true},
        {"localization_getLanguageName", true},
        {"localization_getString", true},
        {"localization_hasString", true},
        {"localization_isLanguageSupported", true},
        {"localization_reloadStrings", true},
        {"localization_resolveName", true},
        {"localization_setLanguage", true},
        {"localization_setLanguageSupported", true},
        {"notification_cancelAllLocalNotifications", true},
        {"notification_cancelLocalNotification", true},
        {"notification_scheduleLocalNotification", true},
        {"performance_tester_getCpuScore", true},
        {"performance_tester_getMemoryScore", true},
        {"plist_createNewDict", true},
        {"plist_elemToString", true},
        {"plist_getElemByIndex", true},
        {"plist_loadFromFile", true},
        {"plist_saveToFile", true},
        {"render_getCameraPos", true},
        {"render_getScreenSize", true},
        {"resource_loader_cancelAsyncProcess", true},
        {"resource_loader_getResourceState", true},
        {"resource_loader_loadInstantly", true},
        {"resource_loader_processResourcesAsync", true},
        {"resource_loader_processResourcesBlocking", true},
        {"resource_loader_unloadInstantly", true},
        {"resource_loader_wantAllUnloaded", true},
        {"resource_loader_wantLoaded", true},
        {"setFullScreen", true},
        {"shaker_init", true},
        {"shaker_start", true},
        {"shaker_stop", true},
        {"tools_stringToLower", true},
        {"tools_stringToUpper", true},
    };
    ASSERT_EQ(std::size(functions), 98u);
    for (const NameCase& c : functions)
        EXPECT_EQ(eval(std::string("type(") + c.name + ")"), c.built ? "function" : "nil") << c.name;
}

TEST_F(EngineApiTest, PlatformFacts) {
    EXPECT_EQ(eval("engine_getEngineGsAppVersion()"), "4.0.1");
    EXPECT_EQ(eval("isDebugTest()"), "true");
    EXPECT_EQ(eval("isAndroidApp() or isSteamApp() or isWebApp()"), "false");
    EXPECT_EQ(eval("isFullScreen()"), "true"); // without a platform handler
    EXPECT_EQ(eval("notification_cancelAllLocalNotifications()"), "false");
    EXPECT_EQ(eval("notification_cancelLocalNotification(3)"), "false");
    EXPECT_EQ(eval("notification_scheduleLocalNotification('a', 'b', 1, 2, true, false, 'c')"), "false");
    EXPECT_EQ(eval("select('#', setFullScreen(true))"), "0");
    EXPECT_EQ(eval("type(performance_tester_getCpuScore())"), "number");
    EXPECT_EQ(eval("tools_stringToUpper('abc1!\xC3\xA9')"), "ABC1!\xC3\x89");
    EXPECT_EQ(eval("tools_stringToLower('ABC1!\xC3\x89')"), "abc1!\xC3\xA9");
    EXPECT_EQ(eval("tools_stringToLower(nil)"), "");
}

// With a record file set before the state is made, each global names itself there at its first
// call and still gives its own result; without one the globals are the bare wrappers.
class GlobalCallRecordTest : public LuaFixture {
protected:
    void TearDown() override {
        luaKiv::recordGlobalCalls(nullptr);
        LuaFixture::TearDown();
    }
};

TEST_F(GlobalCallRecordTest, NamesEachCalledGlobalOnce) {
    const std::string record = mDirs.file("calls.txt");
    luaKiv::recordGlobalCalls(record.c_str());
    createState();
    EXPECT_EQ(eval("tools_stringToUpper('abc')"), "ABC");
    EXPECT_EQ(eval("tools_stringToUpper('d') .. tools_stringToLower('E')"), "De");
    EXPECT_EQ(eval("isWebApp()"), "false");
    // A call whose arguments the binding refuses is a call too.
    EXPECT_EQ(eval("tools_stringToUpper({})"), "");
    EXPECT_EQ(eval("file_isExists({})"), "false");
    EXPECT_EQ(mDirs.read("calls.txt"), "tools_stringToUpper\ntools_stringToLower\nisWebApp\nfile_isExists\n");

    // A state made again keeps the record: a global called before is not named twice.
    luaKiv::destroy();
    createState();
    EXPECT_EQ(eval("tools_stringToUpper('f') .. tostring(isAndroidApp())"), "Ffalse");
    EXPECT_EQ(mDirs.read("calls.txt"),
              "tools_stringToUpper\ntools_stringToLower\nisWebApp\nfile_isExists\nisAndroidApp\n");
}

TEST_F(GlobalCallRecordTest, RecordsNothingWithoutAFile) {
    luaKiv::recordGlobalCalls("");
    createState();
    lua_State* L = luaKiv::getLuaState();
    lua_getglobal(L, "isWebApp");
    EXPECT_EQ(lua_getupvalue(L, -1, 1), nullptr) << "a bare wrapper holds no record";
    lua_pop(L, 1);
    EXPECT_EQ(eval("isWebApp()"), "false");
}

TEST_F(EngineApiTest, FilesAreReachedOnlyThroughPlainNames) {
    writeFile("documents/saves/one.txt", "1");
    writeFile("documents/saves/two.txt", "2");
    writeFile("outside.txt", "secret");
    struct Case {
        const char* call;
        const char* expected;
    };
    const Case cases[] = {
        {"file_isExists(file.stDocuments, 'saves/one.txt')", "true"},
        {"file_isExists(file.stDocuments, 'saves/none.txt')", "false"},
        {"file_isExists(file.stDocuments, '../outside.txt')", "false"},
        {"file_isExists(file.stNone, 'x')", "false"},
        {"file_isExists(file.stDocuments, '/etc/passwd')", "false"},
        {"file_isExists(99, 'saves/one.txt')", "false"},
        {"file_isExists('x', {})", "false"},
        {"file_getNextNameInDir()", "nil"},
        {"file_openDir(file.stNone, '/')", "false"},
        {"file_openDir(file.stDocuments, '..')", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(c.call), c.expected) << c.call;
    ASSERT_EQ(eval("file_openDir(file.stDocuments, 'saves')"), "true");
    EXPECT_EQ(
        eval("(function() local names = {} for i = 1, 10 do local n = file_getNextNameInDir() if not n then "
             "break end if n:sub(1, 1) ~= '.' then names[#names + 1] = n end end table.sort(names) return "
             "table.concat(names, ',') end)()"),
        "one.txt,two.txt");
    ASSERT_TRUE(run("file_closeDir()"));
    EXPECT_EQ(eval("file_getNextNameInDir()"), "nil");
    EXPECT_EQ(eval("file_openDir(file.stDocuments, '')"), "true");
    ASSERT_TRUE(run("file_closeDir()"));
}

// With the program's empty local root, names from scripts never reach the file system's root.
TEST_F(EngineApiTest, TheEmptyLocalRootIsClosedToScripts) {
    writeFile("documents/saved.plist", "<plist version=\"1.0\"><dict/></plist>");
    file::shutdown();
    mRoots[file::stLocal] = "";
    file::Setup setup{};
    for (int i = 0; i < file::numStorageTypes; ++i)
        setup.roots[i] = mRoots[i].c_str();
    setup.mainArchivePath = "";
    setup.patchArchivePath = "";
    file::init(setup);
    const std::string plist = mDirs.file("documents/saved.plist").substr(1);
    struct Case {
        std::string call;
        const char* expected;
    };
    const Case cases[] = {
        {"file_isExists(file.stLocal, 'etc/passwd')", "false"},
        {"file_openDir(file.stLocal, '')", "false"},
        {"file_openDir(file.stLocal, 'etc')", "false"},
        {"plist_loadFromFile('" + plist + "', file.stLocal):isValid()", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(c.call), c.expected) << c.call;
    ASSERT_TRUE(run("file_closeDir()"));
    ASSERT_TRUE(run("loaded = plist_loadFromFile('saved.plist', file.stDocuments)"));
    EXPECT_EQ(eval("loaded:isValid()"), "true");
    ASSERT_TRUE(run("loaded:clear()"));
}

class LocalizationApiTest : public EngineApiTest {
protected:
    void SetUp() override {
        event::_reset();
        event::init();
        localization::init();
        EngineApiTest::SetUp();
    }
    void TearDown() override {
        EngineApiTest::TearDown();
        localization::shutdown();
        event::_reset();
        platform::reset();
    }
};

TEST_F(LocalizationApiTest, LanguagesAndNames) {
    EXPECT_EQ(eval("localization_getLanguageByName('czech')"), "12");
    EXPECT_EQ(eval("localization_getLanguageByName('Czech')"), "14");
    EXPECT_EQ(eval("localization_getLanguageName(14)"), "");
    EXPECT_EQ(eval("localization_getLanguageName(-1)"), "");
    EXPECT_EQ(eval("localization_getLanguageName(lRussian)"), "russian");
    EXPECT_EQ(eval("localization_isLanguageSupported(99)"), "false");
    EXPECT_EQ(eval("localization_resolveName('btn_lng.png')"), "btn_lng.png");
    EXPECT_EQ(eval("localization_hasString(nil)"), "false");
    EXPECT_EQ(eval("localization_getString('absent', 'fallback')"), "fallback");

    ASSERT_TRUE(run("localization_setLanguageSupported(lRussian, true)"));
    EXPECT_EQ(eval("localization_setLanguage(lRussian, false)"), "true");
    EXPECT_EQ(eval("localization_getLanguage()"), "1");
    EXPECT_EQ(eval("localization_resolveName('a_lng_b_lng')"), "a_rus_b_rus");
    const std::string longName(70, 'n');
    EXPECT_EQ(eval("localization_resolveName('_lng" + longName + "')"), "_rus" + std::string(59, 'n'));
}

class ResourceApiTest : public EngineApiTest {
protected:
    void SetUp() override {
        event::_reset();
        event::init();
        vary::init();
        task::init();
        resource_loader::init();
        EngineApiTest::SetUp();
    }
    void TearDown() override {
        EngineApiTest::TearDown();
        resource_loader::shutdown();
        task::shutdown();
        vary::shutdown();
        event::shutdown();
    }
};

TEST_F(ResourceApiTest, UnknownResourcesAreNotRegisteredByAQuery) {
    EXPECT_EQ(eval("resource_loader_getResourceState(resource_loader.rtAtlas, 'a', '', file.stData)"), "2");
    ASSERT_TRUE(run("resource_loader_wantLoaded(resource_loader.rtAtlas, 'a', '', file.stData)"));
    EXPECT_EQ(eval("resource_loader_getResourceState(resource_loader.rtAtlas, 'a', '', file.stData)"), "1");
    test::AssertCapture reports; // bad keys from scripts are reported, not fatal
    EXPECT_EQ(eval("resource_loader_loadInstantly(99, 'a', '', file.stData)"), "false");
    EXPECT_EQ(eval("resource_loader_loadInstantly(resource_loader.rtAtlas, nil, nil, file.stNone)"), "false");
    ASSERT_TRUE(run("resource_loader_wantAllUnloaded(); resource_loader_cancelAsyncProcess()"));
}

// A script repeating a failing call: its reports and lines are held to their sites' rate, and a
// held report asks the script host for no call stack.
using test::kLogSecond;
std::atomic<int64_t> gNow{1};
int64_t drivenClock() {
    return gNow.load();
}

luaKiv::TracebackProvider gHostTraceback = nullptr;
int gTracebacks = 0;
void countTraceback(luaKiv::TracebackText& out) {
    ++gTracebacks;
    gHostTraceback(out);
}

// The calls' bound read on a clock that stands: 100,000 failing calls test the log's rate, and end
// at no time bound however slow the machine.
int64_t standingClock() {
    return 0;
}

class ScriptLogRate : public test::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        kiv_log_setClock(&drivenClock);
        callClock::setClock(&standingClock);
        prerequisites::init();
        createState();
        gHostTraceback = luaKiv::getTracebackProvider();
        ASSERT_NE(gHostTraceback, nullptr);
        luaKiv::setTracebackProvider(&countTraceback);
        gTracebacks = 0;
    }
    void TearDown() override {
        luaKiv::setTracebackProvider(gHostTraceback);
        LuaFixture::TearDown();
        prerequisites::shutdown();
        kiv_log_setClock(nullptr);
        callClock::setClock(nullptr);
    }
};

size_t linesOf(const std::string& text) {
    size_t n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

// A call with a missing argument writes the converter's warning and the script's call stack.
TEST_F(ScriptLogRate, ARepeatedFailingCallWritesItsSitesRate) {
    const std::string call = "plist_loadFromFile('missing.plist')";
    std::string single;
    {
        test::LogCapture one;
        ASSERT_TRUE(run(call)) << mLastError;
        single = one.text();
    }
    ASSERT_GT(linesOf(single), 1u) << "the failure and its call stack are written";
    ASSERT_NE(single.find("in main chunk"), std::string::npos) << single;

    constexpr int kCalls = 100000;
    test::LogCapture log;
    ASSERT_TRUE(run("for i = 1, " + std::to_string(kCalls) + " do " + call + " end")) << mLastError;
    const std::string text = log.text();
    // Each line of one call at most its rate of times, and one count per site.
    EXPECT_LE(linesOf(text), (linesOf(single) + 2) * kLogSiteLinesPerSecond) << text;
    for (const char* part : {"function must return a int", "Callstack:", "in main chunk"})
        EXPECT_EQ(log.countOf(part), size_t(kCalls)) << part << "\n" << text;
}

// What the debugger output received: each call's text, and the lines of the program's new sites.
std::vector<std::string> gCalls;
bool gKeepCalls = false;
std::atomic<int> gNativeLines{0};
void recordOutput(const char* text) {
    if (gKeepCalls) gCalls.emplace_back(text);
    if (strstr(text, "native line from a new site")) ++gNativeLines;
}

// A print is held by its position whatever its first value, and each of its lines reaches the
// debugger output in one call.
TEST_F(ScriptLogRate, APrintIsHeldByItsPositionWhateverItsFirstValue) {
    constexpr int kCalls = 100000;
    const char* const rows[] = {"print(nil, 'x')", "print({}, 'x')", "print(true, 'x')", "print()",
                                "print('x', i)"};
    for (const char* row : rows) {
        gCalls.clear();
        gKeepCalls = true;
        kiv_log_setDebugOutput(&recordOutput);
        ASSERT_TRUE(run("for i = 1, " + std::to_string(kCalls) + " do " + row + " end")) << mLastError;
        kiv_log_restartSites();
        kiv_log_setDebugOutput(nullptr);
        gKeepCalls = false;
        size_t prints = 0, counts = 0;
        for (const std::string& call : gCalls) {
            if (call.rfind(" > test.lua > [1]:  ", 0) == 0) {
                ++prints;
                EXPECT_EQ(call.back(), '\n') << row << ": the line and its end in one call";
            } else {
                ++counts;
                EXPECT_EQ(call, "(" + std::to_string(kCalls - kLogSiteLinesPerSecond) +
                                    " more like this from test.lua > [1])\n")
                    << row;
            }
        }
        EXPECT_EQ(prints, size_t(kLogSiteLinesPerSecond)) << row;
        EXPECT_EQ(counts, 1u) << row;
    }
}

// Whether text ends on a whole UTF-8 character.
bool endsOnWholeCharacter(const std::string& text) {
    size_t lead = text.size();
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead == 0) return text.empty();
    const unsigned char first = static_cast<unsigned char>(text[lead - 1]);
    const size_t need = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return text.size() - (lead - 1) == need;
}

// A print of as many long values as a script passes joins no more of them than a line holds,
// with one warning, and its line reaches the debugger output with its end, cut on a whole
// character where the log's buffer ends.
TEST_F(ScriptLogRate, APrintOfManyLongValuesIsOneLineCutToWhatTheLogKeeps) {
    const std::string prefix = " > test.lua > [1]:  ";
    const size_t bufferLine = size_t(kLogBufferSize) - 2; // the line's bytes the buffer keeps, its end apart
    const struct {
        const char* name;
        std::string chunk;
        const char* warning; // null: nothing is cut
        size_t shown;        // bytes of values on the line the buffer keeps whole; 0: cut there
    } cases[] = {
        {"two short values", "print('a', 'b')", nullptr, 3},
        {"values that fill the buffer", "local s = string.rep('x', 8000) print(s, s)", nullptr, 16001},
        {"7,000 values of 9,000 bytes",
         "local s = string.rep('x', 9000) local t = {} for i = 1, 7000 do t[i] = s end print(unpack(t))",
         "print of 7000 values was cut at 16535 bytes, in value 2", 0},
        {"three-byte characters at the cuts",
         "local s = string.rep('x', 9000) print(s, string.rep('\\226\\130\\172', 3000))",
         "print of 2 values was cut at 16535 bytes, in value 2", 0},
    };
    for (const auto& c : cases) {
        test::LogCapture log;
        ASSERT_TRUE(run(c.chunk)) << c.name << ": " << mLastError;
        const std::string all = "\n" + log.text(); // each line after a line end
        const size_t at = all.rfind("\n" + prefix);
        ASSERT_NE(at, std::string::npos) << c.name;
        const size_t end = all.find('\n', at + 1);
        ASSERT_NE(end, std::string::npos) << c.name << ": the line keeps its end";
        const std::string text = all.substr(at + 1, end - at - 1);
        EXPECT_TRUE(endsOnWholeCharacter(text)) << c.name;
        if (c.shown)
            EXPECT_EQ(text.size(), prefix.size() + c.shown) << c.name;
        else
            EXPECT_GE(text.size(), bufferLine - 3) << c.name;
        EXPECT_LE(text.size(), bufferLine) << c.name;
        if (c.warning)
            EXPECT_EQ(log.countOf(c.warning), 1u) << c.name << "\n" << log.text().substr(0, 400);
        else
            EXPECT_EQ(log.countOf("was cut"), 0u) << c.name;
    }
}

int wrongType(lua_State* L) {
    return luaKiv::fromLua<int>(L, 1); // a table where a number is asked: the converter warns
}

// Ten thousand print positions and wrong-type calls to a hundred bindings once a frame, sixty
// frames a second: a line of the program's own from a new site is written in every frame.
TEST_F(ScriptLogRate, PrintPositionsAndBindingWarningsLeaveTheProgramsSitesTheirRoom) {
    constexpr int kPositions = 10000, kBindings = 100, kFrames = 90, kFromFrame = 60;
    lua_State* L = luaKiv::getLuaState();
    std::string chunk = "function printAll()\n";
    for (int i = 0; i < kPositions; ++i)
        chunk += "print('p')\n";
    chunk += "end\nfunction callAll()\n";
    for (int i = 0; i < kBindings; ++i) {
        const std::string name = "binding" + std::to_string(i);
        lua_register(L, name.c_str(), &wrongType);
        chunk += name + "({})\n";
    }
    chunk += "end\n";
    ASSERT_TRUE(run(chunk)) << mLastError;
    kiv_log_setDebugOutput(&recordOutput);
    gNativeLines = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        gNow = kLogSecond + int64_t(frame) * kLogSecond / 60;
        ASSERT_TRUE(run("printAll() callAll()")) << mLastError;
        if (frame >= kFromFrame) {
            const std::string file = "fresh/site" + std::to_string(frame) + ".cpp";
            kiv_log(elError, file.c_str(), "f", frame, "native line from a new site\n");
        }
        kiv_log_flushHeld();
    }
    kiv_log_restartSites();
    kiv_log_setDebugOutput(nullptr);
    EXPECT_EQ(gNativeLines.load(), kFrames - kFromFrame);
}

// A hundred errors from one handler through callLuaProc leave another script's first error its line.
TEST_F(ScriptLogRate, AnotherScriptsFirstErrorIsWrittenAfterAHandlersHundred) {
    ASSERT_TRUE(run("function handler() error('boom') end\nfunction other() error('other') end"));
    test::LogCapture log;
    for (int i = 0; i < 100; ++i)
        luaKiv::callLuaProc(nullptr, "handler");
    luaKiv::callLuaProc(nullptr, "other");
    EXPECT_EQ(log.heldLines(), size_t(100 - kLogSiteLinesPerSecond));
    const std::string text = log.text();
    EXPECT_EQ(test::occurrencesIn(text, "callLuaProc error: handler [string \"test\"]:1: boom\n"),
              size_t(kLogSiteLinesPerSecond));
    EXPECT_EQ(test::occurrencesIn(text, "callLuaProc error: other [string \"test\"]:2: other\n"), 1u) << text;
    EXPECT_EQ(log.countOf("callLuaProc error: "), 101u);
}

} // namespace

} // namespace engine_api_test
