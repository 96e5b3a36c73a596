/*
 * Looks up a mine's boost by kind name and level; the other readers start from the entry getInfo
 * finds and turn one field into a number.
 */
#include "sources/gameapi/logic/boost/mine_boost_helper.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"
#include "sources/gameapi/protocol/rules/config_time.h"

#include <cmath>

namespace gameAPI {

plist::Elem MineBoostHelper::getInfo(int buildingType, int level) {
    plist::Elem attr;
    // A negative level would become a huge index in the unsigned cast, so it skips the lookup and
    // leaves the element invalid, which is reported below.
    if (level >= 0)
        attr = config::get(config::getIndexByName("production_boosts"))
                   .getElement(builds::buildingTypeName(buildingType))
                   .getElementAt(uint32_t(level));
    KIV_REPORT(attr.isValid());
    return attr;
}

int MineBoostHelper::getInfo_crystalCost(int buildingType, int level) {
    return configInt(getInfo(buildingType, level).getElement("crystal_cost"), 0);
}

float MineBoostHelper::getInfo_miningCoef(int buildingType, int level) {
    const float coef = getInfo(buildingType, level).getElement("coef").getFloat(0.0f);
    // An infinite or NaN coefficient would spread through any sum it enters; it counts as 0.
    return std::isfinite(coef) ? coef : 0.0f;
}

int MineBoostHelper::getInfo_time(int buildingType, int level) {
    const plist::Elem time = getInfo(buildingType, level).getElement("time");
    return game_tools::parseConfigTimeStr(time.isValid() ? time.getString("") : "");
}

bool MineBoostHelper::isBoostAvailable(int buildingType, int level) {
    // The time is looked up only when the price is above 0.
    return getInfo_crystalCost(buildingType, level) > 0 && getInfo_time(buildingType, level) > 0;
}

} // namespace gameAPI
