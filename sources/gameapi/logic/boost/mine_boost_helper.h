// Readers of the mines' boost configuration ("production_boosts" by kind name and level).
#pragma once

#include "native/core/plist/elem.h"

namespace gameAPI {

class MineBoostHelper {
public:
    static plist::Elem getInfo(int buildingType, int level); // the level entry (reported when missing)
    static int getInfo_crystalCost(int buildingType, int level);
    static float getInfo_miningCoef(int buildingType, int level); // "coef" as a number
    static int getInfo_time(int buildingType, int level);         // seconds
    static bool isBoostAvailable(int buildingType, int level);    // a price and a time above 0
};

} // namespace gameAPI
