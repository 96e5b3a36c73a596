// Profile data: the star base modes of a profile, the developer rights, and the rules the star
// base applies to the sections of a profile while it is built.
#pragma once

#include "sources/gameapi/protocol/rules/surface_count.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace google::protobuf {
template <typename T> class RepeatedField;
} // namespace google::protobuf

namespace game_logic::profile_data {
class ProfileData;
class StarBase;
class AttackModeData;
class AttackStarPortData;
class ReplayModeData;
class Revenge;
class Drone;
class CorporationInfo;
class CompanyMission;
class AuthorizationSpecialOffer;
class KeyValueStorage;
} // namespace game_logic::profile_data

namespace gameAPI {
namespace profile {

// The star base model's modes (script table StarBase).
enum StarBaseMode : int32_t {
    modeOwn = 0,
    modeGuest = 1,
    modeAttack = 2,
    modeReplay = 3,
    modeDeveloper = 4,
    modeEditor = 5,
    numModes = 6,
};

constexpr int kNumAccessRoles = 3; // developer rights
constexpr int kMaxIgnoredChatPlayers = 16;
constexpr int kMaxMissionLevels = 4;
constexpr int kMaxGarbage = 64; // garbage and phantom objects together
constexpr int kMaxAttackStarPorts = 5;
constexpr int kMaxAdditionalDrones = 32;
constexpr int kMaxCompanyMissions = 64;
constexpr int kMaxDevAttackGroups = 152;
constexpr int kWarBaseCount = 10;
constexpr int32_t kReplayRevenge = 5;   // replay type whose buildings keep their recorded health
constexpr int64_t kDroneNeverEnds = -2; // end time of a drone without one
constexpr size_t kDigestCapacity = 32;  // hex characters of an MD5 digest

// The mode of a profile: the model's mode and whether the base is the own base of an event.
struct ProfileMode {
    int32_t mode = numModes;
    bool eventBase = false;
};
// The mode of a protocol ModeType; false (logged "Unknown star base mode!") for MODE_EXTRA and
// for values outside 1 to 8.
bool modeFromWire(int32_t wire, ProfileMode* out);
// The mode's name in log texts ("mode_own" …); "" outside the modes.
const char* modeName(int32_t mode);
// Whether the profile carries the record its mode needs (guest, attack or replay data, or in the
// editor a preset); false with the failed check's text in *missing.
bool modeRecordPresent(const game_logic::profile_data::ProfileData& profile, int32_t mode,
                       const char** missing);
// The developer rights, one flag per DeveloperAvailableAction at index value − 1.
std::array<bool, kNumAccessRoles> developerRights(const game_logic::profile_data::ProfileData& profile);
// An epic base's player id begins with "EpicBase".
bool isEpicBase(std::string_view playerId);
// The chat users the base keeps, the first kMaxIgnoredChatPlayers.
std::vector<std::string> ignoredChatPlayers(const game_logic::profile_data::ProfileData& profile);
bool isBannedInChat(uint32_t banEndTimestamp, int64_t serverNow);
// The shield-reset flag the base keeps: the field when present, true when absent.
bool shieldResetNeeded(const game_logic::profile_data::ProfileData& profile);
// The heroes discount end once the player sees the unlock window: now + duration while it is 0.
int64_t heroesDiscountEnd(uint32_t endTimestamp, uint32_t duration, int64_t serverNow);
// The index of today's daily reward; false when daily_reward_day names no entry of the list.
bool dailyRewardToday(const game_logic::profile_data::ProfileData& profile, int32_t* index);
// The number the action protocol starts with: 0 in attack mode, else the base's next number.
uint32_t firstActionNumber(const game_logic::profile_data::ProfileData& profile, int32_t mode);

// The base whose space tiles become platforms: the main base when it is a space base, else the
// separate space base when there is one (not in the editor); null when none.
const game_logic::profile_data::StarBase*
spaceTileSource(const game_logic::profile_data::ProfileData& profile, int32_t mode);
// Whether the separate space base is added beside the main one.
bool addsSeparateSpaceBase(const game_logic::profile_data::ProfileData& profile, int32_t mode);
// The selected surface; false (surfaceDefault stays) when it names no surface.
bool selectedSurface(const game_logic::profile_data::StarBase& base, int32_t* surface);
// The surfaces bought: those listed below kNumSurfaces, and surface 0 always.
std::array<bool, kNumSurfaces> purchasedSurfaces(const game_logic::profile_data::StarBase& base);
// How many garbage and phantom objects the base takes (phantoms only in own, developer and
// editor mode), together at most kMaxGarbage.
struct GarbageIntake {
    int garbage = 0;
    int phantoms = 0;
};
GarbageIntake garbageIntake(const game_logic::profile_data::StarBase& base, int32_t mode);

// The battle time limit: end less start when both are above 0 and start is below end, else the
// configured "battle_time".
int64_t battleTimeLimit(const game_logic::profile_data::AttackModeData& attack, int64_t configuredSeconds);
// Seconds left of a star port's mercenaries cooldown: its ready time less now, within 0 and the
// configured cooldown; 0 without a ready time. Computed signed and wide.
int64_t mercenariesCooldownLeft(const game_logic::profile_data::AttackStarPortData& port, int64_t serverNow,
                                int64_t configuredCooldown);
// A loot percentage: the configured one below 1, at most 100.
uint32_t lootPercent(uint32_t percent, uint32_t configuredPercent);
// The loot coefficient of a building: 1 when the attack ignores the percentages, else percent / 100.
float lootCoefficient(bool ignoreLootCoef, uint32_t percent);
// Trophies or war points for a result of 0 to 3 stars; 0 for a missing entry or another result.
int32_t valueForStars(const google::protobuf::RepeatedField<int32_t>& values, int32_t stars);
// The index of the selected war base (the last so marked among the first kWarBaseCount); -1 when none.
int32_t selectedWarBase(const game_logic::profile_data::AttackModeData& attack);
// Whether a star port without units may start the attack.
bool allowEmptyStarPorts(const game_logic::profile_data::AttackModeData& attack, bool replayMode);
// The replay's type: match_type when present, else 0.
int32_t replayType(const game_logic::profile_data::ReplayModeData& replay);
// The trophies of a revenge result 1 to 3; 0 for any other result (logged above 3).
uint32_t revengeTrophies(const game_logic::profile_data::Revenge& revenge, uint32_t result);
// The new logs of a revenge, taken only with its attack match.
uint32_t revengeNewLogs(const game_logic::profile_data::Revenge& revenge);

// A drone's end time: field 1 when present, else kDroneNeverEnds.
int64_t droneEndTime(const game_logic::profile_data::Drone& drone);
// The corporation as the model keeps it: level 0 taken as 1, texts cut on UTF-8 boundaries.
struct CorporationCopy {
    std::string id;       // 127 bytes
    std::string name;     // 127 bytes
    std::string position; // 15 bytes
    uint32_t level = 1;
};
CorporationCopy copyCorporation(const game_logic::profile_data::CorporationInfo& info);
// The amount a mission keeps as achieved: field 6 while field 7 is present and not 0, else 0.
uint32_t missionAchievedAmount(const game_logic::profile_data::CompanyMission& mission);

// The authorization offer's time left: the duration until it is first seen, then end less now.
int64_t authorizationRemainTime(const game_logic::profile_data::AuthorizationSpecialOffer& offer,
                                int64_t serverNow);
bool authorizationExpired(const game_logic::profile_data::AuthorizationSpecialOffer& offer,
                          int64_t serverNow);
// The end once the player sees the offer: now + duration while it is 0.
int64_t authorizationEndOnSee(const game_logic::profile_data::AuthorizationSpecialOffer& offer,
                              int64_t serverNow);

// The value of the first entry with the key; null when there is none.
const std::string* keyValue(const game_logic::profile_data::KeyValueStorage& storage, std::string_view key);
// A digest as the client keeps it: at most kDigestCapacity characters.
std::string digestText(std::string_view digest);
// Whether a profile config replaces the registered one ("purchases" never does).
bool configReplaceable(std::string_view name);

} // namespace profile
} // namespace gameAPI
