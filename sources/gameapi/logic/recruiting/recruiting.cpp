#include "sources/gameapi/logic/recruiting/recruiting.h"

#include "native/lua/binding.h"
#include "sources/gameapi/logic/progress/unlocks.h"

namespace gameAPI {
namespace recruiting {

namespace {

bool gLoaded = false;
bool gShowCorporateUI = false;

void completeTutorial(int unlockType) {
    Unlocks::getCurrentUnlocks()->openState(unlockType);
    gShowCorporateUI = true;
}

} // namespace

void reset() {
    gLoaded = false;
    gShowCorporateUI = false;
}

void load(StarBase*, const game_logic::profile_data::ProfileData*) {
    gLoaded = true;
}

bool isLoaded() {
    return gLoaded;
}

bool isShowCorporateUI() {
    return gShowCorporateUI;
}

void tutorial1stComplete() {
    completeTutorial(Unlocks::CORPORATION);
}

void tutorial2ndComplete() {
    completeTutorial(Unlocks::CORPORATION_PART2);
}

} // namespace recruiting
} // namespace gameAPI

KIV_LUA_FUNCTION(recruiting_tutorial1stComplete, &gameAPI::recruiting::tutorial1stComplete);
KIV_LUA_FUNCTION(recruiting_tutorial2ndComplete, &gameAPI::recruiting::tutorial2ndComplete);
KIV_LUA_FUNCTION(recruiting_isShowCorporateUI, &gameAPI::recruiting::isShowCorporateUI);
