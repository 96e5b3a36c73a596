/*
 * Loads unlock records through a profile or straight into an Unlocks object, then checks the
 * states read back and the actions sent when one is opened. States run from 0 for a type that was
 * not loaded, through 1 for locked and 2 for tutorial, to 3 for opened. getCurrentUnlocks() picks
 * the set from the current base, so a test has to make its base before it asks for the unlocks.
 */
#include "sources/gameapi/logic/unlocks/unlocks.h"

#include "proto/player_info.pb.h"
#include "tests/support/log_capture.h"
#include "tests/support/star_base_support.h"

namespace unlocks_model_test {

using gameAPI::Building;
using gameAPI::StarBase;
using gameAPI::Unlocks;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
namespace un = game_logic::unlocks;
using Asserts = std::vector<std::string>;

class UnlocksModelTest : public test::StarBaseFixture {
protected:
    // Makes an own-mode base with the given unlock records. The headquarters level matters because
    // the state of the editor depends on it.
    StarBase* base(std::initializer_list<std::pair<un::UnlockType, un::UnlockState>> unlocks,
                   uint32_t hqLevel = 1) {
        ProfileBuilder builder(pd::MODE_OWN);
        builder.building(1, Building::btHeadquarters, hqLevel);
        for (const auto& [type, state] : unlocks)
            builder.unlock(type, state);
        return make(builder.build());
    }
};

TEST_F(UnlocksModelTest, StatesAsLoaded) {
    base({{un::QUESTS, un::OPENED}, {un::HEROES, un::TUTORIAL}, {un::RATING, un::LOCKED}});
    Unlocks* unlocks = Unlocks::getCurrentUnlocks();
    // The current set is the player's own object and not a copy, so changes made through either
    // are the same.
    ASSERT_EQ(unlocks, mBase->getPlayerInfo()->getUnlocks());
    EXPECT_TRUE(unlocks->isLoaded());
    // MODULES has no record: its state is 0 and it counts as locked. EDITOR has none either, but
    // its state is worked out and comes to 1.
    const struct {
        int type, state;
        bool locked;
    } cases[] = {
        {Unlocks::QUESTS, 3, false}, {Unlocks::HEROES, 2, false}, {Unlocks::RATING, 1, true},
        {Unlocks::MODULES, 0, true}, {Unlocks::EDITOR, 1, true}, // headquarters at level 1
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unlocks->getState(c.type), c.state) << c.type;
        EXPECT_EQ(unlocks->isStateLocked(c.type), c.locked) << c.type;
    }
    // Valid types run from 1 to 16, so these are the nearest numbers outside.
    for (int bad : {0, 17}) {
        EXPECT_EQ(unlocks->getState(bad), 0) << bad;
        EXPECT_FALSE(unlocks->isStateLocked(bad)) << bad; // a bad type counts as open
    }
}

// A locked editor turns to the tutorial state from headquarters level 5 on: level 5 gives 2, level
// 4 stays at 1. A stored opened or tutorial state is kept even at level 1.
TEST_F(UnlocksModelTest, TheEditorOpensForItsTutorialAboveHeadquartersLevelFour) {
    const struct {
        un::UnlockState stored;
        uint32_t hqLevel;
        int state;
    } cases[] = {
        {un::LOCKED, 5, 2},
        {un::LOCKED, 4, 1},
        {un::OPENED, 1, 3},
        {un::TUTORIAL, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " at " + std::to_string(c.hqLevel));
        base({{un::MAIN, un::OPENED}, {un::EDITOR, c.stored}}, c.hqLevel);
        EXPECT_EQ(Unlocks::getCurrentUnlocks()->getState(Unlocks::EDITOR), c.state);
    }
    // The MAIN record is needed here, because an empty list would leave the whole set not loaded.
    base({{un::MAIN, un::OPENED}}, 5); // missing: decided the same way
    EXPECT_EQ(Unlocks::getCurrentUnlocks()->getState(Unlocks::EDITOR), 2);
}

TEST_F(UnlocksModelTest, OpeningSendsTheOpenState) {
    base({{un::RATING, un::LOCKED}, {un::DUEL, un::OPENED}});
    Unlocks* unlocks = Unlocks::getCurrentUnlocks();
    unlocks->openState(Unlocks::RATING);
    // Opening does not compare with the state already held, so a second action goes out for a type
    // that is open.
    unlocks->openState(Unlocks::DUEL);    // sent again
    unlocks->openState(Unlocks::MODULES); // not loaded: nothing
    unlocks->openState(0);
    EXPECT_EQ(unlocks->getState(Unlocks::RATING), 3);
    EXPECT_EQ(unlocks->getState(Unlocks::MODULES), 0);
    EXPECT_EQ(
        actions(),
        "set_unlock_state(unlock_type=6,unlock_state=3);set_unlock_state(unlock_type=14,unlock_state=3)");

    // Type 17 and state 4 are each one past the end, and each is stopped by its own check.
    unlocks->setState(17, 1);
    unlocks->setState(1, 4);
    EXPECT_EQ(takeAsserts(),
              (Asserts{"(uint)type < ARR_SZ(mStates)", "(uint)state < (uint)Unlocks::UnlockState::NUM"}));
}

// Reuses one object over several loads, which shows that a refused load also clears what an
// earlier one had set.
TEST_F(UnlocksModelTest, LoadRefusals) {
    game_logic::player_info::PlayerInfo info;
    Unlocks unlocks;
    // An empty list is no error, so load() returns true. Callers have to ask isLoaded() to learn
    // whether there are states.
    EXPECT_TRUE(unlocks.load(&info)); // an empty list: not loaded
    EXPECT_FALSE(unlocks.isLoaded());
    for (int type = 1; type <= 17; ++type) {
        auto* entry = info.add_unlocks();
        // There are only 16 types, so the 17th record repeats type 1 to get past the count.
        entry->set_type(un::UnlockType(type <= 16 ? type : 1));
        entry->set_state(un::OPENED);
    }
    test::LogCapture log;
    EXPECT_FALSE(unlocks.load(&info)); // more records than types
    EXPECT_TRUE(log.contains("Unlocks loaded states count( 17 ) != states count in Enum( 16 )"));
    EXPECT_FALSE(unlocks.isLoaded());
    // The count is checked before anything is kept, so not even the first record has left a state.
    EXPECT_EQ(unlocks.getState(Unlocks::MAIN), 0);
    // Removing the repeated record leaves exactly 16, which is accepted.
    info.mutable_unlocks()->RemoveLast();
    EXPECT_TRUE(unlocks.load(&info));
    EXPECT_EQ(unlocks.getState(Unlocks::HEROES), 3);
    // The null comes after a good load on purpose: the object must go back to not loaded.
    EXPECT_FALSE(unlocks.load(nullptr));
    EXPECT_FALSE(unlocks.isLoaded());
    EXPECT_EQ(takeAsserts(), Asserts{"info"});
    unlocks.openState(Unlocks::MAIN); // not loaded: nothing
    EXPECT_EQ(actions(), "");
}

// The player's own record has the duel opened and the visited player's has it locked, so the state
// read shows which of the two sets is current.
TEST_F(UnlocksModelTest, TheCurrentUnlocksFollowTheMode) {
    ProfileBuilder builder(pd::MODE_GUEST);
    builder.unlock(un::DUEL, un::OPENED).modeRecords();
    auto* guest = builder.edit().mutable_guest_mode_data()->mutable_player_info()->add_unlocks();
    guest->set_type(un::DUEL);
    guest->set_state(un::LOCKED);
    make(builder.build());
    EXPECT_EQ(Unlocks::getCurrentUnlocks(), mBase->getGuestInfo()->getPlayerInfo()->getUnlocks());
    EXPECT_EQ(Unlocks::getCurrentUnlocks()->getState(Unlocks::DUEL), 1); // the visited player's
    // Without a base the call still returns a usable object and raises a report, so the result can
    // be read without a null check.
    mBase.reset();
    EXPECT_EQ(Unlocks::getCurrentUnlocks()->isLoaded(), false); // no base: a never-loaded set
    EXPECT_EQ(takeAsserts(), Asserts{"starBase"});
}

} // namespace unlocks_model_test
