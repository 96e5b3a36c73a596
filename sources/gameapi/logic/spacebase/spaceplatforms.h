// The star base's view of its space platforms (btSpacePlatform buildings): how many stand, the
// platform at a position of the base's list and the platform with a UID. It keeps no list.
#pragma once

#include "sources/gameapi/logic/baseobject/star_base_module.h"

namespace gameAPI {

class Building;

class SpacePlatforms : public StarBaseModule {
public:
    explicit SpacePlatforms(StarBase* starBase);
    virtual ~SpacePlatforms() = default;

    // Platforms above level 0 or being built.
    int getNumPlatforms() const;
    // The platform at the index of the base's list (all platforms); null past the end.
    Building* getPlatform(int index) const;
    Building* findPlatform(int uid) const; // null when no platform has the UID
};

} // namespace gameAPI
