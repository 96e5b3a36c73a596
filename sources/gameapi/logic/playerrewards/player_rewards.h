// The player rewards of a star base: the NEW list the profile brings (a reward leaves it when
// claimed) and the EVENTS list fetched from the server for an event type and merged by id.
#pragma once

#include "native/core/event.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/logic/playerrewards/player_reward.h"
#include "sources/gameapi/protocol/protocol.h"

#include <vector>

namespace game_logic::profile_data {
class ProfileData;
}
namespace game_logic::rewards {
class PlayerRewards;
}
namespace GSProtocol {
struct Request;
}

namespace gameAPI {

class PlayerRewards : public StarBaseModule, public event::Listener {
public:
    enum RewardsListType { NEW = 1, EVENTS = 2, RewardsListType_END = 3 };
    static constexpr const char* kRequestPath = "/proto_gs_api/star_base/rewards/player_rewards";
    // New rewards a load keeps, the answer's first ones: a reward waits in the list until the
    // player claims it, one at a time, and each holds up to PlayerReward::kMaxItems items, so
    // 256 is well above what a player leaves unclaimed. Further records are passed over with one
    // log line.
    static constexpr int kMaxNewRewards = 256;
    // Rewards the EVENTS list holds over the session's fetches: a fetch brings one event type's
    // rewards, each holding up to PlayerReward::kMaxItems items, and a claimed reward stays, so
    // 4096 is sixteen fetches of kMaxNewRewards. Past it a reply's new ids are refused with one
    // log line; the list is never emptied or replaced.
    static constexpr int kMaxEventsRewards = 4096;

    explicit PlayerRewards(StarBase* starBase);
    ~PlayerRewards() override;

    // Fills the NEW list from the profile, ordered by kind (tutorials and cargo last).
    void load(const game_logic::profile_data::ProfileData* profile);
    int getCount(int listType) const;
    PlayerReward* getRewardByIndex(int listType, int index);
    PlayerReward* getReward(int listType, int64_t rewardId); // the first with the id
    int getChipsCount(int listType, int64_t rewardId, int tier);
    int getChipsModulesCount(int listType, int64_t rewardId, int tier);
    // Claims a reward; a NEW reward then leaves its list, an EVENTS reward stays claimed.
    void applyReward(int listType, int64_t rewardId);
    // False while the seen flag is clear; else true when every EVENTS reward is claimed.
    bool isPlayerSee() const;
    void setPlayerSee(bool see) { mPlayerSee = see; }
    // Fetches the EVENTS list; true while a fetch is in flight or started.
    bool loadEventsRewardsList(int eventType);
    bool isLoading() const { return mListHandle != nullptr; }
    // Merges a reply by id: known rewards take its claimed flag, new ones are appended while the
    // list holds fewer than kMaxEventsRewards.
    void mergeEventsRewards(const game_logic::rewards::PlayerRewards& reply);
    void onEvent(uint8_t eventId, void* data) override;

private:
    std::vector<PlayerReward>* list(int listType);
    const std::vector<PlayerReward>* list(int listType) const;

    std::vector<PlayerReward> mNewRewards;
    std::vector<PlayerReward> mEventsRewards;
    protocol::HeldRequest mListHandle;
    bool mPlayerSee = true;
};

} // namespace gameAPI
