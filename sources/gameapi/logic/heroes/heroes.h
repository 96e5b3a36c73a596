// Heroes and the hero inventory of a star base; their levels and processes come with the heroes.
#pragma once

#include "sources/gameapi/logic/baseobject/star_base_module.h"

namespace gameAPI {

class Hero {
public:
    enum Type { tank = 0, killer = 1, healer = 2, numTypes = 3 };
    static int typeFromProto(int wire);
    static int typeToProto(int type) { return type + 1; }
    static int getInfo_maxLevel(int heroType, int grade);
    // Configured "cost" and "research_duration" of a level.
    static int getInfo_cost(int heroType, int level);
    static int getInfo_researchDuration(int heroType, int level);
    int getLevel() const { return mLevel; }

private:
    int mLevel = 0;
};

class HeroesInventory : public StarBaseModule {
public:
    using StarBaseModule::StarBaseModule;
    Hero* getHeroByType(int) { return nullptr; }
};

} // namespace gameAPI
