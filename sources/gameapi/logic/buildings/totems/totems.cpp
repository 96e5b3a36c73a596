/*
 * Reads a totem's radius, value, property and building group from the config entry of its kind and
 * level. Each getter fetches the entry anew through getInfo, so a missing entry is reported on
 * every call, and names become enum values through the name tables.
 */
#include "sources/gameapi/logic/buildings/totems/totems.h"

#include "native/lua/binding.h"
#include "native/common/config.h"
#include "native/core/assert.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/logic/config/level_config.h"
#include "sources/gameapi/logic/config/name_table.h"

namespace gameAPI {

namespace {

// A name's position is its PropertyType value, so the order and the length must follow the enum:
// "dps" at 0 is tpDPS.
const char* const kPropertyNames[] = {"dps"};

} // namespace

plist::Elem BaseTotem::getInfo(int buildingType, int level) {
    plist::Elem attr;
    // Levels count from 1 and entries from 0, so level 1 reads entry 0. Level 0 would wrap to a
    // huge index without this check.
    if (level >= 1)
        attr = config::get(config::getIndexByName(kTotemsConfig))
                   .getElement("buildings")
                   .getElement(getTypeName(buildingType))
                   .getElementAt(uint32_t(level - 1));
    KIV_REPORT_MSG(attr.isValid(), "attr.isValid()");
    return attr;
}

float BaseTotem::getInfo_actionRadius(int buildingType, int level) {
    return level_config::floatOf(getInfo(buildingType, level), "radius");
}

// The value is read as a float and cut toward zero: 12.9 gives 12.
int BaseTotem::getInfo_actionValue(int buildingType, int level) {
    return truncatedIntOr(double(level_config::floatOf(getInfo(buildingType, level), "value")), 0);
}

int BaseTotem::getInfo_targetProperty(int buildingType, int level) {
    return getPropertyByName(level_config::textOf(getInfo(buildingType, level), "property"));
}

int BaseTotem::getInfo_targetType(int buildingType, int level) {
    return getGroupByName(level_config::textOf(getInfo(buildingType, level), "building_group"));
}

int BaseTotem::getPropertyByName(const char* name) {
    return valueOfName(kPropertyNames, name, "!\"Unknown property name!\"");
}

const char* BaseTotem::getPropertyName(int type) {
    return nameOfValue(kPropertyNames, type, "type < tpNumProperties");
}

} // namespace gameAPI

// The values scripts name as fields of BaseTotem.
namespace {
constexpr luaKiv::EnumEntry kTotemScriptConstants[] = {
    {"BaseTotem", "tpDPS", gameAPI::BaseTotem::tpDPS},
    {"BaseTotem", "tpNumProperties", gameAPI::BaseTotem::tpNumProperties},
};
} // namespace
KIV_LUA_ENUMS(kTotemScriptConstants);
