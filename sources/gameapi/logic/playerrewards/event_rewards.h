// The reward track of a periodic event: steps bought one after another with event points, each
// with its item, cost and collected and highlighted flags.
#pragma once

#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/logic/playerrewards/player_reward.h"

#include <vector>

namespace game_logic::profile_data {
class ProfileData;
}

namespace gameAPI {

class EventRewards : public StarBaseModule {
public:
    struct EventReward {
        PlayerRewardItem mItem;
        bool mCollected = false;
        int mPoints = 0;
        bool mHighlighted = false;
    };

    using StarBaseModule::StarBaseModule;
    ~EventRewards(); // its script handles go dead

    bool load(const game_logic::profile_data::ProfileData* profile);
    int getNum() const { return int(mRewards.size()); }
    int getCurrentRewardIndex() const; // the first step not collected; -1 when none
    int getNumCollected() const;
    int getPoints(int index) const;
    const PlayerRewardItem* getRewardItem(int index) const;
    bool isCollected(int index) const;
    bool isHighlighted(int index) const;
    // Marks a step collected; a crystals item is credited. Points and the server are the caller's.
    void collect(int index);

private:
    const EventReward* step(int index) const;

    std::vector<EventReward> mRewards;
};

} // namespace gameAPI
