#include "sources/gameapi/logic/playerinfo/player_info.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "proto/player_info.pb.h"
#include "native/core/assert.h"
#include "sources/gameapi/logic/resources/resources.h"

#include <algorithm>

namespace gameAPI {

namespace {

int toInt(uint32_t value) {
    return int(std::min<uint32_t>(value, INT32_MAX));
}

} // namespace

bool PlayerInfo::load(const game_logic::player_info::PlayerInfo& info) {
    bool known = true;
    mName.assignTruncated(info.name().c_str());
    mExp = toInt(info.exp());
    mRank = toInt(info.rank());
    mTrophies = toInt(info.trophies());
    mCrystals = toInt(info.crystals());
    mForceUnitCounter = toInt(info.force_unit_counter());
    mEventPoints = std::max(info.event_points(), 0);
    mRemainingEventPoints = std::max(info.remaining_event_points(), 0);
    mDetectedCountryCode.assignTruncated(info.detected_country_code().c_str());
    for (const auto& resource : info.resources()) {
        const int type = resources::typeFromProto(resource.type());
        known = known && type < resources::numResourceTypes;
        if (type < resources::numResourceTypes) mResources[type] = toInt(resource.count());
        if (type == resources::rtAntimatter) mAntimatter = toInt(resource.count());
    }
    for (const auto& capacity : info.resources_max_count()) {
        const int type = resources::typeFromProto(capacity.type());
        known = known && type < resources::numResourceTypes;
        if (type < resources::numResourceTypes) mCapacities[type] = toInt(capacity.max_count());
    }
    mUnlocks.load(&info);
    if (info.has_duel_info()) mDuelInfo.load(&info.duel_info());
    mLoaded = true;
    return known;
}

int PlayerInfo::getResource(int resourceType) const {
    if (!KIV_REPORT_MSG(resourceType >= 0 && resourceType < resources::numResourceTypes,
                        "resourceType < numResourceTypes"))
        return -1;
    return mResources[resourceType];
}

int PlayerInfo::getResourceCapacity(int resourceType) const {
    if (!KIV_REPORT_MSG(resourceType >= 0 && resourceType < resources::numResourceTypes,
                        "resourceType < numResourceTypes"))
        return -1;
    return mCapacities[resourceType];
}

} // namespace gameAPI
