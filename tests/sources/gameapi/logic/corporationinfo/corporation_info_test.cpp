// The corporation of a base: the profile record, setters with their notifications, experience
// and levels, level bonuses, war rewards and the crystal-pack shop with its action.
#include "native/network/chat/chat.h"
#include "sources/gameapi/logic/corporationinfo/corporation_info_lua.h"
#include "tests/support/star_base_support.h"

#include <cmath>

namespace corporation_info_test {

using gameAPI::CorporationInfo;
using gameAPI::StarBase;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
using Asserts = std::vector<std::string>;

// Each test adds the tables it needs to the installed configuration, then makes a base with its
// own() or with make() and checks the corporation through the recorded notifications, actions and
// asserts. The reads that collect asserts also empty the list, so an assert left unread would turn
// up in a later expectation.
class CorporationInfoTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        mConfig = install(config::getIndexByName("corporations"));
        // The position in the array is the corporation level, so the row of zeros stands for level
        // 0 and the last row for level 3. A level above 3 has no row.
        const struct {
            int capacity, attack, defense, energy, titan;
        } levels[] = {{0, 0, 0, 0, 0}, {1, 10, -30, 20, 5}, {4, 20, 15, 40, 10}, {9, 30, 25, 60, 15}};
        plist::Elem bonuses(plist::Element::create(plist::tArray, nullptr, nullptr));
        for (const auto& level : levels) {
            plist::Elem entry = bonuses.addDict(nullptr);
            entry.addInt("add_capacity", level.capacity);
            entry.addInt("builds_attack", level.attack);
            entry.addInt("builds_defense", level.defense);
            entry.addInt("energy_mininig", level.energy);
            entry.addInt("titan_mining", level.titan);
        }
        EXPECT_TRUE(config::set(config::getIndexByName("corporation_bonuces"), bonuses.getElement(), ""));
    }
    void TearDown() override {
        // The chat's corpId is not part of the base or of this fixture, so it is emptied here to
        // keep one test's membership out of the next.
        chat::setCustomInfoValue("corpId", "");
        StarBaseFixture::TearDown();
    }
    // Sets the cost of a level. The expected results fit N1 + N2 * (level - 2) from level 2 on:
    // with 100 and 50, level 2 costs 100 and level 3 costs 150. Level 1 costs nothing. A later
    // call replaces the values of an earlier one.
    void formula(int n1, int n2) {
        plist::Elem vars = mConfig.addDict("exp_formula_vars");
        vars.addInt("N1", n1);
        vars.addInt("N2", n2);
    }
    // Makes an own base with a corporation record and returns that base's corporation info. The
    // pointer lives as long as the base, so it must not be used after mBase is reset or another
    // base is made. The crystals are the player's; the corporation's own start at 0.
    CorporationInfo* own(uint32_t level, const std::string& id = "corp", int crystals = 0) {
        ProfileBuilder builder(pd::MODE_OWN);
        builder.crystals(uint32_t(crystals));
        pd::CorporationInfo record = profile_records::corporation(id);
        record.set_level(level);
        *builder.edit().mutable_corporation_info() = record;
        return make(builder.build())->getCorporationInfo();
    }
    // Handle to the installed "corporations" configuration; what a test adds through it is what
    // CorporationInfo reads.
    plist::Elem mConfig;
};

TEST_F(CorporationInfoTest, TheRecordIsCopiedWithItsLimits) {
    ProfileBuilder builder(pd::MODE_OWN);
    pd::CorporationInfo record = profile_records::corporation("c-1");
    // Longer than the info keeps: of the 200 characters, 127 are left.
    record.set_name(std::string(200, 'n'));
    // Level 0 is raised to 1 on loading, so a loaded corporation has at least level 1.
    record.set_level(0);
    record.set_is_in_war(true);
    record.set_war_points(17);
    record.set_old_war_id(5);
    *builder.edit().mutable_corporation_info() = record;
    CorporationInfo* info = make(builder.build())->getCorporationInfo();
    EXPECT_TRUE(info->isValid());
    EXPECT_STREQ(info->getId(), "c-1");
    EXPECT_EQ(std::string(info->getName()), std::string(127, 'n'));
    EXPECT_EQ(info->getLevel(), 1);
    EXPECT_EQ(info->getTrophies(), 30);
    EXPECT_STREQ(info->getPlayerPosition(), "leader");
    EXPECT_TRUE(info->isInWar());
    EXPECT_EQ(info->getCorporationWarpoints(), 17);
    // The record's old_war_id comes out through getOptionalValue7; the next getter has no value in
    // this record and reads 0.
    EXPECT_EQ(info->getOptionalValue7(), 5);
    EXPECT_EQ(info->getOptionalValue8(), 0);
    EXPECT_EQ(info->getExpForLevel(1), 0);
    // Without a record the module stays empty.
    EXPECT_FALSE(make(ProfileBuilder(pd::MODE_OWN).build())->getCorporationInfo()->isValid());
}

TEST_F(CorporationInfoTest, ExperienceRaisesTheLevelAndKeepsTheRemainder) {
    // In the first row 260 pays 100 for level 2 and 150 for level 3, which leaves 10. With 1 and 1
    // a level costs level - 1, so reaching 65536 takes 65535 * 65536 / 2 = 2147450880 and leaves
    // 32767 of INT32_MAX. In the flat row the sum of both amounts exceeds an int; the climb ends
    // at kMaxLevelsPerGain levels and the remainder is held at INT32_MAX.
    const struct {
        const char* name;
        int n1, n2;
        int startLevel, startExp, add;
        int level, exp;
        std::string events;
    } cases[] = {
        {"two levels, remainder kept", 100, 50, 1, 0, 260, 3, 10,
         "onCorporationExpChanged;onCorporationLevelChanged"},
        {"short of the next level", 100, 50, 2, 20, 100, 2, 120, "onCorporationExpChanged"},
        {"exactly the next level", 100, 50, 2, 0, 150, 3, 0,
         "onCorporationExpChanged;onCorporationLevelChanged"},
        {"levels costing nothing stop the climb", 0, 0, 1, 0, 5, 1, 5, "onCorporationExpChanged"},
        {"a huge gain stays in range", 1, 1, 1, 0, INT32_MAX, 65536, 32767,
         "onCorporationExpChanged;onCorporationLevelChanged"},
        {"a flat formula climbs no more than the cap in one gain", 1, 0, 1, INT32_MAX, INT32_MAX,
         1 + CorporationInfo::kMaxLevelsPerGain, INT32_MAX,
         "onCorporationExpChanged;onCorporationLevelChanged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The formula is in place before the base is made and the gain is added, as the costs come
        // from the configuration.
        formula(c.n1, c.n2);
        CorporationInfo* info = own(uint32_t(c.startLevel));
        info->setExp(c.startExp);
        // setExp has just notified as well; dropping its call leaves the events of addExp alone.
        clearCalls();
        info->addExp(c.add);
        EXPECT_EQ(info->getLevel(), c.level);
        EXPECT_EQ(info->getExp(), c.exp);
        // The experience event comes before the level event, and the level event comes once even
        // when the gain climbs several levels, as in the first row.
        EXPECT_EQ(calls(), c.events);
        EXPECT_EQ(takeAsserts(), Asserts{});
    }
    // The last row's formula, 1 and 0, is still installed, so level 2 costs 1.
    EXPECT_EQ(own(1)->getExpForLevel(2), 1);
}

TEST_F(CorporationInfoTest, LevelCostsAreComputedWithoutOverflow) {
    // Level 2 costs exactly INT32_MAX here, and any further step would exceed an int, so higher
    // levels must stay at that limit instead of wrapping to a negative cost.
    formula(INT32_MAX, INT32_MAX);
    CorporationInfo* info = own(1);
    EXPECT_EQ(info->getExpForLevel(2), INT32_MAX);
    EXPECT_EQ(info->getExpForLevel(1000), INT32_MAX);
    EXPECT_EQ(info->getExpForLevel(0), 0);
    // One assert for three calls: the limited costs are ordinary results, while level 0 is a
    // refused argument that yields 0.
    EXPECT_EQ(takeAsserts(), Asserts{"level > 0"});
}

TEST_F(CorporationInfoTest, SettersRefuseBadValuesAndOtherModes) {
    CorporationInfo* info = own(2);
    // The rows share one info and build on each other: 50, then 75 after adding 25, then 5 after
    // taking 70. A new or moved row changes what the later ones expect. Taking 6 from 5 leaves the
    // 5 and still notifies, without an assert, whereas a refused argument asserts and sends no
    // event.
    const struct {
        const char* name;
        std::function<void()> call;
        int crystals;
        int exp;
        std::string events;
        Asserts asserts;
    } cases[] = {
        {"crystals set",
         [&] { info->setCorporationCrystals(50); },
         50,
         0,
         "onCorporationCrystalsChanged 50",
         {}},
        {"negative crystals", [&] { info->setCorporationCrystals(-1); }, 50, 0, "", {"crystals >= 0"}},
        {"add", [&] { info->addCorporationCrystals(25); }, 75, 0, "onCorporationCrystalsChanged 75", {}},
        {"take", [&] { info->addCorporationCrystals(-70); }, 5, 0, "onCorporationCrystalsChanged 5", {}},
        {"take more than held",
         [&] { info->addCorporationCrystals(-6); },
         5,
         0,
         "onCorporationCrystalsChanged 5",
         {}},
        {"add nothing", [&] { info->addCorporationCrystals(0); }, 5, 0, "", {"crystals != 0"}},
        {"exp", [&] { info->setExp(7); }, 5, 7, "onCorporationExpChanged", {}},
        {"negative exp", [&] { info->setExp(-7); }, 5, 7, "", {"exp >= 0"}},
        {"negative exp gain", [&] { info->addExp(-1); }, 5, 7, "", {"exp >= 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearCalls();
        c.call();
        EXPECT_EQ(info->getCorporationCrystals(), c.crystals);
        EXPECT_EQ(info->getExp(), c.exp);
        EXPECT_EQ(calls(), c.events);
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
    // The own base goes before the guest base is made; info points into it and is not used from
    // here on.
    mBase.reset();
    ProfileBuilder guest(pd::MODE_GUEST);
    guest.modeRecords();
    CorporationInfo* visited = make(guest.build())->getCorporationInfo();
    // Drops whatever making the guest base asserted, so that the check below sees the three
    // setters alone.
    takeAsserts();
    visited->setCorporationCrystals(3);
    visited->addCorporationCrystals(3);
    visited->setExp(3);
    EXPECT_EQ(visited->getCorporationCrystals(), 0);
    EXPECT_EQ(visited->getExp(), 0);
    // One assert for each refused call, the adding one included, and the values stay at 0.
    EXPECT_EQ(takeAsserts(),
              (Asserts{"mStarbase->canChange()", "mStarbase->canChange()", "mStarbase->canChange()"}));
}

// The base's corporation wars keep the player's corporation and role as the own base's setters
// give them: a record loaded afterwards (with the role "leader") changes the corporation info
// only. The quests' share is the quest list's test.
TEST_F(CorporationInfoTest, MembershipReachesWarsChatAndQuestsOnTheOwnBase) {
    // Reads through mBase at the time of the call, so after the guest base is made it shows that
    // base's wars.
    const auto wars = [this] {
        const gameAPI::CorporateWars* corporateWars = mBase->getCorporateWars();
        return std::string(corporateWars->playerCorporationId()) + "/" + corporateWars->getPlayerRole();
    };
    CorporationInfo* info = own(2);
    info->setId("new-corp");
    info->setPlayerPosition("officer");
    EXPECT_EQ(wars(), "new-corp/officer");
    // An empty id is a valid value, meaning no corporation, and clears the id without an assert. A
    // null id is refused with the "corporationId" assert and leaves the id as it was.
    info->setId("");
    info->setId(nullptr);
    EXPECT_EQ(wars(), "/officer");
    EXPECT_STREQ(info->getId(), "");
    EXPECT_EQ(takeAsserts(), Asserts{"corporationId"});
    info->setId(std::string(130, 'x').c_str());
    EXPECT_EQ(std::string(info->getId()), std::string(127, 'x'));
    // Cutting 130 characters to 127 raises one assert; its text is left open here.
    EXPECT_EQ(takeAsserts().size(), 1u);
    info->load(profile_records::corporation("reloaded"));
    EXPECT_EQ(wars(), std::string(127, 'x') + "/officer");
    // Another mode keeps the values to itself.
    ProfileBuilder guest(pd::MODE_GUEST);
    guest.modeRecords();
    CorporationInfo* visited = make(guest.build())->getCorporationInfo();
    // Copied into a string before the setters run, so the later comparison is against the
    // untouched value.
    const std::string theirWars = mBase->getCorporateWars()->playerCorporationId();
    visited->setId("theirs");
    visited->setPlayerPosition("member");
    EXPECT_STREQ(visited->getId(), "theirs");
    visited->load(profile_records::corporation("reloaded"));
    EXPECT_EQ(wars(), theirWars + "/leader"); // a role of its own would read "member"
}

TEST_F(CorporationInfoTest, LevelBonusesFollowTheLevelTheyWereReadFor) {
    // Percentages become factors: attack 20 at level 2 gives 1.2. Defence -30 at level 1 would
    // give 0.7 but is held at 1. Without a corporation id, capacity and mining bonuses are off
    // while damage and defence still follow the level. After setLevel(3) the capacity is read anew
    // as 9, but the factors stay those of level 2, the level of the loaded record.
    const struct {
        const char* name;
        std::string id;
        uint32_t level;
        int setLevel; // 0: unchanged
        int capacity;
        float damage, defense, energy, titan;
    } cases[] = {
        {"member", "corp", 2, 0, 4, 1.2f, 1.15f, 1.4f, 1.1f},
        {"negative defence stays 1", "corp", 1, 0, 1, 1.1f, 1.0f, 1.2f, 1.05f},
        {"no corporation", "", 2, 0, 0, 1.2f, 1.15f, 1.0f, 1.0f},
        {"level set later: capacity only", "corp", 2, 3, 9, 1.2f, 1.15f, 1.4f, 1.1f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CorporationInfo* info = own(c.level, c.id);
        if (c.setLevel) info->setLevel(c.setLevel);
        EXPECT_EQ(info->getPlayerCapacityBonus(), c.capacity);
        EXPECT_FLOAT_EQ(info->getBuildingsDamageCoef(), c.damage);
        EXPECT_FLOAT_EQ(info->getBuildingsDefenseCoef(), c.defense);
        EXPECT_FLOAT_EQ(info->getEnergyMiningCoef(), c.energy);
        EXPECT_FLOAT_EQ(info->getTitanMiningCoef(), c.titan);
        EXPECT_EQ(takeAsserts(), Asserts{});
    }
    // The bonus table ends at level 3, so level 7 finds no entry: the capacity bonus is 0 and a
    // single assert is raised.
    CorporationInfo* high = own(7);
    EXPECT_EQ(high->getPlayerCapacityBonus(), 0);
    EXPECT_EQ(takeAsserts(), Asserts{"attr.isValid()"});
}

TEST_F(CorporationInfoTest, WarRewardsReadTheTableOfTheRewardType) {
    // The war group is the index into this array, and the place's percentage is taken of the
    // amount found: 33 percent of 1000 is 330, and of the antimatter table's 300 it is 99.
    plist::Elem crystals = mConfig.addArray("war_group_reward");
    crystals.addInt(nullptr, 1000);
    crystals.addInt(nullptr, 0);
    plist::Elem antimatter = mConfig.addArray("war_group_antimatter_reward");
    antimatter.addInt(nullptr, 300);
    plist::Elem places = mConfig.addDict("war_group_place_group");
    plist::Elem first = places.addDict("1");
    first.addInt("reward_percent", 33);
    first.addInt("size", 1);
    // A negative percentage gives a reward of 0 and no assert.
    places.addDict("2").addInt("reward_percent", -5);
    const struct {
        const char* name;
        const char* type; // null: no "war_reward_type"
        int group;
        const char* place;
        int reward;
        Asserts asserts;
    } cases[] = {
        {"crystals by default", nullptr, 0, "1", 330, {}},
        {"antimatter table", "antimatter", 0, "1", 99, {}},
        {"another type reads crystals", "gold", 0, "1", 330, {}},
        {"negative percent", nullptr, 0, "2", 0, {}},
        {"zero base reward", nullptr, 1, "1", 0, {"baseReward > 0"}},
        {"index past the table",
         nullptr,
         2,
         "1",
         0,
         {"warGroupIndex >= 0 && warGroupIndex < rewardsAttr.getNumElems()", "baseReward > 0"}},
        {"empty place", nullptr, 0, "", 0, {"forPlace && *forPlace"}},
        {"no place", nullptr, 0, nullptr, 0, {"forPlace && *forPlace"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the type left by the row before, so that rows with a null type really run
        // without the key.
        mConfig.removeElement("war_reward_type");
        if (c.type) mConfig.addString("war_reward_type", c.type);
        EXPECT_EQ(CorporationInfo::getInfo_warGroupReward(c.group, c.place), c.reward);
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
    EXPECT_EQ(CorporationInfo::getInfo_warGroupSize("1"), 1);
    // A place that is not configured has size 0, without an assert.
    EXPECT_EQ(CorporationInfo::getInfo_warGroupSize("9"), 0);
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(CorporationInfoTest, CrystalPacksAreBoughtWithThePlayersCrystals) {
    plist::Elem packs = mConfig.addDict("corp_crystals_pack");
    plist::Elem small = packs.addDict("small");
    small.addInt("corp_crystals", 100);
    small.addInt("crystals_cost", 40);
    small.addInt("corp_crystals_free", 10);
    plist::Elem big = packs.addDict("big");
    big.addInt("corp_crystals", 500);
    big.addInt("crystals_cost", 150);
    EXPECT_EQ(CorporationInfo::getPacksCount(), 2);
    // "big" comes first although "small" was added first, so a pack's index does not follow the
    // order of adding.
    EXPECT_STREQ(CorporationInfo::getPackName(0), "big");
    EXPECT_STREQ(CorporationInfo::getPackName(2), "");
    EXPECT_EQ(CorporationInfo::getPackFreeAmount("small"), 10);
    EXPECT_EQ(CorporationInfo::getPackCost("none"), 0);
    // All three come from the index past the end and the unknown pack name above. Asking to buy an
    // unknown or null pack, as the rows below do, raises none.
    EXPECT_EQ(takeAsserts(), (Asserts{"elem.isValid()", "attr.isValid()", "packParams.isValid()"}));
    CorporationInfo* info = own(2, "corp", 100);
    // The rows share one balance: 100 - 40 leaves 60, too little for the 150 of "big", and the
    // second small pack leaves 20. Each purchase credits 100 corporation crystals; the pack's free
    // amount of 10 is not added.
    const struct {
        const char* name;
        const char* pack;
        bool bought;
        int crystals, corpCrystals;
        std::string actions;
    } cases[] = {
        {"small pack", "small", true, 60, 100, "buy_corp_crystals(pack_name=small)"},
        {"too dear", "big", false, 60, 100, ""},
        {"not a pack", "huge", false, 60, 100, ""},
        {"null name", nullptr, false, 60, 100, ""},
        {"again", "small", true, 20, 200, "buy_corp_crystals(pack_name=small)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mRecorder.clear();
        // Asked before buying, because the purchase changes the answer: after the last row 20
        // crystals no longer pay for a pack costing 40.
        EXPECT_EQ(info->canBuyPack(c.pack), c.bought);
        EXPECT_EQ(info->buyPack(c.pack), c.bought);
        EXPECT_EQ(mBase->getCrystals(), c.crystals);
        EXPECT_EQ(info->getCorporationCrystals(), c.corpCrystals);
        EXPECT_EQ(actions(), c.actions);
        EXPECT_EQ(takeAsserts(), Asserts{});
    }
}

// A handler that releases the base ends the purchase or the level change: nothing more is credited,
// updated or sent.
TEST_F(CorporationInfoTest, AHandlerThatReleasesTheBaseEndsThePurchaseOrTheLevelChange) {
    plist::Elem small = mConfig.addDict("corp_crystals_pack").addDict("small");
    small.addInt("corp_crystals", 100);
    small.addInt("crystals_cost", 40);
    formula(100, 50);
    const auto buy = [](CorporationInfo* info) { EXPECT_FALSE(info->buyPack("small")); };
    const struct {
        const char* event;
        std::function<void(CorporationInfo*)> call;
    } cases[] = {
        {"onCrystalsChange", buy},
        {"onCorporationCrystalsChanged", buy},
        {"onCorporationLevelChanged", [](CorporationInfo* info) { info->setLevel(3); }},
        // Enough for the next level, whose change is not told on the released base.
        {"onCorporationExpChanged", [](CorporationInfo* info) { info->addExp(260); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        // Each row needs a new base, as the one before was released by its handler.
        CorporationInfo* info = own(2, "corp", 100);
        releaseOn(c.event);
        mRecorder.clear();
        c.call(info);
        // No current base shows that the event was really sent and its handler ran; without this
        // the empty action list would prove little.
        EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
        EXPECT_EQ(actions(), "");
        // Replaces the releasing handler by one that does nothing. Otherwise the purchase of the
        // second row would already lose its base at onCrystalsChange and never reach the event it
        // is meant to test.
        hookOn(c.event, [] {});
    }
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(CorporationInfoTest, RefusedPaymentBuysNothing) {
    plist::Elem pack = mConfig.addDict("corp_crystals_pack").addDict("odd");
    pack.addInt("corp_crystals", 100);
    pack.addInt("crystals_cost", -5); // paying would overflow the player's crystals
    // The player already holds INT32_MAX, so a cost of -5 would push the balance past the int
    // range. The payment is refused with an assert, and neither crystals nor an action follow.
    CorporationInfo* info = own(2, "corp", INT32_MAX);
    EXPECT_FALSE(info->buyPack("odd"));
    EXPECT_EQ(info->getCorporationCrystals(), 0);
    EXPECT_EQ(actions(), "");
    EXPECT_EQ(takeAsserts(), Asserts{"count >= 0"});
}

TEST_F(CorporationInfoTest, TroopsRequestTimeIsReadFromText) {
    CorporationInfo* info = own(2);
    // The text is read as a number after leading blanks and a plus sign, up to the first character
    // that is not a digit; no digits read as 0. What is left counts from 1700000000, so 1700000030
    // gives 30, and a past time gives 0 rather than a negative value. The rows share one info: the
    // first null keeps the 0 of "abc", the second the 20 before it.
    const struct {
        const char* text;
        float left;
    } cases[] = {
        {"1700000030", 30.0f},
        {"  +1700000010xyz", 10.0f},
        {"1600000000", 0.0f},
        {"abc", 0.0f},
        {nullptr, 0.0f},
        // a missing text is refused: the time read before stays
        {"1700000020", 20.0f},
        {nullptr, 20.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "null");
        info->updateTimeToNextRequestTroopsFromString(c.text);
        EXPECT_FLOAT_EQ(info->getTimeToNextRequestTroopsAvailable(), c.left);
    }
}

} // namespace corporation_info_test

namespace corporation_info_test {

// Scripts read and set the corporation through its class; counts cross as unsigned values and a
// base's corporation read after the base went reads as gone.
TEST_F(CorporationInfoTest, ScriptsReachTheCorporationWhileItsBaseLives) {
    // Loaded with level 0, which the script below reads as 1.
    CorporationInfo* info = own(0, "c-1");
    luaKiv::toLua(luaKiv::getLuaState(), info);
    lua_setglobal(luaKiv::getLuaState(), "corp");
    // The setters run in the same script before the values are read back. The reward type is
    // "crystals" because this test's configuration names none.
    EXPECT_EQ(
        eval("(function() corp:setName('Blue'); corp:setTrophies(12)\n"
             "  return corp:getId() .. ' ' .. corp:getName() .. ' ' .. corp:getLevel() .. ' ' ..\n"
             "      corp:getTrophies() .. ' ' .. CorporationInfo.getInfo_warRewardType(CorporationInfo)\n"
             "end)()"),
        "c-1 Blue 1 12 crystals")
        << mLastError;
    mBase.reset();
    // Counting the results tells a call that returns nothing from one that returns nil, which
    // would count as 1. The script's global outlives the base, so the call must notice that the
    // object is gone.
    EXPECT_EQ(eval("select('#', corp:getName())"), "0") << mLastError;
}

} // namespace corporation_info_test
