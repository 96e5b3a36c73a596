// Hero level-ups, decorations and garbage on an own base: the actions they queue reach the
// game-server stand-in in order, with their parameters and the hero type in its wire value.
#include "proto/user_actions.pb.h"
#include "sources/gameapi/logic/decoration/decoration.h"
#include "sources/gameapi/logic/garbage/garbage.h"
#include "sources/gameapi/logic/heroes/heroes.h"
#include "tests/sources/gameapi/logic/server_actions_fixture.h"
#include "tests/sources/gameapi/protocol/base_records_builders.h"

#include <functional>
#include <string>
#include <vector>

namespace hero_actions_server_test {

using gameAPI::Building;
using gameAPI::Decoration;
using gameAPI::Hero;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
namespace gh = game_logic::heroes;
using Actions = std::vector<std::string>;

// UIDs of the two buildings. The headquarters is always added first, which is why
// mutable_builds(0) reaches it when a hero is put inside.
constexpr uint32_t kHQ = 1, kStorage = 2;

// Holds the heroes config and the base that the level-up cases start from. The decoration and
// garbage fixture derives from it, so a change to a price or duration here also moves the numbers
// expected there.
class HeroActionsServerTest : public test::ServerActionsFixture {
protected:
    void SetUp() override {
        ServerActionsFixture::SetUp();
        useTestBuildingKinds();
        // Grade 1 allows level 3; each level-up costs 1000 titan and takes 200 seconds.
        plist::Elem heroes = install(config::getIndexByName("heroes"));
        plist::Elem grades = heroes.addDict("grade_info");
        // The list under a type has one entry per grade. With a single entry only grade 1 is
        // described, and its limit of 3 leaves room for the step from level 1 to 2 that the tests
        // take.
        for (const char* type : {"tank", "killer", "healer"}) {
            plist::Elem entry = grades.addArray(type).addDict(nullptr);
            entry.addInt("max_hero_level", 3);
            entry.addInt("upgrade_price", 5);
        }
        plist::Elem prices = heroes.addArray("heroes_research_price");
        // The price list is shared by the hero types and has one entry per level, starting from
        // level 1. All entries are equal, so the expected titan does not depend on which level is
        // being bought.
        for (int level = 1; level <= 3; ++level) {
            plist::Elem entry = prices.addDict(nullptr);
            entry.addInt("cost", 1000);
            entry.addString("cost_resource", "titan");
            entry.addString("research_duration", "200s");
        }
        // The share returned on a cancel: 33 percent of 1000 is 330, so a started and cancelled
        // level-up leaves 2000 - 1000 + 330 = 1330 titan.
        install(gameAPI::resources::kResourcesConfig).addInt("cancelResourceRestorePercent", 33);
    }
    // An own base: the headquarters with one hero at level 1, a titan storage, crystals, a drone.
    Hero* ownHero(gh::HeroType type) {
        // The hero is written into the headquarters' record before make(), because the inventory
        // is filled from the profile. The pointer returned is looked up in the current mBase, so
        // it has to be fetched again whenever a new base is made.
        ProfileBuilder builder(pd::MODE_OWN);
        builder.building(kHQ, Building::btHeadquarters, 2)
            .storage(kStorage, Building::btTitanStorage, {10000, 2000})
            .crystals(5000)
            .drone(60);
        *builder.edit().mutable_star_base()->mutable_builds(0)->add_heroes() = records::hero(type, 1, 1);
        make(builder.build());
        // The inventory is searched by the game's own type, one less than the wire value:
        // HERO_TYPE_KILLER is 2 on the wire and 1 here.
        return mBase->getHeroesInventory()->getHeroByType(Hero::typeFromProto(int(type)));
    }
};

TEST_F(HeroActionsServerTest, LevelUpsArriveWithTheWireHeroType) {
    const struct {
        const char* name;
        gh::HeroType type;
        // The steps are joined with &&, so the first refusal ends the chain and makes the whole
        // result false.
        std::function<bool(Hero*)> play;
        int level; // afterwards
        // Titan is paid when the level-up starts, so finishing early for crystals leaves the same
        // 1000 as merely starting. The instant level-up takes the 1000 titan as well as crystals.
        int titan; // of 2000
        Actions actions;
    } cases[] = {
        {"started",
         gh::HERO_TYPE_KILLER,
         [](Hero* h) { return h->startLevelUp(); },
         1,
         1000,
         {"hero_research_start(hero_type=2)"}},
        {"cancelled",
         gh::HERO_TYPE_TANK,
         [](Hero* h) { return h->startLevelUp() && h->cancelLevelUp(); },
         1,
         1330, // a third of the cost comes back
         {"hero_research_start(hero_type=1)", "hero_research_cancel(hero_type=1)"}},
        {"finished early for crystals",
         gh::HERO_TYPE_HEALER,
         [](Hero* h) { return h->startLevelUp() && h->finishLevelUp(); },
         2,
         1000,
         {"hero_research_start(hero_type=3)", "hero_research_finish_now(hero_type=3)"}},
        {"finished instantly",
         gh::HERO_TYPE_KILLER,
         [](Hero* h) { return h->levelUpInstantly(false); },
         2,
         1000,
         {"hero_research_finish_instantly(hero_type=2)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh base and a cleared server; without the reset the request count of
        // 1 would hold for the first row only.
        server().reset();
        Hero* hero = ownHero(c.type);
        ASSERT_NE(hero, nullptr);
        // Has to be read before the row is played, since the check below compares the balance on
        // both sides of it.
        const int crystals = mBase->getCrystals();
        ASSERT_TRUE(c.play(hero));
        EXPECT_EQ(hero->getLevel(), c.level);
        EXPECT_EQ(mBase->getResource(gameAPI::resources::rtTitan), c.titan);
        EXPECT_EQ(mBase->getCrystals() < crystals, c.level == 2); // only the finishes pay crystals
        EXPECT_EQ(sendAndReceive(), c.actions);
        // Rows with two actions still make a single request: actions wait in the queue until
        // sendAndReceive() and then travel together.
        EXPECT_EQ(server().requestCount(), 1u);
    }
    EXPECT_EQ(mAsserts->expressions(), Actions());
}

// The map takes every decoration.
bool placeOnMap(gameAPI::BaseObjectUID*) {
    return true;
}

class DecorationGarbageServerTest : public HeroActionsServerTest {
protected:
    void SetUp() override {
        HeroActionsServerTest::SetUp();
        // The hooks are not part of mBase and would stay set after the test, so TearDown clears
        // them.
        GameAPIEventHandler::setMapObjectHooks(nullptr, &placeOnMap);
        install(config::getIndexByName("decorations")).addDict("flag_usa").addInt("cost_crystals", 100);
        plist::Elem limits = install(config::getIndexByName("decoration_limit")).addArray("flag_usa");
        for (int limit : {0, 2, 2})
            limits.addInt(nullptr, limit);
        plist::Elem asteroid = install(config::getIndexByName("garbage")).addDict("asteroid1");
        asteroid.addInt("remove_cost", 100);
        asteroid.addString("remove_cost_resource", "titan");
        asteroid.addString("remove_time", "1m30s");
    }
    void TearDown() override {
        // The base goes first, while the hook is still installed, so its destruction runs under
        // the same hooks as the test did. Only then are the hooks cleared and the parent fixture
        // taken down.
        mBase.reset();
        GameAPIEventHandler::setMapObjectHooks(nullptr, nullptr);
        HeroActionsServerTest::TearDown();
    }
};

TEST_F(DecorationGarbageServerTest, BuyMoveSellAndRemoveArriveInOrder) {
    ProfileBuilder builder(pd::MODE_OWN);
    builder.building(kHQ, Building::btHeadquarters, 1)
        .storage(kStorage, Building::btTitanStorage, {10000, 2000})
        .crystals(500)
        .drone(60)
        .decoration(40, 1)
        .garbage(11)
        .garbage(12);
    // New objects are numbered on from the last UID, so the decoration bought below becomes 71.
    builder.edit().mutable_star_base()->set_last_uid(70);
    make(builder.build());
    // Bought at (12.6, 7.2): the server gets the cell less the border of 2, truncated.
    Decoration* bought = mBase->createDecoration(gameAPI::decorations::dtFlagUSA, {12.6f, 7.2f});
    ASSERT_NE(bought, nullptr);
    EXPECT_EQ(bought->getUID(), 71u);
    Decoration* old = mBase->findDecorationByUID(40);
    ASSERT_NE(old, nullptr);
    // The same conversion as for the purchase: 9.9 - 2 = 7.9 is cut to 7, not rounded to 8, and
    // 3.0 - 2 gives 1.
    ASSERT_TRUE(old->setPosition({9.9f, 3.0f}));
    ASSERT_TRUE(bought->sell());
    ASSERT_TRUE(mBase->getGarbageByUID(11)->startRemove());
    // Garbage 11 has the only drone by now, yet 12 can still be removed, because the instant way
    // needs no free drone. It takes no crystals either: the sum below covers just the purchase and
    // the sale.
    mBase->getGarbageByUID(12)->removeInstantly();
    EXPECT_EQ(mBase->getCrystals(), 500 - 100 + 33); // a third of the price comes back
    EXPECT_EQ(sendAndReceive(),
              (Actions{"decoration_buy(objUID=71,decoration_type=19,x=10,y=5)",
                       "decoration_set_position(objUID=40,x=7,y=1)", "decoration_sell(objUID=71)",
                       "garbage_remove_start(objUID=11)", "garbage_remove_force(objUID=12)"}));
    EXPECT_EQ(server().requestCount(), 1u);
    EXPECT_EQ(mAsserts->expressions(), Actions());
}

// The only drone works for one process at a time: what it is busy with decides what is sent.
TEST_F(DecorationGarbageServerTest, TheOnlyDroneGoesToOneProcessAtATime) {
    ProfileBuilder builder(pd::MODE_OWN);
    builder.building(kHQ, Building::btHeadquarters, 2)
        .storage(kStorage, Building::btTitanStorage, {10000, 2000})
        .drone(60)
        .garbage(11);
    *builder.edit().mutable_star_base()->mutable_builds(0)->add_heroes() =
        records::hero(gh::HERO_TYPE_TANK, 1, 1);
    make(builder.build());
    Hero* tank = mBase->getHeroesInventory()->getHeroByType(Hero::tank);
    gameAPI::Garbage* garbage = mBase->getGarbageByUID(11);
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(garbage, nullptr);
    ASSERT_TRUE(tank->startLevelUp());
    // Money is not the reason: after the level-up 1000 titan are left and the removal costs 100.
    EXPECT_FALSE(garbage->startRemove()); // the drone is busy
    ASSERT_TRUE(tank->cancelLevelUp());
    // Cancelling alone is not relied on to free the drone; the base is updated once before the
    // garbage asks for it.
    mBase->update(0.1f); // the drone comes back
    EXPECT_TRUE(garbage->startRemove());
    // Again only the drone stands in the way: 1330 titan after the cancel less 100 for the garbage
    // leaves 1230, enough for the 1000 needed.
    EXPECT_FALSE(tank->startLevelUp()); // now the garbage has it
    EXPECT_EQ(sendAndReceive(),
              (Actions{"hero_research_start(hero_type=1)", "hero_research_cancel(hero_type=1)",
                       "garbage_remove_start(objUID=11)"}));
    // One report for each of the two refused starts. A refused payment, as in the next test,
    // reports nothing.
    EXPECT_EQ(mAsserts->expressions(), (Actions{"can", "can"}));
}

// Payments the base refuses (its storage is destroyed: the titan is counted but cannot be taken)
// undo their operation: the server gets only the action that went through.
TEST_F(DecorationGarbageServerTest, RefusedPaymentsSendNothing) {
    ProfileBuilder builder(pd::MODE_OWN);
    builder.building(kHQ, Building::btHeadquarters, 2)
        .storage(kStorage, Building::btTitanStorage, {10000, 2000})
        .crystals(5000)
        .drone(60)
        .decoration(40, 1)
        .garbage(11);
    *builder.edit().mutable_star_base()->mutable_builds(0)->add_heroes() =
        records::hero(gh::HERO_TYPE_TANK, 1, 1);
    make(builder.build());
    // Done after make(), so the base is loaded with its 2000 titan and only then loses the storage
    // they would be taken from.
    mBase->getBuildingByUID(int(kStorage))->setDestroyed(true);
    Hero* tank = mBase->getHeroesInventory()->getHeroByType(Hero::tank);
    gameAPI::Garbage* garbage = mBase->getGarbageByUID(11);
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(garbage, nullptr);
    EXPECT_FALSE(tank->startLevelUp());
    EXPECT_FALSE(tank->levelUpInstantly(false));
    EXPECT_FALSE(garbage->startRemove());
    // From here on the rollback is checked: no level gained, no process left running, no crystals
    // spent and the drone free again.
    EXPECT_EQ(tank->getLevel(), 1);
    EXPECT_FALSE(tank->isLevelUpInProgress());
    EXPECT_FALSE(garbage->isRemoving());
    // The instant level-up costs titan and crystals together, so an unchanged balance shows that
    // the crystals are not kept when the titan is refused.
    EXPECT_EQ(mBase->getCrystals(), 5000);
    EXPECT_TRUE(mBase->getDrones()->hasFreeDrone(false));
    // A move costs nothing and so succeeds. Being the only action received, it also shows that the
    // three refused operations left nothing in the queue.
    ASSERT_TRUE(mBase->findDecorationByUID(40)->setPosition({9.9f, 3.0f}));
    EXPECT_EQ(sendAndReceive(), Actions{"decoration_set_position(objUID=40,x=7,y=1)"});
    EXPECT_EQ(mAsserts->expressions(), Actions());
}

} // namespace hero_actions_server_test
