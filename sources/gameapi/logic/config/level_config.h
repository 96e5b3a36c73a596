// Configs that hold one array of level dicts per kind ("units", "technologies"): the level entry
// of a kind and the typed reads of its keys, each with its default when the key is missing.
#pragma once

#include "native/core/plist/elem.h"

namespace gameAPI {
namespace level_config {

// Entry `level` of config[configIndex][kindName]; a null handle (reported) when missing.
plist::Elem getLevel(int configIndex, const char* kindName, int level);
// The same without a report, for a load that tells of its refused records once.
plist::Elem findLevel(int configIndex, const char* kindName, int level);
// Level entries minus 1; -1 (reported) without any.
int getMaxLevel(int configIndex, const char* kindName);

int intOf(plist::Elem level, const char* key); // 0 when missing, NaN or out of range
float floatOf(plist::Elem level, const char* key, float fallback = 0.0f);
const char* textOf(plist::Elem level, const char* key); // "" when missing
float secondsOf(plist::Elem level, const char* key);    // whole seconds of a duration text
int resourceOf(plist::Elem level, const char* key);     // a resource type by its name

} // namespace level_config
} // namespace gameAPI
