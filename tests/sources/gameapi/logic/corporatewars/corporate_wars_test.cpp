// Corporation wars: the three requests against the game-server stand-in, the war state answer,
// the attack profile's war bases, the class-wide flags and the script classes.
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "proto/corporation_war.pb.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/corporatewars/corporate_wars_lua.h"
#include "tests/support/plist_bytes.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include "tests/sources/gameapi/logic/module_server_fixture.h"

namespace corporate_wars_test {

using gameAPI::CorporateWars;
using test::GameAnswer;
namespace pd = game_logic::profile_data;
namespace cw = game_logic::corporation_war;
namespace ul = game_logic::unlocks;
using Asserts = std::vector<std::string>;

// exchange answers the path a call sent, with its keys, or an empty text if nothing was sent;
// comparing it with this path shows that the request went out.
const std::string kState = "/proto_gs_api/corporation_war_v2/war_state";

// One corporation of a made-up answer. An empty id or a negative members count leaves the field
// out of the message instead of sending an empty or zero value, so a test can show what the reader
// does with a field it did not get.
struct CorpDesc {
    std::string id;
    uint32_t damage;
    int members; // -1: not sent
};

// Builds an answer with fixed parts the tests count on: finish time 5000 and two rewards, chest
// type 1 with count 10 and type 2 with count 11. The join and waiting fields stay unset; a test
// that needs them sets them on the result.
cw::CorporationWarState warState(cw::CorporationWarStatus status, const std::vector<CorpDesc>& corps,
                                 const std::vector<uint32_t>& results = {}) {
    cw::CorporationWarState state;
    state.set_status(status);
    state.set_finish_time(5000);
    for (const CorpDesc& desc : corps) {
        cw::Corporation* corp = state.add_corporations();
        corp->set_damage(desc.damage);
        corp->set_name("name " + desc.id);
        corp->mutable_logo()->set_background(1);
        corp->mutable_logo()->set_bg_color("#fff");
        if (!desc.id.empty()) corp->set_corporation_id(desc.id);
        if (desc.members >= 0) corp->set_members_count(uint32_t(desc.members));
    }
    for (int i = 0; i < 2; ++i) {
        cw::CorporationWarReward* reward = state.add_rewards();
        reward->set_chest_type(game_logic::rewards::RewardVisualizationType(i + 1));
        reward->set_count(10 + i);
    }
    for (uint32_t result : results)
        state.add_last_war_results(result);
    return state;
}

GameAnswer served(const cw::CorporationWarState& state) {
    return GameAnswer::served(state.SerializeAsString());
}

// Runs war requests against the module server. CorporateWars keeps flags for the whole class,
// which outlive a single base, so they are reset before each test and again after it, while the
// fixture's modules are still up.
class CorporateWarsTest : public test::ModuleServerFixture {
protected:
    void SetUp() override {
        ModuleServerFixture::SetUp();
        CorporateWars::resetClassState();
    }
    void TearDown() override {
        CorporateWars::resetClassState();
        ModuleServerFixture::TearDown();
    }
    // Loads an own base of the given corporation and drops the script calls made by the loading,
    // so that the next calls() shows those of the test. The result is null when the loading fails,
    // hence the ASSERT_NE after each use.
    CorporateWars* own(const std::string& corporationId) {
        test::ProfileBuilder builder(pd::MODE_OWN);
        builder.edit().set_corporation_id(corporationId);
        gameAPI::StarBase* base = loadOwnWithHandler(builder.build());
        calls();
        return base ? base->getCorporateWars() : nullptr;
    }
    std::string state(CorporateWars* wars, const GameAnswer& answer) {
        return exchange([wars] { wars->requestWarStatus(); }, answer);
    }
};

TEST_F(CorporateWarsTest, EachRequestSendsItsPathAndKeys) {
    CorporateWars* wars = own("corp-1");
    ASSERT_NE(wars, nullptr);
    const struct {
        const char* name;
        std::function<void()> call;
        std::string sent;
    } cases[] = {
        {"state", [wars] { wars->requestWarStatus(); }, kState},
        {"start", [wars] { wars->requestStartWar(); }, "/proto_gs_api/corporation_war_v2/start_war"},
        {"rating", [wars] { wars->requestWarRating("corp-9"); },
         "/proto_gs_api/corporation_war_v2/war_rating corporation_id=corp-9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exchange(c.call, GameAnswer::served()), c.sent);
    }
    // One of each kind at a time: the second call while the first waits sends nothing.
    calls();
    const size_t seen = baseRequests().size();
    // One answer is queued for two calls. The second call is dropped while the first is pending,
    // so the request count grows by one and the scripts hear of one loading.
    server().queueAnswer(served(warState(cw::WAR, {})));
    wars->requestWarStatus();
    wars->requestWarStatus();
    ASSERT_TRUE(pumpUntil([] { return !GSProtocol::hasPendingRequests(); }));
    EXPECT_EQ(baseRequests().size(), seen + 1);
    EXPECT_EQ(calls(), "onCorpWarsLoaded");
    // Without a corporation nothing is asked.
    wars->setPlayerCorporationId("");
    EXPECT_EQ(state(wars, GameAnswer::served()), "");
    EXPECT_EQ(takeAsserts(), Asserts{});
}

// Damage and times are the server's uint32 values: past 2^31 they read on, never cut.
TEST_F(CorporateWarsTest, DamageAndTimesKeepTheirWholeRange) {
    CorporateWars* wars = own("corp-1");
    ASSERT_NE(wars, nullptr);
    // The first value fits an int32, the second is one past its largest and the third is the
    // largest uint32. A reader going through a 32-bit int would turn the last two negative.
    for (uint32_t value : {70u, 0x80000000u, 0xffffffffu}) {
        SCOPED_TRACE(value);
        cw::CorporationWarState answer = warState(cw::WAR, {{"corp-1", value, 12}});
        answer.set_finish_time(value);
        answer.set_waiting_time(value);
        answer.set_can_join_war(false);
        answer.set_cant_join_until(value);
        EXPECT_EQ(state(wars, served(answer)), kState);
        EXPECT_EQ(wars->totalDamage(0), int64_t(value));
        EXPECT_EQ(wars->getFinishTime(), int64_t(value));
        EXPECT_EQ(wars->getWaitingTime(), int64_t(value));
        // The timer is the time left, limited to the int32 range. With 0xffffffff the rest is
        // above 2147483647 for a clock of the present, so the limit is expected; with 70 it is far
        // below zero and stays negative. The 5 seconds allow for the clock moving between the two
        // reads.
        const int64_t left = int64_t(value) - GSProtocol::getServerTimeCurrent();
        EXPECT_NEAR(double(wars->getCantJoinTimer()), double(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX)),
                    5.0);
    }
    calls();
    takeAsserts();
}

TEST_F(CorporateWarsTest, AStateAnswerFillsTheWar) {
    CorporateWars* wars = own("corp-1");
    ASSERT_NE(wars, nullptr);
    EXPECT_EQ(wars->getStatus(), CorporateWars::STATUS_NUM);
    EXPECT_EQ(wars->getFinishTime(), 0);
    EXPECT_EQ(wars->getWaitingTime(), 0);
    // Four last results are sent but three are kept; the fourth is refused with the canAdd()
    // assertion. The second corporation comes without a members count.
    cw::CorporationWarState first =
        warState(cw::NO_ACTIVE, {{"corp-1", 70, 12}, {"corp-2", 30, -1}}, {1, 2, 3, 4});
    first.set_can_join_war(false);
    first.set_waiting_time(60);
    // The stand-in's answers carry its clock: the present.
    first.set_cant_join_until(uint32_t(std::time(nullptr) + 1000));
    EXPECT_EQ(state(wars, served(first)), kState);
    EXPECT_EQ(calls(), "onCorpWarsLoaded");
    EXPECT_EQ(wars->getStatus(), CorporateWars::NO_ACTIVE);
    EXPECT_EQ(wars->corporationsCount(), 2);
    EXPECT_STREQ(wars->getCorporationName(1), "name corp-2");
    EXPECT_EQ(wars->totalDamage(0), 70);
    EXPECT_EQ(wars->getLogo(0)->bg, 1);
    EXPECT_STREQ(wars->getLogo(0)->bgColor.c_str(), "#fff");
    EXPECT_EQ(wars->getMembersCount(), 12);
    EXPECT_EQ(wars->rewardsCount(), 2);
    EXPECT_EQ(wars->chestType(1), 2);
    EXPECT_EQ(wars->chestCount(1), 11);
    EXPECT_EQ(wars->getLastWarResultsCount(), 3);
    EXPECT_EQ(takeAsserts(), Asserts{"canAdd()"});
    EXPECT_FALSE(wars->canJoinWar());
    EXPECT_GT(wars->getCantJoinTimer(), 900);
    EXPECT_LE(wars->getCantJoinTimer(), 1000);
    EXPECT_EQ(wars->getWaitingTime(), 60);
    EXPECT_EQ(wars->getFinishTime(), 5000);

    // A war answer keeps the last results and the join fields it lacks; entries lose what it
    // lacks.
    EXPECT_EQ(state(wars, served(warState(cw::WAR, {{"", 5, -1}}, {9}))), kState);
    EXPECT_EQ(wars->getStatus(), CorporateWars::WAR);
    EXPECT_EQ(wars->getLastWarResultsCount(), 3);
    EXPECT_EQ(wars->getLastWarResult(0), 1);
    EXPECT_FALSE(wars->canJoinWar());
    EXPECT_EQ(wars->getWaitingTime(), 60);
    EXPECT_STREQ(wars->getCorporationId(0), "");
    EXPECT_EQ(wars->getMembersCount(), 0);

    // Index -1 is the class-wide entry beside the list: it has an empty name and a logo even when
    // no qualification was set. The list holds one corporation, so 1, 4 and -2 give a null name,
    // no logo and damage 0, without an assertion. Entry 0 is called "name " because its id was
    // empty.
    const struct {
        int index;
        const char* name;
        int damage;
    } indexes[] = {{0, "name ", 5}, {1, nullptr, 0}, {4, nullptr, 0}, {-2, nullptr, 0}, {-1, "", 0}};
    for (const auto& c : indexes) {
        SCOPED_TRACE(c.index);
        const char* name = wars->getCorporationName(c.index);
        EXPECT_EQ(name ? std::string(name) : "<null>", c.name ? std::string(c.name) : "<null>");
        EXPECT_EQ(wars->totalDamage(c.index), c.damage);
        EXPECT_EQ(wars->getLogo(c.index) != nullptr, c.name != nullptr);
    }
    for (int index : {-1, 3, 100})
        EXPECT_EQ(wars->getLastWarResult(index), 0) << index;
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(CorporateWarsTest, FailedAndUnreadableAnswers) {
    CorporateWars* wars = own("corp-1");
    ASSERT_NE(wars, nullptr);
    ASSERT_EQ(state(wars, served(warState(cw::WAR, {{"corp-1", 7, 3}}))), kState);
    calls();
    // A refusal calls no script and leaves the war as it was. An answer that cannot be read, sent
    // next, still tells the scripts that loading is over, but the status and the members count
    // keep the values of the first answer.
    EXPECT_EQ(state(wars, GameAnswer::refused(500, "BAD", "")), kState);
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(state(wars, GameAnswer::served("\x08\x03\x2a")), kState);
    EXPECT_EQ(calls(), "onCorpWarsLoaded");
    EXPECT_EQ(wars->getStatus(), CorporateWars::WAR);
    EXPECT_EQ(wars->getMembersCount(), 3);
    // Before the game shell runs, an answer calls nothing.
    sGameInited = false;
    EXPECT_EQ(state(wars, served(warState(cw::WAITING, {}))), kState);
    // The answer is still stored while the flag is off, as the new status shows; the script call
    // alone is left out.
    EXPECT_EQ(wars->getStatus(), CorporateWars::WAITING);
    EXPECT_EQ(calls(), "");
    takeAsserts();
}

TEST_F(CorporateWarsTest, TheRatingAnswerGoesToTheScriptsAsItCame) {
    CorporateWars* wars = own("corp-1");
    ASSERT_NE(wars, nullptr);
    // The rating travels as a plist, unlike the war state, which is a protobuf message. A refused
    // request is sent but leads to no script call, while a null id stops the request before it is
    // sent.
    const GameAnswer rating =
        GameAnswer::served(test::plistBytes([](plist::Elem info) { info.addInt("place", 4); }));
    EXPECT_NE(exchange([wars] { wars->requestWarRating("c"); }, rating), "");
    EXPECT_NE(calls().find("onWarRatingLoaded"), std::string::npos);
    EXPECT_NE(exchange([wars] { wars->requestWarRating("c"); }, GameAnswer::refused(500, "BAD", "")), "");
    EXPECT_EQ(calls(), "");
    // Without a corporation id (a script's nil) nothing is asked.
    EXPECT_EQ(exchange([wars] { wars->requestWarRating(nullptr); }, rating), "");
    EXPECT_EQ(calls(), "");
}

// A new war answer replaces the list: the logos scripts took of the old one read as gone, the
// chests outside the new list are refused, and the logos of the new list read its values.
TEST_F(CorporateWarsTest, AReplacedListLeavesNoStaleValues) {
    CorporateWars* wars = own("corp-1");
    ASSERT_NE(wars, nullptr);
    ASSERT_EQ(state(wars, served(warState(cw::WAR, {{"corp-1", 7, 3}, {"corp-2", 5, 1}}))), kState);
    lua_State* L = luaKiv::getLuaState();
    luaKiv::toLua(L, wars);
    lua_setglobal(L, "wars");
    // The scripts keep the logos of both entries and of the class-wide one past the next answer.
    // The assert shows that the second logo reads well while its list is current, so its empty
    // reads later come from the replacement.
    ASSERT_TRUE(run("first, second = wars:getLogo(0), wars:getLogo(1)\n"
                    "qualification = wars:getLogo(-1)\n"
                    "assert(second:bg() == 1 and second:bgColor() == '#fff')"))
        << mLastError;
    cw::CorporationWarState next = warState(cw::WAR, {{"corp-3", 2, 1}});
    next.mutable_corporations(0)->mutable_logo()->set_background(4);
    next.clear_rewards();
    cw::CorporationWarReward* chest = next.add_rewards();
    chest->set_chest_type(game_logic::rewards::RewardVisualizationType(3));
    chest->set_count(8);
    ASSERT_EQ(state(wars, served(next)), kState);
    takeAsserts();
    // select('#', ...) counts the values a call returned, so 0 means the old logo returned nothing
    // at all, not nil. Chest index 1 lies within the fixed size but past the one chest held and
    // fails on mCount; -1 and 10 fail on the size itself. 2147483648 does not fit an int32 and is
    // refused as well instead of turning into a valid index.
    const struct {
        const char* expression;
        const char* value;
        const char* report;
    } cases[] = {
        {"select('#', first:bg())", "0", ""},
        {"select('#', second:bgColor())", "0", ""},
        {"wars:getLogo(0):bg()", "4", ""},
        {"wars:getLogo(1)", "nil", ""},
        {"qualification:bg()", "0", ""}, // the class-wide entry is not part of the list
        {"wars:chestCount(0)", "8", ""},
        {"wars:chestType(0)", "3", ""},
        {"wars:chestCount(1)", "0", "index < mCount"},
        {"wars:chestType(1)", "0", "index < mCount"},
        {"wars:chestCount(-1)", "0", "index < BASE_COUNT && index >= 0"},
        {"wars:chestType(10)", "0", "index < BASE_COUNT && index >= 0"},
        {"wars:chestType(2147483648)", "0", "index < BASE_COUNT && index >= 0"},
        {"wars:getDestroyPercent(10)", "0", "index >= 0 && index < BASE_COUNT"},
        {"wars:getDestroyPercent(-2147483648)", "0", "index >= 0 && index < BASE_COUNT"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(eval(c.expression), c.value) << c.expression << " " << mLastError;
        EXPECT_EQ(takeAsserts(), *c.report ? Asserts{c.report} : Asserts{}) << c.expression;
    }
}

TEST_F(CorporateWarsTest, ClassFlags) {
    plist::Elem info(plist::Element::create(plist::tDict, nullptr, nullptr));
    info.addString("corp_name", "Ours");
    info.addInt("result", 42);
    info.addString("shape_color", "#123");
    // Called before this test loads a base: the values belong to the class and are read at index
    // -1 of a war made later, with "result" as its damage. The dict is destroyed right after, so
    // the values read below no longer depend on it.
    CorporateWars::qualificationFail(info);
    info.destroy();
    EXPECT_TRUE(CorporateWars::isQualificationFail());
    CorporateWars* wars = own("corp-1");
    ASSERT_NE(wars, nullptr);
    EXPECT_STREQ(wars->getCorporationId(-1), "");
    EXPECT_STREQ(wars->getCorporationName(-1), "Ours");
    EXPECT_EQ(wars->totalDamage(-1), 42);
    EXPECT_STREQ(wars->getLogo(-1)->shapeColor.c_str(), "#123");
    CorporateWars::resetQualificationFail();
    EXPECT_FALSE(CorporateWars::isQualificationFail());
    EXPECT_FALSE(CorporateWars::needShowInHUD());
    CorporateWars::showInHUD();
    // Asking clears the flag: one showInHUD gives one true answer, then false.
    EXPECT_TRUE(CorporateWars::needShowInHUD());
    EXPECT_FALSE(CorporateWars::needShowInHUD());
    CorporateWars::setCorpWarAttack(true);
    EXPECT_TRUE(CorporateWars::isCorpWarAttack());
    CorporateWars::setCorpWarAttack(false);
    EXPECT_FALSE(CorporateWars::isCorpWarAttack());
}

class CorporateWarsLoadTest : public test::StarBaseFixture {
protected:
    void TearDown() override {
        CorporateWars::resetClassState();
        StarBaseFixture::TearDown();
    }
};

TEST_F(CorporateWarsLoadTest, AnAttackProfileGivesTheWarBases) {
    // The array of bases has a fixed size of ten. Three and twelve raise the assertion while none
    // at all does not, and what fits is still used: with three, selection 1 holds; with twelve,
    // the selected base 11 is outside and nothing is chosen. When two are marked, 2 and 6, the
    // later one wins.
    const struct {
        const char* name;
        int count;
        std::vector<int> selected;
        int wantSelected;
        Asserts asserts;
    } cases[] = {
        {"ten bases", 10, {2, 6}, 6, {}},
        {"none", 0, {}, -1, {}},
        {"twelve", 12, {11}, -1, {"baseCount == BASE_COUNT"}},
        {"three", 3, {1}, 1, {"baseCount == BASE_COUNT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProfileBuilder builder(pd::MODE_ATTACK);
        builder.modeRecords();
        builder.edit().mutable_attack_mode_data()->clear_war_star_bases();
        for (int i = 0; i < c.count; ++i) {
            pd::WarStarBase* base = builder.edit().mutable_attack_mode_data()->add_war_star_bases();
            base->set_destroy_percent(uint32_t(i * 10));
            base->set_selected(std::find(c.selected.begin(), c.selected.end(), i) != c.selected.end());
        }
        takeAsserts();
        CorporateWars* wars = make(builder.build())->getCorporateWars();
        std::vector<std::string> raised;
        // Loading the profile may raise other assertions; the one about the base count is picked
        // out and compared alone.
        for (const std::string& text : takeAsserts())
            if (text == "baseCount == BASE_COUNT") raised.push_back(text);
        EXPECT_EQ(raised, c.asserts);
        EXPECT_EQ(wars->selectedBase(), c.wantSelected);
        if (c.count >= 3) {
            EXPECT_EQ(wars->getDestroyPercent(2), 20);
        }
    }
    CorporateWars* wars = mBase->getCorporateWars();
    // The last case loaded three bases, yet 4 is accepted: a selection is bounded by the fixed
    // size, not by the number loaded. 10 and -1 are ignored without an assertion; the two expected
    // below come from getDestroyPercent.
    wars->selectBaseForAttack(4);
    for (int bad : {10, -1})
        wars->selectBaseForAttack(bad);
    EXPECT_EQ(wars->selectedBase(), 4);
    EXPECT_EQ(wars->getDestroyPercent(10), 0);
    EXPECT_EQ(wars->getDestroyPercent(-1), 0);
    EXPECT_EQ(takeAsserts(), Asserts(2, "index >= 0 && index < BASE_COUNT"));
}

TEST_F(CorporateWarsLoadTest, TheWarVersionAndUnlockDecideWhetherWar2IsOff) {
    // In these cases war 2 is on just when the version is 2 and the unlock is not LOCKED, so the
    // tutorial state already counts as on. needTutorial follows the unlock alone: it is true for
    // TUTORIAL and LOCKED, even where the war is off.
    const struct {
        const char* name;
        int version; // 0: no key
        ul::UnlockState state;
        bool disabled;
        bool tutorial;
    } cases[] = {
        {"no version", 0, ul::OPENED, true, false},
        {"version 2, opened", 2, ul::OPENED, false, false},
        {"version 2, tutorial", 2, ul::TUTORIAL, false, true},
        {"version 2, locked", 2, ul::LOCKED, true, true},
        {"version 1", 1, ul::OPENED, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Installing anew in each pass drops the version of the case before, so that version 0
        // really means a missing key.
        plist::Elem config = install(config::getIndexByName("corporation_war"));
        if (c.version) config.addInt("war_version", c.version);
        test::ProfileBuilder builder(pd::MODE_OWN);
        builder.unlock(ul::CORPORATION_WAR, c.state);
        builder.edit().set_corporation_id("corp");
        *builder.edit().mutable_corporation_info() = profile_records::corporation("corp");
        builder.edit().mutable_corporation_info()->set_player_position("officer");
        make(builder.build());
        gameAPI::profile::setStarBase(mBase.get());
        CorporateWars* wars = mBase->getCorporateWars();
        EXPECT_EQ(wars->isWar_2_Disabled(), c.disabled);
        EXPECT_EQ(CorporateWars::needTutorial(), c.tutorial);
        EXPECT_STREQ(wars->playerCorporationId(), "corp");
        EXPECT_STREQ(wars->getPlayerRole(), "officer");
    }
    // The corporation module keeps the war module's id and role in the own mode.
    mBase->getCorporationInfo()->setId("other");
    mBase->getCorporationInfo()->setPlayerPosition("");
    EXPECT_STREQ(mBase->getCorporateWars()->playerCorporationId(), "other");
    EXPECT_STREQ(mBase->getCorporateWars()->getPlayerRole(), "");
}

TEST_F(CorporateWarsLoadTest, ScriptsReachTheWarAndItsLogos) {
    make(test::ProfileBuilder(pd::MODE_OWN).build());
    lua_State* L = luaKiv::getLuaState();
    luaKiv::toLua(L, mBase->getCorporateWars());
    lua_setglobal(L, "wars");
    // A war without an answer has no corporations, a nil name at 0, joining allowed and a timer of
    // 0. Base 3 can be selected although the profile gave no war bases, and the class-wide logo
    // exists with background 0 and an empty colour.
    ASSERT_TRUE(run("assert(CorporateWars.STATUS_NUM == 5 and CorporateWars.FAIL_RESULTS == -1)\n"
                    "assert(wars:getStatus() == CorporateWars.STATUS_NUM)\n"
                    "assert(wars:corporationsCount() == 0 and wars:getCorporationName(0) == nil)\n"
                    "assert(wars:selectedBase() == -1)\n"
                    "wars:selectBaseForAttack(3)\n"
                    "assert(wars:selectedBase() == 3)\n"
                    "assert(wars:canJoinWar() and wars:getCantJoinTimer() == 0)\n"
                    "wars:showInHUD()\n"
                    "assert(wars:needShowInHUD() and not wars:needShowInHUD())\n"
                    "logo = wars:getLogo(-1)\n"
                    "assert(logo:bg() == 0 and logo:bgColor() == '')\n"
                    "wars:warFinish()"))
        << mLastError;
    // The script global outlives the base it came from; a call on it then returns no value at all,
    // which select counts as 0.
    mBase.reset();
    EXPECT_EQ(eval("select('#', wars:getStatus())"), "0");
}

} // namespace corporate_wars_test
