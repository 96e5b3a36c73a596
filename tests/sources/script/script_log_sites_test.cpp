// A script calling the API wrongly reaches hundreds of the program's own log sites, each warning
// or report at its own line. Those are the script's doing: they take the scripts' share of the
// log's sites, and the lines the frame loop writes outside any script call keep their room.
#include "tests/sources/script/script_objects_fixture.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "tests/support/log_clock.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace script_log_sites_test {
namespace {

// Arguments a script passes by mistake after self: pushes them and gives their count.
struct WrongArguments {
    const char* name;
    int (*push)(lua_State* L);
};

int pushEight(lua_State* L, void (*one)(lua_State*)) {
    for (int i = 0; i < 8; ++i)
        one(L);
    return 8;
}

const WrongArguments kWrongArguments[] = {
    {"()", [](lua_State*) { return 0; }},
    {"nil x 8", [](lua_State* L) { return pushEight(L, [](lua_State* S) { lua_pushnil(S); }); }},
    {"tables x 8", [](lua_State* L) { return pushEight(L, [](lua_State* S) { lua_newtable(S); }); }},
    {"booleans x 8", [](lua_State* L) { return pushEight(L, [](lua_State* S) { lua_pushboolean(S, 1); }); }},
    {"-1 x 8", [](lua_State* L) { return pushEight(L, [](lua_State* S) { lua_pushnumber(S, -1); }); }},
    {"2^31 x 8",
     [](lua_State* L) { return pushEight(L, [](lua_State* S) { lua_pushnumber(S, 2147483648.0); }); }},
    {"\"\" x 8", [](lua_State* L) { return pushEight(L, [](lua_State* S) { lua_pushstring(S, ""); }); }},
};

enum class Self { None, ClassTable, Object };

// One wrong call: a global function, or a class's method on no self, its class table or its object.
struct WrongCall {
    std::string owner; // empty for a global function
    std::string name;
    Self self;
    const WrongArguments* arguments;
};

// The program's sites a text's lines come from: "FILE:LINE" of each line's prefix, and of each
// report's asserting position. The report's own lines and a report's call stack belong to it.
std::set<std::string> programSites(const std::string& text) {
    static const std::regex prefix(R"(^(?:##| \*) (\S+) > .*\(\) \[(\d+)\]:  )");
    static const std::regex report(R"(assertion fault in file (\S+) at line (\d+) )");
    std::set<std::string> sites;
    std::istringstream lines(text);
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, match, report)) {
            sites.insert(match[1].str() + ":" + match[2].str());
        } else if (std::regex_search(line, match, prefix) && match[1] != "native/core/assert.cpp" &&
                   match[1] != "native/lua/traceback.cpp") {
            sites.insert(match[1].str() + ":" + match[2].str());
        }
    }
    return sites;
}

class ScriptLogSitesTest : public test::ScriptObjectsFixture {
protected:
    // Calls it under a protected call, as a script's call reaches the binding; false when there
    // is no such function or self. What the call made for its caller is freed as its script would
    // free it, at the test's end; `made` tells whether it handed out an object.
    bool call(const WrongCall& wrong, bool* made = nullptr) {
        lua_State* L = luaKiv::getLuaState();
        const int top = lua_gettop(L);
        if (wrong.owner.empty()) {
            lua_getglobal(L, wrong.name.c_str());
        } else {
            lua_getglobal(L, wrong.owner.c_str());
            lua_getfield(L, -1, wrong.name.c_str());
            lua_remove(L, -2);
        }
        if (!lua_iscfunction(L, -1)) {
            lua_settop(L, top);
            return false;
        }
        int count = 0;
        if (wrong.self == Self::ClassTable) {
            lua_getglobal(L, wrong.owner.c_str());
            ++count;
        } else if (wrong.self == Self::Object) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, mObjects);
            lua_getfield(L, -1, wrong.owner.c_str());
            lua_remove(L, -2);
            if (lua_isnil(L, -1)) {
                lua_settop(L, top);
                return false;
            }
            ++count;
        }
        count += wrong.arguments->push(L);
        test::AssertCapture asserts;
        if (lua_pcall(L, count, LUA_MULTRET, 0) == 0) {
            for (int i = top + 1; made && i <= lua_gettop(L); ++i)
                *made = *made || lua_type(L, i) == LUA_TUSERDATA;
            keepOwned(L, wrong.owner.empty() ? wrong.name : wrong.owner + "." + wrong.name, top + 1,
                      lua_gettop(L));
        }
        lua_settop(L, top);
        return true;
    }

    bool skipped(const std::string& owner, const std::string& name) const {
        const std::string row = owner.empty() ? name : owner + "." + name;
        return name.rfind("__", 0) == 0 || test::kSkipped.count(row) || test::kEndTheStarBase.count(row) ||
               test::kSwitchThePage.count(row) || row == "StarBaseHelper.finishBattle";
    }

    // Every wrong call that reaches a program site no call before it reached and makes nothing; the
    // sites in `sites`.
    std::vector<WrongCall> findWrongCalls(std::set<std::string>& sites) {
        std::vector<WrongCall> candidates;
        for (const std::string& name : mLive.functions)
            if (!skipped("", name))
                for (const WrongArguments& arguments : kWrongArguments)
                    candidates.push_back({"", name, Self::None, &arguments});
        for (const auto& [className, methods] : mLive.classes)
            for (const std::string& method : methods)
                if (!skipped(className, method))
                    for (Self self : {Self::None, Self::ClassTable, Self::Object})
                        for (const WrongArguments& arguments : kWrongArguments)
                            candidates.push_back({className, method, self, &arguments});
        std::vector<WrongCall> reaching;
        for (const WrongCall& wrong : candidates) {
            mLog.clear();
            bool made = false;
            if (!call(wrong, &made) || made) continue;
            bool reached = false;
            for (const std::string& site : programSites(mLog.text()))
                reached = sites.insert(site).second || reached;
            if (reached) reaching.push_back(wrong);
        }
        mLog.clear();
        return reaching;
    }
};

// The script's wrong calls reach at least 300 of the program's sites once a frame, sixty frames a
// second of the log's clock, for three seconds, with the frame's flush after each; from the second
// second on, the frame loop writes a line and a report of its own from a new site each frame,
// outside any script call: every one of them is written.
TEST_F(ScriptLogSitesTest, AScriptsWrongCallsLeaveTheFrameLoopsNewLinesTheirRoom) {
    constexpr int kFrames = 180, kFromFrame = 60, kSites = 300;
    ASSERT_NE(seedStarBase(), nullptr);
    std::set<std::string> sites;
    const std::vector<WrongCall> wrongCalls = findWrongCalls(sites);
    ASSERT_GE(sites.size(), size_t(kSites)) << "the wrong calls reach too few sites";
    RecordProperty("sites", int(sites.size()));
    RecordProperty("calls", int(wrongCalls.size()));

    test::gLogNow = test::kLogSecond;
    kiv_log_setClock(&test::drivenLogClock);
    std::string text;
    {
        test::LogCapture frames;
        for (int frame = 0; frame < kFrames; ++frame) {
            test::gLogNow = test::kLogSecond + int64_t(frame) * test::kLogSecond / 60;
            for (const WrongCall& wrong : wrongCalls)
                call(wrong);
            if (frame >= kFromFrame) {
                EXPECT_FALSE(luaKiv::isCallRunning());
                const std::string file = "fresh/frame" + std::to_string(frame) + ".cpp";
                kiv_log(elError, file.c_str(), "f", frame, "the frame loop's line\n");
                test::AssertCapture asserts;
                __kiv_assert(file.c_str(), 1000 + frame, "the frame loop's report", false);
            }
            kiv_log_flushHeld();
        }
        text = frames.text();
    }
    kiv_log_setClock(nullptr);
    EXPECT_EQ(test::occurrencesIn(text, "the frame loop's line\n"), size_t(kFrames - kFromFrame));
    EXPECT_EQ(test::occurrencesIn(text, "with expresion 'the frame loop's report'"),
              size_t(kFrames - kFromFrame));
    EXPECT_NE(text.find(" more like this from other sites under a script call)\n"), std::string::npos)
        << "the sites past the scripts' share share one count";
}

} // namespace
} // namespace script_log_sites_test
