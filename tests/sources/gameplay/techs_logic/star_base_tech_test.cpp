// The technologies' star-base part on the real star base: the attack state and the attack log
// that a replay reads back.
#include "sources/gameplay/techs_logic/tech_update_logic.h"

#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/sources/gameapi/logic/attack/attack_fixture.h"
#include "tests/support/fake_battle.h"

#include <gtest/gtest.h>

namespace star_base_tech_test {

namespace pd = game_logic::profile_data;
using gameAPI::AttackInfo;

// The star-base part only; no units.
class StarBaseOnlyWorld final : public techs_logic::StarBaseTechWorld {
public:
    // Units, heroes and buffs are stubbed out to report nothing and do nothing. The functions not
    // overridden here, among them isReplay and getModule, keep the base class's behaviour, and
    // that is what the test is about.
    int getUnitsCount() override { return 0; }
    bool getUnit(int, techs_logic::TechUnit*) override { return false; }
    int getHeroesCount() override { return 0; }
    bool getHero(int, techs_logic::TechUnit*) override { return false; }
    bool findUnit(int, techs_logic::TechUnit*) override { return false; }
    bool addBuff(int, int, float, float) override { return false; }
    bool hasBuff(int, int) override { return false; }
    bool removeBuff(int, int) override { return false; }
    bool heal(int, float) override { return false; }
    float getMaxHealth(int) override { return 0.0f; }
    void addEmpBlock(int, float) override {}
    void addHacking(int, float, float) override {}
};

// Counts the calls of end, so the test can see that forceEnd reaches it whether or not anything is
// written to the attack log.
class Ending final : public techs_logic::TechUpdateLogic {
public:
    using TechUpdateLogic::TechUpdateLogic;
    void end() override { ++ends; }
    int getTechType() const override { return ttEMPBlock; }
    int ends = 0;
};

class StarBaseTechTest : public test::AttackFixture {
protected:
    void TearDown() override {
        // The installed world is a local of the test body and is already gone here, so the global
        // pointer to it has to be cleared before the base fixture is torn down.
        techs_logic::installWorld(nullptr);
        test::AttackFixture::TearDown();
    }
};

TEST_F(StarBaseTechTest, AnInterruptedTechnologyIsWrittenOnlyWhileTheAttackIsInBattle) {
    // Declared before the technologies, because locals are destroyed in reverse order and the
    // world must outlive them.
    StarBaseOnlyWorld world;
    techs_logic::installWorld(&world);
    GamePosition position;
    Ending beforeBase(&position);
    beforeBase.forceEnd(); // no star base: only the end
    EXPECT_EQ(beforeBase.ends, 1);
    EXPECT_FALSE(world.isReplay());
    EXPECT_FALSE(world.getModule(techs_logic::TechUpdateLogic::ttEMPBlock).present);

    server().queueAnswer(profileAnswer(attackProfile(pd::MODE_ATTACK)));
    ASSERT_TRUE(gameAPI::profile::requestStarBaseForAttack("", false, false, false));
    ASSERT_TRUE(pumpAnswered());
    gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    ASSERT_TRUE(base);
    AttackInfo* attack = base->getAttackInfo();
    Ending tech(&position);
    // The two forced ends carry different numbers, 5 before the battle and 6 during it, so the log
    // shows which of them was written.
    tech.setUID(5);
    tech.forceEnd(); // not in battle yet
    ASSERT_TRUE(attack->startPreview());
    ASSERT_TRUE(attack->goToBattle());
    event::send(AttackInfo::kEventResourcesLoaded, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return attack->getStatus() == AttackInfo::sBattle; }));
    tech.setUID(6);
    // The second end of the same object: forceEnd does not remember the first one, hence the count
    // of 2.
    tech.forceEnd();
    EXPECT_EQ(tech.ends, 2);
    EXPECT_FALSE(world.isReplay());
    EXPECT_FALSE(world.getModule(techs_logic::TechUpdateLogic::ttEMPBlock).present);
    ASSERT_TRUE(attack->finishBattle("surrender"));
    ASSERT_TRUE(pumpUntil([&] { return attack->getStatus() == AttackInfo::sFinished; }));
    // The log is raw data, so the string is built from pointer and size rather than up to a first
    // zero byte.
    const std::string log(reinterpret_cast<const char*>(attack->getAttackLog().getData()),
                          attack->getAttackLog().getDataSize());
    // Number 5 is missing because it ended before the battle state; number 6 comes ahead of the
    // end of the battle.
    EXPECT_EQ(replayed(log), (std::vector<std::string>{"onTechFinish 6", "onBattleEnd"}));
    takeAsserts();
}

} // namespace star_base_tech_test
