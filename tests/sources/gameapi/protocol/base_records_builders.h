// Builders of complete records of the base, building, hero, module, mission and reward message
// files: every required field set, every nested record present, so that a test can take one
// field away and see the parse fail.
#pragma once

#include "proto/achievements.pb.h"
#include "proto/advisers.pb.h"
#include "proto/builds.pb.h"
#include "proto/common.pb.h"
#include "proto/daily_rewards.pb.h"
#include "proto/decorations.pb.h"
#include "proto/garbage.pb.h"
#include "proto/heroes.pb.h"
#include "proto/mini_boosts.pb.h"
#include "proto/missions.pb.h"
#include "proto/modules.pb.h"
#include "proto/phantom_objects.pb.h"
#include "proto/processes.pb.h"

#include <string>

namespace records {

namespace gl = game_logic;

inline gl::common::Position position(int32_t x, int32_t y) {
    gl::common::Position p;
    p.set_x(x);
    p.set_y(y);
    return p;
}

inline gl::processes::ProcessData processData(uint32_t elapsed, uint32_t duration) {
    gl::processes::ProcessData data;
    data.set_elapsed_time(elapsed);
    data.set_duration(duration);
    data.set_server_value(0);
    return data;
}

inline gl::heroes::Hero hero(gl::heroes::HeroType type, uint32_t level, uint32_t grade) {
    gl::heroes::Hero h;
    h.set_type(type);
    h.set_level(level);
    h.set_grade(grade);
    return h;
}

inline gl::builds::Build build(uint32_t uid, gl::builds::BuildType type) {
    gl::builds::Build b;
    b.set_uid(uid);
    *b.mutable_position() = position(3, 4);
    b.set_type(type);
    b.set_value_4(0);
    b.set_level(1);
    return b;
}

// A building record with every sub-record and one entry in every list.
inline gl::builds::Build fullBuild() {
    gl::builds::Build b = build(10, gl::builds::BUILD_TYPE_STAR_PORT);
    auto* resource = b.add_resources();
    resource->set_type(gl::resources::TITAN);
    resource->set_count(100);
    *b.mutable_upgrade_process()->mutable_process_data() = processData(1, 2);
    auto* production = b.mutable_production_unit_process();
    *production->mutable_process_data() = processData(3, 4);
    production->set_unit_type(gl::units::GRENADIER);
    auto* research = b.mutable_research_unit_process();
    *research->mutable_process_data() = processData(5, 6);
    research->set_unit_type(gl::units::RAIDER);
    auto* shipUpgrade = b.mutable_upgrade_star_ship_process();
    *shipUpgrade->mutable_process_data() = processData(7, 8);
    shipUpgrade->set_star_ship_id(1);
    auto* ship = b.add_star_ships();
    ship->set_id(1);
    ship->set_level(2);
    auto* units = b.add_units();
    units->set_type(gl::units::BUGGY);
    units->set_count(3);
    auto* unitTask = b.add_production_unit_tasks();
    unitTask->set_unit_type(gl::units::HELICOPTER);
    unitTask->set_count(2);
    auto* unitSpend = unitTask->add_spend_resources();
    unitSpend->set_count(50);
    unitSpend->set_resource_type(gl::resources::ENERGY);
    auto* unitLevel = b.add_unit_levels();
    unitLevel->set_group(gl::units::UNIT_GROUP_1);
    unitLevel->set_type(gl::units::SPACE_MARINE);
    unitLevel->set_level(4);
    b.set_health_percent(50.0f);
    auto* boost = b.mutable_boost();
    boost->set_value_1(0);
    boost->set_duration(300);
    boost->set_elapsed(120);
    boost->set_coefficient(2.0f);
    *b.mutable_limited_time_process()->mutable_process_data() = processData(9, 10);
    b.set_mercenaries_end_time(1000);
    auto* technology = b.add_technologies();
    technology->set_type(gl::technology::FURY);
    technology->set_count(1);
    auto* techResearch = b.mutable_research_technology_process();
    *techResearch->mutable_process_data() = processData(11, 12);
    techResearch->set_technology_type(gl::technology::TELEPORT);
    auto* techLevel = b.add_technology_levels();
    techLevel->set_group(gl::technology::TECHNOLOGY_GROUP_1);
    techLevel->set_type(gl::technology::HACKING);
    techLevel->set_level(2);
    auto* techTask = b.add_production_technology_tasks();
    techTask->set_technology_type(gl::technology::EARTHQUAKE);
    techTask->set_count(1);
    auto* techSpend = techTask->add_spend_resources();
    techSpend->set_count(10);
    techSpend->set_resource_type(gl::resources::ANTIMATTER);
    auto* techProduction = b.mutable_production_technology_process();
    *techProduction->mutable_process_data() = processData(13, 14);
    techProduction->set_technology_type(gl::technology::EARTHQUAKE);
    *b.add_heroes() = hero(gl::heroes::HERO_TYPE_HEALER, 2, 1);
    b.mutable_hero_defender()->set_hero_type(gl::heroes::HERO_TYPE_KILLER);
    auto* heroResearch = b.add_research_hero_processes();
    *heroResearch->mutable_process_data() = processData(15, 16);
    heroResearch->set_hero_type(gl::heroes::HERO_TYPE_TANK);
    *b.mutable_research_unlock_process()->mutable_process_data() = processData(17, 18);
    auto* antimatter = b.mutable_mine_antimatter_process();
    *antimatter->mutable_process_data() = processData(19, 20);
    antimatter->set_value_2(0);
    return b;
}

inline gl::builds::BuildPreset buildPreset(uint32_t uid) {
    gl::builds::BuildPreset p;
    p.set_uid(uid);
    *p.mutable_position() = position(0, 0);
    p.set_type(gl::builds::BUILD_TYPE_WALL);
    return p;
}

inline gl::decorations::Decoration decoration(uint32_t uid, gl::decorations::DecorationType type) {
    gl::decorations::Decoration d;
    d.set_uid(uid);
    *d.mutable_position() = position(5, 6);
    d.set_type(type);
    return d;
}

inline gl::garbage::Garbage garbage(uint32_t uid, gl::garbage::GarbageType type) {
    gl::garbage::Garbage g;
    g.set_uid(uid);
    *g.mutable_position() = position(7, 8);
    g.set_type(type);
    g.set_sprite(1);
    g.set_decal(1);
    g.set_fallen(false);
    g.set_crystals(0);
    return g;
}

inline gl::phantom_objects::PhantomObject phantom(uint32_t uid, gl::phantom_objects::PhantomObjectType type) {
    gl::phantom_objects::PhantomObject p;
    p.set_uid(uid);
    *p.mutable_position() = position(1, 1);
    p.set_type(type);
    return p;
}

inline gl::mini_boosts::MiniBoost miniBoost(gl::mini_boosts::MiniBoostType type, uint32_t level) {
    gl::mini_boosts::MiniBoost m;
    m.set_type(type);
    m.set_level(level);
    m.set_value(20);
    m.set_end_timestamp(5000);
    return m;
}

inline gl::achievements::Achievement achievement(const std::string& name, uint32_t stars, uint32_t progress) {
    gl::achievements::Achievement a;
    a.set_name(name);
    a.set_num_stars(stars);
    a.set_progress(progress);
    return a;
}

inline gl::advisers::PremiumAdviser premiumAdviser(bool active, uint32_t endTime, uint32_t level) {
    gl::advisers::PremiumAdviser p;
    p.set_active(active);
    p.set_value_2(0);
    p.set_end_time(endTime);
    p.set_value_4(0);
    p.set_level(level);
    return p;
}

inline gl::advisers::AdviserData adviserData() {
    gl::advisers::AdviserData a;
    a.set_flag_1(true);
    a.set_value_4(0);
    a.set_value_5(0);
    return a;
}

inline gl::modules::Module module(uint32_t id, gl::modules::ModuleType type, gl::modules::TierType tier,
                                  uint32_t level) {
    gl::modules::Module m;
    m.set_module_id(id);
    m.add_module_attributes(gl::modules::MODULE_ATTRIBUTE_DAMAGE);
    m.set_module_type(type);
    m.set_tier(tier);
    m.set_module_level(level);
    return m;
}

inline gl::modules::LockedBox lockedBox(uint32_t id, gl::modules::TierType tier) {
    gl::modules::LockedBox box;
    box.set_box_id(id);
    box.set_tier(tier);
    return box;
}

inline gl::modules::ModuleReward moduleReward() {
    gl::modules::ModuleReward r;
    r.set_module_type(gl::modules::MODULE_TYPE_UNIT_BUGGY);
    r.set_tier(gl::modules::TIER_TYPE_RARE);
    r.set_module_level(3);
    return r;
}

// An artifact record: id, protocol type (1 to 22) and level, set on no owner.
inline gl::modules::Artifact artifact(uint32_t id, int wireType, uint32_t level) {
    gl::modules::Artifact a;
    a.set_id(id);
    a.set_artifact_type(gl::modules::ArtifactType(wireType));
    a.set_level(level);
    return a;
}

inline gl::modules::PlayerModules playerModules() {
    gl::modules::PlayerModules p;
    p.set_aux_value(0);
    p.set_num_slots(10);
    *p.add_modules() = module(1, gl::modules::MODULE_TYPE_TOWER_TESLA, gl::modules::TIER_TYPE_SIMPLE, 1);
    *p.add_locked_boxes() = lockedBox(2, gl::modules::TIER_TYPE_RARE);
    return p;
}

inline gl::missions::MissionLevel missionLevel(gl::missions::MissionLevelType type) {
    gl::missions::MissionLevel level;
    level.set_type(type);
    return level;
}

inline gl::missions::Mission mission(uint32_t counter, uint32_t required) {
    gl::missions::Mission m;
    m.set_type(gl::missions::MISSION_TYPE_DUEL_VICTORY);
    m.set_counter(counter);
    m.set_required(required);
    return m;
}

// A day with one entry of every kind.
inline gl::daily_rewards::DailyReward fullDay() {
    gl::daily_rewards::DailyReward day;
    day.set_can_take(true);
    auto* resource = day.add_resources_rewards();
    resource->set_type(gl::resources::ENERGY);
    resource->set_percent(10);
    day.add_module_rewards()->set_tier(gl::modules::TIER_TYPE_LEGENDARY);
    auto* units = day.add_units_rewards();
    units->set_type(gl::units::BUGGY);
    units->set_count(4);
    day.add_build_rewards()->set_type(gl::builds::BUILD_TYPE_WALL);
    return day;
}

inline gl::daily_rewards::DailyRewards dailyRewards() {
    gl::daily_rewards::DailyRewards table;
    table.set_reset_rewards_time(1000);
    table.set_current_day(0);
    *table.add_rewards() = fullDay();
    return table;
}

} // namespace records
