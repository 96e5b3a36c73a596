// The performance manager's script functions.
#include "native/graphics/textureloader.h"
#include "native/lua/binding.h"
#include "native/tools/simple_string.h"
#include "native/tools/tools.h"
#include "sources/root/perf_manager.h"

#include <cmath>

namespace perf_manager {

// A level as scripts give it: any number, read with the "number" warning.
struct ScriptLevel {
    // Kept as a double so that nameByLevel sees fractions and NaN; an int would turn 1.5 into the
    // valid level 1.
    double value = 0.0;
};

} // namespace perf_manager

// The specialisations must come before the KIV_LUA_FUNCTION line that binds nameByLevel, which
// takes this type.
template <> struct luaKiv::FromLua<perf_manager::ScriptLevel> {
    static perf_manager::ScriptLevel get(lua_State* L, int index) { return {readNumber(L, index, "number")}; }
};
template <> struct luaKiv::LuaKind<perf_manager::ScriptLevel> { static constexpr const char* kKind = "n"; };

namespace perf_manager {
namespace {

using ZipText = SimpleString<128>;

// The name of a whole level 0 to 2; null for any other number (a fraction or NaN included).
const char* nameByLevel(ScriptLevel level) {
    const double value = level.value;
    // The range test is written as a negation because comparisons with NaN are false, so NaN is
    // refused too. It also comes before the cast, since casting a double outside the int range is
    // undefined. 2.0 gives "high", while 1.5 and 3 give null.
    if (!(value >= 0.0 && value < double(kNumLevels)) || value != std::floor(value)) return nullptr;
    return getNameByLevel(int(value));
}

// Must equal kStarterZip in perf_manager.cpp, which onDownloadComplete compares with the zip names
// to report the starter as opened.
const char* startedContentName() {
    return "starter";
}

// "<platform>_common_<name>"; the text stays until the next call.
const char* zipNameForCommonConfiguration(const char* name) {
    // One buffer serves all calls, so the text must be used or copied before the next one. A null
    // name leaves the text ending in "_common_".
    static ZipText text;
    text.formatTruncated("%s_common_%s", tools::getPlatform(), name ? name : "");
    return text.c_str();
}

// "<platform>_<memory level>_<texture type>_<name>"; the text stays until the next call.
const char* zipNameForCurrentConfiguration(const char* name) {
    static ZipText text;
    // The extension may be null or begin with a dot. Both are evened out here, so ".abc" goes into
    // the name as "abc".
    const char* extension = TextureLoader::getTextureExtension();
    if (!extension) extension = "";
    if (*extension == '.') ++extension;
    // The memory level counts here, not the smaller of both levels. It is read on each call, so
    // setMemLevel changes later names. An unrated device leaves this part empty, giving two
    // underscores in a row. For level 1, "abc" and "ui" the name ends in "_med_abc_ui".
    const char* level = getNameByLevel(getMemLevel());
    text.formatTruncated("%s_%s_%s_%s", tools::getPlatform(), level ? level : "", extension,
                         name ? name : "");
    return text.c_str();
}

bool query() {
    return queryContent();
}

bool querySize() {
    return queryContentSize();
}

} // namespace

// The values are the indices of kLevelNames, so scripts can compare them with the results of
// getLevel, getMemLevel and getPerfLevel.
constexpr luaKiv::EnumEntry kPerfLevels[] = {
    {"PerfLevel", "low", 0},
    {"PerfLevel", "med", 1},
    {"PerfLevel", "high", 2},
};

} // namespace perf_manager

KIV_LUA_FUNCTION(perf_manager_clearZipSizeQueue, &perf_manager::clearZipSizeQueue);
KIV_LUA_FUNCTION(perf_manager_getLevel, &perf_manager::getLevel);
KIV_LUA_FUNCTION(perf_manager_getLevelByName, &perf_manager::getLevelByName);
KIV_LUA_FUNCTION(perf_manager_getMemLevel, &perf_manager::getMemLevel);
// Bound to the checking nameByLevel instead of getNameByLevel, so a fraction from a script gives
// null and is not cut to a level.
KIV_LUA_FUNCTION(perf_manager_getNameByLevel, &perf_manager::nameByLevel);
KIV_LUA_FUNCTION(perf_manager_getPerfLevel, &perf_manager::getPerfLevel);
KIV_LUA_FUNCTION(perf_manager_getStartedContentName, &perf_manager::startedContentName);
KIV_LUA_FUNCTION(perf_manager_getZipNameForCommonConfiguration, &perf_manager::zipNameForCommonConfiguration);
KIV_LUA_FUNCTION(perf_manager_getZipNameForCurrentConfiguration,
                 &perf_manager::zipNameForCurrentConfiguration);
KIV_LUA_FUNCTION(perf_manager_hasZip, &perf_manager::hasZip);
KIV_LUA_FUNCTION(perf_manager_needDownload, &perf_manager::needDownload);
KIV_LUA_FUNCTION(perf_manager_openZipIfNotOpen, &perf_manager::openZipIfNotOpen);
KIV_LUA_FUNCTION(perf_manager_queryContent, &perf_manager::query);
KIV_LUA_FUNCTION(perf_manager_queryContentSize, &perf_manager::querySize);
KIV_LUA_FUNCTION(perf_manager_wantZip, &perf_manager::wantZip);
KIV_LUA_FUNCTION(perf_manager_wantZipSize, &perf_manager::wantZipSize);

KIV_LUA_ENUMS(perf_manager::kPerfLevels);
