/*
 * Answers how many platforms a base has and which one sits at an index or carries a UID, reading
 * the base's building list anew on each call.
 */
#include "sources/gameapi/logic/spacebase/spaceplatforms.h"

#include "native/core/assert.h"
#include "sources/gameapi/logic/starbase/star_base.h"

namespace gameAPI {

SpacePlatforms::SpacePlatforms(StarBase* starBase) : StarBaseModule(starBase) {
    KIV_REPORT(mStarBase != nullptr);
}

int SpacePlatforms::getNumPlatforms() const {
    const StarBase::BuildingList* platforms =
        mStarBase ? mStarBase->getBuildings(Building::btSpacePlatform) : nullptr;
    if (!platforms) return 0;
    int count = 0;
    // A platform counts from the moment its building starts. With levels 2, 0 (upgrading) and 0
    // (idle) the result is 2, while getPlatform indexes all three, so don't use this count as its
    // upper bound.
    for (const Building* platform : *platforms)
        if (platform->getLevel() > 0 || platform->isUpgrading()) ++count;
    return count;
}

Building* SpacePlatforms::getPlatform(int index) const {
    return mStarBase ? mStarBase->getBuildingOfType(Building::btSpacePlatform, index) : nullptr;
}

Building* SpacePlatforms::findPlatform(int uid) const {
    const StarBase::BuildingList* platforms =
        mStarBase ? mStarBase->getBuildings(Building::btSpacePlatform) : nullptr;
    if (!platforms) return nullptr;
    for (Building* platform : *platforms)
        if (int(platform->getUID()) == uid) return platform;
    return nullptr;
}

} // namespace gameAPI
