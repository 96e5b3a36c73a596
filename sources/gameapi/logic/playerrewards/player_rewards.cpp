/*
 * Keeps two reward lists for a star base, one rebuilt from each profile and one grown by merging
 * server replies. A fetch starts with a request whose handle is held; the finished-request event
 * is matched against that handle, parsed, merged and then reported to the base's event handler.
 * Claiming works on a copy of the listed reward, because the effects may call back into these
 * lists. Rewards live by value in vectors, so a pointer handed out lasts only until its list is
 * rebuilt, grows or loses an element.
 */
#include "sources/gameapi/logic/playerrewards/player_rewards.h"

#include "native/core/kept_records.h"
#include "native/core/log.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/protocol/answer_door.h"
#include "proto/gs_protocol.pb.h"
#include "proto/profile_data.pb.h"
#include "proto/rewards.pb.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/rewards_rules.h"

#include <algorithm>
#include <climits>
#include <bit>
#include <vector>

namespace gameAPI {

namespace {

// Marks both a free slot and the end of a chain of equal ids. It can't clash with a real index,
// since the merge stops appending at 4096 rewards.
constexpr uint32_t kNoReward = UINT32_MAX;

// The latest reward of each id, by open addressing over a table at least twice the rewards it
// indexes: one allocation for a merge, none per id.
class LatestById {
public:
    // A power of two lets a mask replace the modulo: 4096 rewards give 8192 slots, and 0 give 16.
    // At least half the slots stay free, so a probe for an absent id always ends.
    explicit LatestById(size_t rewards) : mSlots(std::bit_ceil(std::max<size_t>(2 * rewards, 16))) {}
    // The id's latest reward, kNoReward while it has none; assigning sets it.
    uint32_t& operator[](uint32_t id) {
        const size_t mask = mSlots.size() - 1;
        // The multiplication spreads neighbouring ids over the table; a collision moves on to the
        // next slot, wrapping at the end.
        for (size_t i = size_t((uint64_t(id) * 0x9E3779B97F4A7C15ull) >> 32) & mask;; i = (i + 1) & mask) {
            Slot& slot = mSlots[i];
            // Writing the id doesn't take the slot: it counts as free until the caller assigns a
            // reward. Looking up ids that are then refused therefore never fills the table.
            if (slot.reward == kNoReward) slot.id = id;
            if (slot.id == id) return slot.reward;
        }
    }

private:
    struct Slot {
        uint32_t id = 0;
        uint32_t reward = kNoReward;
    };
    std::vector<Slot> mSlots;
};

} // namespace

PlayerRewards::PlayerRewards(StarBase* starBase) : StarBaseModule(starBase) {
    event::registerListener(EVENT_GS_REQUEST_FINISHED, this);
}

PlayerRewards::~PlayerRewards() {
    mNewRewards.clear();
    event::unregisterListener(EVENT_GS_REQUEST_FINISHED, this);
}

void PlayerRewards::load(const game_logic::profile_data::ProfileData* profile) {
    // Without a profile the current list stays and the module isn't marked loaded by this call.
    if (!profile) return;
    mNewRewards.clear();
    const std::vector<int> order = rewards::newRewardOrder(profile->player_rewards());
    const int kept = keptRecords(profile->player_rewards_size(), kMaxNewRewards, [](int rest) {
        KIV_LOG_WARNING("load(): %d new rewards kept, %d further records passed over.\n", kMaxNewRewards,
                        rest);
    });
    mNewRewards.reserve(size_t(kept));
    for (int index : order) {
        // The order covers all records, so the cut is made by record index, not by position: with
        // 300 records and 256 kept, indices 256 to 299 are skipped wherever they come.
        if (index >= kept) continue; // the answer's first records are the ones kept
        mNewRewards.emplace_back();
        mNewRewards.back().load(profile->player_rewards(index));
    }
    markLoaded();
}

std::vector<PlayerReward>* PlayerRewards::list(int listType) {
    return listType == NEW ? &mNewRewards : listType == EVENTS ? &mEventsRewards : nullptr;
}

const std::vector<PlayerReward>* PlayerRewards::list(int listType) const {
    return const_cast<PlayerRewards*>(this)->list(listType);
}

int PlayerRewards::getCount(int listType) const {
    const std::vector<PlayerReward>* rewards = list(listType);
    return rewards ? int(rewards->size()) : 0;
}

PlayerReward* PlayerRewards::getRewardByIndex(int listType, int index) {
    std::vector<PlayerReward>* rewards = list(listType);
    return rewards && index >= 0 && index < int(rewards->size()) ? &(*rewards)[size_t(index)] : nullptr;
}

PlayerReward* PlayerRewards::getReward(int listType, int64_t rewardId) {
    std::vector<PlayerReward>* rewards = list(listType);
    if (!rewards) return nullptr;
    auto found = std::find_if(rewards->begin(), rewards->end(),
                              [rewardId](const PlayerReward& reward) { return reward.mId == rewardId; });
    return found == rewards->end() ? nullptr : &*found;
}

int PlayerRewards::getChipsCount(int listType, int64_t rewardId, int tier) {
    const PlayerReward* reward = getReward(listType, rewardId);
    return reward && tier >= 0 && tier < PlayerReward::kNumTiers ? reward->mChipsCount[tier] : 0;
}

int PlayerRewards::getChipsModulesCount(int listType, int64_t rewardId, int tier) {
    const PlayerReward* reward = getReward(listType, rewardId);
    return reward && tier >= 0 && tier < PlayerReward::kNumTiers ? reward->mChipsModulesCount[tier] : 0;
}

void PlayerRewards::applyReward(int listType, int64_t rewardId) {
    PlayerReward* reward = getReward(listType, rewardId);
    // An unknown id or list type does nothing, so a second claim of a NEW reward that has left its
    // list ends here.
    if (!reward) return;
    // The grants' handlers may claim rewards of these lists or release the base: the listed
    // reward is claimed (a new one leaves its list) before them, and its copy is applied.
    PlayerReward claim = *reward;
    // The pointer difference is the element's index. After the erase the pointer no longer refers
    // to this reward and must not be used.
    if (listType == NEW)
        mNewRewards.erase(mNewRewards.begin() + (reward - mNewRewards.data()));
    else
        reward->setClaimed(true);
    // The copy was taken before the claimed flag was set, so a first claim still takes effect,
    // while an EVENTS reward claimed earlier carries the flag and only logs. No member is touched
    // after this call, as the base may be gone.
    claim.apply(mStarBase);
}

bool PlayerRewards::isPlayerSee() const {
    if (!mPlayerSee) return false;
    // An empty EVENTS list counts as all claimed.
    return std::all_of(mEventsRewards.begin(), mEventsRewards.end(),
                       [](const PlayerReward& reward) { return reward.mClaimed; });
}

bool PlayerRewards::loadEventsRewardsList(int eventType) {
    // One fetch runs at a time: a call made meanwhile returns true without sending anything, even
    // for another event type.
    if (mListHandle) return true;
    protocol::sendActions(false);
    gs_protocol::KeyValues args;
    args.addValue("event_type", int32_t(eventType));
    mListHandle = protocol::makeRequest(kRequestPath, &args, GSProtocol::getDefaultQueue());
    if (!mListHandle) {
        KIV_LOG_WARNING("mListHandle == GS_HANDLE_INVALID.\n");
        return false;
    }
    return true;
}

void PlayerRewards::mergeEventsRewards(const game_logic::rewards::PlayerRewards& reply) {
    // Index by id once, so a reply of n rewards merges in linear time: the latest reward of each
    // id, and for each reward the one before it of its id (a list may hold an id twice).
    LatestById latest(std::max(mEventsRewards.size(), size_t(kMaxEventsRewards)));
    // Runs parallel to the list, one entry per reward. For ids 7, 9, 7 it holds none, none, 0 and
    // the latest of 7 is 2, so a record with id 7 updates rewards 2 and then 0.
    std::vector<uint32_t> earlierOfId;
    earlierOfId.reserve(size_t(kMaxEventsRewards));
    const auto index = [&](uint32_t id, size_t i) {
        uint32_t& last = latest[id];
        earlierOfId.push_back(last);
        last = uint32_t(i);
    };
    // A reward with a negative id can't be matched by a record, but still needs its entry to keep
    // the two vectors aligned.
    for (size_t i = 0; i < mEventsRewards.size(); ++i)
        if (mEventsRewards[i].mId >= 0)
            index(uint32_t(mEventsRewards[i].mId), i);
        else
            earlierOfId.push_back(kNoReward);
    int refused = 0;
    for (const game_logic::rewards::PlayerReward& record : reply.rewards()) {
        // A new id repeated within one reply also lands here the second time and only updates the
        // flag. Known ids are handled before the limit check, so a full list still takes their
        // claimed flags.
        if (uint32_t i = latest[record.id()]; i != kNoReward) {
            for (; i != kNoReward; i = earlierOfId[i])
                mEventsRewards[i].setClaimed(record.claimed());
            continue;
        }
        if (mEventsRewards.size() >= size_t(kMaxEventsRewards)) {
            ++refused;
            continue;
        }
        // Indexed before the append, while the list's size is still the index the new reward will
        // get.
        index(record.id(), mEventsRewards.size());
        mEventsRewards.emplace_back();
        mEventsRewards.back().load(record);
    }
    if (refused)
        KIV_LOG_WARNING("The events rewards list holds %d rewards at most: %d new ones are refused\n",
                        kMaxEventsRewards, refused);
}

void PlayerRewards::onEvent(uint8_t eventId, void* data) {
    if (eventId != EVENT_GS_REQUEST_FINISHED || !data) return;
    const auto* response = static_cast<const GSProtocol::Response*>(data);
    if (!mListHandle.answers(*response)) return;
    // Released before the outcome is known and before the handlers run, so a failed fetch can be
    // retried and a handler may start the next one.
    mListHandle = nullptr;
    bool loaded = false;
    if (response->status != sCompleted) {
        KIV_LOG_WARNING(
            "onEvent(EVENT_GS_REQUEST_FINISHED):response isn't completed, response is mListHandle.\n");
    } else {
        game_logic::rewards::PlayerRewards reply;
        if (response->dataSize > uint32_t(INT_MAX) || (response->dataSize && !response->data) ||
            !answer_door::parse(reply, response->data, response->dataSize)) {
            KIV_LOG_WARNING(
                "onEvent(EVENT_GS_REQUEST_FINISHED):error in ParseFromArray(), response is mListHandle.\n");
        } else {
            KIV_LOG_INFO("onEvent(EVENT_GS_REQUEST_FINISHED):rewards is ok: count - %d.\n",
                         reply.rewards_size());
            mergeEventsRewards(reply);
            loaded = true;
        }
    }
    // The handler hears of failures too: loaded stays false unless the reply was parsed and
    // merged, and the second call follows either way.
    if (GameAPIEventHandler* handler = mStarBase ? mStarBase->getEventHandler() : nullptr) {
        // The first handler may release the base (the second is not told then) or set another one.
        const profile::BaseWatch watch;
        handler->onRewardsLoaded(loaded);
        // When the watch no longer holds, this object may be gone with its base, so no member may
        // be read.
        if (!watch.holds()) return;
        if (GameAPIEventHandler* next = mStarBase->getEventHandler()) next->onAllRewardsLoaded();
    }
}

} // namespace gameAPI
