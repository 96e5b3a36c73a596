// TutorialHelper, TutorialManagerHelper and UnlocksHelper: the tutorial's state and the changes
// scripts make to its themes, the buildings' damage switch for the tutorial, and the unlock
// states. Without a star base the tutorial's queries answer false and its changes do nothing,
// after the report of the missing base; the damage switch needs no base; the unlocks fall back to
// a set that was never loaded, after their own report.
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/tutorial/tutorial.h"
#include "sources/gameapi/logic/unlocks/unlocks.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/tools/lua_support/progress_helpers.h"

#include <type_traits>

namespace tutorial_helpers {

using gameAPI::StarBase;
using gameAPI::Tutorial;
using gameAPI::Unlocks;

// Fn on the current base's tutorial; the neutral value of its result without a base.
template <auto Fn> struct OnTutorial;
template <class R, class... A, R (Tutorial::*Fn)(A...)> struct OnTutorial<Fn> {
    static R call(A... a) {
        (void)&luaKiv::Forwards<&OnTutorial::call, Fn>::registrar;
        StarBase* base = gameAPI::getStarBaseChecked();
        if constexpr (std::is_void_v<R>) {
            if (base) (base->getTutorial()->*Fn)(a...);
        } else {
            return base ? (base->getTutorial()->*Fn)(a...) : R{};
        }
    }
};
template <class R, class... A, R (Tutorial::*Fn)(A...) const> struct OnTutorial<Fn> {
    static R call(A... a) {
        (void)&luaKiv::Forwards<&OnTutorial::call, Fn>::registrar;
        StarBase* base = gameAPI::getStarBaseChecked();
        return base ? (base->getTutorial()->*Fn)(a...) : R{};
    }
};

// Skipping is offered on the player's own base only.
bool isCanSkip() {
    StarBase* base = gameAPI::getStarBaseChecked();
    return base && base->getMode() == StarBase::modeOwn;
}

// The buildings' switch is global: the helper's self is checked by the row and not used.
void setBuildingIgnoreDamageRestrictions(bool ignore) {
    gameAPI::Building::setIgnoreDamageRestrictions(ignore);
}

bool isUnlockedState(unsigned unlockType) {
    return !Unlocks::getCurrentUnlocks()->isStateLocked(int(unlockType));
}
void openState(unsigned unlockType) {
    Unlocks::getCurrentUnlocks()->openState(int(unlockType));
}

using lua_support::TutorialHelper;
using lua_support::TutorialManagerHelper;
using lua_support::UnlocksHelper;
using T = TutorialHelper;
using M = TutorialManagerHelper;

// clang-format off
KIV_LUA_CLASS_FUNCTION(T, isActive, &OnTutorial<&Tutorial::isActive>::call);
KIV_LUA_CLASS_FUNCTION(T, setBuildingIgnoreDamageRestrictions, &setBuildingIgnoreDamageRestrictions);
KIV_LUA_CLASS_FUNCTION(T, setVideoAdsDisabled, &OnTutorial<&Tutorial::setVideoAdsDisabled>::call);

KIV_LUA_CLASS_FUNCTION(M, isCanSkip, &isCanSkip);
KIV_LUA_CLASS_FUNCTION(M, isThemeComplete, &OnTutorial<&Tutorial::isThemeComplete>::call);
KIV_LUA_CLASS_FUNCTION(M, resetBaseToDefault, &OnTutorial<&Tutorial::resetBaseToDefault>::call);
KIV_LUA_CLASS_FUNCTION(M, setThemeComplete, &OnTutorial<&Tutorial::setThemeComplete>::call);
KIV_LUA_CLASS_FUNCTION(M, setThemeCompleteSteps, &OnTutorial<&Tutorial::setThemeCompleteSteps>::call);
KIV_LUA_CLASS_FUNCTION(M, setThemeParamBool, &OnTutorial<&Tutorial::setThemeParamBool>::call);
KIV_LUA_CLASS_FUNCTION(M, setThemeParamInt, &OnTutorial<&Tutorial::setThemeParamInt>::call);
KIV_LUA_CLASS_FUNCTION(M, setThemeParamString, &OnTutorial<&Tutorial::setThemeParamString>::call);
KIV_LUA_CLASS_FUNCTION(M, setTutorialComplete, &OnTutorial<&Tutorial::setTutorialComplete>::call);
KIV_LUA_CLASS_FUNCTION(M, tutorialRemoveBuilding, &OnTutorial<&Tutorial::tutorialRemoveBuilding>::call);

KIV_LUA_CLASS_FUNCTION(UnlocksHelper, isUnlockedState, &isUnlockedState);
KIV_LUA_CLASS_FUNCTION(UnlocksHelper, openState, &openState);
// clang-format on

} // namespace tutorial_helpers
