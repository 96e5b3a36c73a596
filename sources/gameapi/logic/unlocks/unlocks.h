// The unlock states of one player's gated features, and the unlocks of the player that matters
// for the current star base.
#pragma once

#include "sources/gameapi/protocol/rules/unlocks_rules.h"

namespace game_logic::player_info {
class PlayerInfo;
}

namespace gameAPI {

class StarBase;

class Unlocks {
public:
    enum UnlockType {
        MAIN = 1,
        QUESTS,
        MISSIONS,
        DAILY_REWARDS,
        MODULES,
        RATING,
        LEAGUE_ROUND,
        ANTIMATTER,
        REVENGE,
        CORPORATION,
        CORPORATION_PART2,
        CORPORATION_WAR,
        RAID,
        DUEL,
        EDITOR,
        HEROES,
        NUM
    };

    bool load(const game_logic::player_info::PlayerInfo* info);
    int getState(int type) const;
    bool isStateLocked(int type) const;
    void openState(int type);
    void setState(int type, int state);
    bool isLoaded() const { return mIsLoaded; }

    // The unlocks of the player of the current star base's mode; never null.
    static Unlocks* getCurrentUnlocks();
    static void setCurrentStarBase(StarBase* starBase);

private:
    UnlockStates mStates = emptyUnlockStates();
    bool mIsLoaded = false;
};

} // namespace gameAPI
