#include "proto/quests.pb.h"
#include "proto/research_unlocks.pb.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"

#include <gtest/gtest.h>

namespace quests_test {

using game_logic::quests::Quest;
using namespace game_logic::research_unlocks;
using wire::Bytes;

TEST(Quests, NameAloneMakesAQuest) {
    Quest quest;
    ASSERT_TRUE(wire::parses<Quest>(wire::lfield(1, std::string("q1")), &quest));
    EXPECT_EQ(quest.progress(), 0);
    EXPECT_FALSE(quest.action_completed());
    EXPECT_FALSE(quest.reward_claimed());
    EXPECT_FALSE(quest.action_failed());
    EXPECT_FALSE(wire::parses<Quest>({}));
    const wire::RequiredField fields[] = {
        wire::required<Quest>("Quest.name", quest, [](Quest* m) { m->clear_name(); }),
    };
    wire::expectRequired(fields);
}

TEST(Quests, EncodesInFieldOrderWithSignedProgress) {
    Quest quest;
    quest.set_action_failed(true);
    quest.set_group("g");
    quest.set_reward_claimed(false);
    quest.set_progress(-1);
    quest.set_action_completed(true);
    quest.set_name("q");
    EXPECT_EQ(wire::hex(quest.SerializeAsString()),
              "0A 01 71 10 01 18 FF FF FF FF FF FF FF FF FF 01 20 00 2A 01 67 30 01");
    Quest back;
    ASSERT_TRUE(back.ParseFromString(quest.SerializeAsString()));
    EXPECT_EQ(back.progress(), -1);
}

TEST(ResearchUnlocks, DefaultsOrderAndInvalidKinds) {
    ResearchedUnlock empty;
    ASSERT_TRUE(empty.ParseFromString(""));
    EXPECT_EQ(empty.research_type(), RESEARCH_TYPE_1);
    EXPECT_EQ(empty.value_2(), 0u);
    EXPECT_EQ(empty.value_3(), 0u);
    ResearchedUnlock set;
    set.set_value_3(3);
    set.set_value_2(2);
    EXPECT_EQ(wire::hex(set.SerializeAsString()), "10 02 18 03");
    set.set_research_type(RESEARCH_TYPE_4);
    EXPECT_EQ(wire::hex(set.SerializeAsString()), "08 04 10 02 18 03");
    for (int64_t kind : {0, 5}) {
        ResearchedUnlock parsed;
        const Bytes in = wire::cat({wire::vfield(1, kind), wire::vfield(2, 2), wire::vfield(3, 3)});
        EXPECT_EQ(wire::hex(wire::roundTrip<ResearchedUnlock>(in, &parsed)),
                  wire::hex(wire::cat({wire::vfield(2, 2), wire::vfield(3, 3), wire::vfield(1, kind)})));
        EXPECT_FALSE(parsed.has_research_type());
        EXPECT_TRUE(parsed.IsInitialized());
    }
}

} // namespace quests_test
