// The large own-base profile of the benchmarks: 400 buildings with processes, 64 garbage objects,
// 30 configs of 50 KB and 100 rewards, the same on every run.
#include "bench/profile_generator.h"

#include "bench/lcg.h"

#include <string>

namespace bench {

namespace {

namespace gl = game_logic;

// Fills one large profile message from a fixed seed, so its contents repeat on every run. A single
// generator is passed by reference through the helpers, first for the buildings, then the garbage,
// the configs and the rewards. An added, removed or moved draw therefore changes the random values
// that follow it. No statement draws more than once, which keeps the order of draws independent of
// how the arguments of a call are evaluated.
constexpr int kBuilds = 400;
constexpr int kGarbage = 64;
constexpr int kConfigs = 30;
constexpr size_t kConfigBytes = 50 * 1024;
constexpr int kRewards = 100;

void setPosition(gl::common::Position* position, Lcg& rng) {
    position->set_x(int32_t(rng.below(80)));
    position->set_y(int32_t(rng.below(80)));
}

// The elapsed time stays below 3600 and the duration starts at 3600, so a process is never past
// its end: at the extremes 3599 of 3600. The start time is a fixed base plus a draw, not the
// clock, which would make the bytes differ between runs.
void setProcess(gl::processes::ProcessData* process, Lcg& rng) {
    process->set_elapsed_time(rng.below(3600));
    process->set_duration(3600 + rng.below(86400));
    process->set_server_value(rng.next());
    process->set_start_time(1700000000u + rng.below(86400));
}

void addBuild(gl::profile_data::StarBase* base, uint32_t uid, Lcg& rng) {
    gl::builds::Build* build = base->add_builds();
    build->set_uid(uid);
    setPosition(build->mutable_position(), rng);
    build->set_type(gl::builds::BuildType(gl::builds::BUILD_TYPE_TITAN_MINE + int(rng.below(8))));
    build->set_value_4(0);
    build->set_level(1 + rng.below(12));
    // The bound is exclusive, so 101 is needed to let full health, 100, occur.
    build->set_health_percent(float(rng.below(101)));
    setProcess(build->mutable_upgrade_process()->mutable_process_data(), rng);
    // Uids 1 to 400 belong to buildings, so every fourth one gives 100 buildings with a production
    // process and three queued tasks each.
    if (uid % 4 == 0) {
        gl::builds::ProductionUnitProcess* production = build->mutable_production_unit_process();
        setProcess(production->mutable_process_data(), rng);
        production->set_unit_type(gl::units::GRENADIER);
        for (int i = 0; i < 3; ++i) {
            gl::builds::ProductionUnitTask* task = build->add_production_unit_tasks();
            task->set_unit_type(gl::units::UnitType(1 + int(rng.below(10))));
            task->set_count(1 + rng.below(20));
            gl::builds::ProductionUnitTaskSpendResource* spend = task->add_spend_resources();
            spend->set_count(rng.below(5000));
            spend->set_resource_type(gl::resources::TITAN);
        }
    }
    gl::resources::Resource* stock = build->add_resources();
    stock->set_type(gl::resources::ENERGY);
    stock->set_count(rng.below(100000));
}

void addGarbage(gl::profile_data::StarBase* base, uint32_t uid, Lcg& rng) {
    gl::garbage::Garbage* garbage = base->add_garbages();
    garbage->set_uid(uid);
    setPosition(garbage->mutable_position(), rng);
    garbage->set_type(gl::garbage::ASTEROID2);
    garbage->set_sprite(rng.below(4));
    garbage->set_decal(rng.below(4));
    garbage->set_fallen(false);
    garbage->set_crystals(rng.below(10));
    // Garbage uids run from 401 to 464, so the multiples of 8 from 408 to 464 give eight objects
    // with a removal process.
    if (uid % 8 == 0) setProcess(garbage->mutable_remove_process()->mutable_process_data(), rng);
}

void addReward(gl::profile_data::ProfileData* profile, uint32_t id, Lcg& rng) {
    gl::rewards::PlayerReward* reward = profile->add_player_rewards();
    reward->set_id(id);
    reward->set_event_type(gl::rewards::RewardEventType(rng.below(16)));
    reward->set_add_timestamp(1700000000u + rng.below(86400));
    for (int i = 0; i < 4; ++i) {
        gl::rewards::RewardItem* item = reward->add_items();
        item->set_visualization_type(gl::rewards::GOLD_CHEST);
        item->set_item_type(gl::rewards::RewardItemType(rng.below(13)));
        item->set_count(rng.below(1000));
    }
    // The event info is filled whatever event type was drawn above, so all rewards carry the same
    // two texts.
    reward->mutable_compensation_event_info()->set_title("Compensation for the maintenance");
    reward->mutable_compensation_event_info()->set_description(
        "We are sorry for the downtime of the servers.");
}

} // namespace

gl::profile_data::ProfileData largeOwnBaseProfile() {
    Lcg rng(2024);
    gl::profile_data::ProfileData profile;
    profile.set_player_id("bench_player_0001");
    gl::player_info::PlayerInfo* info = profile.mutable_player_info();
    info->set_name("Commander");
    info->set_exp(123456);
    info->set_rank(42);
    info->set_trophies(2500);
    info->set_in_tutorial(false);
    profile.set_mode(gl::profile_data::MODE_OWN);
    profile.mutable_settings()->set_language(gl::settings::ENGLISH);
    gl::profile_data::StarBase* base = profile.mutable_star_base();
    // Buildings and garbage share this counter, so no uid repeats between the two lists. The
    // modulo tests in the helpers depend on it: another start or order changes which objects get
    // the optional processes.
    uint32_t uid = 1;
    for (int i = 0; i < kBuilds; ++i)
        addBuild(base, uid++, rng);
    for (int i = 0; i < kGarbage; ++i)
        addGarbage(base, uid++, rng);
    base->set_last_uid(uid);
    base->set_next_action_number(77);
    for (int i = 0; i < kConfigs; ++i) {
        gl::profile_data::Config* config = profile.add_configs();
        config->set_name("config_" + std::to_string(i));
        // Each config takes 51,200 draws, one per letter, and the 30 together hold 1,536,000
        // bytes. The string is made anew in each round because its buffer is moved into the
        // message below.
        std::string data(kConfigBytes, '\0');
        for (char& c : data)
            c = char('a' + rng.below(26));
        config->set_data(std::move(data));
        config->set_md5("0123456789abcdef0123456789abcdef");
    }
    for (int i = 0; i < kRewards; ++i)
        addReward(&profile, uint32_t(1000 + i), rng);
    return profile;
}

} // namespace bench
