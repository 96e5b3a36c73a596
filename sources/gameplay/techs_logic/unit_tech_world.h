// The technologies' world over the battle's unit logics: the unit registry read as it stands,
// buffs and heals handed to the unit logic of the UID. The star-base part comes from
// StarBaseTechWorld. There is no hero logic yet: the hero registry is empty and no UID names a
// defending hero.
#pragma once

#include "sources/gameplay/techs_logic/tech_world.h"

class UnitTarget;

namespace techs_logic {

class UnitTechWorld final : public StarBaseTechWorld {
public:
    int getUnitsCount() override;
    bool getUnit(int index, TechUnit* unit) override;
    int getHeroesCount() override;
    bool getHero(int index, TechUnit* unit) override;
    bool findUnit(int uid, TechUnit* unit) override;

    bool addBuff(int uid, int type, float value, float time) override;
    bool hasBuff(int uid, int type) override;
    bool removeBuff(int uid, int type) override;
    bool heal(int uid, float amount) override;

    float getMaxHealth(int uid) override;
    void addEmpBlock(int uid, float seconds) override;
    void addHacking(int uid, float seconds, float performance) override;

    // What the technologies see of one registered unit.
    static TechUnit describe(const UnitTarget& target);
};

// The world the map installs while a battle's map is up.
UnitTechWorld& unitTechWorld();

} // namespace techs_logic
