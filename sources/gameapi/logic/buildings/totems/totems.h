// Totems: buildings that raise a property of the buildings of one group around them; the
// amplifying towers are the one kind. The native side only describes them, per kind and level,
// from the "buildings" section of the config named kTotemsConfig; scripts apply the effect.
#pragma once

#include "sources/gameapi/logic/buildings/building_class.h"

namespace gameAPI {

class BaseTotem : public Building {
public:
    enum PropertyType { tpDPS = 0, tpNumProperties };
    // The config whose "buildings" section holds the totems' level entries.
    static constexpr const char* kTotemsConfig = "daily_rewards";

    using Building::Building;
    BuildingGroup getBuildingGroup() const override { return bgTotem; }

    // Level entry level - 1 of the kind; a null handle (reported) when missing.
    static plist::Elem getInfo(int buildingType, int level);
    static float getInfo_actionRadius(int buildingType, int level);
    static int getInfo_actionValue(int buildingType, int level);    // truncated
    static int getInfo_targetProperty(int buildingType, int level); // a PropertyType
    static int getInfo_targetType(int buildingType, int level);     // a building group
    static int getPropertyByName(const char* name);                 // tpNumProperties when unknown
    static const char* getPropertyName(int type);                   // "" out of range

protected:
    friend class luaKiv::SafeDelete;
    ~BaseTotem() override = default;
};

KIV_BUILDING_CLASS(AmplifyingTower, BaseTotem, btAmplifyingTower)
KIV_BUILDING_CLASS(SpaceAmplifyingTower, AmplifyingTower, btSpaceAmplifyingTower)

} // namespace gameAPI
