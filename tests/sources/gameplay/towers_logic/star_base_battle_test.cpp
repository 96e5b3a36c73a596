// The tower logics on the real star base: its tower, its attack state and the attack log that a
// replay reads back.
#include "sources/gameplay/towers_logic/tower_kinds.h"
#include "sources/gameplay/update_logic/star_base_battle_model.h"

#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/sources/gameapi/logic/attack/attack_fixture.h"
#include "tests/sources/gameapi/protocol/base_records_builders.h"
#include "tests/support/fake_battle.h"

#include <gtest/gtest.h>

namespace star_base_battle_test {

namespace pd = game_logic::profile_data;
using gameAPI::AttackInfo;

class StarBaseBattleTest : public test::AttackFixture {
protected:
    void TearDown() override {
        // The model is a local of the test body and is already destroyed here. The installed
        // pointer is cleared first so that the base teardown cannot go through it.
        battle::installModel(nullptr);
        test::AttackFixture::TearDown();
    }
};

TEST_F(StarBaseBattleTest, ATowerOnTheStarBaseWritesItsTargetAndShotsIntoTheAttackLog) {
    pd::ProfileData profile = attackProfile(pd::MODE_ATTACK);
    *profile.mutable_star_base()->add_builds() =
        records::build(50, game_logic::builds::BuildType(gameAPI::builds::buildingTypeToWire(16)));
    server().queueAnswer(profileAnswer(profile));
    ASSERT_TRUE(gameAPI::profile::requestStarBaseForAttack("", false, false, false));
    ASSERT_TRUE(pumpAnswered());
    gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    ASSERT_TRUE(base);
    ASSERT_TRUE(base->getBuildingByUID(50));
    AttackInfo* attack = base->getAttackInfo();
    // The battle is reached in stages: preview, go to battle, then the event that the resources
    // are loaded. Only when the status has become sBattle is the unit spawned and the tower run.
    ASSERT_TRUE(attack->startPreview());
    ASSERT_TRUE(attack->goToBattle());
    event::send(AttackInfo::kEventResourcesLoaded, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return attack->getStatus() == AttackInfo::sBattle; }));
    ASSERT_TRUE(attack->spawnUnit(AttackInfo::atOwn, 0, {3.5f, 4.0f}, false));

    battle::StarBaseBattleModel model;
    // Installed before the tower is made, because the tower asks the model for its building, such
    // as the type 16 read below.
    battle::installModel(&model);
    test::FakeScripts scripts;
    GamePosition position;
    position.setSize(2);
    position.setPosFromCenter({20.0f, 20.0f});
    {
        // The inner block ends the tower and the unit before the battle is finished, so all their
        // entries are in the log before it is closed and read.
        towers_logic::GatlingUpdateLogic tower(&position);
        tower.setLuaObject(luaKiv::LuaRef{50});
        tower.setBuildingUID(50);
        tower.setGameAPIBaseObjectUniqueID(50);
        EXPECT_EQ(tower.getBaseTowerUid(), 50);
        EXPECT_EQ(tower.getBuildingType(), 16);
        tower.setAttackRange(10.0f);
        tower.setAttackCycleTime(0.5f);
        test::FakeUnit unit(10000, {23.0f, 20.0f});
        // Twenty steps are about 0.67 s. With a cycle of 0.5 s there is time for two shots but not
        // for a third, which gives the two onTowerShoot lines expected below.
        for (int i = 0; i < 20; ++i)
            tower.update(1.0f / 30.0f);
        unit.state = UnitTarget::stateDead;
        // One more update after the death is what makes the tower drop its target, written as
        // onTowerTarget with -1.
        tower.update(1.0f / 30.0f);
    }
    ASSERT_TRUE(attack->finishBattle("surrender"));
    ASSERT_TRUE(pumpUntil([&] { return attack->getStatus() == AttackInfo::sFinished; }));
    // The log is binary and may hold zero bytes, so the string is built with an explicit size and
    // not up to the first zero.
    const std::string log(reinterpret_cast<const char*>(attack->getAttackLog().getData()),
                          attack->getAttackLog().getDataSize());
    // The unit was spawned at (3.5, 4.0) and reads back as 3 4: the replayed line shows whole
    // numbers.
    EXPECT_EQ(replayed(log),
              (std::vector<std::string>{"onSpawnOwnUnit 0 3 4", "onTowerTarget 50 10000 1", "onTowerShoot 50",
                                        "onTowerShoot 50", "onTowerTarget 50 -1 1", "onBattleEnd"}));
    takeAsserts();
}

// An anti-air on a tower that an event base was loaded with destroyed ends at once; the mark is
// what the load found, so a tower that loses its health in the battle is no ruin.
TEST_F(StarBaseBattleTest, AnAntiAirOnATowerFoundDestroyedAtTheLoadEndsAtOnce) {
    pd::ProfileData profile = attackProfile(pd::MODE_ATTACK);
    profile.set_player_id("EpicBase1");
    const auto antiAir = [](uint32_t uid, float healthPercent) {
        auto build =
            records::build(uid, game_logic::builds::BuildType(gameAPI::builds::buildingTypeToWire(19)));
        build.set_health_percent(healthPercent);
        return build;
    };
    *profile.mutable_star_base()->add_builds() = antiAir(50, 0.0f);
    *profile.mutable_star_base()->add_builds() = antiAir(51, 100.0f);
    // The star base is handed over to the profile and let go by releaseStarBase() at the end of
    // the test, after the last question to the model.
    gameAPI::profile::setStarBase(new gameAPI::StarBase(&profile));
    battle::StarBaseBattleModel model;
    battle::installModel(&model);
    test::FakeScripts scripts;
    const struct {
        int uid;
        bool ruined;
    } cases[] = {{50, true}, {51, false}};
    // The two towers differ only in the health their buildings were loaded with, 0 and 100
    // percent. Each is made and destroyed within its own turn of the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uid);
        GamePosition position;
        position.setSize(2);
        position.setPosFromCenter({20.0f, 20.0f});
        towers_logic::AntiAirUpdateLogic tower(&position);
        tower.setLuaObject(luaKiv::LuaRef{c.uid});
        tower.setBuildingUID(c.uid);
        tower.setGameAPIBaseObjectUniqueID(c.uid);
        EXPECT_EQ(model.isRuined(c.uid), c.ruined);
        // A false result means that the logic has ended: the ruined tower stops in its first
        // update, the whole one goes on.
        EXPECT_EQ(tower.update(1.0f / 30.0f), !c.ruined);
    }
    // The health of building 51 falls to zero only now, after the load, and it must still not
    // count as a ruin.
    model.setHealth(51, 0.0f);
    EXPECT_FALSE(model.isRuined(51));
    gameAPI::profile::releaseStarBase();
    takeAsserts();
}

} // namespace star_base_battle_test
