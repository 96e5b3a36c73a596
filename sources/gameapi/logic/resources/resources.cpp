/*
 * Computes crystal prices from config tables and translates resource types between index, config
 * name and protocol number. Both price functions interpolate between neighbouring config points
 * and give whole crystals, with -1 for a result that can't be used. The shop getters find their
 * item through getShopItem and read single fields from it. Failed checks are reported and mostly
 * answered with a fallback value.
 */
#include "sources/gameapi/logic/resources/resources.h"

#include "native/lua/binding.h"
#include "native/common/config.h"
#include "native/core/assert.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/logic/config/name_table.h"

namespace gameAPI {
namespace resources {
namespace {

int resourcesInt(const char* path, int fallback) {
    return configInt(config::get(kResourcesConfig).getElementByPath(path), fallback);
}

int stepCount(plist::Elem step) {
    return configInt(step.getElement("resource_count"), 0);
}

int stepCost(plist::Elem step) {
    return configInt(step.getElement("crystal_cost"), 0);
}

// Price of titan or energy on the steps of "resource_crystals", between two neighbouring steps
// in proportion; flat below the first and beyond the last.
int stepPrice(int resourceCount) {
    const plist::Elem steps = config::get(kResourceCrystalsConfig).getElement("resource_crystals");
    const int numSteps = int(steps.getNumElems());
    if (!KIV_REPORT_MSG(numSteps > 0, "arrayElem.getNumElems() > 0")) return -1;
    int i = 0;
    // Relies on steps sorted by rising resource_count. It stops at the first step above the
    // amount; an amount equal to a step's count therefore takes that step as the lower one and
    // gets exactly its cost.
    while (i < numSteps && stepCount(steps.getElementAt(uint32_t(i))) <= resourceCount)
        ++i;
    const int low = i > 0 ? i - 1 : 0;
    const int high = i < numSteps ? i : numSteps - 1;
    const plist::Elem lowStep = steps.getElementAt(uint32_t(low));
    // True below the first step (i is 0) and from the last step on (i is numSteps), which gives
    // the flat ends.
    if (low == high) return stepCost(lowStep);
    const plist::Elem highStep = steps.getElementAt(uint32_t(high));
    const int64_t countLow = stepCount(lowStep);
    const int64_t countHigh = stepCount(highStep);
    const int64_t costLow = stepCost(lowStep);
    const int64_t costHigh = stepCost(highStep);
    // Also keeps the division below from dividing by zero.
    if (!KIV_REPORT_MSG(costHigh > costLow, "crysMax > crysMin")) return -1;
    // Resources per crystal within the step; a step with fewer resources than crystals has none.
    const int64_t perCrystal = (countHigh - countLow) / (costHigh - costLow);
    if (!KIV_REPORT_MSG(perCrystal > 0, "perCrystal > 0")) return -1;
    // With steps of 1000 for 10 crystals and 10000 for 100, perCrystal is 100; an amount of 5500
    // gives 45 + 10 + 0.5, truncated to 55. The half rounds to the nearest crystal.
    const float price = (float(resourceCount) - float(countLow)) / float(perCrystal) + float(costLow) + 0.5f;
    return truncatedIntOr(price, -1);
}

} // namespace

int getCrystalsForResources(int resourceType, int resourceCount) {
    if (!KIV_REPORT_MSG(resourceType >= 0 && resourceType < numResourceTypes && resourceCount >= 0,
                        "resourceType < numResourceTypes && resourceCount >= 0"))
        return -1;
    // Nothing costs nothing, whatever the price table holds; the flat start of stepPrice would
    // charge the first step's cost.
    if (resourceCount == 0) return 0;
    if (resourceType == rtAntimatter) {
        const float rate = config::get(kResourceCrystalsConfig).getElement("antimatter_rate").getFloat(1.0f);
        // Antimatter has one linear rate instead of steps: 25 at a rate of 0.5 is 12.5, rounded to
        // 13.
        return truncatedIntOr(float(resourceCount) * rate + 0.5f, -1);
    }
    return stepPrice(resourceCount);
}

// Linear pieces through the prices of a minute, hour, day and week. Neighbouring pieces meet at
// their common point, so the price doesn't jump there.
int getCrystalsForTime(int seconds) {
    KIV_REPORT_MSG(seconds >= 0, "seconds >= 0");
    if (seconds == 0) return 0;
    const double minuteCost = resourcesInt("finish_crystal_price.minute_cost", 1);
    if (seconds <= 60) return int(minuteCost);
    const double hourCost = resourcesInt("finish_crystal_price.hour_cost", 20);
    double price;
    if (seconds <= 3600) {
        // 3540 is the seconds from one minute to one hour. With the fallback costs 1 and 20, 1830
        // seconds give 10.5, and 10 after truncation.
        price = minuteCost + (hourCost - minuteCost) / 3540 * (seconds - 60);
    } else {
        const double dayCost = resourcesInt("finish_crystal_price.day_cost", 260);
        if (seconds <= 86400) {
            price = hourCost + (dayCost - hourCost) / 82800 * (seconds - 3600);
        } else {
            const double weekCost = resourcesInt("finish_crystal_price.week_cost", 1000);
            // The slope runs on past a week without a cap: with the fallback costs, two weeks come
            // to 1863.
            price = dayCost + (weekCost - dayCost) / 518400 * (double(seconds) - 86400);
        }
    }
    // Fractions are dropped here, unlike in the resource prices.
    return truncatedIntOr(price, -1);
}

int getCancelResourceRestorePercent() {
    return resourcesInt("cancelResourceRestorePercent", 0);
}

int getFreeTimeForUpgradingBuildingAndShip() {
    return resourcesInt("freeTimeForUpgradingBuildingAndShip", 30);
}

int getExpPerRank() {
    return resourcesInt("expPerRank", 0);
}

const char* getCrystalsResourceName() {
    return "crystals";
}

int getResourceTypeByName(const char* name) {
    if (!KIV_REPORT_MSG(name && *name, "name && *name")) return numResourceTypes;
    return valueOfName(&resourceTypeName, numResourceTypes, name, "!\"Unknown resource name!\"");
}

const char* getResourceTypeName(int resourceType) {
    if (!KIV_REPORT_MSG(resourceType >= 0 && resourceType < numResourceTypes,
                        "resourceType < numResourceTypes"))
        return "";
    return resourceTypeName(resourceType);
}

// An unknown type is reported, yet its 0 is still returned, so callers have to expect it.
int typeToProto(int resourceType) {
    const int wire = resourceTypeToWire(resourceType);
    KIV_REPORT_MSG(wire != 0, "!\"Unknown resource type!\"");
    return wire;
}

int typeFromProto(int protoType) {
    ResourceType type = numResourceTypes;
    if (!KIV_REPORT_MSG(resourceTypeFromWire(protoType, &type), "!\"Unknown proto resource type!\""))
        return numResourceTypes;
    return type;
}

plist::Elem getShopItem(const char* name) {
    plist::Elem attr;
    if (name) attr = config::get(kResourcePackShopConfig).getElement(name);
    KIV_REPORT_MSG(attr.isValid(), "attr.isValid()");
    return attr;
}

// An item without a resource gives an empty name, which getResourceTypeByName reports and answers
// with numResourceTypes.
int getShopItemResourceType(const char* name) {
    return getResourceTypeByName(getShopItem(name).getElement("resource").getString(""));
}

int getShopItemSize(const char* name) {
    const plist::Elem countElem = getShopItem(name).getElement("size");
    if (!KIV_REPORT_MSG(countElem.isValid(), "countElem.isValid()")) return -1;
    return configInt(countElem, -1);
}

const char* getShopItemName(int index) {
    plist::Elem elem;
    // The sign is checked before the cast, as -1 would turn into a huge unsigned index.
    if (index >= 0) elem = config::get(kResourcePackShopConfig).getElementAt(uint32_t(index));
    if (!KIV_REPORT_MSG(elem.isValid(), "elem.isValid()")) return "";
    const char* name = elem.getName();
    return name ? name : "";
}

} // namespace resources
} // namespace gameAPI

// The values scripts name as fields of resources.
namespace {
// numResourceTypes is included so that scripts can recognise the answer for an unknown resource.
constexpr luaKiv::EnumEntry kResourceScriptConstants[] = {
    {"resources", "rtTitan", gameAPI::resources::rtTitan},
    {"resources", "rtEnergy", gameAPI::resources::rtEnergy},
    {"resources", "rtAntimatter", gameAPI::resources::rtAntimatter},
    {"resources", "numResourceTypes", gameAPI::resources::numResourceTypes},
};
} // namespace
KIV_LUA_ENUMS(kResourceScriptConstants);
