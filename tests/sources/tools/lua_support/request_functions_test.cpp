// The star-base request and game control functions run from request_functions_test.lua against
// the game-server stand-in, with a recording game shell; the replay listener's life on the
// current base's attack log.
#include "sources/tools/lua_support/request_functions.h"

#include "native/common/account_new.h"
#include "native/common/config.h"
#include "native/graphics/textureloader.h"
#include "sources/gameapi/logic/attack/attack_info.h"
#include "tests/sources/gameapi/logic/attack/replay_listener_recorder.h"
#include "tests/sources/gameapi/profile/profile_server_fixture.h"
#include "tests/support/lua_script_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace request_functions_test {

namespace profile = gameAPI::profile;
namespace pd = game_logic::profile_data;

// A developer's own base with the roles and one attack group of id 12: every request is answered
// with it.
pd::ProfileData developerProfile() {
    // The player id is the account that SetUp authenticates, so the profile belongs to the player
    // who is logged in.
    pd::ProfileData data = test::ProfileBuilder(pd::MODE_OWN).playerId(gs_test::testAccountId()).build();
    data.add_developer_available_actions(pd::DeveloperAvailableAction(1));
    data.add_developer_available_actions(pd::DeveloperAvailableAction(2));
    data.add_debug_units_attack_groups()->set_group_id(12);
    return data;
}

// The game shell as the functions see it: each call appended to one text.
struct RecordingShell {
    // Static because the shell's entries are lambdas without captures and have nowhere else to
    // keep state. It outlives a test, so SetUp clears it.
    static inline std::string calls;
    static inline bool slowLoad = false;

    // Joins the calls in the order they come, for example "save;chat".
    static void add(const std::string& call) { calls += (calls.empty() ? "" : ";") + call; }
    // Hands out the text and empties it in one step, so each call is seen by one reader: either
    // shell() or exchange() in the script.
    static std::string take() {
        std::string out;
        out.swap(calls);
        return out;
    }
    // The entries are matched to the fields by position, and several share a signature, so a
    // swapped pair would still compile. Static storage keeps the table valid for as long as it is
    // installed.
    static constexpr lua_support::GameShellCalls kCalls = {
        [](uint8_t id, void*) { add(id == EVENT_STAR_BASE_READY ? "ready" : "event " + std::to_string(id)); },
        [] { return slowLoad; },
        [] {
            // Really clears the flag as well as recording the call, so the next query of the slow
            // load gives false.
            slowLoad = false;
            add("clear slow");
        },
        [] { add("shutdown"); },
        [] { add("listen"); },
        [](float seconds) {
            // %g drops trailing zeros: 0.5 is recorded as "update 0.5" and 1.0 as "update 1".
            char text[32];
            std::snprintf(text, sizeof text, "update %g", double(seconds));
            add(text);
        },
        [] { add("save"); },
        [](bool enabled) { add(enabled ? "download true" : "download false"); },
        [] { add("chat"); },
        [] { add("space"); },
    };
};

// Connects the Lua script with the server and the recording shell. The functions registered for
// Lua are plain functions without an object and reach the running test through sFixture.
class RequestFunctionsTest : public test::ProfileServerFixture {
protected:
    void SetUp() override {
        ProfileServerFixture::SetUp();
        sFixture = this;
        account_new::_setAuthenticatedID(gs_test::testAccountId(), false);
        // Both values are static and may still hold what an earlier test left.
        RecordingShell::calls.clear();
        RecordingShell::slowLoad = false;
        lua_support::setGameShellCalls(&RecordingShell::kCalls);
        TextureLoader::setTextureExtension(".pvr");
        lua_State* L = luaKiv::getLuaState();
        lua_register(L, "exchange", &exchange);
        lua_register(L, "shell", [](lua_State* L) {
            lua_pushstring(L, RecordingShell::take().c_str());
            return 1;
        });
        // Lets the script try the functions with no shell installed; the next SetUp installs it
        // again.
        lua_register(L, "removeShell", [](lua_State*) {
            lua_support::setGameShellCalls(nullptr);
            return 0;
        });
        lua_register(L, "setSlowLoad", [](lua_State* L) {
            RecordingShell::slowLoad = lua_toboolean(L, 1);
            return 0;
        });
        // Sends the arrival event by itself, without loading a base, so the script can see how
        // often a handler answers it.
        lua_register(L, "starBaseReady", [](lua_State*) {
            event::send(EVENT_STAR_BASE_READY, nullptr);
            return 0;
        });
        lua_register(L, "setVideoDisableDuration", [](lua_State* L) {
            plist::Elem settings = sFixture->install(config::getIndexByName("player_settings"));
            // Called without an argument, the function adds no duration to the settings.
            if (lua_isstring(L, 1)) settings.addString("video_disable_duration", lua_tostring(L, 1));
            return 0;
        });
    }
    // Takes back the global settings made in SetUp, so that no later test meets this shell,
    // texture extension or fixture pointer.
    void TearDown() override {
        lua_support::setGameShellCalls(nullptr);
        TextureLoader::setTextureExtension("");
        sFixture = nullptr;
        ProfileServerFixture::TearDown();
    }

    // exchange(f): calls f while the stand-in answers with the developer's base; gives f's result,
    // the request sent as "path key=value ..." ("" when none) and the shell's calls meanwhile.
    static int exchange(lua_State* L) {
        luaL_checktype(L, 1, LUA_TFUNCTION);
        // Requests sent before this call are not counted; a new one shows as a longer list.
        const size_t seen = baseRequests().size();
        // Queued before f runs, so the answer is waiting when the request goes out.
        server().queueAnswer(profileAnswer(developerProfile()));
        // lua_call removes the function it calls, so it gets a copy. It leaves exactly one result,
        // nil if f returns none, which is the first of the three values returned.
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        std::string sent;
        // f sent nothing, so the queued answer has no taker; the reset keeps it from answering a
        // later request.
        if (!GSProtocol::hasPendingRequests()) {
            server().reset();
        } else {
            // Waits for the request to be seen, the protocol to be idle and the base request to be
            // over, so that calls made on arrival are included in the shell's text.
            EXPECT_TRUE(sFixture->pumpUntil([&] {
                return baseRequests().size() > seen && !GSProtocol::hasPendingRequests() &&
                       !profile::isStarBaseRequesting();
            }));
            const std::vector<test::GameRequest> requests = baseRequests();
            if (requests.size() > seen) sent = test::describeRequest(requests.back());
        }
        lua_pushstring(L, sent.c_str());
        lua_pushstring(L, RecordingShell::take().c_str());
        return 3;
    }

    // The failures the script collected, one a line.
    std::string runScript(const char* relative) {
        const std::string script = test::luaScriptFile(relative);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that gives a string.
        EXPECT_FALSE(script.empty()) << relative;
        EXPECT_TRUE(run(script)) << mLastError;
        // An empty table gives "", which means success. A script that never set up its table gives
        // a message instead, so it cannot pass by accident.
        return eval("table.concat(failures or {'no failures table'}, '\\n')");
    }

    // A developer's own base, answered by the stand-in and made current.
    static int loadDeveloperBase(lua_State*) {
        sFixture->loadOwn(developerProfile());
        return 0;
    }

    static inline RequestFunctionsTest* sFixture = nullptr;
};

TEST_F(RequestFunctionsTest, ScriptTableOfRequestsAndGameControl) {
    EXPECT_EQ(runScript("tests/sources/tools/lua_support/request_functions_test.lua"), "");
    // Refusals report without stopping; the arrival handler is never registered twice.
    for (const test::RaisedAssert& raised : mAsserts->raised())
        EXPECT_FALSE(raised.fatal) << raised.expression;
    EXPECT_FALSE(mAsserts->has("!\"this event already registered!\""));
    // These two reports must be there, which shows that the script did reach the refusals for an
    // empty player id and for a missing base.
    EXPECT_TRUE(mAsserts->has("playerId && *playerId"));
    EXPECT_TRUE(mAsserts->has("gStarBase != nullptr"));
}

// The replay listener comes from the installed maker, sits on the log of a replay and goes with
// shutdownReplayListener; a log that plays no replay is never handed one.
struct Listener final : test::RecordingReplayListener {};

TEST_F(RequestFunctionsTest, TheReplayListenerLivesOnTheReplaysLog) {
    // Static so that the lambdas below can count without captures; set back to 0 because a
    // repeated run in the same process would keep the old totals.
    static int made = 0;
    static int destroyed = 0;
    made = destroyed = 0;
    static constexpr lua_support::ReplayListenerCalls kListeners = {
        [] {
            ++made;
            return static_cast<gameAPI::AttackLog::ReplayListener*>(new Listener);
        },
        [](gameAPI::AttackLog::ReplayListener* listener) {
            ++destroyed;
            // Cast back to the type the maker created, so the delete matches the new.
            delete static_cast<Listener*>(listener);
        },
    };
    // The cases build on each other and the counts are running totals, so their order matters. "A
    // replay" uses the base and log left by "no maker"; the second set-up then makes number 2 and
    // destroys number 1, and the last case ends at 3 made and 3 destroyed.
    const struct {
        const char* name;
        const char* script;
        int made, destroyed;
        bool listening;
    } cases[] = {
        {"no star base", "install(); setupReplayListener()", 0, 0, false},
        {"a base that plays no replay", "own(); setupReplayListener()", 0, 0, false},
        {"no maker", "uninstall(); replay(); setupReplayListener()", 0, 0, false},
        {"a replay", "install(); setupReplayListener()", 1, 0, true},
        {"a second set-up replaces the first", "setupReplayListener()", 2, 1, true},
        {"shut down", "shutdownReplayListener()", 2, 2, false},
        {"shut down again", "shutdownReplayListener()", 2, 2, false},
        {"set up, then the base goes", "setupReplayListener(); release(); shutdownReplayListener()", 3, 3,
         false},
    };
    lua_State* L = luaKiv::getLuaState();
    lua_register(L, "install", [](lua_State*) {
        lua_support::setReplayListenerCalls(&kListeners);
        return 0;
    });
    lua_register(L, "uninstall", [](lua_State*) {
        lua_support::setReplayListenerCalls(nullptr);
        return 0;
    });
    lua_register(L, "own", &loadDeveloperBase);
    lua_register(L, "replay", [](lua_State*) {
        // Turns the current base's log into one that plays a replay; it uses the base without a
        // null check, so a case with own() has to come first.
        profile::getStarBase()->getAttackInfo()->getAttackLog().initPlayer("\3", 1);
        return 0;
    });
    lua_register(L, "release", [](lua_State*) {
        profile::releaseStarBase();
        return 0;
    });
    // The first case expects no star base, whatever the fixture has loaded.
    profile::releaseStarBase();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops the test at a script error, since the later cases depend on the state this one
        // leaves.
        ASSERT_TRUE(run(c.script)) << mLastError;
        EXPECT_EQ(made, c.made);
        EXPECT_EQ(destroyed, c.destroyed);
        EXPECT_EQ(lua_support::isReplayListening(), c.listening);
        // Read after the script, which may have loaded or released the base. In the first and last
        // case there is none, and the counts and isReplayListening() have to do.
        gameAPI::StarBase* base = profile::getStarBase();
        if (base) {
            EXPECT_EQ(base->getAttackInfo()->getAttackLog().getReplayListener() != nullptr, c.listening);
        }
    }
    // The maker is global and would otherwise stay installed for later tests.
    lua_support::setReplayListenerCalls(nullptr);
    for (const test::RaisedAssert& raised : mAsserts->raised())
        EXPECT_FALSE(raised.fatal) << raised.expression;
}

} // namespace request_functions_test
