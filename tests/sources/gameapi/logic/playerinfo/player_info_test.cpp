// The player's description: loading a record (names, resources, reward, countries, rank), the own
// player's rename, country choice and reward, and the script class.
#include "native/lua/luakivprivate.h"
#include "native/network/chat/chat.h"
#include "proto/player_info.pb.h"
#include "proto/ratings.pb.h"
#include "sources/gameapi/logic/playerinfo/player_info_lua.h"
#include "sources/gameplay/game_shell.h"
#include "tests/support/star_base_support.h"

namespace player_info_test {

using gameAPI::PlayerInfo;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
namespace pi = game_logic::player_info;
namespace res = game_logic::resources;
using Asserts = std::vector<std::string>;

// Counts the chat reconnects asked for. It stands at namespace scope so that the hook, a lambda
// without captures, can reach it, and SetUp sets it back to 0.
int gReconnects = 0;

// Provides an own base built around a given player record, a counter on the chat's reconnect hook
// and a script table that collects rename results. Tests of foreign players skip the base and load
// a PlayerInfo directly.
class PlayerInfoTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        gReconnects = 0;
        root::setReconnectChatHook([] { ++gReconnects; });
        ASSERT_TRUE(run("names = {}\nGUICallbackCenter = {onPlayerNameSetup = function(r) "
                        "table.insert(names, r) end}"));
    }
    void TearDown() override {
        // The hook is global and would go on counting in tests of other fixtures, so it is taken
        // out before the base fixture is torn down.
        root::setReconnectChatHook(nullptr);
        StarBaseFixture::TearDown();
    }
    // The base is also made the current one of the profile, because some code, such as the rank
    // record, looks there and not at the player's own base. The returned player belongs to mBase.
    PlayerInfo* own(const pi::PlayerInfo& record) {
        ProfileBuilder builder(pd::MODE_OWN);
        *builder.edit().mutable_player_info() = record;
        make(builder.build());
        gameAPI::profile::setStarBase(mBase.get());
        return mBase->getPlayerInfo();
    }
};

pi::PlayerInfo record(const std::string& name) {
    return profile_records::playerInfo(name);
}

// A wire kind of 0 stands for a kind the protocol does not know: the entry arrives without it.
void addResource(pi::PlayerInfo& info, int wire, uint32_t count) {
    res::Resource* entry = info.add_resources();
    if (wire) entry->set_type(res::ResourcesType(wire));
    entry->set_count(count);
}

// Follows the same convention as addResource: a wire kind of 0 leaves the type unset. Counts are
// unsigned in the record, so a value from 0x80000000 up becomes negative once it is read as an
// int.
void addCapacity(pi::PlayerInfo& info, int wire, uint32_t count) {
    res::ResourceMaxCount* entry = info.add_resources_max_count();
    if (wire) entry->set_type(res::ResourcesType(wire));
    entry->set_max_count(count);
}

TEST_F(PlayerInfoTest, NamesAreCutToSixtyBytesAndThreeDots) {
    // The 60-byte cut falls between the two bytes of the accented letter, at bytes 60 and 61. The
    // whole letter has to go, which leaves 59 bytes and the dots; half of it would be invalid
    // UTF-8.
    const std::string accented = std::string(59, 'a') + "\xC3\xA9" + std::string(10, 'b'); // 71 bytes
    // Up to 63 bytes a name is kept as it is. From 64 on it is cut to at most 60 bytes plus three
    // dots, so the result is again no longer than 63. An empty name is replaced by a default one
    // and still makes a valid player.
    const struct {
        const char* name;
        std::string given;
        std::string stored;
    } cases[] = {
        {"63 bytes", std::string(63, 'n'), std::string(63, 'n')},
        {"64 bytes", std::string(64, 'n'), std::string(60, 'n') + "..."},
        {"cut inside a character", accented, std::string(59, 'a') + "..."},
        {"empty", "", "Nomad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerInfo info;
        EXPECT_TRUE(info.load(record(c.given)));
        EXPECT_EQ(info.getName(), c.stored);
        EXPECT_TRUE(info.isValid());
    }
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(PlayerInfoTest, ResourcesGiveAmountsAndCapacities) {
    pi::PlayerInfo info = record("p");
    addResource(info, res::TITAN, 10);
    addResource(info, res::ENERGY, 20);
    addResource(info, res::ANTIMATTER, 30);
    // Only energy gets a capacity of its own. For the other two kinds the amount serves as the
    // capacity, so titan reads 10 of 10 and antimatter 30 of 30, while energy reads 20 of 500.
    addCapacity(info, res::ENERGY, 500);
    PlayerInfo player;
    ASSERT_TRUE(player.load(info));
    const struct {
        int type;
        int amount;
        int capacity;
    } cases[] = {{0, 10, 10}, {1, 20, 500}, {2, 30, 30}, {3, -1, -1}, {-1, -1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(player.getResource(c.type), c.amount);
        EXPECT_EQ(player.getResourceCapacity(c.type), c.capacity);
    }
    EXPECT_EQ(player.getAntimatter(), 30);
    // Types 3 and -1 are both out of range and are each asked of two getters, which makes four
    // asserts. The negative type fails the same upper-bound check, and the getters answer -1 and
    // not 0, which would be a valid amount.
    EXPECT_EQ(takeAsserts(), Asserts(4, "resourceType < numResourceTypes"));
}

// Loading is all or nothing: a record is checked in full before the player changes, so a refused
// one leaves the name, crystals and amounts of the earlier load in place.
TEST_F(PlayerInfoTest, ARecordWithABadResourceIsRefusedWhole) {
    const struct {
        const char* name;
        std::function<void(pi::PlayerInfo&)> spoil;
        Asserts asserts;
    } cases[] = {
        {"unknown amount kind",
         [](pi::PlayerInfo& i) { addResource(i, 0, 5); },
         {"!\"Unknown proto resource type!\""}},
        {"unknown capacity kind",
         [](pi::PlayerInfo& i) { addCapacity(i, 0, 5); },
         {"!\"Unknown proto resource type!\""}},
        {"negative capacity",
         [](pi::PlayerInfo& i) { addCapacity(i, res::TITAN, 0x80000000u); },
         {"resourceCount >= 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerInfo player;
        pi::PlayerInfo good = record("first");
        addResource(good, res::TITAN, 7);
        ASSERT_TRUE(player.load(good));
        pi::PlayerInfo bad = record("second");
        bad.set_crystals(99);
        // A good entry goes in ahead of the bad one, along with a new name and 99 crystals. A load
        // that wrote as it went would leave some of these behind, and the checks below would see
        // it.
        addResource(bad, res::TITAN, 1);
        c.spoil(bad);
        EXPECT_FALSE(player.load(bad));
        EXPECT_STREQ(player.getName(), "first");
        EXPECT_EQ(player.getCrystals(), 0);
        EXPECT_EQ(player.getResource(0), 7);
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
    PlayerInfo fresh;
    // A null record is refused with an assert, and a player that has never been loaded stays
    // invalid.
    EXPECT_FALSE(fresh.load(nullptr));
    EXPECT_FALSE(fresh.isValid());
    EXPECT_EQ(takeAsserts(), Asserts{"info"});
}

TEST_F(PlayerInfoTest, TheFieldsOfARecord) {
    pi::PlayerInfo info = record("p");
    info.set_exp(5);
    info.set_rank(6);
    info.set_trophies(7);
    info.set_crystals(8);
    info.set_in_tutorial(true);
    info.set_force_unit_counter(3);
    info.set_event_points(11);
    info.set_remaining_event_points(12);
    info.set_detected_country_code("de");
    info.set_selected_country_code("xyz"); // not two bytes: reported, not stored
    // Grades come in steps of ten and ranks count from 0, so grade 30 is rank 2.
    info.mutable_player_ratings()->set_grade(game_logic::ratings::Grade(30));
    info.mutable_player_ratings()->set_gold_nick(true);
    info.mutable_player_ratings()->set_medals(40);
    own(record("base")); // the rank record reads the current base's unlocks
    PlayerInfo player;
    ASSERT_TRUE(player.load(info));
    EXPECT_EQ(player.getExp(), 5);
    EXPECT_EQ(player.getRank(), 6);
    EXPECT_EQ(player.getTrophies(), 7);
    EXPECT_EQ(player.getCrystals(), 8);
    EXPECT_TRUE(player.isTutorial());
    EXPECT_EQ(player.getForceUnitCounter(), 3);
    EXPECT_EQ(player.getEventPoints(), 11);
    EXPECT_EQ(player.getRemainingEventPoints(), 12);
    // The code arrives as "de" and is stored in upper case, like a country the player chooses.
    EXPECT_STREQ(player.getDetectedCountryCode(), "DE");
    EXPECT_STREQ(player.getSelectedCountryCode(), "");
    EXPECT_TRUE(player.getGoldNick());
    EXPECT_EQ(player.getPlayerRank()->rating().getRank(), 2);
    EXPECT_EQ(player.getPlayerRank()->rating().getMedals(), 40);
    // Without fields 13 and 14: collected, 100 crystals.
    EXPECT_TRUE(player.hasReceivedCrystalsForCorporationJoin());
    EXPECT_EQ(player.getAmountCrystalsForCorporationJoin(), 100);
    // The reward counts as collected, so asking for it pays 0 although the amount still reads 100.
    EXPECT_EQ(player.receiveCrystalsForCorporationJoin(), 0);
    EXPECT_EQ(takeAsserts(), Asserts{"countryCode && strlen(countryCode) == 2"});
}

// The own player's rank sets and clears the chat's gold-nickname flag; another player's record
// (a log's, an attacker's, a guest base's) leaves it as it was.
TEST_F(PlayerInfoTest, OnlyTheOwnPlayersRecordPublishesItsGoldNick) {
    // Looks for the flag in the text the chat credentials carry; a flag that is false or absent
    // gives the same answer here.
    const auto published = [] {
        return std::string(chat::getCredentials().customInfo.c_str()).find("goldName=true,") !=
               std::string::npos;
    };
    // The order on, off, on shows that the flag is both set and cleared by the own record. The
    // other player has the opposite value each time, so a leak from that record would flip the
    // published flag.
    for (const bool gold : {true, false, true}) {
        SCOPED_TRACE(gold);
        pi::PlayerInfo mine = record("me");
        mine.mutable_player_ratings()->set_gold_nick(gold);
        EXPECT_TRUE(own(mine)->getGoldNick() == gold);
        EXPECT_EQ(published(), gold);
        pi::PlayerInfo theirs = record("other");
        theirs.mutable_player_ratings()->set_gold_nick(!gold);
        PlayerInfo other;
        ASSERT_TRUE(other.load(theirs));
        EXPECT_EQ(other.getGoldNick(), !gold);
        EXPECT_EQ(published(), gold);
    }
    // The chat's values outlive the base and the fixture, so the flag is emptied for the tests
    // that follow.
    chat::setCustomInfoValue("goldName", "");
}

TEST_F(PlayerInfoTest, TheCorporationJoinRewardIsCollectedOnce) {
    pi::PlayerInfo info = record("p");
    info.set_crystals(10);
    info.set_corporation_join_crystals_received(false);
    info.set_corporation_join_crystals(50);
    PlayerInfo* player = own(info);
    // The first call credits 10 + 50 = 60 crystals and marks the reward collected. The second
    // returns 0 and sends nothing, which is why only one action is listed.
    EXPECT_EQ(player->receiveCrystalsForCorporationJoin(), 50);
    EXPECT_EQ(player->receiveCrystalsForCorporationJoin(), 0);
    EXPECT_EQ(mBase->getCrystals(), 60);
    EXPECT_EQ(actions(), "collect_corporation_join_reward(crystals=50)");
    EXPECT_TRUE(player->hasReceivedCrystalsForCorporationJoin());
}

// The credit's handler releases the base, and the player with it: the reward was already sent.
TEST_F(PlayerInfoTest, TheCorporationJoinRewardIsSentWhenTheCreditsHandlerReleasesTheBase) {
    pi::PlayerInfo info = record("p");
    info.set_corporation_join_crystals_received(false);
    info.set_corporation_join_crystals(50);
    ProfileBuilder builder(pd::MODE_OWN);
    *builder.edit().mutable_player_info() = info;
    make(builder.build());
    // The handler will release the base in the middle of the call below. The pointer must not be
    // used after that call; the later checks read only the recorders and the profile.
    PlayerInfo* player = releaseOn("onCrystalsChange")->getPlayerInfo();
    // The amount is still returned although the player is gone by then, so the method must not
    // read its own fields once the credit has been made.
    EXPECT_EQ(player->receiveCrystalsForCorporationJoin(), 50);
    EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
    EXPECT_EQ(calls(), "onCrystalsChange 50 corporation join");
    EXPECT_EQ(actions(), "collect_corporation_join_reward(crystals=50)");
}

TEST_F(PlayerInfoTest, ACountryIsSelectedInUpperCaseAndTheChatReconnects) {
    PlayerInfo* player = own(record("p"));
    EXPECT_TRUE(player->selectCountry("ru"));
    EXPECT_STREQ(player->getSelectedCountryCode(), "RU");
    // The server gets the code as it was given; only the stored copy is in upper case.
    EXPECT_EQ(actions(), "set_country_code(country_code=ru)");
    EXPECT_EQ(gReconnects, 1);
    for (const char* bad : {"rus", "r", ""}) {
        SCOPED_TRACE(bad);
        // Removes the action of the successful choice, so that an empty list means this refused
        // one sent nothing.
        mRecorder.clear();
        EXPECT_FALSE(player->selectCountry(bad));
        EXPECT_STREQ(player->getSelectedCountryCode(), "RU");
        EXPECT_EQ(actions(), "");
    }
    EXPECT_FALSE(player->selectCountry(nullptr));
    EXPECT_EQ(gReconnects, 1);
    // Three bad strings and the null pointer give one assert each. None of them changes the stored
    // code or reconnects the chat.
    EXPECT_EQ(takeAsserts(), Asserts(4, "countryCode && strlen(countryCode) == 2"));
}

TEST_F(PlayerInfoTest, OnlyTheOwnPlayerActs) {
    PlayerInfo other;
    pi::PlayerInfo info = record("guest");
    info.set_corporation_join_crystals_received(false);
    ASSERT_TRUE(other.load(info));
    // This player was loaded on its own and has no base. Renaming it fails with an assert, while
    // asking for the reward just gives 0, even though its record says the reward is not collected
    // yet.
    EXPECT_FALSE(other.setPlayerName("name", true));
    EXPECT_EQ(other.receiveCrystalsForCorporationJoin(), 0);
    PlayerInfo* player = own(record("p"));
    EXPECT_FALSE(player->setPlayerName("", false));
    EXPECT_FALSE(player->setPlayerName(nullptr, false));
    EXPECT_TRUE(mRecorder.requests().empty());
    EXPECT_EQ(actions(), "");
    // One assert each for the foreign player, the empty name and the null name; the request is
    // refused before anything goes out.
    EXPECT_EQ(takeAsserts(), Asserts(3, "can && playerName && *playerName"));
    // The counter may be set only on the player of an own base and only to 0 or more. Of the three
    // calls the first breaks the one rule and the second the other, so just the 5 is stored.
    other.setForceUnitCounter(4);
    player->setForceUnitCounter(-1);
    player->setForceUnitCounter(5);
    EXPECT_EQ(other.getForceUnitCounter(), 0);
    EXPECT_EQ(player->getForceUnitCounter(), 5);
    EXPECT_EQ(takeAsserts(), (Asserts{"mStarBase && mStarBase->getMode() == StarBase::modeOwn", "v >= 0"}));
}

TEST_F(PlayerInfoTest, ScriptsReadThePlayerUntilItIsGone) {
    pi::PlayerInfo info = record("scripted");
    info.set_league_id(2);
    info.set_crystals(7);
    // Held by a pointer so that the player can be destroyed halfway through while the script still
    // keeps its variable.
    auto player = std::make_unique<PlayerInfo>();
    ASSERT_TRUE(player->load(info));
    lua_State* L = luaKiv::getLuaState();
    luaKiv::toLua(L, player.get());
    lua_setglobal(L, "player");
    EXPECT_EQ(
        eval("player:getName() .. ' ' .. player:getCrystals() .. ' ' .. player:getLeague():getLeagueId()"),
        "scripted 7 2");
    EXPECT_EQ(eval("player:isValid()"), "true");
    EXPECT_EQ(eval("player:setPlayerName('x', true)"), "false");
    // The script also keeps the league, which is part of the player and has to go dead together
    // with it.
    ASSERT_TRUE(run("league = player:getLeague()"));
    player.reset();
    // A call on a gone object returns nothing.
    EXPECT_EQ(eval("select('#', player:getName())"), "0");
    EXPECT_EQ(eval("select('#', league:getLeagueId())"), "0");
    // The asserts reported along the way are dropped without a check; this test is about the
    // values scripts get back.
    takeAsserts();
}

} // namespace player_info_test
