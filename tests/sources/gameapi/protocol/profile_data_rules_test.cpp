#include "proto/profile_data.pb.h"
#include "sources/gameapi/protocol/rules/profile_data_rules.h"
#include "tests/sources/gameapi/protocol/profile_records_builders.h"

#include <gtest/gtest.h>

namespace profile_data_rules_test {

using namespace game_logic::profile_data;
using namespace gameAPI::profile;
namespace pr = profile_records;

TEST(ProfileDataRules, ModesOfTheProfile) {
    const struct {
        int32_t wire;
        bool known;
        int32_t mode;
        bool eventBase;
        const char* name;
    } cases[] = {
        {MODE_OWN, true, modeOwn, false, "mode_own"},
        {MODE_GUEST, true, modeGuest, false, "mode_guest"},
        {MODE_ATTACK, true, modeAttack, false, "mode_attack"},
        {MODE_REPLAY, true, modeReplay, false, "mode_replay"},
        {MODE_DEVELOPER, true, modeDeveloper, false, "mode_developer"},
        {MODE_EDITOR, true, modeEditor, false, "mode_editor"},
        {MODE_OWN_EVENT, true, modeOwn, true, "mode_own"},
        {MODE_EXTRA, false, numModes, false, ""},
        {0, false, numModes, false, ""},
    };
    for (const auto& c : cases) {
        ProfileMode mode;
        EXPECT_EQ(modeFromWire(c.wire, &mode), c.known) << c.wire;
        EXPECT_EQ(mode.mode, c.mode) << c.wire;
        EXPECT_EQ(mode.eventBase, c.eventBase) << c.wire;
        EXPECT_STREQ(modeName(mode.mode), c.name) << c.wire;
    }
}

TEST(ProfileDataRules, RecordOfTheMode) {
    const ProfileData bare = pr::profile(MODE_OWN);
    const ProfileData full = pr::fullProfile();
    const struct {
        const ProfileData* profile;
        int32_t mode;
        const char* missing;
    } cases[] = {
        {&bare, modeOwn, nullptr},
        {&bare, modeDeveloper, nullptr},
        {&bare, modeGuest, "profileData->has_guest_mode_data()"},
        {&bare, modeAttack, "profileData->has_attack_mode_data()"},
        {&bare, modeReplay, "profileData->has_replay_mode_data()"},
        {&bare, modeEditor, "profileData->star_base_presets_size() > 0"},
        {&full, modeGuest, nullptr},
        {&full, modeReplay, nullptr},
        {&full, modeEditor, nullptr},
    };
    for (const auto& c : cases) {
        const char* missing = "untouched";
        EXPECT_EQ(modeRecordPresent(*c.profile, c.mode, &missing), c.missing == nullptr) << c.mode;
        if (c.missing) {
            EXPECT_STREQ(missing, c.missing);
        } else {
            EXPECT_EQ(missing, nullptr);
        }
    }
}

TEST(ProfileDataRules, DeveloperRightsAndPlayerFlags) {
    ProfileData p = pr::profile(MODE_DEVELOPER);
    EXPECT_EQ(developerRights(p), (std::array<bool, 3>{false, false, false}));
    p.add_developer_available_actions(MANAGE_MISSION);
    p.add_developer_available_actions(MANAGE_OWN_STAR_BASE);
    EXPECT_EQ(developerRights(p), (std::array<bool, 3>{true, false, true}));

    const struct {
        const char* id;
        bool epic;
    } ids[] = {{"EpicBase", true},
               {"EpicBase_42", true},
               {"myEpicBase", false},
               {"epicbase1", false},
               {"Epic", false}};
    for (const auto& c : ids)
        EXPECT_EQ(isEpicBase(c.id), c.epic) << c.id;

    for (int i = 0; i < 20; ++i)
        p.add_ignored_chat_players("u" + std::to_string(i));
    const std::vector<std::string> ignored = ignoredChatPlayers(p);
    ASSERT_EQ(ignored.size(), size_t(kMaxIgnoredChatPlayers));
    EXPECT_EQ(ignored.back(), "u15");

    EXPECT_TRUE(isBannedInChat(100, 99));
    EXPECT_FALSE(isBannedInChat(100, 100));
    EXPECT_FALSE(isBannedInChat(0, 5));

    EXPECT_TRUE(shieldResetNeeded(p));
    p.set_shield_reset_needed(false);
    EXPECT_FALSE(shieldResetNeeded(p));

    EXPECT_EQ(heroesDiscountEnd(0, 3600, 1000), 4600);
    EXPECT_EQ(heroesDiscountEnd(2000, 3600, 1000), 2000);
}

TEST(ProfileDataRules, DailyRewardDayIsBoundsChecked) {
    ProfileData p = pr::profile(MODE_OWN);
    int32_t index = -1;
    EXPECT_FALSE(dailyRewardToday(p, &index));
    p.add_daily_rewards();
    p.add_daily_rewards();
    const struct {
        uint32_t day;
        bool ok;
        int32_t index;
    } cases[] = {{0, true, 0}, {1, true, 1}, {2, false, -1}, {4294967295u, false, -1}};
    for (const auto& c : cases) {
        p.set_daily_reward_day(c.day);
        index = -1;
        EXPECT_EQ(dailyRewardToday(p, &index), c.ok) << c.day;
        EXPECT_EQ(index, c.index) << c.day;
    }
}

TEST(ProfileDataRules, BasesAndSurfaces) {
    ProfileData p = pr::profile(MODE_OWN);
    p.mutable_star_base()->set_next_action_number(42);
    EXPECT_EQ(firstActionNumber(p, modeOwn), 42u);
    EXPECT_EQ(firstActionNumber(p, modeAttack), 0u);

    EXPECT_EQ(spaceTileSource(p, modeOwn), nullptr);
    *p.mutable_space_star_base() = pr::starBase(300);
    EXPECT_EQ(spaceTileSource(p, modeOwn), &p.space_star_base());
    EXPECT_TRUE(addsSeparateSpaceBase(p, modeOwn));
    EXPECT_EQ(spaceTileSource(p, modeEditor), nullptr);
    EXPECT_FALSE(addsSeparateSpaceBase(p, modeEditor));
    p.mutable_star_base()->set_is_space_base(true);
    EXPECT_EQ(spaceTileSource(p, modeOwn), &p.star_base());
    EXPECT_FALSE(addsSeparateSpaceBase(p, modeOwn)); // ignored beside a space base

    StarBase base = pr::starBase(1);
    int32_t surface = -1;
    EXPECT_TRUE(selectedSurface(base, &surface));
    EXPECT_EQ(surface, 0);
    base.set_selected_surface(5);
    EXPECT_TRUE(selectedSurface(base, &surface));
    EXPECT_EQ(surface, 5);
    base.set_selected_surface(7);
    EXPECT_FALSE(selectedSurface(base, &surface));
    EXPECT_EQ(purchasedSurfaces(base), (std::array<bool, 6>{true, false, false, false, false, false}));
    base.add_purchased_surfaces(2);
    base.add_purchased_surfaces(9);
    base.add_purchased_surfaces(4294967295u);
    EXPECT_EQ(purchasedSurfaces(base), (std::array<bool, 6>{true, false, true, false, false, false}));
}

TEST(ProfileDataRules, GarbageIntake) {
    auto baseWith = [](int garbage, int phantoms) {
        StarBase base = pr::starBase(1);
        for (int i = 0; i < garbage; ++i)
            *base.add_garbages() = records::garbage(uint32_t(i), game_logic::garbage::ASTEROID1);
        for (int i = 0; i < phantoms; ++i)
            *base.add_phantom_objects() =
                records::phantom(uint32_t(i), game_logic::phantom_objects::PHANTOM_TITAN);
        return base;
    };
    const struct {
        int garbage, phantoms;
        int32_t mode;
        int keptGarbage, keptPhantoms;
    } cases[] = {
        {70, 0, modeOwn, 64, 0},       {10, 5, modeOwn, 10, 5},   {60, 10, modeEditor, 60, 4},
        {10, 5, modeDeveloper, 10, 5}, {10, 5, modeGuest, 10, 0}, {10, 5, modeAttack, 10, 0},
    };
    for (const auto& c : cases) {
        const GarbageIntake intake = garbageIntake(baseWith(c.garbage, c.phantoms), c.mode);
        EXPECT_EQ(intake.garbage, c.keptGarbage) << c.garbage << "/" << c.phantoms << " in " << c.mode;
        EXPECT_EQ(intake.phantoms, c.keptPhantoms) << c.garbage << "/" << c.phantoms << " in " << c.mode;
    }
}

TEST(ProfileDataRules, AttackTimesAndLoot) {
    const struct {
        uint32_t start, end;
        int64_t limit;
    } windows[] = {{100, 280, 180}, {300, 280, 150}, {0, 280, 150}, {100, 0, 150}, {100, 100, 150}};
    for (const auto& w : windows) {
        AttackModeData attack = pr::attackData();
        attack.set_battle_start_time(w.start);
        attack.set_battle_end_time(w.end);
        EXPECT_EQ(battleTimeLimit(attack, 150), w.limit) << w.start << ".." << w.end;
    }

    AttackStarPortData port;
    EXPECT_EQ(mercenariesCooldownLeft(port, 1000, 600), 0);
    const struct {
        uint32_t ready;
        int64_t now;
        int64_t left;
    } ports[] = {
        {1300, 1000, 300},       {500, 1000, 0}, // in the past
        {100000, 1000, 600},                     // cut to the configured cooldown
        {0, 4000000000LL, 0},                    // far in the past: no unsigned wrap
        {4000000000u, 100, 600},
    };
    for (const auto& c : ports) {
        port.set_ready_time(c.ready);
        EXPECT_EQ(mercenariesCooldownLeft(port, c.now, 600), c.left) << c.ready << " at " << c.now;
    }

    const struct {
        uint32_t percent, configured, result;
    } loot[] = {{0, 25, 25}, {30, 25, 30}, {100, 25, 100}, {150, 25, 100}, {0, 250, 100}};
    for (const auto& c : loot)
        EXPECT_EQ(lootPercent(c.percent, c.configured), c.result) << c.percent;
    EXPECT_FLOAT_EQ(lootCoefficient(false, 30), 0.3f);
    EXPECT_FLOAT_EQ(lootCoefficient(true, 30), 1.0f);
    EXPECT_FLOAT_EQ(lootCoefficient(false, 400), 1.0f);
}

TEST(ProfileDataRules, ValuesByStarsAndWarBases) {
    AttackModeData attack = pr::attackData();
    for (int32_t v : {-5, 10, 20, 30, 40, 50})
        attack.add_trophies_by_stars(v);
    attack.add_war_points_by_stars(7);
    const struct {
        int32_t stars;
        int32_t trophies;
        int32_t warPoints;
    } cases[] = {{0, -5, 7}, {1, 10, 0}, {3, 30, 0}, {4, 0, 0}, {-1, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(valueForStars(attack.trophies_by_stars(), c.stars), c.trophies) << c.stars;
        EXPECT_EQ(valueForStars(attack.war_points_by_stars(), c.stars), c.warPoints) << c.stars;
    }

    AttackModeData war = pr::attackData();
    war.clear_war_star_bases();
    EXPECT_EQ(selectedWarBase(war), -1);
    for (int i = 0; i < 12; ++i) {
        auto* base = war.add_war_star_bases();
        base->set_destroy_percent(0);
        base->set_selected(i == 3 || i == 6 || i == 11);
    }
    EXPECT_EQ(selectedWarBase(war), 6); // the last among the first ten
}

TEST(ProfileDataRules, StarPortsReplaysAndRevenge) {
    AttackModeData attack = pr::attackData();
    EXPECT_FALSE(allowEmptyStarPorts(attack, false));
    EXPECT_TRUE(allowEmptyStarPorts(attack, true));
    attack.add_heroes();
    EXPECT_TRUE(allowEmptyStarPorts(attack, false));
    attack.clear_heroes();
    attack.set_allow_empty_star_ports(true);
    EXPECT_TRUE(allowEmptyStarPorts(attack, false));

    ReplayModeData replay;
    EXPECT_EQ(replayType(replay), 0);
    replay.set_match_type(game_logic::pvp_match::MatchType(kReplayRevenge));
    EXPECT_EQ(replayType(replay), kReplayRevenge);

    Revenge revenge;
    for (uint32_t v : {10u, 20u, 30u, 40u, 50u})
        revenge.add_available_trophies(v);
    const struct {
        uint32_t result, trophies;
    } results[] = {{0, 0}, {1, 10}, {3, 30}, {4, 0}, {4294967295u, 0}};
    for (const auto& r : results)
        EXPECT_EQ(revengeTrophies(revenge, r.result), r.trophies) << r.result;
    Revenge short_;
    short_.add_available_trophies(10);
    EXPECT_EQ(revengeTrophies(short_, 2), 0u);

    revenge.set_attack_match_value(3);
    EXPECT_EQ(revengeNewLogs(revenge), 0u); // taken only with the attack match
    revenge.mutable_attack_match();
    EXPECT_EQ(revengeNewLogs(revenge), 3u);
}

TEST(ProfileDataRules, SideRecords) {
    Drone drone;
    EXPECT_EQ(droneEndTime(drone), kDroneNeverEnds);
    drone.set_object_uid(0);
    EXPECT_EQ(droneEndTime(drone), 0);
    drone.set_object_uid(4000000000u);
    EXPECT_EQ(droneEndTime(drone), 4000000000LL);

    CorporationInfo corporation = pr::corporation(std::string(200, 'i'));
    corporation.set_level(0);
    corporation.set_name(std::string(199, 'n') + "\xC3\xA9");
    corporation.set_player_position(std::string(14, 'p') + "\xC3\xA9");
    const CorporationCopy copy = copyCorporation(corporation);
    EXPECT_EQ(copy.level, 1u);
    EXPECT_EQ(copy.id.size(), 127u);
    EXPECT_EQ(copy.name, std::string(127, 'n'));
    EXPECT_EQ(copy.position, std::string(14, 'p')); // a letter is not split
    corporation.set_level(4);
    EXPECT_EQ(copyCorporation(corporation).level, 4u);

    CompanyMission mission;
    mission.set_name("m");
    mission.set_extra_value(9);
    EXPECT_EQ(missionAchievedAmount(mission), 0u);
    mission.set_extra_value_2(0);
    EXPECT_EQ(missionAchievedAmount(mission), 0u);
    mission.set_extra_value_2(1);
    EXPECT_EQ(missionAchievedAmount(mission), 9u);

    AuthorizationSpecialOffer offer;
    offer.set_duration(3600);
    EXPECT_EQ(authorizationRemainTime(offer, 1000), 3600);
    EXPECT_FALSE(authorizationExpired(offer, 1000));
    EXPECT_EQ(authorizationEndOnSee(offer, 1000), 4600);
    offer.set_end_time(4600);
    EXPECT_EQ(authorizationRemainTime(offer, 1600), 3000);
    EXPECT_EQ(authorizationRemainTime(offer, 5000), -400);
    EXPECT_TRUE(authorizationExpired(offer, 5000));
    EXPECT_EQ(authorizationEndOnSee(offer, 9000), 4600);
}

TEST(ProfileDataRules, KeyValuesAndConfigs) {
    KeyValueStorage storage;
    EXPECT_EQ(keyValue(storage, "profileServer"), nullptr);
    auto add = [&](const char* key, const char* value) {
        KeyValue* entry = storage.add_values();
        entry->set_key(key);
        if (value) entry->set_value(value);
    };
    add("profileServerMD5", "0123456789abcdef0123456789abcdef-extra");
    add("profileServer", "first");
    add("profileServer", "second");
    add("empty", nullptr);
    ASSERT_NE(keyValue(storage, "profileServer"), nullptr);
    EXPECT_EQ(*keyValue(storage, "profileServer"), "first");
    EXPECT_EQ(digestText(*keyValue(storage, "profileServerMD5")), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(*keyValue(storage, "empty"), "");
    EXPECT_EQ(keyValue(storage, "ProfileServer"), nullptr);

    EXPECT_TRUE(configReplaceable("units"));
    EXPECT_FALSE(configReplaceable("purchases"));
    EXPECT_FALSE(configReplaceable(""));
}

} // namespace profile_data_rules_test
