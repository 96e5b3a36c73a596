/*
 * Holds the steps of an event's reward track, which each successful load rebuilds from the
 * profile, and answers questions about them by index. The index is the position in the profile's
 * list, and lookups outside it give null, 0 or false. Collecting a step sets its local flag and
 * credits the star base if the item is crystals.
 */
#include "sources/gameapi/logic/playerrewards/event_rewards.h"

#include "native/core/assert.h"
#include "native/core/kept_records.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "proto/profile_data.pb.h"
#include "proto/rewards.pb.h"
#include "sources/gameapi/logic/starbase/star_base.h"

#include <algorithm>

namespace gameAPI {

EventRewards::~EventRewards() {
    luaKiv::detachObject(this);
}

bool EventRewards::load(const game_logic::profile_data::ProfileData* profile) {
    // A refused load returns before the clear, so the earlier steps stay.
    if (!KIV_REPORT_MSG(profile && mStarBase, "data && mStarBase")) return false;
    mRewards.clear();
    const int records = keptRecords(profile->event_rewards_size(), rewards::kMaxEventRewards, [](int rest) {
        KIV_LOG_WARNING("EventRewards::load(): %d event rewards beyond the first %d refused\n", rest,
                        rewards::kMaxEventRewards);
    });
    // Reserved up front, so that the steps do not move in memory while the list grows.
    mRewards.reserve(size_t(records));
    for (int i = 0; i < records; ++i) {
        const game_logic::rewards::EventReward& record = profile->event_rewards(i);
        EventReward& step = mRewards.emplace_back();
        step.mItem.load(record.reward_item());
        step.mCollected = record.collected();
        step.mPoints = rewards::clampCount(record.points());
        step.mHighlighted = record.highlighted();
    }
    markLoaded();
    return true;
}

const EventRewards::EventReward* EventRewards::step(int index) const {
    return index >= 0 && index < getNum() ? &mRewards[size_t(index)] : nullptr;
}

// Goes by list order, not by how many are collected: with the flags true, true, false, true it
// gives 2, while getNumCollected gives 3. An empty track and a fully collected one both give -1.
int EventRewards::getCurrentRewardIndex() const {
    for (int i = 0; i < getNum(); ++i)
        if (!mRewards[size_t(i)].mCollected) return i;
    return -1;
}

int EventRewards::getNumCollected() const {
    return int(
        std::count_if(mRewards.begin(), mRewards.end(), [](const EventReward& r) { return r.mCollected; }));
}

int EventRewards::getPoints(int index) const {
    const EventReward* found = step(index);
    return found ? found->mPoints : 0;
}

// The pointer leads into the vector, so it must not be kept across a load.
const PlayerRewardItem* EventRewards::getRewardItem(int index) const {
    const EventReward* found = step(index);
    return found ? &found->mItem : nullptr;
}

bool EventRewards::isCollected(int index) const {
    const EventReward* found = step(index);
    return found && found->mCollected;
}

bool EventRewards::isHighlighted(int index) const {
    const EventReward* found = step(index);
    return found && found->mHighlighted;
}

void EventRewards::collect(int index) {
    if (index < 0 || index >= getNum()) return;
    EventReward& found = mRewards[size_t(index)];
    found.mCollected = true;
    // Crystals are the one kind granted here; a step with titan, for example, just gets its flag.
    if (found.mItem.mType == PlayerRewardItem::CRYSTALS && mStarBase)
        mStarBase->addCrystals(found.mItem.mCount, "event reward");
}

} // namespace gameAPI
