// The star base's small player actions: chat, interface analytics, windows the player has seen,
// reinforcements taken out of a star port, and the speed-ups after a watched video ad.
#include "sources/gameapi/logic/starbase/star_base.h"

#include "native/common/config.h"
#include "native/common/video_ads_service.h"
#include "native/core/assert.h"
#include "native/lua/luakiv.h"
#include "native/lua/luakivprivate.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "sources/ads/video_ads.h"
#include "sources/gameapi/logic/buildings/building_kinds.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/tools/lua_support/lua_call.h"

#include <algorithm>
#include <climits>

namespace gameAPI {

namespace {

// Passed to configInt as the fallback for the video_watch_freebie_count setting.
constexpr int kDefaultFreebieLimit = 15;
// 24 hours: 24 * 60 * 60 seconds.
constexpr int kFreebieBlockSeconds = 86400;

// GUICallbackCenter.<name>(seconds), when the scripts define it.
void tellScriptsSpeedUp(const char* name, int seconds) {
    lua_State* L = luaKiv::getLuaState();
    // Without a Lua state there is nobody to tell, so the call is dropped quietly.
    if (!L) return;
    // Named locals, because the tuple holds only a reference: a temporary number would be gone
    // before runScriptCall reads it.
    const lua_Number value = seconds;
    const std::tuple<const lua_Number&> values(value);
    luaKiv::ScriptCall call = luaKiv::scriptCallWith(values);
    call.table = "GUICallbackCenter";
    call.function = name;
    bool defined = false;
    call.defined = &defined;
    luaKiv::runScriptCall(L, call);
}

// The sum is made in 64 bits and then clamped, so a late server time cannot wrap into a negative
// int: 2147450000 + 86400 = 2147536400 is returned as INT_MAX, 2147483647.
int secondsFromNow(int64_t seconds) {
    return int(std::clamp<int64_t>(GSProtocol::getServerTimeCurrent() + seconds, 0, INT_MAX));
}

} // namespace

// Only sends the action; the base's own ignore list is not touched here. A null id goes out as an
// empty string.
bool StarBase::ignorePlayerInChat(const char* playerId) {
    return protocol::starBaseAction(protocol::sbaChatIgnoreUser, {{"player_id", playerId ? playerId : ""}});
}

bool StarBase::blamePlayerInChat(const char* playerId) {
    return protocol::starBaseAction(protocol::sbaChatBlameUser, {{"player_id", playerId ? playerId : ""}});
}

// Null texts are sent as empty strings, so both fields are present in the action.
bool StarBase::hudAnalytics(const char* eventType, const char* labelType) {
    return protocol::starBaseAction(protocol::sbaUiAction, {{"event_type", eventType ? eventType : ""},
                                                            {"label_type", labelType ? labelType : ""}});
}

bool StarBase::rateOnPopupCloseWithoutAction() {
    return protocol::starBaseAction(protocol::sbaCloseRateWindow);
}

bool StarBase::setPlayerSeeDiscountV2() {
    return protocol::starBaseAction(protocol::sbaPlayerSeeDiscountV2);
}

// The new end is worked out from the stored end, the duration and the server's time, and is stored
// before the action goes out, whatever the action then returns. The clamp keeps the 64-bit result
// within the unsigned 32-bit field.
bool StarBase::setPlayerSeeHeroesUnlockWindow() {
    const int64_t end = profile::heroesDiscountEnd(mHeroesDiscountEndTimestamp, mHeroesDiscountDuration,
                                                   GSProtocol::getServerTimeCurrent());
    mHeroesDiscountEndTimestamp = uint32_t(std::clamp<int64_t>(end, 0, UINT32_MAX));
    return protocol::starBaseAction(protocol::sbaPlayerSeeHeroesUnlockWindow);
}

bool StarBase::setPlayerSeeTemporaryDroneWindow() {
    return protocol::starBaseAction(protocol::sbaPlayerSeeTemporaryDroneWindow);
}

bool StarBase::removeReinforcementsFromStarport(int starPortUid, int unitType, int count) {
    if (!KIV_REPORT_MSG(unitType >= 0 && unitType < kNumUnitTypes && count >= 1,
                        "unitType < numUnitTypes && count >= 0"))
        return false;
    // An unknown uid and a building of another kind both leave starport null, so one check below
    // reports either.
    Building* building = getBuildingByUID(starPortUid);
    StarPort* starport =
        building && building->getBuildingType() == Building::btStarPort ? building->getStarPort() : nullptr;
    if (!KIV_REPORT(starport)) return false;
    // The units leave the store first; a refusal here ends the call before any action is sent. The
    // action's own result is not passed on: true means that the store gave the units.
    if (!starport->removeUnitFromStore(unitType, count)) return false;
    protocol::starBaseAction(protocol::sbaRemoveReinforcementsFromStarport,
                             {{"star_port_id", int32_t(starPortUid)},
                              {"unit_type", int32_t(units::typeToProto(unitType))},
                              {"count", int32_t(count)}});
    return true;
}

bool StarBase::isBannedInChat() const {
    return profile::isBannedInChat(mChatBanEndTimestamp, GSProtocol::getServerTimeCurrent());
}

int StarBase::timestampBannedInChat() const {
    // Capped before the cast, since the field is unsigned: an end of 3000000000 is answered as
    // 2147483647 rather than as a negative number.
    return int(std::min<uint32_t>(mChatBanEndTimestamp, INT_MAX));
}

namespace {

// The values are indices into kSpeedUpKinds, so the order here and the order of its rows must
// change together.
enum class SpeedUpTarget { building, unitProduction, techProduction };

struct SpeedUpKind {
    int buildingType; // numBuildingTypes: any building
    const char* scriptFunction;
};
// One row per SpeedUpTarget, in the enum's order.
constexpr SpeedUpKind kSpeedUpKinds[] = {
    {Building::numBuildingTypes, "onSpeedUpUpgradeForVideoAd"},
    {Building::btStarPort, "onSpeedUpUnitProductionForVideoAd"},
    {Building::btTechCenter, "onSpeedUpTechProductionForVideoAd"},
};

// The building's own speed-up for the target: upgrade or limited time, units or technologies.
bool speedUpTarget(Building* building, SpeedUpTarget target, int seconds) {
    switch (target) {
    case SpeedUpTarget::building:
        return building->speedUp(seconds);
    case SpeedUpTarget::unitProduction:
        // A building without a star port part gives false instead of a null dereference; the
        // technology case below does the same.
        return building->getStarPort() && building->getStarPort()->speedUpProduction(seconds);
    case SpeedUpTarget::techProduction:
        return building->getTechCenter() && building->getTechCenter()->speedUpProduction(seconds);
    }
    // Reached only by a value outside the enumerators.
    return false;
}

// The shared path of the three public speed-ups. The service is only checked for its range and
// does not affect the time given. A bad service is reported, while an unknown uid or a building of
// the wrong kind is just answered with false.
bool speedUpForVideoAd(StarBase* base, SpeedUpTarget target, int service, int uid) {
    if (!KIV_REPORT(service >= 0 && service < platform::numAdServices)) return false;
    const SpeedUpKind& kind = kSpeedUpKinds[int(target)];
    Building* building = base->getBuildingByUID(uid);
    if (!building) return false;
    if (kind.buildingType != Building::numBuildingTypes && building->getBuildingType() != kind.buildingType)
        return false;
    const int seconds = video_ads::getSpeedUpTimeSeconds();
    // The scripts hear of the speed-up only once the building has accepted it, and get the same
    // number of seconds.
    if (!speedUpTarget(building, target, seconds)) return false;
    tellScriptsSpeedUp(kind.scriptFunction, seconds);
    return true;
}

} // namespace

bool StarBase::speedUpUpgradeForVideoAd(int service, int buildingUid) {
    return speedUpForVideoAd(this, SpeedUpTarget::building, service, buildingUid);
}

bool StarBase::speedUpUnitProductionForVideoAd(int service, int starPortUid) {
    return speedUpForVideoAd(this, SpeedUpTarget::unitProduction, service, starPortUid);
}

bool StarBase::speedUpTechProductionForVideoAd(int service, int techCenterUid) {
    return speedUpForVideoAd(this, SpeedUpTarget::techProduction, service, techCenterUid);
}

void StarBase::setVideoWatchCount(int count) {
    mVideoWatchCount = count;
    const int limit = configInt(
        config::get(config::getIndexByName("player_settings")).getElement("video_watch_freebie_count"),
        kDefaultFreebieLimit);
    // The block is set once: while it is nonzero, further calls update the count but do not push
    // the end back. With a limit of 15, a count of 14 leaves it at 0, 15 sets it to a day from now
    // and 16 keeps that time.
    if (mVideoFreebieBlockedUntil == 0 && count >= limit)
        mVideoFreebieBlockedUntil = secondsFromNow(kFreebieBlockSeconds);
}

} // namespace gameAPI
