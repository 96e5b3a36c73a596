/*
 * Drives the hero spawner and the hero pads of a star base against fake models. A test describes
 * the pads in `heroes`, attaches logics with addPad, then calls herospawn::init and feeds time
 * through herospawn::update. A spawn is seen as a recorded script call and, when the script
 * answers true, as a higher count on the pad and in herospawn. Spawner and pad list are global, so
 * both are emptied between tests.
 */
#include "sources/gameplay/update_logic/heropad_update_logic.h"

#include "native/core/event.h"
#include "native/core/vary.h"
#include "tests/support/assert_capture.h"
#include "tests/support/fake_battle.h"
#include "tests/support/fake_hero_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace heropad_update_logic_test {

using Lines = std::vector<std::string>;

class HeroSpawnTest : public ::testing::Test {
protected:
    void SetUp() override {
        event::init();
        vary::init();
        // Scripts accept a spawn unless a test sets another answer; only an accepted one is
        // counted.
        scripts.answers["spawnHero"] = true;
    }
    void TearDown() override {
        // Some tests have already shut the spawner down and one never starts it, so this call has
        // to tolerate both.
        herospawn::shutdown();
        pads.clear();
        vary::shutdown();
        event::shutdown();
        event::_reset();
    }

    // A pad logic attached to star-base building uid (a hero pad when the model has it).
    HeropadUpdateLogic* addPad(int uid) {
        // The pad gets a raw pointer, so each position is held by unique_ptr and keeps its address
        // when the vector grows. `positions` is declared before `pads` and therefore outlives
        // them.
        positions.push_back(test::makePosition({10.0f + float(uid), 10.0f}, 2));
        pads.push_back(std::make_unique<HeropadUpdateLogic>(positions.back().get()));
        HeropadUpdateLogic* pad = pads.back().get();
        // The uid doubles as the script reference, which is why recorded calls begin with it, as
        // in "2:spawnHero()".
        pad->setLuaObject(luaKiv::LuaRef{uid});
        pad->setBuildingUID(unsigned(uid));
        return pad;
    }
    // The pads whose script was asked for a hero since the last look.
    Lines spawnCalls() {
        Lines out;
        // take() empties the record, so calls other than spawnHero are dropped here too.
        for (const std::string& call : scripts.take())
            if (call.find("spawnHero") != std::string::npos) out.push_back(call);
        return out;
    }

    test::FakeBattleModel model;
    test::FakeScripts scripts;
    test::FakeHeroModel heroes;
    test::AssertCapture asserts;
    std::vector<std::unique_ptr<GamePosition>> positions;
    std::vector<std::unique_ptr<HeropadUpdateLogic>> pads;
};

TEST_F(HeroSpawnTest, TheDefenderLimitAndTheModesThatSpawn) {
    struct Case {
        const char* name;
        bool starBase;
        int mode;
        int owned;
        int maxInDefend;
        float delay;
        int limit;
        float usedDelay;
        bool active;
    };
    // The limit is the smaller of owned and maxInDefend (5 and 3 give 3, 2 and 3 give 2), or 0
    // without a star base. Of the modes tried, 2 alone activates the spawner, yet the others still
    // compute their limit. A delay of 0 or less becomes 1.
    const Case cases[] = {
        {"five owned, three allowed", true, 2, 5, 3, 1.0f, 3, 1.0f, true},
        {"two owned, three allowed", true, 2, 2, 3, 2.5f, 2, 2.5f, true},
        {"the player's own base", true, 0, 2, 3, 1.0f, 2, 1.0f, false},
        {"a guest", true, 1, 2, 3, 1.0f, 2, 1.0f, false},
        {"a replay", true, 3, 2, 3, 1.0f, 2, 1.0f, false},
        {"no star base", false, 2, 2, 3, 1.0f, 0, 1.0f, false},
        {"a delay of 0 would pass in every step", true, 2, 2, 3, 0.0f, 2, 1.0f, true},
        {"a negative delay", true, 2, 2, 3, -4.0f, 2, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heroes.starBase = c.starBase;
        heroes.mode = c.mode;
        heroes.owned = c.owned;
        heroes.maxInDefend = c.maxInDefend;
        heroes.spawnDelay = c.delay;
        // init reads the model afresh, so each case sets its values first.
        herospawn::init();
        EXPECT_EQ(herospawn::getDefenderLimit(), c.limit);
        EXPECT_EQ(herospawn::getSpawnDelay(), c.usedDelay);
        EXPECT_EQ(herospawn::isActive(), c.active);
        EXPECT_EQ(herospawn::getSpawnedCount(), 0);
        herospawn::shutdown();
        EXPECT_FALSE(herospawn::isActive());
    }
}

TEST_F(HeroSpawnTest, APadWithAHeroOnItCountsItAndBringsOutNoMore) {
    // The fields are: a hero already stands on the pad, how many heroes the pad holds, and the
    // hero kind.
    heroes.pads[1] = {true, 1, 0};
    heroes.pads[2] = {true, 2, 1};
    heroes.pads[3] = {false, 1, 2};
    HeropadUpdateLogic* full = addPad(1);
    HeropadUpdateLogic* second = addPad(2);
    HeropadUpdateLogic* empty = addPad(3);
    addPad(4); // a building that is no hero pad
    EXPECT_EQ(full->getSpawnedHeroes(), 1);
    EXPECT_EQ(second->getSpawnedHeroes(), 1);
    EXPECT_EQ(empty->getSpawnedHeroes(), 0);
    herospawn::init();
    // Four seconds at a delay of 1 make four passes, enough to show that no pad exceeds what it
    // holds.
    for (int i = 0; i < 8; ++i)
        herospawn::update(0.5f);
    // Pad 2 holds two heroes and brings out its second, pad 3 its only one; pad 1 nothing.
    EXPECT_EQ(spawnCalls(), (Lines{"2:spawnHero()", "3:spawnHero()"}));
    EXPECT_EQ(second->getSpawnedHeroes(), 2);
    EXPECT_TRUE(empty->hasSpawned(1));
    // The two heroes standing at the start are not in this total, since the attack start event was
    // never sent.
    EXPECT_EQ(herospawn::getSpawnedCount(), 2);
}

TEST_F(HeroSpawnTest, AFullHouseWaitsAndADeathFreesAPlaceAtTheNextStep) {
    heroes.owned = 2;
    // Five heroes on the pad, so the limit of 2 is what stops the spawning.
    heroes.pads[1] = {false, 5, 0};
    HeropadUpdateLogic* pad = addPad(1);
    herospawn::init();
    Lines seen;
    // Looks after each half step, so the timer noted belongs to the very step that spawned.
    auto step = [&](int n) {
        for (int i = 0; i < n; ++i) {
            herospawn::update(0.5f);
            for (const std::string& call : spawnCalls())
                seen.push_back(call + " at timer " + test::FakeHeroModel::num(herospawn::getSpawnTimer()));
        }
    };
    // Spawns fall on steps 2 and 4, each taking the timer from 1 back to 0. The remaining five
    // steps add 2.5.
    step(9);
    EXPECT_EQ(seen, (Lines{"1:spawnHero() at timer 0", "1:spawnHero() at timer 0"}));
    EXPECT_EQ(herospawn::getSpawnedCount(), 2);
    EXPECT_EQ(herospawn::getSpawnTimer(), 2.5f); // grows while no place is free
    EXPECT_EQ(herospawn::onDefenderKilled(), 1);
    seen.clear();
    // The timer reaches 3 and pays one delay, leaving 2; the saved time is not thrown away.
    step(1);
    EXPECT_EQ(seen, (Lines{"1:spawnHero() at timer 2"})); // one delay taken off
    // The pad counts heroes brought out, so the death that lowered the total does not lower this.
    EXPECT_EQ(pad->getSpawnedHeroes(), 3);
}

TEST_F(HeroSpawnTest, OnePassBringsOutOneHeroPerPadWhilePlacesAreFree) {
    struct Case {
        const char* name;
        int owned;
        int status;
        bool answer;
        Lines calls;
        int count;
    };
    const Case cases[] = {
        {"one place: the first pad only", 1, battle::sBattle, true, {"1:spawnHero()"}, 1},
        {"two places: one hero from each pad",
         2,
         battle::sBattle,
         true,
         {"1:spawnHero()", "2:spawnHero()"},
         2},
        {"a script that answers false counts nothing",
         2,
         battle::sBattle,
         false,
         {"1:spawnHero()", "2:spawnHero()"},
         0},
        {"no pass before the battle", 2, battle::sGoingToBattle, true, {}, 0},
        {"no pass after it", 2, battle::sFinishing, true, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pads of the previous case would still be registered and be asked as well.
        pads.clear();
        heroes.owned = c.owned;
        heroes.pads[1] = {false, 3, 0};
        heroes.pads[2] = {false, 3, 1};
        addPad(1);
        addPad(2);
        scripts.answers["spawnHero"] = c.answer;
        model.status = c.status;
        herospawn::init();
        scripts.take();
        // One step as long as the delay gives exactly one pass.
        herospawn::update(1.0f);
        EXPECT_EQ(spawnCalls(), c.calls);
        EXPECT_EQ(herospawn::getSpawnedCount(), c.count);
        herospawn::shutdown();
    }
}

TEST_F(HeroSpawnTest, TheAttackStartCountsTheHeroesAlreadyOut) {
    heroes.pads[1] = {true, 1, 0};
    heroes.pads[2] = {true, 1, 1};
    heroes.pads[3] = {false, 2, 2};
    addPad(1);
    addPad(2);
    addPad(3);
    // init starts the total at 0 even with heroes out; event 133 adds the two occupied pads, and
    // the empty third adds nothing.
    herospawn::init();
    event::send(134, nullptr); // another event
    EXPECT_EQ(herospawn::getSpawnedCount(), 0);
    event::send(133, nullptr);
    EXPECT_EQ(herospawn::getSpawnedCount(), 2);
}

TEST_F(HeroSpawnTest, PadsAreFoundByIndexAndByHeroKind) {
    heroes.pads[1] = {false, 1, 2};
    heroes.pads[2] = {false, 1, 1};
    heroes.pads[3] = {false, 1, 1};
    HeropadUpdateLogic* healer = addPad(1);
    HeropadUpdateLogic* killer = addPad(2);
    addPad(3);
    ASSERT_EQ(HeropadUpdateLogic::getHeroPadsCount(), 3);
    // The index follows the order in which pads were added, starting at 0, not the uid.
    EXPECT_EQ(HeropadUpdateLogic::getHeroPad(1), killer);
    EXPECT_EQ(HeropadUpdateLogic::getHeroPadByHeroType(1), killer); // the first of two
    EXPECT_EQ(HeropadUpdateLogic::getHeroPadByHeroType(2), healer);
    EXPECT_EQ(HeropadUpdateLogic::getHeroPadByHeroType(0), nullptr);
    EXPECT_EQ(HeropadUpdateLogic::getHeroPad(3), nullptr);
    // One entry: the bad index asserts, while the unknown hero kind above returns null silently.
    EXPECT_EQ(asserts.expressions(),
              (std::vector<std::string>{"index >= 0 && index < (int)msHeroPads.size()"}));
    EXPECT_EQ(healer->getType(), UpdateLogic::ltBuilding);
    EXPECT_FALSE(healer->canUseDurabilityArtifact());
    // Destroying a pad takes it off the list and moves the later ones down by one.
    pads.erase(pads.begin());
    EXPECT_EQ(HeropadUpdateLogic::getHeroPad(0), killer);
}

} // namespace heropad_update_logic_test
