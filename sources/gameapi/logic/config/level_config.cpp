/*
 * Finds the level entry of a kind in a config and reads its keys as ints, floats, texts, seconds
 * or resource types. Here the level is itself the array index, starting at 0, and callers pass the
 * entry they found on to the typed reads.
 */
#include "sources/gameapi/logic/config/level_config.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/protocol/rules/config_time.h"

namespace gameAPI {
namespace level_config {

plist::Elem findLevel(int configIndex, const char* kindName, int level) {
    // A negative level would become a huge index in the unsigned cast below.
    if (level < 0) return {};
    return config::get(configIndex).getElement(kindName).getElementAt(uint32_t(level));
}

plist::Elem getLevel(int configIndex, const char* kindName, int level) {
    const plist::Elem attr = findLevel(configIndex, kindName, level);
    KIV_REPORT_MSG(attr.isValid(), "attr.isValid()");
    return attr;
}

// With 11 entries the levels run from 0 to 10, so the result is 10.
int getMaxLevel(int configIndex, const char* kindName) {
    const plist::Elem attr = config::get(configIndex).getElement(kindName);
    if (!KIV_REPORT_MSG(attr.isValid() && attr.getNumElems() > 0, "attr.isValid() && attr.getNumElems() > 0"))
        return -1;
    return int(attr.getNumElems()) - 1;
}

// A Float is accepted too and truncated: 7.8 reads as 7.
int intOf(plist::Elem level, const char* key) {
    return configInt(level.getElement(key), 0);
}

float floatOf(plist::Elem level, const char* key, float fallback) {
    return level.getElement(key).getFloat(fallback);
}

const char* textOf(plist::Elem level, const char* key) {
    return level.getElement(key).getString("");
}

// A float holds whole seconds exactly only up to 16777216.
float secondsOf(plist::Elem level, const char* key) {
    return float(game_tools::parseConfigTimeStr(textOf(level, key)));
}

int resourceOf(plist::Elem level, const char* key) {
    return resources::getResourceTypeByName(textOf(level, key));
}

} // namespace level_config
} // namespace gameAPI
