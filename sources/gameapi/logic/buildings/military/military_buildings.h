// The army's buildings: the command centres, the corporate headquarters, the mercenaries
// buildings, the hero pads and the helicopter platform; the star port, the tech centres and the
// unit research buildings have headers of their own.
#pragma once

#include "native/tools/simple_array.h"
#include "sources/gameapi/logic/buildings/building_class.h"
#include "sources/gameapi/logic/buildings/military/star_port.h"
#include "sources/gameapi/logic/buildings/military/tech_center.h"
#include "sources/gameapi/logic/buildings/military/unit_research.h"
#include "sources/gameapi/logic/buildings/military/hero_pad.h"

#include <vector>

namespace gameAPI {

// Sets the speed at which the star ports produce units.
class CommandCenter : public Building {
public:
    using Building::Building;
    BuildingType getBuildingType() const override { return btCommandCenter; }
    CommandCenter* getCommandCenter() override { return this; }
    // The building's handling, then every star port takes the new speed into its queue.
    bool onUpgradeProcessFinished(Process* upgradeProcess) override;
    static float getInfo_productionSpeedCoef(int level); // 1.0 without "speed"
    float getProductionSpeedCoef() const { return getInfo_productionSpeedCoef(mLevel); }
    // The speed the star base divides production times by.
    virtual float getSpeedUpCoef() const { return getProductionSpeedCoef(); }

protected:
    friend class luaKiv::SafeDelete;
    ~CommandCenter() override = default;
};
KIV_BUILDING_CLASS(SpaceCommandCenter, CommandCenter, btSpaceCommandCenter)

// Keeps the reinforcements the corporation gave, up to a capacity that grows with its level.
class CorporateHQ : public Building {
public:
    static constexpr uint32_t kMaxReinforcements = 32;
    struct Reinforcement {
        int unitType;
        int level;
        int count;
    };
    using Building::Building;
    BuildingType getBuildingType() const override { return btCorporateHQ; }
    CorporateHQ* getCorporateHQ() override { return this; }
    void updateLevelParams() override;

    bool addReinforcement(int unitType, int level, int count);
    // A loaded reinforcement added, or refused (false) without a report: a type, level or count
    // the configs do not know, one past the capacity or the table. The load tells of its refused
    // entries once.
    bool loadReinforcement(int unitType, int level, int count);
    bool canAddReinforcement(int unitType, int level, int count) const;
    int getReinforcementsCount() const { return int(mReinforcements.size()); }
    int getReinforcementUnitType(int index) const;  // 10 outside the list
    int getReinforcementUnitLevel(int index) const; // -1 outside the list
    int getReinforcementUnitCount(int index) const; // -1 outside the list
    int getReinforcementCapacity() const { return mReinforcementCapacity; }
    int getReinforcementSpace() const { return mReinforcementSpace; }
    static int getInfo_reinforcementCapacity(int level);

private:
    // The places count units of the type and level take; -1 for a type or count out of range.
    static int64_t placesOf(int unitType, int level, int count);
    // Whether places more fit the capacity (false for a negative count of places).
    bool fits(int64_t places) const;
    // The record of the type and level, made when the table has room; null otherwise.
    Reinforcement* recordOf(int unitType, int level);
    void place(Reinforcement* record, int count, int64_t places);

    SimpleArray<Reinforcement, kMaxReinforcements> mReinforcements;
    int32_t mReinforcementCapacity = 0;
    int32_t mReinforcementSpace = 0;

protected:
    friend class luaKiv::SafeDelete;
    ~CorporateHQ() override = default;
};

// Provide a fixed troop for the player's attacks; their upgrades and the expiry of the last of
// them end the star ports' mercenaries cooldowns.
class MercenariesBuildingBase : public Building {
public:
    using Building::Building;
    bool onUpgradeProcessFinished(Process* upgradeProcess) override;
    bool onLimitedTimeProcessFinished(Process* timeProcess) override;
    int getUnitCount() const { return getInfo_unitsCount(getBuildingType()); }
    int getUnitType() const { return getInfo_unitsType(getBuildingType()); }
    static int getInfo_unitsCount(int buildingType); // -1 without "units_count"
    static int getInfo_unitsType(int buildingType);  // 10 for a name that is no unit

protected:
    friend class luaKiv::SafeDelete;
    ~MercenariesBuildingBase() override = default;
};
KIV_BUILDING_CLASS(AtomicCavalry, MercenariesBuildingBase, btAtomicCavalry)
KIV_BUILDING_CLASS(ShellSquadron, MercenariesBuildingBase, btShellSquadron)
KIV_BUILDING_CLASS(TechForceZeta, MercenariesBuildingBase, btTechForceZeta)

class Platform : public Building {
public:
    using Building::Building;
    BuildingGroup getBuildingGroup() const override { return bgPlatform; }

protected:
    friend class luaKiv::SafeDelete;
    ~Platform() override = default;
};

// Shows the time left of the player's helicopter mini boost.
class HelicopterPlatform : public Platform {
public:
    using Platform::Platform;
    BuildingType getBuildingType() const override { return btHelicopterPlatform; }
    bool onUpgradeProcessFinished(Process* upgradeProcess) override;
    bool removeSelf() override;
    int getBoostLimitedTime() const;
    static int getBoostTotalTime(); // the boost's configured length; needs no platform

protected:
    friend class luaKiv::SafeDelete;
    ~HelicopterPlatform() override = default;
};

} // namespace gameAPI
