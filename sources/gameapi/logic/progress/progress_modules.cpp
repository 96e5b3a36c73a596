#include "sources/gameapi/logic/progress/progress_modules.h"

#include "sources/gameapi/logic/starbase/star_base.h"

#include <algorithm>
#include <cstdint>

namespace gameAPI {

bool EventMissions::updateProgress(int missionKind, const Event& event) {
    recordCall("EventMissions::updateProgress", missionKind, event.buildingType, event.level);
    if (missionKind != 5 && missionKind != 6) return false;
    int& progress = mProgress[missionKind - 5];
    progress = int(std::min<int64_t>(int64_t(progress) + std::max(event.amount, 0), INT32_MAX));
    return true;
}

int EventMissions::getProgress(int missionKind) const {
    return missionKind == 5 || missionKind == 6 ? mProgress[missionKind - 5] : 0;
}

void PeriodicalEvent::load(const ProfileRecord*) {
    mFirstAfterStart = mStarBase && mStarBase->isFirstAfterStart();
    markLoaded();
}

} // namespace gameAPI
