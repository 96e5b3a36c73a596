#include "proto/player_info.pb.h"
#include "proto/unlocks.pb.h"
#include "proto/user_actions.pb.h"
#include "sources/gameapi/protocol/rules/unlocks_rules.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace unlocks_test {

using namespace game_logic::unlocks;
using namespace gameAPI;
using wire::Bytes;

namespace {

Unlock unlock(UnlockType type, UnlockState state) {
    Unlock m;
    m.set_type(type);
    m.set_state(state);
    return m;
}

typedef google::protobuf::RepeatedPtrField<Unlock> UnlockList;

UnlockList listOf(std::initializer_list<Unlock> unlocks) {
    UnlockList list;
    for (const Unlock& u : unlocks)
        *list.Add() = u;
    return list;
}

// The smallest player info that parses, carrying the given unlock record bytes.
Bytes playerInfoWith(const Bytes& unlockRecord) {
    return wire::cat({wire::lfield(1, std::string("p")), wire::vfield(2, 0), wire::vfield(3, 1),
                      wire::vfield(4, 0), wire::vfield(8, 0), wire::lfield(33, unlockRecord)});
}

} // namespace

TEST(Unlocks, InvalidValuesFailThePlayerInfo) {
    struct Case {
        int64_t type;
        int64_t state;
        bool parses;
    };
    const Case cases[] = {{1, 1, true},   {16, 3, true}, {0, 1, false},
                          {17, 1, false}, {1, 0, false}, {1, 4, false}};
    for (const Case& c : cases) {
        const Bytes record = wire::cat({wire::vfield(1, c.type), wire::vfield(2, c.state)});
        EXPECT_EQ(wire::parses<game_logic::player_info::PlayerInfo>(playerInfoWith(record)), c.parses)
            << c.type << "/" << c.state;
    }
    Unlock kept;
    EXPECT_EQ(wire::hex(wire::roundTrip<Unlock>({0x08, 0x11, 0x10, 0x02}, &kept)), "10 02 08 11");
    EXPECT_FALSE(kept.has_type());
    EXPECT_EQ(kept.type(), MAIN);
}

TEST(Unlocks, LaterRecordsCountAndMissingTypesAreLocked) {
    UnlockStates states;
    ASSERT_TRUE(loadUnlockStates(
        listOf({unlock(RATING, LOCKED), unlock(RATING, OPENED), unlock(HEROES, TUTORIAL)}), &states));
    EXPECT_EQ(unlockState(states, RATING), kUnlockStateOpened);
    EXPECT_EQ(unlockState(states, HEROES), kUnlockStateTutorial);
    EXPECT_EQ(unlockState(states, QUESTS), kUnlockStateNotLoaded);
    EXPECT_TRUE(isUnlockStateLocked(unlockState(states, QUESTS)));
    EXPECT_FALSE(isUnlockStateLocked(unlockState(states, HEROES)));
    for (int32_t outside : {0, 17, -1, INT32_MAX})
        EXPECT_EQ(unlockState(states, outside), kUnlockStateNotLoaded) << outside;
}

TEST(Unlocks, ListLongerThanTheTypesUnlocksNothing) {
    UnlockList list;
    for (int type = MAIN; type <= HEROES; ++type)
        *list.Add() = unlock(UnlockType(type), OPENED);
    *list.Add() = unlock(HEROES, OPENED);
    UnlockStates states;
    states.fill(kUnlockStateOpened);
    test::LogCapture log;
    EXPECT_FALSE(loadUnlockStates(list, &states));
    EXPECT_TRUE(log.contains("Unlocks loaded states count( 17 ) != states count in Enum( 16 )"));
    for (int type = MAIN; type <= HEROES; ++type)
        EXPECT_TRUE(isUnlockStateLocked(unlockState(states, type))) << type;
    EXPECT_TRUE(loadUnlockStates(UnlockList(), &states));
    EXPECT_EQ(unlockState(states, MAIN), kUnlockStateNotLoaded);
}

TEST(Unlocks, OpeningReportsTypeAndOpenedState) {
    const std::array<ActionParam, 2> params = openUnlockParams(CORPORATION);
    std::string bytes;
    ASSERT_TRUE(buildActionBytes(&bytes, "set_unlock_state", 1, 1, params));
    game_logic::user_actions::StarBaseUserAction action;
    ASSERT_TRUE(action.ParseFromString(bytes));
    ASSERT_EQ(action.args_size(), 2);
    EXPECT_EQ(action.args(0).name(), "unlock_type");
    EXPECT_EQ(action.args(0).int_value(), 10);
    EXPECT_EQ(action.args(1).name(), "unlock_state");
    EXPECT_EQ(action.args(1).int_value(), 3);
}

TEST(Unlocks, RequiredFields) {
    const wire::RequiredField fields[] = {
        wire::required<Unlock>("Unlock.type", unlock(DUEL, OPENED), [](Unlock* m) { m->clear_type(); }),
        wire::required<Unlock>("Unlock.state", unlock(DUEL, OPENED), [](Unlock* m) { m->clear_state(); }),
    };
    wire::expectRequired(fields);
    EXPECT_EQ(wire::hex(unlock(HEROES, TUTORIAL).SerializeAsString()), "08 10 10 02");
}

} // namespace unlocks_test
