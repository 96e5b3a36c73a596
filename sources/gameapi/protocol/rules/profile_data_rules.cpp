#include "sources/gameapi/protocol/rules/profile_data_rules.h"

#include <algorithm>

#include "native/core/log.h"
#include "native/tools/simple_string.h"
#include "proto/profile_data.pb.h"

namespace gameAPI {
namespace profile {

namespace {

namespace wire = game_logic::profile_data;

constexpr const char* kModeNames[numModes] = {"mode_own",    "mode_guest",     "mode_attack",
                                              "mode_replay", "mode_developer", "mode_editor"};

std::string cutUtf8(const std::string& text, size_t capacity) {
    const uint32_t len = uint32_t(std::min(text.size(), capacity));
    return text.substr(0, simple_string::fitLength(text.data(), len));
}

bool takesPhantoms(int32_t mode) {
    return mode == modeOwn || mode == modeDeveloper || mode == modeEditor;
}

} // namespace

bool modeFromWire(int32_t wireMode, ProfileMode* out) {
    ProfileMode mode;
    switch (wireMode) {
    case wire::MODE_OWN:
        mode.mode = modeOwn;
        break;
    case wire::MODE_GUEST:
        mode.mode = modeGuest;
        break;
    case wire::MODE_ATTACK:
        mode.mode = modeAttack;
        break;
    case wire::MODE_REPLAY:
        mode.mode = modeReplay;
        break;
    case wire::MODE_DEVELOPER:
        mode.mode = modeDeveloper;
        break;
    case wire::MODE_EDITOR:
        mode.mode = modeEditor;
        break;
    case wire::MODE_OWN_EVENT:
        mode.mode = modeOwn;
        mode.eventBase = true;
        break;
    default:
        KIV_LOG_ERROR("Unknown star base mode!\n");
        return false;
    }
    if (out) *out = mode;
    return true;
}

const char* modeName(int32_t mode) {
    return mode >= 0 && mode < numModes ? kModeNames[mode] : "";
}

bool modeRecordPresent(const wire::ProfileData& profile, int32_t mode, const char** missing) {
    const char* failed = nullptr;
    if (mode == modeGuest && !profile.has_guest_mode_data()) failed = "profileData->has_guest_mode_data()";
    if (mode == modeAttack && !profile.has_attack_mode_data()) failed = "profileData->has_attack_mode_data()";
    if (mode == modeReplay && !profile.has_replay_mode_data()) failed = "profileData->has_replay_mode_data()";
    if (mode == modeEditor && profile.star_base_presets_size() == 0)
        failed = "profileData->star_base_presets_size() > 0";
    if (missing) *missing = failed;
    return failed == nullptr;
}

std::array<bool, kNumAccessRoles> developerRights(const wire::ProfileData& profile) {
    std::array<bool, kNumAccessRoles> rights{};
    for (int action : profile.developer_available_actions()) {
        if (action >= 1 && action <= kNumAccessRoles) rights[size_t(action - 1)] = true;
    }
    return rights;
}

bool isEpicBase(std::string_view playerId) {
    return playerId.substr(0, 8) == "EpicBase";
}

std::vector<std::string> ignoredChatPlayers(const wire::ProfileData& profile) {
    const int count = std::min(profile.ignored_chat_players_size(), kMaxIgnoredChatPlayers);
    return std::vector<std::string>(profile.ignored_chat_players().begin(),
                                    profile.ignored_chat_players().begin() + count);
}

bool isBannedInChat(uint32_t banEndTimestamp, int64_t serverNow) {
    return serverNow < int64_t(banEndTimestamp);
}

bool shieldResetNeeded(const wire::ProfileData& profile) {
    return profile.has_shield_reset_needed() ? profile.shield_reset_needed() : true;
}

int64_t heroesDiscountEnd(uint32_t endTimestamp, uint32_t duration, int64_t serverNow) {
    return endTimestamp == 0 ? serverNow + int64_t(duration) : int64_t(endTimestamp);
}

bool dailyRewardToday(const wire::ProfileData& profile, int32_t* index) {
    const uint32_t day = profile.daily_reward_day();
    if (day >= uint32_t(profile.daily_rewards_size())) return false;
    if (index) *index = int32_t(day);
    return true;
}

uint32_t firstActionNumber(const wire::ProfileData& profile, int32_t mode) {
    return mode == modeAttack ? 0 : profile.star_base().next_action_number();
}

const wire::StarBase* spaceTileSource(const wire::ProfileData& profile, int32_t mode) {
    if (profile.star_base().is_space_base()) return &profile.star_base();
    return addsSeparateSpaceBase(profile, mode) ? &profile.space_star_base() : nullptr;
}

bool addsSeparateSpaceBase(const wire::ProfileData& profile, int32_t mode) {
    return mode != modeEditor && profile.has_space_star_base() && !profile.star_base().is_space_base();
}

bool selectedSurface(const wire::StarBase& base, int32_t* surface) {
    if (base.selected_surface() >= uint32_t(kNumSurfaces)) return false;
    if (surface) *surface = int32_t(base.selected_surface());
    return true;
}

std::array<bool, kNumSurfaces> purchasedSurfaces(const wire::StarBase& base) {
    std::array<bool, kNumSurfaces> bought{};
    bought[0] = true;
    for (uint32_t surface : base.purchased_surfaces()) {
        if (surface < uint32_t(kNumSurfaces)) bought[surface] = true;
    }
    return bought;
}

GarbageIntake garbageIntake(const wire::StarBase& base, int32_t mode) {
    GarbageIntake intake;
    intake.garbage = std::min(base.garbages_size(), kMaxGarbage);
    if (takesPhantoms(mode))
        intake.phantoms = std::min(base.phantom_objects_size(), kMaxGarbage - intake.garbage);
    return intake;
}

int64_t battleTimeLimit(const wire::AttackModeData& attack, int64_t configuredSeconds) {
    const uint32_t start = attack.battle_start_time();
    const uint32_t end = attack.battle_end_time();
    if (start > 0 && end > 0 && start < end) return int64_t(end) - int64_t(start);
    return configuredSeconds;
}

int64_t mercenariesCooldownLeft(const wire::AttackStarPortData& port, int64_t serverNow,
                                int64_t configuredCooldown) {
    if (!port.has_ready_time()) return 0;
    const int64_t left = int64_t(port.ready_time()) - serverNow;
    return std::clamp<int64_t>(left, 0, std::max<int64_t>(configuredCooldown, 0));
}

uint32_t lootPercent(uint32_t percent, uint32_t configuredPercent) {
    return std::min<uint32_t>(percent < 1 ? configuredPercent : percent, 100);
}

float lootCoefficient(bool ignoreLootCoef, uint32_t percent) {
    return ignoreLootCoef ? 1.0f : float(std::min<uint32_t>(percent, 100)) / 100.0f;
}

int32_t valueForStars(const google::protobuf::RepeatedField<int32_t>& values, int32_t stars) {
    if (stars < 0 || stars > 3 || stars >= values.size()) return 0;
    return values.Get(stars);
}

int32_t selectedWarBase(const wire::AttackModeData& attack) {
    const int count = std::min(attack.war_star_bases_size(), kWarBaseCount);
    int32_t selected = -1;
    for (int i = 0; i < count; ++i) {
        if (attack.war_star_bases(i).selected()) selected = i;
    }
    return selected;
}

bool allowEmptyStarPorts(const wire::AttackModeData& attack, bool replayMode) {
    return replayMode || attack.allow_empty_star_ports() || attack.heroes_size() > 0;
}

int32_t replayType(const wire::ReplayModeData& replay) {
    return replay.has_match_type() ? replay.match_type() : 0;
}

uint32_t revengeTrophies(const wire::Revenge& revenge, uint32_t result) {
    if (result > 3) {
        KIV_LOG_WARNING("wrong value = %u, det to 0\n", result);
        return 0;
    }
    if (result == 0 || int(result) > revenge.available_trophies_size()) return 0;
    return revenge.available_trophies(int(result) - 1);
}

uint32_t revengeNewLogs(const wire::Revenge& revenge) {
    return revenge.has_attack_match() ? revenge.attack_match_value() : 0;
}

int64_t droneEndTime(const wire::Drone& drone) {
    return drone.has_object_uid() ? int64_t(drone.object_uid()) : kDroneNeverEnds;
}

CorporationCopy copyCorporation(const wire::CorporationInfo& info) {
    CorporationCopy copy;
    copy.id = cutUtf8(info.id(), 127);
    copy.name = cutUtf8(info.name(), 127);
    copy.position = cutUtf8(info.player_position(), 15);
    copy.level = info.level() == 0 ? 1 : info.level();
    return copy;
}

uint32_t missionAchievedAmount(const wire::CompanyMission& mission) {
    return mission.has_extra_value_2() && mission.extra_value_2() != 0 ? mission.extra_value() : 0;
}

int64_t authorizationRemainTime(const wire::AuthorizationSpecialOffer& offer, int64_t serverNow) {
    return offer.end_time() == 0 ? int64_t(offer.duration()) : int64_t(offer.end_time()) - serverNow;
}

bool authorizationExpired(const wire::AuthorizationSpecialOffer& offer, int64_t serverNow) {
    return offer.end_time() > 0 && int64_t(offer.end_time()) < serverNow;
}

int64_t authorizationEndOnSee(const wire::AuthorizationSpecialOffer& offer, int64_t serverNow) {
    return offer.end_time() == 0 ? serverNow + int64_t(offer.duration()) : int64_t(offer.end_time());
}

const std::string* keyValue(const wire::KeyValueStorage& storage, std::string_view key) {
    for (const wire::KeyValue& entry : storage.values()) {
        if (entry.key() == key) return &entry.value();
    }
    return nullptr;
}

std::string digestText(std::string_view digest) {
    return std::string(digest.substr(0, kDigestCapacity));
}

bool configReplaceable(std::string_view name) {
    return !name.empty() && name != "purchases";
}

} // namespace profile
} // namespace gameAPI
