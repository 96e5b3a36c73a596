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
    // The string is the name that tolerantBase is given for its log line, so it should follow the
    // function if that is renamed. The same holds for the three rate functions.
    return tolerantBase("getStarBase");
}

// The rate popup: false and nothing without a base, with a log line.
bool rateIsNeedShowPopup() {
    StarBase* base = tolerantBase("rateIsNeedShowPopup");
    // The null test comes first and stops the call, so without a base the popup is reported as not
    // needed.
    return base && base->rateIsNeedShowPopup();
}
void rateOnShowPopup() {
    // The pointer lives only inside the if, so the model is told of the popup only when there is a
    // base; otherwise the call ends quietly after the log line.
    if (StarBase* base = tolerantBase("rateOnShowPopup")) base->rateOnShowPopup();
}
void rateOnPopupCloseWithoutAction() {
    if (StarBase* base = tolerantBase("rateOnPopupCloseWithoutAction")) base->rateOnPopupCloseWithoutAction();
}

bool isHomeBuild() {
    // A constant that needs no base, so scripts can ask it before one exists.
    return true;
}

bool isShieldActive(StarBase& base) {
    // Expects the base to have its shield object, as purchase does.
    return base.getShield()->isShieldActive();
}
bool purchase(StarBase& base, int shieldType) {
    // The shield decides whether the purchase goes through, and its bool is handed to the script
    // unchanged. The type is not tested here.
    return base.getShield()->purchase(shieldType);
}
bool isMissionPlayed(StarBase& base, int index) {
    // The index goes to the single player object as given, with no range test in between.
    return base.getSinglePlayer()->isMissionPlayed(index);
}
bool setLanguage(StarBase& base, int language) {
    // Settings hang on the base, so changing the language needs one, unlike isHomeBuild. The
    // returned bool is the settings object's own answer.
    return base.getSettings()->setLanguage(language);
}
// The action is queued; scripts get no result.
void setPlayerSeeDiscountV2(StarBase& base) {
    base.setPlayerSeeDiscountV2();
}
void setPlayerSeeHeroesUnlockWindow(StarBase& base) {
    // Void like its two neighbours, so a script cannot learn from the call whether the mark was
    // stored.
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

// Registered without Strict because the function looks for the base itself and may return null.
// The rate functions are bound the same way for that reason, and isHomeBuild because it uses no
// base.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getStarBase, &sbh::getStarBase, outside);
// In this file refused marks the entries that create objects and the dev_conf entries that change
// the setup; all others, including purchase and setLanguage, use outside.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, createDecoration, &Strict<&StarBase::createDecoration>::call,
                                 refused);
// Bound to its own StarBase method and not to createDecoration, so a change to one of them has to
// be considered for the other.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, tutor_createDecoration,
                                 &Strict<&StarBase::tutor_createDecoration>::call, refused);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, createGarbage, &Strict<&StarBase::createGarbage>::call,
                                 refused);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, isShieldActive, &Strict<&sbh::isShieldActive>::call,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, purchase, &Strict<&sbh::purchase>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, isBannedInChat, &Strict<&StarBase::isBannedInChat>::call,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, timestampBannedInChat,
                                 &Strict<&StarBase::timestampBannedInChat>::call, outside);
// The three rate entries form one set: a script asks whether to show the popup, then reports that
// it was shown, or that it was closed without action.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, rateIsNeedShowPopup, &sbh::rateIsNeedShowPopup, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, rateOnShowPopup, &sbh::rateOnShowPopup, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, rateOnPopupCloseWithoutAction,
                                 &sbh::rateOnPopupCloseWithoutAction, outside);
// Goes through the void wrapper and not straight to StarBase, which is what keeps a result away
// from scripts.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, setPlayerSeeDiscountV2,
                                 &Strict<&sbh::setPlayerSeeDiscountV2>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, setPlayerSeeHeroesUnlockWindow,
                                 &Strict<&sbh::setPlayerSeeHeroesUnlockWindow>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, setPlayerSeeTemporaryDroneWindow,
                                 &Strict<&sbh::setPlayerSeeTemporaryDroneWindow>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, isMissionPlayed, &Strict<&sbh::isMissionPlayed>::call,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, setLanguage, &Strict<&sbh::setLanguage>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, isHomeBuild, &sbh::isHomeBuild, outside);
// Bound directly, so the range of the index is handled by StarBase; there is no bounds test on
// this side as there is in getBuildingAtIndex.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getGarbageByIndex,
                                 &Strict<&StarBase::getGarbageByIndex>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, isDeveloper, &Strict<&StarBase::isDeveloper>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, isEventOwnMode, &Strict<&StarBase::isEventOwnMode>::call,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, isItMyBase, &Strict<&StarBase::isItMyBase>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, isShieldResetNeeded,
                                 &Strict<&StarBase::isShieldResetNeeded>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, isWarGamesUnlocked,
                                 &Strict<&StarBase::isWarGamesUnlocked>::call, outside);
// Adding and removing groups is refused while counting them is outside, so the three group entries
// do not share one rule.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, dev_confAttackAddGroup,
                                 &Strict<&StarBase::dev_confAttackAddGroup>::call, refused);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, dev_confAttackGetNumGroups,
                                 &Strict<&StarBase::dev_confAttackGetNumGroups>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, dev_confAttackRemoveGroup,
                                 &Strict<&StarBase::dev_confAttackRemoveGroup>::call, refused);
// The three setup entries for units, techs and heroes change the configuration and are refused
// together; a new setup entry belongs with them.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, dev_confUnitsSetup,
                                 &Strict<&StarBase::dev_confUnitsSetup>::call, refused);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, dev_confTechsSetup,
                                 &Strict<&StarBase::dev_confTechsSetup>::call, refused);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, dev_confHeroesSetup,
                                 &Strict<&StarBase::dev_confHeroesSetup>::call, refused);
// From here on the entries only read the configuration back, hence outside.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, dev_confUnitsGetCount,
                                 &Strict<&StarBase::dev_confUnitsGetCount>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, dev_confUnitsGetLevel,
                                 &Strict<&StarBase::dev_confUnitsGetLevel>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, dev_confTechsGetCount,
                                 &Strict<&StarBase::dev_confTechsGetCount>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, dev_confTechsGetLevel,
                                 &Strict<&StarBase::dev_confTechsGetLevel>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, dev_confHeroesGetCount,
                                 &Strict<&StarBase::dev_confHeroesGetCount>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, dev_confHeroesGetLevel,
                                 &Strict<&StarBase::dev_confHeroesGetLevel>::call, outside);
// Grade is read for heroes alone; units and techs have just a count and a level.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, dev_confHeroesGetGrade,
                                 &Strict<&StarBase::dev_confHeroesGetGrade>::call, outside);
