#include "sources/gameapi/logic/matchlogs/match_log_list.h"

#include "proto/pvp_match.pb.h"
#include "native/lua/luakiv.h"
#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/modules/locked_box.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "tests/sources/gameapi/logic/matchlogs/match_records.h"
#include "tests/sources/gameapi/logic/modules/modules_fixture.h"
#include "tests/sources/gameapi/profile/profile_server_fixture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace match_log_test {

namespace pd = game_logic::profile_data;
namespace pm = game_logic::pvp_match;
using gameAPI::MatchLog;
using gameAPI::MatchLogList;
using gameAPI::Module;

// A short name for the record builder. Calls through a function pointer can't use default
// arguments, so all four are passed: match("d1", "y", "me", 100) is a match in which y attacked
// me.
constexpr auto* match = &test::matchRecord;

// Gives each test a star base for the player "me" and a Lua callback that counts its calls.
class MatchLogTest : public test::ProfileServerFixture {
protected:
    void SetUp() override {
        ProfileServerFixture::SetUp();
        // Requests name their callback by table and function, "done" and "cb". A fatal failure
        // here keeps the test body from running, so no test counts with a missing table.
        ASSERT_TRUE(run("done = {n = 0}; function done.cb() done.n = done.n + 1 end")) << mLastError;
        // The profile is kept as a member because several tests build further star bases from it.
        mProfile = test::ProfileBuilder(pd::MODE_OWN).playerId("me").build();
        mBase = gameAPI::StarBasePtr(new gameAPI::StarBase(&mProfile));
    }
    void TearDown() override {
        // The base and its list go first, while what the parent fixture set up is still there for
        // their cleanup.
        mBase.reset();
        ProfileServerFixture::TearDown();
    }
    // Looked up anew on each call, so it follows mBase when a test replaces it; a pointer kept
    // from an earlier call would belong to the old base.
    MatchLogList* list() { return mBase->getMatchLogList(); }
    static test::GameAnswer answer(const pm::PVPMatchLog& log) {
        return test::GameAnswer::served(log.SerializeAsString());
    }
    // The count comes back as text, and std::stoi throws when that text doesn't start with a
    // number, so a lost "done" table is not mistaken for zero calls.
    int callbacks() { return std::stoi(eval("done.n")); }
    bool pumpLoaded(int type) {
        return pumpUntil([&] { return list()->isLoaded(type); });
    }
    // The attack base of the stand-in's answer, whose script handler records each
    // "onUnitsRecreationFinish" in the global list calls; null when it did not come.
    gameAPI::StarBase* attackBase() {
        // The answer has to be queued before the request goes out. Any step that fails ends in
        // null, which the callers check before they use the base.
        pd::ProfileData attackProfile = test::ProfileBuilder(pd::MODE_ATTACK).modeRecords().build();
        server().queueAnswer(profileAnswer(attackProfile));
        if (!gameAPI::profile::requestStarBaseForAttack("", false, false, false) || !pumpAnswered())
            return nullptr;
        gameAPI::StarBase* base = gameAPI::profile::getStarBase();
        // The __index function supplies a method for whatever event name is looked up, so the
        // handler needs no list of events. Calls other than the recreation one do nothing; that
        // one is stored with its first argument, as in "onUnitsRecreationFinish true".
        if (!base || !run("calls = {}\n"
                          "handler = setmetatable({}, {__index = function(t, name)\n"
                          "  return function(self, ...) if name == 'onUnitsRecreationFinish' then\n"
                          "    table.insert(calls, name .. ' ' .. tostring(...)) end end\n"
                          "end})"))
            return nullptr;
        lua_State* L = luaKiv::getLuaState();
        // The table is pushed, a reference to it is taken from the top of the stack, and the pop
        // leaves the stack as it was. The reference has to be made before the pop.
        lua_getglobal(L, "handler");
        luaKiv::LuaRef ref = luaKiv::fromLua<luaKiv::LuaRef>(L, -1);
        lua_pop(L, 1);
        auto* handler = new GameAPIEventHandler();
        // The script reference is set before the base gets the handler, so no event can meet a
        // handler without its table.
        handler->setHandlerRef(ref);
        base->setEventHandler(handler);
        return base;
    }
    // Declared before mBase, which is built from its address: members are destroyed in reverse
    // order, so the profile outlives the base.
    pd::ProfileData mProfile;
    gameAPI::StarBasePtr mBase;
};

// 25 matches sent: the first 20 are taken, and of those the ones against the own player drop out.
TEST_F(MatchLogTest, AttackListKeepsTwentyWithoutTheOwnPlayer) {
    pm::PVPMatchLog log;
    // The remainder is 3 for i = 3, 10, 17 and 24. The last lies past the first 20, so 20 - 3 = 17
    // logs stay. Were the own matches dropped before the cut, 21 would be left and 20 kept, so the
    // 17 pins the order of the two steps.
    for (int i = 0; i < 25; ++i)
        *log.add_matches() = match("m" + std::to_string(i), "me", i % 7 == 3 ? "me" : "p" + std::to_string(i),
                                   uint32_t(100 + i));
    server().queueAnswer(answer(log));
    EXPECT_TRUE(list()->makeMatchLogsRequest("attack", "done", "cb"));
    EXPECT_FALSE(list()->makeMatchLogsRequest("attack", "done", "cb")); // pending
    ASSERT_TRUE(pumpLoaded(MatchLogList::ltAttack));
    EXPECT_EQ(list()->getNum(MatchLogList::ltAttack), 17); // 3, 10 and 17 are the own player's
    // With m3 gone, index 3 holds m4: the kept logs close up and stay in the order sent.
    EXPECT_EQ(list()->getLog(MatchLogList::ltAttack, 3)->getMatchId(), std::string("m4"));
    EXPECT_EQ(list()->getLastLogIndex(MatchLogList::ltAttack), 16); // m19, the newest kept
    EXPECT_EQ(list()->getNumAttackerWins(), 17);
    // The answer fills just the list that was asked for.
    EXPECT_EQ(list()->getNum(MatchLogList::ltDefence), 0);
    EXPECT_EQ(callbacks(), 1);
    EXPECT_FALSE(list()->makeMatchLogsRequest("attack", "done", "cb")); // loaded
    // The two refused calls above sent nothing: one came while the request was pending, the other
    // after the list was loaded.
    ASSERT_EQ(server().requestCount(), 1u);
    const std::string request = test::describeRequest(server().requests()[0]);
    EXPECT_NE(request.find("match_log"), std::string::npos) << request;
    EXPECT_NE(request.find("log_type=attack"), std::string::npos) << request;
    EXPECT_EQ(takeAsserts(), std::vector<std::string>{});
}

// Both lists requested together: one callback, after the second answer; the defence list drops
// matches in which the own player attacked.
TEST_F(MatchLogTest, BothListsCallBackOnce) {
    pm::PVPMatchLog attacks, defences;
    *attacks.add_matches() = match("a1", "me", "x", 300);
    *defences.add_matches() = match("d1", "y", "me", 100);
    *defences.add_matches() = match("d2", "me", "y", 300);
    *defences.add_matches() = match("d3", "z", "me", 300);
    *defences.add_matches() = match("d4", "", "me", 400);
    // Answers are handed out in the order of the requests, so the attack list has to be asked for
    // first below.
    server().queueAnswer(answer(attacks));
    server().queueAnswer(answer(defences));
    // "attacks" is not a name of a list. This call and the null one return false and leave no
    // trace in the request count of 2.
    EXPECT_FALSE(list()->makeMatchLogsRequest("attacks", "done", "cb"));
    EXPECT_FALSE(list()->makeMatchLogsRequest(nullptr, "done", "cb")); // a script's nil: no request
    EXPECT_TRUE(list()->makeMatchLogsRequest("attack", "done", "cb"));
    EXPECT_TRUE(list()->makeMatchLogsRequest("defence", "done", "cb"));
    ASSERT_TRUE(pumpUntil([&] { return list()->isLoaded(0) && list()->isLoaded(1); }));
    EXPECT_EQ(server().requestCount(), 2u);
    // Both requests name the same callback, yet it runs once, when no request is left waiting.
    EXPECT_EQ(callbacks(), 1);
    // d2 goes because the own player attacked, and d4, whose attacker id is empty, goes too. That
    // leaves d1 and d3, so index 1 is d3.
    ASSERT_EQ(list()->getNum(MatchLogList::ltDefence), 2);
    EXPECT_EQ(list()->getLog(MatchLogList::ltDefence, 1)->getMatchId(), std::string("d3"));
    EXPECT_EQ(list()->getLastLogIndex(MatchLogList::ltDefence), 1);
    EXPECT_EQ(list()->getNumNewLogs(MatchLogList::ltDefence), 0);
    // Index 20 is past the end of the attack list, which holds one log, and type 2 is past the two
    // list types. Both calls give an empty result and record one failed check each, in this order.
    EXPECT_EQ(list()->getLog(0, 20), nullptr);
    EXPECT_EQ(list()->getNum(2), 0);
    EXPECT_EQ(takeAsserts(), (std::vector<std::string>{"index < logs.size()", "type < numLogTypes"}));
}

// A C function registered in Lua is a plain function pointer and can't capture the list, so it is
// passed through this global.
MatchLogList* gRequesting = nullptr;
int requestDefence(lua_State* L) {
    // The request's result goes to the script as a boolean; the returned 1 tells Lua that one
    // value was pushed.
    lua_pushboolean(L, gRequesting->makeMatchLogsRequest("defence", "done", "cb"));
    return 1;
}

// A callback that asks for the other list is called back once that answer comes.
TEST_F(MatchLogTest, ARequestMadeByItsCallbackIsCalledBack) {
    pm::PVPMatchLog attacks, defences;
    *attacks.add_matches() = match("a1", "me", "x", 300);
    *defences.add_matches() = match("d1", "y", "me", 100);
    server().queueAnswer(answer(attacks));
    server().queueAnswer(answer(defences));
    // Set before the request goes out, since the callback reads it while the answer is being
    // handled.
    gRequesting = list();
    lua_register(luaKiv::getLuaState(), "requestDefence", &requestDefence);
    // The result is stored in done.chained, so the test can tell a refused request from a callback
    // that did not run. This function does not touch done.n.
    ASSERT_TRUE(run("function done.chain() done.chained = requestDefence() end")) << mLastError;
    // The first request names "chain" and the nested one "cb", so done.n counts the second
    // request's callback alone.
    ASSERT_TRUE(list()->makeMatchLogsRequest("attack", "done", "chain"));
    ASSERT_TRUE(pumpLoaded(MatchLogList::ltAttack));
    // True means the list accepted a new request while it was still inside the callback of the old
    // one.
    EXPECT_EQ(eval("done.chained"), "true");
    ASSERT_TRUE(pumpLoaded(MatchLogList::ltDefence));
    EXPECT_EQ(callbacks(), 1) << "the second request's callback";
    EXPECT_EQ(server().requestCount(), 2u);
}

// An answer that is not completed or does not parse leaves the list unloaded, logged: it can be
// asked again.
TEST_F(MatchLogTest, FailedAnswersLeaveTheListUnloaded) {
    // Each row holds an answer and the log line it must cause. The second row gives its length
    // explicitly because it contains a zero byte, at which a plain C string would end.
    const struct {
        const char* name;
        test::GameAnswer answer;
        const char* log;
    } failures[] = {
        {"does not parse", test::GameAnswer::served("\x0a\xff\x01"),
         "response(gAttackMatchLogsHandle) does not parse"},
        {"match without its required fields", test::GameAnswer::served(std::string("\x0a\x02\x0a\x00", 4)),
         "response(gAttackMatchLogsHandle) does not parse"},
        {"refused", test::GameAnswer::refused(5, "error", "no"),
         "response(gAttackMatchLogsHandle) isn't completed!"},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.name);
        test::LogCapture logs;
        server().queueAnswer(failure.answer);
        // The table is null and the function name is unknown, so no callback can be found; the
        // request is accepted all the same.
        ASSERT_TRUE(list()->makeMatchLogsRequest("attack", nullptr, "missing"));
        // isLoaded() can't end this wait, as it stays false on failure. The request count is
        // checked too, because before the request has reached the server an idle protocol would
        // not prove that the answer was handled.
        ASSERT_TRUE(
            pumpUntil([&] { return server().requestCount() > 0 && !GSProtocol::hasPendingRequests(); }));
        EXPECT_FALSE(list()->isLoaded(MatchLogList::ltAttack));
        EXPECT_EQ(list()->getNum(MatchLogList::ltAttack), 0);
        EXPECT_TRUE(logs.contains(failure.log)) << logs.text();
        // Brings the request count back to 0; otherwise the next case's wait would already find a
        // request of this one.
        server().reset();
    }
    // After three failures the same list still accepts a request and loads, so a failure leaves no
    // pending mark behind.
    pm::PVPMatchLog log;
    *log.add_matches() = match("m", "me", "x", 1);
    server().queueAnswer(answer(log));
    ASSERT_TRUE(list()->makeMatchLogsRequest("attack", "done", nullptr)); // a table alone calls nothing
    ASSERT_TRUE(pumpLoaded(MatchLogList::ltAttack));
    EXPECT_EQ(list()->getNum(MatchLogList::ltAttack), 1);
    EXPECT_EQ(callbacks(), 0);
}

// A list that is not the current one, destroyed, leaves the current one's request and callback.
TEST_F(MatchLogTest, DestroyingAnotherListKeepsTheCurrentOne) {
    // With the fixture's own base there are three lists here. The one created last is the current
    // one, and "older" has made no request.
    auto older = gameAPI::StarBasePtr(new gameAPI::StarBase(&mProfile));
    auto current = gameAPI::StarBasePtr(new gameAPI::StarBase(&mProfile));
    pm::PVPMatchLog log;
    *log.add_matches() = match("m", "me", "x", 1);
    // The delay keeps the request open while the other base is destroyed. Had the answer come
    // before that, the test would prove nothing.
    server().queueAnswer(answer(log).after(200));
    ASSERT_TRUE(current->getMatchLogList()->makeMatchLogsRequest("attack", "done", "cb"));
    older.reset();
    ASSERT_TRUE(pumpUntil([&] { return current->getMatchLogList()->isLoaded(0); }));
    // The older list's cleanup must remove neither the event callback nor the request that belong
    // to the current list.
    EXPECT_EQ(callbacks(), 1);
    EXPECT_EQ(current->getMatchLogList()->getNum(0), 1);
}

// A list made while an older one still waits for its answer: the new list's requests register the
// event callback once and are answered; the older list's request goes with its list.
TEST_F(MatchLogTest, ANewListBesideAPendingOneIsServed) {
    // Three answers for three requests, in this order: the older list's attack list, the newer
    // one's attack list and the newer one's defence list.
    pm::PVPMatchLog log;
    *log.add_matches() = match("m", "me", "x", 1);
    server().queueAnswer(answer(log).after(100)); // the older list's, ignored
    server().queueAnswer(answer(log));
    server().queueAnswer(answer(log));
    ASSERT_TRUE(list()->makeMatchLogsRequest("attack", "done", "cb"));
    // From here on this list is the current one, while mBase's list still has its request open.
    auto current = gameAPI::StarBasePtr(new gameAPI::StarBase(&mProfile));
    MatchLogList* newer = current->getMatchLogList();
    ASSERT_TRUE(newer->makeMatchLogsRequest("attack", "done", "cb"));
    ASSERT_TRUE(pumpUntil([&] { return newer->isLoaded(MatchLogList::ltAttack); }));
    // One call, for the newer list. A second registration of the event callback would show here as
    // a second call.
    EXPECT_EQ(callbacks(), 1);
    mBase.reset(); // the older list and its request
    // Asked after the older list is gone, to show that its cleanup left the newer list able to
    // hear answers.
    ASSERT_TRUE(newer->makeMatchLogsRequest("defence", "done", "cb"));
    ASSERT_TRUE(pumpUntil([&] { return newer->isLoaded(MatchLogList::ltDefence); }));
    EXPECT_EQ(callbacks(), 2);
    // Still the one match from its own answer: nothing from the older list's answer was added.
    EXPECT_EQ(newer->getNum(MatchLogList::ltAttack), 1);
    EXPECT_EQ(takeAsserts(), std::vector<std::string>{});
}

// Releasing the star base cancels the pending requests without calling the script back; the
// count of pending requests stays right, so a later list is served.
TEST_F(MatchLogTest, ReleasingTheBaseCancelsWithoutACallback) {
    pm::PVPMatchLog log;
    *log.add_matches() = match("m", "me", "x", 1);
    // Three bases take part: this one keeps a request open throughout, the one put into mBase
    // below is released by the event, and a last one shows that requests still work afterwards.
    auto older = gameAPI::StarBasePtr(new gameAPI::StarBase(&mProfile));
    server().queueAnswer(answer(log).after(300)); // the older list's: still pending after the release
    ASSERT_TRUE(older->getMatchLogList()->makeMatchLogsRequest("attack", "done", "cb"));
    // The assignment also destroys the base from SetUp; from here on list() means the new one.
    mBase = gameAPI::StarBasePtr(new gameAPI::StarBase(&mProfile)); // the current list
    server().queueAnswer(answer(log).after(300));
    server().queueAnswer(answer(log).after(300));
    ASSERT_TRUE(list()->makeMatchLogsRequest("attack", "done", "cb"));
    ASSERT_TRUE(list()->makeMatchLogsRequest("defence", "done", "cb"));
    test::LogCapture logs;
    // The event is sent by hand while the base still exists, so what is tested is the reaction to
    // the release event and not the destructor.
    event::send(EVENT_STAR_BASE_RELEASE, mBase.get());
    // Two requests were open and neither calls back. The check below adds that a cancelled request
    // isn't logged as a failed one either.
    EXPECT_EQ(callbacks(), 0);
    EXPECT_FALSE(logs.contains("isn't completed")) << logs.text();
    // The older list's request still counts: a new current list's answer is heard.
    auto current = gameAPI::StarBasePtr(new gameAPI::StarBase(&mProfile));
    server().queueAnswer(answer(log));
    ASSERT_TRUE(current->getMatchLogList()->makeMatchLogsRequest("attack", "done", "cb"));
    // Destroyed while the newest list waits. The shared count may go down by this one request
    // only; if it fell to zero, the answer still to come would not be heard.
    older.reset(); // its request goes; the current one still waits
    ASSERT_TRUE(pumpUntil([&] { return current->getMatchLogList()->isLoaded(MatchLogList::ltAttack); }));
    // The single call belongs to the last list, so neither the cancelled requests nor the older
    // one called back later.
    EXPECT_EQ(callbacks(), 1);
    EXPECT_EQ(takeAsserts(), std::vector<std::string>{});
}

// One match record and what its getters give, bad indexes included.
TEST_F(MatchLogTest, MatchRecordFields) {
    pm::PVPMatch m = match("id", "me", "x", 500);
    // One group more than the 32 that fit. Counts run from 1, so the last kept group, at index 31,
    // has 32 units, and a wrong group dropped would change that number.
    for (int i = 0; i < 33; ++i)
        test::setGroup(m.add_spawned_units(), game_logic::units::SPACE_MARINE, uint32_t(i + 1), 2);
    // Two entries of the same resource in both fields show two ways of merging: grabbed resources
    // add up, 10 + 5 = 15, while for the technology costs the later entry replaces the earlier,
    // leaving 5.
    for (uint32_t count : {10u, 5u}) {
        test::setResource(m.add_grab_resources(), game_logic::resources::TITAN, count);
        test::setResource(m.add_techs_recreation_cost(), game_logic::resources::ENERGY, count);
    }
    auto* hero = m.add_used_heroes();
    hero->set_type(game_logic::heroes::HERO_TYPE_KILLER);
    hero->set_level(3);
    hero->set_timestamp(77);
    m.set_can_recreate_units(false);
    m.set_flag_42(true);
    MatchLog log;
    ASSERT_TRUE(log.load(m));
    // The surplus group is reported once and dropped, and the load still succeeds.
    EXPECT_EQ(takeAsserts(), std::vector<std::string>{"canAdd()"});
    EXPECT_TRUE(log.isValid());
    EXPECT_EQ(log.getNumSpawnedUnitGroups(), 32);
    EXPECT_EQ(log.getSpawnedUnitCount(31), 32);
    EXPECT_EQ(log.getGrabResources(0), 15);                // added up
    EXPECT_EQ(log.getTechsRecreationCostByResource(1), 5); // the later one
    // An unset field reads as -1, which scripts can tell from a corporation that has 0 crystals.
    EXPECT_EQ(log.getAttackerCorpCrystals(), -1);          // not sent
    EXPECT_TRUE(log.isSpaceBaseDetected());                // field 42
    EXPECT_FALSE(log.isCanRecreateUnits());
    EXPECT_EQ(log.getUsedHeroType(0), gameAPI::Hero::killer);
    EXPECT_EQ(log.getUsedHeroTimestamp(0), 77);
    // The -7 and the name below are not set in this test; they come from matchRecord.
    EXPECT_EQ(log.getNumTrophies(), -7);
    EXPECT_EQ(std::string(log.getAttackerInfoPtr()->getName()), "a me");
    // Bad indexes give the defaults.
    EXPECT_EQ(log.getSpawnedUnitType(-1), 10);
    // 32 is the first index past the kept groups, although 33 were sent.
    EXPECT_EQ(log.getSpawnedUnitType(32), 10);
    EXPECT_EQ(log.getUsedHeroType(1), 3);
    EXPECT_EQ(log.getUsedTechType(0), 10);
    EXPECT_EQ(log.getGrabResources(3), 0);
    // Five reads with a bad index, one failed check each. The earlier takeAsserts() already took
    // the one from loading.
    EXPECT_EQ(takeAsserts().size(), 5u);
}

// Used heroes up to and one past their cap: the first ones are kept in order, the rest are
// refused with one log line.
TEST_F(MatchLogTest, UsedHeroesAreKeptUpToTheirCap) {
    // Taken from the class, so the test follows a changed cap. The cast to int matches the signed
    // counts it is compared with.
    const int cap = int(MatchLog::kMaxUsedHeroes);
    const struct {
        const char* name;
        int heroes, kept;
        size_t lines;
    } cases[] = {
        {"at the cap", cap, cap, 0},
        {"one past", cap + 1, cap, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pm::PVPMatch m = match("id", "me", "x", 1);
        for (int i = 0; i < c.heroes; ++i) {
            auto* hero = m.add_used_heroes();
            hero->set_type(game_logic::heroes::HERO_TYPE_TANK);
            hero->set_level(1);
            // The timestamp serves as the hero's number. The kept heroes must then run from 0 to
            // cap - 1; had the first been dropped for the last, index 0 would read 1.
            hero->set_timestamp(uint32_t(i));
        }
        test::LogCapture logs;
        MatchLog log;
        ASSERT_TRUE(log.load(m));
        ASSERT_EQ(log.getNumUsedHeroes(), c.kept);
        EXPECT_EQ(log.getUsedHeroTimestamp(0), 0);
        EXPECT_EQ(log.getUsedHeroTimestamp(c.kept - 1), c.kept - 1);
        // Too many heroes give a log line and no failed check, unlike too many unit groups, which
        // record "canAdd()".
        EXPECT_EQ(logs.countOf("used heroes beyond"), c.lines);
        EXPECT_TRUE(takeAsserts().empty());
    }
}

// Records that break a match: the log stays invalid.
TEST_F(MatchLogTest, MalformedMatchesStayInvalid) {
    const struct {
        const char* name;
        // Spoils one entry of a record that is otherwise fine. The lambdas capture nothing, so
        // they convert to this plain function pointer.
        void (*spoil)(pm::PVPMatch*);
        const char* assertion;
    } cases[] = {
        {"unit of count 0",
         [](pm::PVPMatch* m) { test::setGroup(m->add_saved_units(), game_logic::units::SPACE_MARINE, 0, 1); },
         "unitInfo.type < units::numUnitTypes && unitInfo.count > 0 && unitInfo.level > 0"},
        {"technology of level 0",
         [](pm::PVPMatch* m) { test::setGroup(m->add_used_techs(), game_logic::technology::FURY, 1, 0); },
         "techInfo.type < techs::numTechTypes && techInfo.count > 0 && techInfo.level > 0"},
        {"hero of level 0", [](pm::PVPMatch* m) { m->add_used_heroes()->set_level(0); },
         "heroInfo.type < Hero::numTypes && heroInfo.level > 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pm::PVPMatch m = match("id", "me", "x", 1);
        c.spoil(&m);
        MatchLog log;
        // A malformed entry fails the whole load, in contrast to a surplus one, which is just left
        // out. The single recorded check shows that it is the spoiled entry that was refused.
        EXPECT_FALSE(log.load(m));
        EXPECT_FALSE(log.isValid());
        EXPECT_EQ(takeAsserts(), std::vector<std::string>{c.assertion});
    }
}

// The crystal discount of recreation from the "attack" config: a missing or negative value gives 0.
TEST_F(MatchLogTest, RecreationDiscountComesFromTheAttackConfig) {
    const struct {
        const char* name;
        // Kept apart from the value because a missing entry and a stored 0 both give 0 percent,
        // but just the missing one is reported.
        bool present;
        int value;
        int percent;
        std::vector<std::string> asserts;
    } cases[] = {
        {"set", true, 30, 30, {}},
        {"zero", true, 0, 0, {}},
        {"missing", false, 0, 0, {"info.isValid()"}},
        {"negative", true, -5, 0, {"discountPercent >= 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case installs a fresh "attack" config, so the value of the case before can't stand
        // in for a missing one.
        plist::Elem attack = install(config::getIndexByName("attack"));
        if (c.present) attack.addInt("after_pvp_units_cost_discount", c.value);
        // The -5 is reported and read as 0, so a bad config can't turn the discount into a
        // surcharge.
        EXPECT_EQ(MatchLog::getInfo_unitsRecreationCrystalsDiscountPercent(), c.percent);
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
}

// Reward modules and locked boxes of a match: owned by the log, at most 16 and 8, a bad index
// gives null.
TEST_F(MatchLogTest, RewardsAreKeptUpToTheirCapacities) {
    // In the last case four modules and four boxes are too many, yet one check is recorded per
    // list: loading a list stops at the first entry that doesn't fit. Too many modules do not keep
    // the boxes from being loaded.
    const struct {
        const char* name;
        int modules, boxes;
        int keptModules, keptBoxes;
        std::vector<std::string> asserts;
    } cases[] = {
        {"none", 0, 0, 0, 0, {}},
        {"some", 3, 2, 3, 2, {}},
        {"full", 16, 8, 16, 8, {}},
        {"17 modules", 17, 1, 16, 1, {"mRewardModules.canAdd()"}},
        {"9 boxes", 1, 9, 1, 8, {"mRewardLockedBoxes.canAdd()"}},
        {"both over", 20, 12, 16, 8, {"mRewardModules.canAdd()", "mRewardLockedBoxes.canAdd()"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pm::PVPMatch m = match("id", "me", "x", 1);
        // Module ids start at 1 and box ids at 100, so the two kinds can't be mixed up. The
        // remainders keep type and tier inside their ranges however many records a case asks for.
        for (int i = 0; i < c.modules; ++i)
            *m.mutable_rewards_modules()->add_modules() = test::moduleRecord(
                uint32_t(i + 1), i % Module::numTypes, i % Module::numTiers, uint32_t(i % 5), true);
        for (int i = 0; i < c.boxes; ++i)
            *m.mutable_rewards_modules()->add_locked_boxes() =
                test::boxRecord(uint32_t(100 + i), i % Module::numTiers, {Module::tSimple});
        MatchLog log;
        ASSERT_TRUE(log.load(m));
        // Taken before the reads below, which record failed checks of their own.
        EXPECT_EQ(takeAsserts(), c.asserts);
        ASSERT_EQ(log.getNumRewardModules(), c.keptModules);
        ASSERT_EQ(log.getNumRewardLockedBoxes(), c.keptBoxes);
        // The records are kept in order, the first ones.
        for (int i = 0; i < c.keptModules; ++i) {
            const Module* module = log.getRewardModule(i);
            ASSERT_NE(module, nullptr);
            EXPECT_EQ(module->getUID(), i + 1);
            EXPECT_EQ(module->getType(), i % Module::numTypes);
            EXPECT_EQ(module->getTier(), i % Module::numTiers);
        }
        for (int i = 0; i < c.keptBoxes; ++i) {
            const gameAPI::LockedBox* box = log.getRewardLockedBox(i);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->getUID(), 100 + i);
            EXPECT_EQ(box->getTier(), i % Module::numTiers);
        }
        // The first index past the end and -1 are the two edges; in the case "none" the first is
        // index 0 of an empty list.
        EXPECT_EQ(log.getRewardModule(c.keptModules), nullptr);
        EXPECT_EQ(log.getRewardModule(-1), nullptr);
        EXPECT_EQ(log.getRewardLockedBox(c.keptBoxes), nullptr);
        EXPECT_EQ(takeAsserts(),
                  (std::vector<std::string>{"index >= 0 && index < mRewardModules.size()",
                                            "index >= 0 && index < mRewardModules.size()",
                                            "index >= 0 && index < mRewardLockedBoxes.size()"}));
    }
}

// Rewards loaded into a log that holds some already are reported and added up to the capacity.
TEST_F(MatchLogTest, RewardsLoadedTwiceAreReported) {
    // Ten modules loaded twice make 20 for 16 places: the second call adds six and then reports
    // the seventh.
    game_logic::modules::PVPMatchRewardModules rewards;
    for (int i = 0; i < 10; ++i)
        *rewards.add_modules() =
            test::moduleRecord(uint32_t(i + 1), Module::tUnitBuggy, Module::tRare, 1, false);
    MatchLog log;
    // Called directly, without a match around it, to reach a log that already has rewards. Both
    // calls return true, since neither the earlier rewards nor the overflow counts as a failed
    // load.
    EXPECT_TRUE(log._loadRewards(rewards));
    EXPECT_TRUE(log._loadRewards(rewards));
    EXPECT_EQ(log.getNumRewardModules(), 16);
    EXPECT_EQ(takeAsserts(), (std::vector<std::string>{"mRewardModules.empty() && mRewardLockedBoxes.empty()",
                                                       "mRewardModules.canAdd()"}));
}

// Recreating the units after a finished attack: each crystal request ends in exactly one call of
// the script handler; the resource request is not followed.
TEST_F(MatchLogTest, OneCallbackPerRecreation) {
    gameAPI::StarBase* base = attackBase();
    ASSERT_TRUE(base);

    pm::PVPMatch m = match("m1", "me", "x", 1);
    // The price is 10 and the corporation has 50, so the refusals below can't come from a lack of
    // crystals.
    m.set_units_recreation_crystals(10);
    m.set_attacker_corp_crystals(50);
    MatchLog log;
    ASSERT_TRUE(log.load(m));
    EXPECT_FALSE(log.canRecreateUnitsForCorporationCrystals()); // the attack has not finished
    EXPECT_FALSE(log.canRecreateUnitsForResource());
    // Set by hand in place of a played attack. With no change to the log itself, recreation now
    // becomes possible.
    base->getAttackInfo()->setStatus(gameAPI::AttackInfo::sFinished);
    // Drops the request that fetched the attack base, so the requests counted and indexed below
    // are those of the recreation.
    server().reset();
    EXPECT_TRUE(log.recreateUnitsForCorporationCrystals());
    // Only one crystal recreation may be open at a time, whichever crystals pay for it. Both
    // questions answer false and record the same failed check.
    EXPECT_FALSE(log.canRecreateUnitsForCrystals()); // pending
    EXPECT_FALSE(log.canRecreateUnitsForCorporationCrystals());
    EXPECT_EQ(takeAsserts(),
              (std::vector<std::string>{"mRecreationUnitsRequest == 0", "mRecreationUnitsRequest == 0"}));
    ASSERT_TRUE(pumpUntil([&] { return eval("#calls") == "1"; }));
    // Sent once the crystal request has ended. It adds no entry to calls, so the wait below goes
    // by the server's requests instead.
    EXPECT_TRUE(log.recreateUnitsForResource());
    ASSERT_TRUE(pumpUntil([&] { return server().requestCount() >= 2 && !GSProtocol::hasPendingRequests(); }));
    // One more update gives a late second callback the chance to show up before the calls are
    // compared.
    vary::update(0.1f);
    EXPECT_EQ(eval("table.concat(calls, ';')"), "onUnitsRecreationFinish true");
    ASSERT_EQ(server().requestCount(), 2u);
    const std::string first = test::describeRequest(server().requests()[0]);
    EXPECT_NE(first.find("recreate_units_for_corp_crystals"), std::string::npos) << first;
    EXPECT_NE(first.find("match_id=m1"), std::string::npos) << first;
    EXPECT_NE(test::describeRequest(server().requests()[1]).find("recreate_spawn_units"), std::string::npos);
    EXPECT_EQ(takeAsserts(), std::vector<std::string>{});
}

// Each crystal recreation ends in one call of the script handler, with the answer's outcome; the
// crystals variant is open to an attacker with the crystals or with a force-unit counter.
TEST_F(MatchLogTest, EachCrystalRecreationEndsInOneCallback) {
    gameAPI::StarBase* base = attackBase();
    ASSERT_TRUE(base);
    base->getAttackInfo()->setStatus(gameAPI::AttackInfo::sFinished);
    // The price is 10 in all rows, so 10 crystals are just enough and 9 are one short. The
    // force-unit row has 0 crystals, so the counter alone must open the way. Rows that can't
    // recreate have no path and no call, as nothing is sent.
    const struct {
        const char* name;
        bool corporation;  // else for the player's crystals
        uint32_t crystals; // the log's attacker's, or its corporation's
        int forceUnits;    // the attack's attacker's counter
        bool can;
        bool served;
        const char* path;
        const char* call;
    } cases[] = {
        {"corporation, enough", true, 10, 0, true, true, "recreate_units_for_corp_crystals",
         "onUnitsRecreationFinish true"},
        {"corporation, refused answer", true, 50, 0, true, false, "recreate_units_for_corp_crystals",
         "onUnitsRecreationFinish false"},
        {"corporation, too few", true, 9, 0, false, true, nullptr, nullptr},
        {"crystals, enough", false, 10, 0, true, true, "recreate_spawn_units_instantly",
         "onUnitsRecreationFinish true"},
        {"crystals, force units", false, 0, 1, true, false, "recreate_spawn_units_instantly",
         "onUnitsRecreationFinish false"},
        {"crystals, too few", false, 9, 0, false, true, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests and recorded calls of the case before are cleared, so the counts below start
        // from 0.
        server().reset();
        ASSERT_TRUE(run("calls = {}")) << mLastError;
        // The counter is read from the attack's attacker, not from the log's. It is loaded anew in
        // each case, zero included, so the 1 of the force-unit row doesn't carry over.
        auto attacker = profile_records::playerInfo("attacker");
        attacker.set_force_unit_counter(uint32_t(c.forceUnits));
        ASSERT_TRUE(base->getAttackInfo()->getAttackerInfoPtr()->load(attacker));
        pm::PVPMatch m = match("m1", "me", "x", 1);
        m.set_units_recreation_crystals(10);
        if (c.corporation)
            m.set_attacker_corp_crystals(c.crystals);
        else
            m.mutable_attacker_player_info()->set_crystals(c.crystals);
        MatchLog log;
        ASSERT_TRUE(log.load(m));
        EXPECT_EQ(c.corporation ? log.canRecreateUnitsForCorporationCrystals()
                                : log.canRecreateUnitsForCrystals(),
                  c.can);
        // Queued in the refused rows too, where nothing fetches it; the reset at the start of the
        // next case clears the server.
        server().queueAnswer(c.served ? test::GameAnswer::served("")
                                      : test::GameAnswer::refused(5, "error", "no"));
        const bool sent =
            c.corporation ? log.recreateUnitsForCorporationCrystals() : log.recreateUnitsForCrystals();
        EXPECT_EQ(sent, c.can);
        // A recreation that isn't possible returns false, records the failed check "can" and sends
        // nothing, so there is no callback to wait for. Asking with the can... method beforehand
        // records no check here.
        if (!c.can) {
            EXPECT_EQ(takeAsserts(), std::vector<std::string>{"can"});
            EXPECT_EQ(server().requestCount(), 0u);
            continue;
        }
        // Waits for the first call; the extra update after it would bring out a second one, which
        // the joined text would then show.
        ASSERT_TRUE(pumpUntil([&] { return eval("#calls") == "1"; }));
        vary::update(0.1f);
        // A refused answer calls the handler as well, with false, so a script waiting for the end
        // of the recreation hears of both outcomes.
        EXPECT_EQ(eval("table.concat(calls, ';')"), c.call);
        ASSERT_EQ(server().requestCount(), 1u);
        const std::string request = test::describeRequest(server().requests()[0]);
        EXPECT_NE(request.find(c.path), std::string::npos) << request;
        EXPECT_NE(request.find("match_id=m1"), std::string::npos) << request;
        EXPECT_EQ(takeAsserts(), std::vector<std::string>{});
    }
}

} // namespace match_log_test
