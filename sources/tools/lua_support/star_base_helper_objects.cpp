// StarBaseHelper: the star base itself as a script object, decorations and garbage, the shield
// purchase, chat bans, the rate popup and the windows the player saw, the developer's attack
// groups.
#include "sources/gameapi/logic/decoration/decoration_lua.h"
#include "sources/gameapi/logic/garbage/garbage_lua.h"
#include "sources/gameapi/logic/starbase/star_base_lua.h"
#include "sources/tools/lua_support/star_base_helper.h"

namespace star_base_helper {
namespace {

// Nil without a base, with a log line.
StarBase* getStarBase() {
    return tolerantBase("getStarBase");
}

// The rate popup: false and nothing without a base, with a log line.
bool rateIsNeedShowPopup() {
    StarBase* base = tolerantBase("rateIsNeedShowPopup");
    return base && base->rateIsNeedShowPopup();
}
void rateOnShowPopup() {
    if (StarBase* base = tolerantBase("rateOnShowPopup")) base->rateOnShowPopup();
}
void rateOnPopupCloseWithoutAction() {
    if (StarBase* base = tolerantBase("rateOnPopupCloseWithoutAction")) base->rateOnPopupCloseWithoutAction();
}

bool isHomeBuild() {
    return true;
}

bool isShieldActive(StarBase& base) {
    return base.getShield()->isShieldActive();
}
bool purchase(StarBase& base, int shieldType) {
    return base.getShield()->purchase(shieldType);
}
bool isMissionPlayed(StarBase& base, int index) {
    return base.getSinglePlayer()->isMissionPlayed(index);
}
bool setLanguage(StarBase& base, int language) {
    return base.getSettings()->setLanguage(language);
}
// The action is queued; scripts get no result.
void setPlayerSeeDiscountV2(StarBase& base) {
    base.setPlayerSeeDiscountV2();
}
void setPlayerSeeHeroesUnlockWindow(StarBase& base) {
    base.setPlayerSeeHeroesUnlockWindow();
}
void setPlayerSeeTemporaryDroneWindow(StarBase& base) {
    base.setPlayerSeeTemporaryDroneWindow();
}

} // namespace
} // namespace star_base_helper

namespace {
using gameAPI::StarBase;
using gameAPI::StarBaseHelper;
using star_base_helper::Strict;
namespace sbh = star_base_helper;
} // namespace

KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getStarBase, &sbh::getStarBase);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, createDecoration, &Strict<&StarBase::createDecoration>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, tutor_createDecoration,
                       &Strict<&StarBase::tutor_createDecoration>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, createGarbage, &Strict<&StarBase::createGarbage>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, isShieldActive, &Strict<&sbh::isShieldActive>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, purchase, &Strict<&sbh::purchase>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, isBannedInChat, &Strict<&StarBase::isBannedInChat>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, timestampBannedInChat,
                       &Strict<&StarBase::timestampBannedInChat>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, rateIsNeedShowPopup, &sbh::rateIsNeedShowPopup);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, rateOnShowPopup, &sbh::rateOnShowPopup);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, rateOnPopupCloseWithoutAction, &sbh::rateOnPopupCloseWithoutAction);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, setPlayerSeeDiscountV2, &Strict<&sbh::setPlayerSeeDiscountV2>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, setPlayerSeeHeroesUnlockWindow,
                       &Strict<&sbh::setPlayerSeeHeroesUnlockWindow>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, setPlayerSeeTemporaryDroneWindow,
                       &Strict<&sbh::setPlayerSeeTemporaryDroneWindow>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, isMissionPlayed, &Strict<&sbh::isMissionPlayed>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, setLanguage, &Strict<&sbh::setLanguage>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, isHomeBuild, &sbh::isHomeBuild);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getGarbageByIndex, &Strict<&StarBase::getGarbageByIndex>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, isDeveloper, &Strict<&StarBase::isDeveloper>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, isEventOwnMode, &Strict<&StarBase::isEventOwnMode>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, isItMyBase, &Strict<&StarBase::isItMyBase>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, isShieldResetNeeded, &Strict<&StarBase::isShieldResetNeeded>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, isWarGamesUnlocked, &Strict<&StarBase::isWarGamesUnlocked>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, dev_confAttackAddGroup,
                       &Strict<&StarBase::dev_confAttackAddGroup>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, dev_confAttackGetNumGroups,
                       &Strict<&StarBase::dev_confAttackGetNumGroups>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, dev_confAttackRemoveGroup,
                       &Strict<&StarBase::dev_confAttackRemoveGroup>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, dev_confUnitsSetup, &Strict<&StarBase::dev_confUnitsSetup>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, dev_confTechsSetup, &Strict<&StarBase::dev_confTechsSetup>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, dev_confHeroesSetup, &Strict<&StarBase::dev_confHeroesSetup>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, dev_confUnitsGetCount,
                       &Strict<&StarBase::dev_confUnitsGetCount>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, dev_confUnitsGetLevel,
                       &Strict<&StarBase::dev_confUnitsGetLevel>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, dev_confTechsGetCount,
                       &Strict<&StarBase::dev_confTechsGetCount>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, dev_confTechsGetLevel,
                       &Strict<&StarBase::dev_confTechsGetLevel>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, dev_confHeroesGetCount,
                       &Strict<&StarBase::dev_confHeroesGetCount>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, dev_confHeroesGetLevel,
                       &Strict<&StarBase::dev_confHeroesGetLevel>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, dev_confHeroesGetGrade,
                       &Strict<&StarBase::dev_confHeroesGetGrade>::call);
