// The records of the rating answers: a season, a corporation logo, a corporation or player of a
// list, performance counters and a player's profile. Each loads from its message (reset first, so
// a part the answer lacks keeps nothing of an earlier answer) and writes its plist form.
#pragma once

#include "native/core/plist/elem.h"
#include "native/tools/simple_string.h"
#include "sources/gameapi/logic/playerleague/player_league.h"

#include <cstdint>

namespace game_logic::common {
class CorporationLogo;
}
namespace game_logic::ratings {
class SeasonInfo;
class CorporationRatingInfo;
class PlayerRatingsInfo;
class Counter;
class PlayerPerformance;
class PlayerProfileResponse;
} // namespace game_logic::ratings

namespace gameAPI {

struct SeasonInfo {
    SimpleString<64> name;
    int64_t startTimestamp = 0; // server times, whole
    int64_t endTimestamp = 0;
    bool load(const game_logic::ratings::SeasonInfo* message);
    // The plist's integers have 32 bits: a time past INT32_MAX is written as INT32_MAX and logged.
    void toPlist(plist::Elem dict) const;
    void reset() { *this = SeasonInfo(); }
};

struct CorporationLogo {
    int background = 0;
    int foreground = 0;
    int shape = 0;
    SimpleString<16> backgroundColor, foregroundColor, shapeColor;
    bool load(const game_logic::common::CorporationLogo* message);
    void toPlist(plist::Elem dict) const;
};

struct CorporationRatingInfo {
    SimpleString<64> corporationID;
    SimpleString<4> countryCode;
    SimpleString<64> corporationName;
    int medals = 0;
    CorporationLogo logo;
    int warWins = 0;
    int warWinsStreak = 0;
    int level = 0;
    bool load(const game_logic::ratings::CorporationRatingInfo* message);
    void toPlist(plist::Elem dict) const;
};

struct PlayerRatingsInfo {
    SimpleString<64> playerID;
    SimpleString<64> playerName;
    SimpleString<8> countryCode;
    int rank = 0;
    PlayerRank ratingInfo;
    SimpleString<64> corporationID;
    SimpleString<64> corporationName;
    bool load(const game_logic::ratings::PlayerRatingsInfo* message);
    void toPlist(plist::Elem dict) const;
};

struct PerformanceCounter {
    uint64_t overall = 0;
    uint64_t month = 0;
    uint32_t week = 0;
    uint32_t day = 0;
    bool load(const game_logic::ratings::Counter* message);
    void toPlist(plist::Elem dict) const; // decimal texts
};

struct PlayerPerformance {
    PerformanceCounter duels, pvp, corporationWar, titanLooted, energyLooted;
    bool load(const game_logic::ratings::PlayerPerformance* message);
    void toPlist(plist::Elem dict) const;
};

struct PlayerProfile {
    PlayerRatingsInfo commonInfo;
    CorporationLogo logo;
    int globalRank = 0;
    int globalChanges = 0;
    int countryRank = 0;
    int countryRankChanges = 0;
    SimpleString<128> corporationRole;
    PlayerPerformance performance;
    int seasonState = 0;
    SeasonInfo seasonInfo;
    int playerLeague = 0;
    plist::Elem mPlist; // the cached plist form, owned

    // ownPlayer: the own player's rank record follows the answer (and the chat's gold name).
    bool load(const game_logic::ratings::PlayerProfileResponse* message, bool ownPlayer);
    void toPlist(plist::Elem dict) const;
};

} // namespace gameAPI
