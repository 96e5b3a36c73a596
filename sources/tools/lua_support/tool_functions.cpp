// The scripts' tool functions: tagged texts, time, files and the platform; catalogue lookups
// over the configs and type tables; the Steam content hand-over and the video-pack functions,
// which do nothing on this platform. Script input is checked here before the engine sees it.
#include "sources/tools/lua_support/tool_functions.h"

#include "sources/tools/lua_support/game_functions.h"

#include "native/app/app.h"
#include "native/common/config.h"
#include "native/common/notification.h"
#include "native/core/assert.h"
#include "native/core/file.h"
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/core/time.h"
#include "native/graphics/render.h"
#include "native/graphics/textureloader.h"
#include "native/lua/binding.h"
#include "native/lua/script_elem.h"
#include "native/lua/script_material.h"
#include "native/tools/tools.h"
#include "native/ui/elems/props/uiptext.h"
#include "native/ui/elems/uielement.h"
#include "native/ui/script/script_ui.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/buildings/military/hero_pad.h"
#include "sources/gameapi/logic/heroes/hero.h"
#include "sources/gameapi/logic/singleplayer/singleplayer.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameapi/logic/tutorial/tutorial.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/rules/config_time.h"
#include "sources/tools/game_tools/game_tools.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace game {

namespace {

// Goes up on the first request and stays up for the rest of the run; only resetToolFunctions
// lowers it.
bool gPushRegistrationAsked = false;
// Owns the text that getWebPublisherName returns a pointer to, so a later call can change what an
// earlier caller still holds.
SimpleString<64> gWebPublisherName;

} // namespace

// Asks in two steps, first for the publisher's number and then for its name. The result is never
// null: before any publisher was found it is the empty text, and later the last name copied.
const char* getWebPublisherName() {
    int publisher = platform::kNoWebPublisher;
    if (platform::getWebPublisher(&publisher)) platform::getWebPublisherName(publisher, gWebPublisherName);
    return gWebPublisherName.c_str();
}

// The flag is raised before the request and the outcome is not looked at, so a later call does
// nothing however the first one ended.
void registerForPushNotifications() {
    if (gPushRegistrationAsked) return;
    gPushRegistrationAsked = true;
    notification::registerForPushNotifications();
}

// The answer comes from the profile: true while it has sync actions. Steam itself is not asked
// here.
bool hasNewSteamDLC() {
    return gameAPI::profile::hasSyncActions();
}

// Does not ask hasNewSteamDLC first, so the true result does not tell whether there was anything
// to apply.
bool applySteamDLC() {
    gameAPI::profile::applySyncActions();
    return true;
}

void resetToolFunctions() {
    gPushRegistrationAsked = false;
    gWebPublisherName.clear();
}

} // namespace game

namespace {

// A userdata argument as the native address it holds: a bound object's (null once it is gone), a
// light userdata's own; nil gives null.
struct HeldAddress {
    // Serves as an identity only: it is compared and never read through. Null stands alike for
    // nil, a missing argument and an object that is gone.
    const void* address = nullptr;
};

} // namespace

// Lets the binding turn a script argument into a HeldAddress. Comparing the held addresses instead
// of the userdata blocks makes two separate userdata equal when they hold the same native object.
template <> struct luaKiv::FromLua<HeldAddress> {
    static HeldAddress get(lua_State* L, int index) {
        switch (lua_type(L, index)) {
        case LUA_TNONE:
        case LUA_TNIL:
            return {};
        case LUA_TLIGHTUSERDATA:
            return {lua_touserdata(L, index)};
        case LUA_TUSERDATA:
            // Only a bound object has a container. Any other full userdata is identified by the
            // address of its own block.
            if (const LuaPtrContainer* container = toContainer(L, index)) return {container->get()};
            return {lua_touserdata(L, index)};
        default:
            // A number, string, table or other value without an address is reported and then read
            // as null, so the call still goes on.
            warnNotUserdata(L, index, true);
            return {};
        }
    }
};
// Any value: an object, a light userdata or nil.
template <> struct luaKiv::LuaKind<HeldAddress> { static constexpr const char* kKind = "t"; };

namespace {

// clang-format off
bool arePointersEqual(HeldAddress a, HeldAddress b) { return a.address == b.address; }
bool emailIsValid(const char* text) { return tools::emailIsValid(text); }
const char* getBuildName() { return tools::getBuildName(); }
const char* getPlatform() { return tools::getPlatform(); }
// The path is read straight through the startup info, which therefore has to exist before a script
// calls this.
const char* getDataDir() { return app::getStartupInfo()->resourcesPath; }
int parseConfigTimeStr(const char* text) { return game_tools::parseConfigTimeStr(text); }
// Positive infinity is above every finite number and stays infinite when a finite number is added.
float floatInfinity() { return std::numeric_limits<float>::infinity(); }
bool isIphoneX() { return platform::isIphoneX(); }
// clang-format on

glm::vec2 getScreenSize() {
    // Without a renderer the size is 0 by 0, so a script that divides by the width or height has
    // to allow for zero.
    const Render* render = Render::getInstance();
    return render ? render->getScreenSize() : glm::vec2(0.0f, 0.0f);
}

// Server time when an answer has set the server clock, else the local clock.
int getDayOfWeek() {
    return kiv_time::getTimeDate().wday;
}

// Counts the seconds since midnight on the same clock as getDayOfWeek, whatever the name says:
// 13:05:09 gives 46800 + 300 + 9 = 47109, and 23:59:59 gives 86399.
int getLocalTimeOfDaySeconds() {
    // One reading supplies all three fields. Separate readings could fall on both sides of a full
    // minute or hour and give a time that never was.
    const kiv_time::TimeDate now = kiv_time::getTimeDate();
    return now.hour * 3600 + now.minute * 60 + now.seconds;
}

// Config indexes start at 0, unlike Lua sequences: with 10 configs, 0 to 9 are valid. A negative
// index, or one equal to the count or above, is reported and gives an invalid element.
plist::Elem configGet(int index) {
    if (!KIV_REPORT_MSG(index >= 0 && index < config::getNumConfigs(), "index < gNumConfigs")) return {};
    return config::get(index);
}

// clang-format off
int numMissions() { return gameAPI::SinglePlayer::getInfo_getReferenceNumMissions(); }
// This lookup and the ones below call functions that need no object, so a script passes just an
// index, type, name or level.
const char* missionName(int index) { return gameAPI::SinglePlayer::getInfo_getReferenceMissionName(index); }
int numTutorialMissions() { return gameAPI::Tutorial::getInfo_getReferenceNumMissions(); }
// Tutorial missions are a list of their own; an index from the single-player missions does not fit
// here.
const char* tutorialMissionName(int index) { return gameAPI::Tutorial::getInfo_getReferenceMissionName(index); }
int unitMaxLevel(int unitType) { return gameAPI::units::getInfo_unitMaxLevel(unitType); }
int heroTypeByName(const char* name) { return gameAPI::Hero::getTypeByName(name); }
const char* heroTypeName(int type) { return gameAPI::Hero::getTypeName(type); }
int unitTypeByName(const char* name) { return gameAPI::units::getUnitTypeByName(name); }
const char* unitTypeName(int type) { return gameAPI::units::getUnitTypeName(type); }
const char* techTypeName(int type) { return gameAPI::techs::getTechTypeName(type); }
// The result is in the protocol's numbering and must not be passed on where a building type of the
// game is expected. The same holds for unit types in protoUnitType.
int protoBuildingType(int buildingType) { return gameAPI::Building::typeToProto(buildingType); }
int protoUnitType(int unitType) { return gameAPI::units::typeToProto(unitType); }
float heroPadDetectionRadius(int level) { return gameAPI::HeroPad::getInfo_detectionRadius(level); }
// clang-format on

// Video packs do not exist on this platform: no material (nil).
Material* openAndPlayVideoPack(const char*, const char*, const char*) {
    return nullptr;
}
// The parameters remain although unused, because the binding reads a script's arguments by this
// signature.
bool stopAndCloseVideoPack(const char*, bool) {
    return false;
}

} // namespace

// The first macro argument is the global name that scripts call, the second the native function.
// Renaming the first breaks the scripts that use it, while the C++ name can change freely.
KIV_LUA_FUNCTION(textLengthWithoutTags, &game_functions::textLengthWithoutTags);
KIV_LUA_FUNCTION(tools_fillTextString, &game_functions::fillTextString);
// The spelling is part of the script interface and has to match the calls in the scripts.
KIV_LUA_FUNCTION(tools_arePointersEaqual, &arePointersEqual);
KIV_LUA_FUNCTION(tools_emailIsValid, &emailIsValid);
KIV_LUA_FUNCTION(tools_getBuildName, &getBuildName);
KIV_LUA_FUNCTION(tools_getPlatform, &getPlatform);
KIV_LUA_FUNCTION(tools_getDataDir, &getDataDir);
KIV_LUA_FUNCTION(tools_getScreenSize, &getScreenSize);
KIV_LUA_FUNCTION(tools_getServerTime, &game_tools::getServerTime);
KIV_LUA_FUNCTION(tools_getDayOfWeek, &getDayOfWeek);
KIV_LUA_FUNCTION(tools_getLocalTimeOfDaySeconds, &getLocalTimeOfDaySeconds);
KIV_LUA_FUNCTION(tools_parseConfigTimeStr, &parseConfigTimeStr);
KIV_LUA_FUNCTION(tools_isIconFileExists, &game_functions::isIconFileExists);
KIV_LUA_FUNCTION(tools_removeFile, &game_functions::removeFile);
// Bound to the function in game and not to the one in notification, so that scripts too are held
// to one request per run.
KIV_LUA_FUNCTION(tools_registerForPushNotifications, &game::registerForPushNotifications);
KIV_LUA_FUNCTION(floatInfinity, &floatInfinity);

KIV_LUA_FUNCTION(config_get, &configGet);
KIV_LUA_FUNCTION(getInfo_getReferenceNumMissions, &numMissions);
KIV_LUA_FUNCTION(getInfo_getReferenceMissionName, &missionName);
KIV_LUA_FUNCTION(getInfo_getReferenceNumTutorialMissions, &numTutorialMissions);
KIV_LUA_FUNCTION(getInfo_getReferenceTutorialMissionName, &tutorialMissionName);
KIV_LUA_FUNCTION(getInfo_unitMaxLevel, &unitMaxLevel);
KIV_LUA_FUNCTION(getHeroTypeByName, &heroTypeByName);
KIV_LUA_FUNCTION(getHeroTypeName, &heroTypeName);
KIV_LUA_FUNCTION(getUnitTypeByName, &unitTypeByName);
KIV_LUA_FUNCTION(getUnitTypeName, &unitTypeName);
KIV_LUA_FUNCTION(getTechTypeName, &techTypeName);
KIV_LUA_FUNCTION(getProtoBuildingTypeByBuildingType, &protoBuildingType);
KIV_LUA_FUNCTION(getProtoUnitTypeByUnitType, &protoUnitType);
KIV_LUA_FUNCTION(heroPad_getdetectionRadius, &heroPadDetectionRadius);
KIV_LUA_FUNCTION(rotationToIntRange, &game_tools::rotationToIntRange);

KIV_LUA_FUNCTION(platform_isIphoneX, &isIphoneX);
KIV_LUA_FUNCTION(web_getPublisherName, &game::getWebPublisherName);
KIV_LUA_FUNCTION(hasNewSteamDLC, &game::hasNewSteamDLC);
KIV_LUA_FUNCTION(applySteamDLC, &game::applySteamDLC);
// Both video-pack names stay registered, so a script's call gets nil or false instead of failing
// on an undefined global.
KIV_LUA_FUNCTION(video_request_loader_openAndPlayVideoPack, &openAndPlayVideoPack);
KIV_LUA_FUNCTION(video_request_loader_stopAndCloseVideoPack, &stopAndCloseVideoPack);
