#include "sources/gameapi/protocol/rules/builds_rules.h"
#include "sources/gameapi/protocol/rules/missions_rules.h"
#include "tests/sources/gameapi/protocol/base_records_builders.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace missions_test {

using namespace game_logic::missions;
using wire::Bytes;
namespace rules = gameAPI::missions;

namespace {

TEST(MissionsWire, GoldenBytes) {
    struct Case {
        const char* label;
        std::string encoded;
        Bytes expected;
    };
    MissionLevel level = records::missionLevel(MISSION_LEVEL_TYPE_HARD);
    *level.mutable_mission() = records::mission(3, 5);
    level.set_reward_crystals(10);
    level.set_is_new(true);
    level.mutable_hero_cards()->set_type(game_logic::heroes::HERO_TYPE_HEALER);
    level.mutable_hero_cards()->set_count(2);
    EventMission event;
    event.set_type(MISSION_TYPE_ANY_BUILDING_BUILD_OR_UPGRADE);
    event.set_required(1);
    event.mutable_upgrade_build_mission_info()->set_build_type(game_logic::builds::BUILD_TYPE_WALL);
    event.mutable_upgrade_build_mission_info()->set_level(4);
    EventMissionNotification notification;
    notification.set_type(EVENT_MISSION_NOTIFICATION_TYPE_DONE);
    notification.set_mission_id(300);
    const Case cases[] = {
        {"mission", records::mission(3, 5).SerializeAsString(), {0x08, 0x08, 0x10, 0x03, 0x18, 0x05}},
        {"slot", level.SerializeAsString(), {0x08, 0x03, 0x12, 0x06, 0x08, 0x08, 0x10, 0x03, 0x18, 0x05,
                                             0x20, 0x0A, 0x28, 0x01, 0x32, 0x04, 0x08, 0x03, 0x10, 0x02}},
        {"event mission",
         event.SerializeAsString(),
         {0x08, 0x0A, 0x18, 0x01, 0x32, 0x04, 0x08, 0x17, 0x10, 0x04}},
        {"notification", notification.SerializeAsString(), {0x08, 0x02, 0x10, 0xAC, 0x02}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wire::hex(c.encoded), wire::hex(c.expected)) << c.label;
}

// Decodes without the required-field check, tells whether the enum field stayed unset and
// writes the record again.
template <class M, bool (M::*Has)() const> Bytes decodeAgain(const Bytes& data, bool* typeAbsent) {
    M message;
    const Bytes again = wire::roundTrip(data, &message);
    *typeAbsent = !(message.*Has)();
    return again;
}

TEST(MissionsWire, InvalidEnumValuesGoToUnknownFields) {
    struct Case {
        const char* label;
        Bytes data;
        Bytes written;
        bool typeAbsent;
        Bytes (*decode)(const Bytes&, bool*);
    };
    const Case cases[] = {
        {"mission type 12",
         {0x08, 0x0C, 0x10, 0x03, 0x18, 0x05},
         {0x10, 0x03, 0x18, 0x05, 0x08, 0x0C},
         true,
         decodeAgain<Mission, &Mission::has_type>},
        {"mission type 11 is valid",
         {0x08, 0x0B},
         {0x08, 0x0B},
         false,
         decodeAgain<Mission, &Mission::has_type>},
        {"notification type 0",
         {0x08, 0x00, 0x10, 0x01},
         {0x10, 0x01, 0x08, 0x00},
         true,
         decodeAgain<EventMissionNotification, &EventMissionNotification::has_type>},
        {"building kind 41",
         {0x08, 0x29, 0x10, 0x02},
         {0x10, 0x02, 0x08, 0x29},
         true,
         decodeAgain<UpgradeBuildMissionInfo, &UpgradeBuildMissionInfo::has_build_type>},
        {"slot level 4",
         {0x08, 0x04},
         {0x08, 0x04},
         true,
         decodeAgain<MissionLevel, &MissionLevel::has_type>},
    };
    for (const Case& c : cases) {
        bool typeAbsent = false;
        EXPECT_EQ(wire::hex(c.decode(c.data, &typeAbsent)), wire::hex(c.written)) << c.label;
        EXPECT_EQ(typeAbsent, c.typeAbsent) << c.label;
    }
    Mission mission;
    wire::roundTrip(cases[0].data, &mission);
    EXPECT_EQ(mission.type(), MISSION_TYPE_ATTACK_ALIEN_BASE);
    EventMissionNotification notification;
    wire::roundTrip(cases[2].data, &notification);
    EXPECT_EQ(notification.type(), EVENT_MISSION_NOTIFICATION_TYPE_NEW);
    EXPECT_FALSE(wire::parses<MissionLevel>(cases[4].data));
}

TEST(MissionsWire, RequiredFields) {
    Missions answer;
    *answer.add_levels() = records::missionLevel(MISSION_LEVEL_TYPE_SIMPLE);
    const MissionLevel level = records::missionLevel(MISSION_LEVEL_TYPE_MIDDLE);
    const wire::RequiredField fields[] = {
        wire::required<MissionLevel>("MissionLevel.type", level, [](MissionLevel* l) { l->clear_type(); }),
        wire::required<Missions>("Missions.levels.type", answer,
                                 [](Missions* m) { m->mutable_levels(0)->clear_type(); }),
    };
    wire::expectRequired(fields);
    for (const Bytes& empty : {Bytes{}}) {
        EXPECT_TRUE(wire::parses<Mission>(empty));
        EXPECT_TRUE(wire::parses<EventMission>(empty));
        EXPECT_TRUE(wire::parses<EventMissions>(empty));
        EXPECT_TRUE(wire::parses<EventMissionNotification>(empty));
        EXPECT_TRUE(wire::parses<UpgradeBuildMissionInfo>(empty));
    }
}

TEST(MissionsWire, IncompleteAnswerStillDecodesItsSlots) {
    Missions answer;
    MissionLevel* typeless = answer.add_levels();
    *typeless->mutable_mission() = records::mission(1, 2);
    *answer.add_levels() = records::missionLevel(MISSION_LEVEL_TYPE_HARD);
    const Bytes data = wire::bytes(answer.SerializePartialAsString());
    EXPECT_FALSE(wire::parses<Missions>(data));
    Missions partial;
    ASSERT_TRUE(partial.ParsePartialFromString(wire::str(data)));
    ASSERT_EQ(partial.levels_size(), 2);
    EXPECT_EQ(partial.levels(0).type(), MISSION_LEVEL_TYPE_SIMPLE);
    EXPECT_EQ(partial.levels(0).mission().counter(), 1u);
}

TEST(MissionsWire, ClearingAnEventMissionEmptiesIt) {
    EventMission event;
    event.set_type(MISSION_TYPE_ANY_BUILDING_BUILD_OR_UPGRADE);
    event.set_counter(1);
    event.mutable_upgrade_build_mission_info()->set_level(3);
    event.Clear();
    EXPECT_FALSE(event.has_type());
    EXPECT_EQ(event.type(), MISSION_TYPE_ATTACK_ALIEN_BASE);
    EXPECT_FALSE(event.has_upgrade_build_mission_info());
    EXPECT_EQ(event.ByteSizeLong(), 0u);
}

TEST(MissionsRules, KindsAndLevelKeys) {
    for (int32_t wireValue = 0; wireValue <= 12; ++wireValue) {
        rules::DailyMissionType type = rules::dmTypes;
        const bool known = rules::missionTypeFromWire(wireValue, &type);
        ASSERT_EQ(known, MissionType_IsValid(wireValue)) << wireValue;
        if (known) {
            EXPECT_EQ(int32_t(type), wireValue) << "kinds keep their wire values";
            EXPECT_EQ(rules::missionTypeToWire(type), wireValue);
        }
    }
    rules::DailyMissionType type = rules::dmAttackAlienBase;
    ASSERT_TRUE(rules::missionTypeFromWire(MISSION_TYPE_TYPES, &type));
    EXPECT_EQ(type, rules::dmTypes);
    ASSERT_TRUE(rules::missionTypeFromWire(MISSION_TYPE_ANY_BUILDING_BUILD_OR_UPGRADE, &type));
    EXPECT_EQ(type, rules::dmAnyBuildingBuildOrUpgrade);
    EXPECT_STREQ(rules::missionLevelKey(MISSION_LEVEL_TYPE_SIMPLE), "simple");
    EXPECT_STREQ(rules::missionLevelKey(MISSION_LEVEL_TYPE_MIDDLE), "middle");
    EXPECT_STREQ(rules::missionLevelKey(MISSION_LEVEL_TYPE_HARD), "hard");
    EXPECT_STREQ(rules::missionLevelKey(0), "");
    EXPECT_STREQ(rules::missionLevelKey(4), "");
}

TEST(MissionsRules, ProgressIsClampedAndDoneWithoutRequirement) {
    struct Case {
        const char* label;
        std::optional<uint32_t> counter, required, oldCounter;
        uint32_t shownCounter, shownRequired, shownOld;
        rules::MissionState state;
    };
    const Case cases[] = {
        {"in progress", 3, 5, 2, 3, 5, 2, rules::msActive},
        {"counter above required", 7, 5, std::nullopt, 5, 5, 5, rules::msComplete},
        {"old counter above required", 1, 5, 9, 1, 5, 5, rules::msActive},
        {"required 0", 0, 0, std::nullopt, 1, 1, 1, rules::msComplete},
        {"no required", 4, std::nullopt, 0, 1, 1, 0, rules::msComplete},
        {"nothing at all", std::nullopt, std::nullopt, std::nullopt, 1, 1, 1, rules::msComplete},
        {"exactly done", 5, 5, 4, 5, 5, 4, rules::msComplete},
    };
    for (const Case& c : cases) {
        Mission mission;
        if (c.counter) mission.set_counter(*c.counter);
        if (c.required) mission.set_required(*c.required);
        if (c.oldCounter) mission.set_old_counter(*c.oldCounter);
        const rules::MissionProgress p = rules::progressFromProto(mission);
        EXPECT_EQ(p.counter, c.shownCounter) << c.label;
        EXPECT_EQ(p.required, c.shownRequired) << c.label;
        EXPECT_EQ(p.oldCounter, c.shownOld) << c.label;
        MissionLevel slot = records::missionLevel(MISSION_LEVEL_TYPE_SIMPLE);
        *slot.mutable_mission() = mission;
        EXPECT_EQ(rules::slotState(slot), c.state) << c.label;
        EventMission event;
        if (c.counter) event.set_counter(*c.counter);
        if (c.required) event.set_required(*c.required);
        if (c.oldCounter) event.set_old_counter(*c.oldCounter);
        const rules::MissionProgress e = rules::progressFromProto(event);
        EXPECT_EQ(e.counter, c.shownCounter) << c.label;
        EXPECT_EQ(e.oldCounter, c.shownOld) << c.label;
    }
}

TEST(MissionsRules, WaitingSlots) {
    MissionLevel slot = records::missionLevel(MISSION_LEVEL_TYPE_HARD);
    slot.set_next_update_time(1000);
    EXPECT_EQ(rules::slotState(slot), rules::msInactive);
    EXPECT_EQ(rules::slotCountdown(slot, 400), 600);
    EXPECT_EQ(rules::slotCountdown(slot, 1000), 0);
    EXPECT_EQ(rules::slotCountdown(slot, 1700000000), 1000 - 1700000000LL);
}

TEST(MissionsRules, FirstFourSlotsOrderedByLevel) {
    Missions answer;
    const MissionLevelType levels[] = {MISSION_LEVEL_TYPE_HARD,   MISSION_LEVEL_TYPE_SIMPLE,
                                       MISSION_LEVEL_TYPE_HARD,   MISSION_LEVEL_TYPE_MIDDLE,
                                       MISSION_LEVEL_TYPE_SIMPLE, MISSION_LEVEL_TYPE_SIMPLE};
    for (size_t i = 0; i < std::size(levels); ++i) {
        MissionLevel* level = answer.add_levels();
        level->set_type(levels[i]);
        level->set_reward_crystals(uint32_t(i));
    }
    const auto slots = rules::dailySlots(answer.levels());
    std::vector<uint32_t> order;
    for (const MissionLevel* slot : slots)
        order.push_back(slot->reward_crystals());
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 3, 0, 2}));
    EXPECT_TRUE(rules::dailySlots(Missions().levels()).empty());
}

TEST(MissionsRules, EventMissionStates) {
    struct Progress {
        uint32_t counter;
        uint32_t required;
    };
    const Progress progresses[] = {{1, 3}, {3, 3}, {0, 2}, {0, 2}, {5, 0}, {1, 4}, {0, 9}};
    google::protobuf::RepeatedPtrField<EventMission> missions;
    for (const Progress& s : progresses) {
        EventMission* m = missions.Add();
        m->set_counter(s.counter);
        m->set_required(s.required);
    }
    const std::vector<rules::MissionState> expected = {rules::msActive,  rules::msComplete, rules::msActive,
                                                       rules::msActive,  rules::msComplete, rules::msInactive,
                                                       rules::msInactive};
    EXPECT_EQ(rules::eventMissionStates(missions), expected);
}

TEST(MissionsRules, WarGamesPositions) {
    struct Case {
        uint32_t position;
        uint32_t target;
        bool counts;
    };
    const Case cases[] = {{1, 3, true}, {3, 3, true}, {4, 3, false}, {0, 3, false}, {1, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(rules::warGamesPositionCounts(c.position, c.target), c.counts)
            << c.position << " " << c.target;
}

TEST(MissionsRules, EventBuildingCondition) {
    namespace b = gameAPI::builds;
    EventMission event;
    event.set_type(MISSION_TYPE_ANY_BUILDING_BUILD_OR_UPGRADE);
    event.mutable_upgrade_build_mission_info()->set_build_type(game_logic::builds::BUILD_TYPE_SPACE_SHUTTLE);
    event.mutable_upgrade_build_mission_info()->set_level(3);
    struct Case {
        int32_t kind;
        uint32_t level;
        bool counts;
    };
    const Case cases[] = {{b::btSpaceShuttle, 3, true},
                          {b::btSpaceShuttle, 4, true},
                          {b::btSpaceShuttle, 2, false},
                          {b::btHeroPad, 3, false},
                          {60, 3, false}};
    for (const Case& c : cases)
        EXPECT_EQ(rules::eventBuildingCounts(event, c.kind, c.level), c.counts) << c.kind << " " << c.level;
    event.set_type(MISSION_TYPE_COLLECT_TITAN);
    EXPECT_FALSE(rules::eventBuildingCounts(event, b::btSpaceShuttle, 3));
}

TEST(MissionsRules, NotificationKinds) {
    EventMissionNotification notification;
    notification.set_mission_id(12);
    rules::NotificationType type = rules::NOTIFICATION_DONE;
    uint32_t id = 0;
    rules::notificationFromProto(notification, &type, &id);
    EXPECT_EQ(type, rules::NOTIFICATION_NEW);
    EXPECT_EQ(id, 12u);
    notification.set_type(EVENT_MISSION_NOTIFICATION_TYPE_DONE);
    rules::notificationFromProto(notification, &type, &id);
    EXPECT_EQ(type, rules::NOTIFICATION_DONE);
}

} // namespace

} // namespace missions_test
