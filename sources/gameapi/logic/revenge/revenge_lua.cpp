// The script class RevengeHelper: class functions on the current star base's revenge and on the
// running revenge. Without a star base the per-object readers report it and give their empty values.
#include "native/lua/binding.h"
#include "sources/gameapi/logic/matchlogs/match_log_lua.h"
#include "sources/gameapi/logic/playerinfo/player_info_lua.h"
#include "sources/gameapi/logic/revenge/revenge.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"

namespace gameAPI {
// An empty tag type that gives the bindings a class to hang on; it holds no state, since the
// functions bound below are free functions or static members of Revenge.
struct RevengeHelper {};
} // namespace gameAPI

KIV_LUA_CLASS(gameAPI::RevengeHelper, "RevengeHelper");

namespace {

using gameAPI::Revenge;
using gameAPI::RevengeHelper;

// The current base's revenge; without a base the report says so and the readers give their empty
// values.
Revenge* current() {
    // Looked up on each call, so a script sees the revenge of the base that is current now.
    gameAPI::StarBase* starBase = gameAPI::getStarBaseChecked();
    return starBase ? starBase->getRevenge() : nullptr;
}
bool isLoaded() {
    // False covers both a missing base and a revenge whose load has not succeeded.
    Revenge* revenge = current();
    return revenge && revenge->isLoaded();
}
const char* attackPlayerName() {
    Revenge* revenge = current();
    return revenge ? revenge->getAttackPlayerName() : "";
}
luaKiv::Unsigned attackPlayerLevel() {
    Revenge* revenge = current();
    return luaKiv::Unsigned(revenge ? revenge->getAttackPlayerLevel() : 0);
}
gameAPI::PlayerRating* attackPlayerRating() {
    Revenge* revenge = current();
    return revenge ? revenge->getAttackPlayerRating() : nullptr;
}
gameAPI::MatchLog* bestMatchLog() {
    // Null means either no base or no such record in the profile; a log that is returned stays
    // owned by the Revenge and dies with the next successful load.
    Revenge* revenge = current();
    return revenge ? revenge->getBestMatchLog() : nullptr;
}
gameAPI::MatchLog* hasBeenAttackedMatchLog() {
    Revenge* revenge = current();
    return revenge ? revenge->getHasBeenAttackedMatchLog() : nullptr;
}
int numNewLogs() {
    Revenge* revenge = current();
    return revenge ? revenge->getNumNewLogs() : 0;
}
} // namespace

using U = luaKiv::Unsigned;

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(RevengeHelper, classFunctions);
// Names without a Revenge:: prefix are the wrappers above, which first find the current object;
// the Revenge:: ones are static and work without a star base.
KIV_LUA_CLASS_FUNCTION(RevengeHelper, isLoaded, &isLoaded);
KIV_LUA_CLASS_FUNCTION(RevengeHelper, isActive, &Revenge::isActive);
KIV_LUA_CLASS_FUNCTION(RevengeHelper, isTutorial, &Revenge::isTutorial);
// The _AS form gives the script signature separately: here the int result is exposed as
// luaKiv::Unsigned, while the C++ function keeps int.
KIV_LUA_CLASS_FUNCTION_AS(RevengeHelper, getCurrentResult, &Revenge::getCurrentResult, U());
KIV_LUA_CLASS_FUNCTION_AS(RevengeHelper, updateCurrentResult, &Revenge::updateCurrentResult, void(U));
// The argument is unsigned too, but the range check stays in C++: a 4 from a script is logged and
// gives 0.
KIV_LUA_CLASS_FUNCTION_AS(RevengeHelper, getAvaibleTrophies, &Revenge::getAvaibleTrophies, U(U));
KIV_LUA_CLASS_FUNCTION_AS(RevengeHelper, getDurationTime, &Revenge::getDurationTime, U());
KIV_LUA_CLASS_FUNCTION(RevengeHelper, getFinishTime, &Revenge::getFinishTime);
KIV_LUA_CLASS_FUNCTION_AS(RevengeHelper, addBonusTime, &Revenge::addBonusTime, U());
KIV_LUA_CLASS_FUNCTION(RevengeHelper, abortRevenge, &Revenge::abortRevenge);
KIV_LUA_CLASS_FUNCTION(RevengeHelper, saveCurrentMatchLogID, &Revenge::saveCurrentMatchLogID);
KIV_LUA_CLASS_FUNCTION(RevengeHelper, getAttackPlayerName, &attackPlayerName);
// The wrapper already returns luaKiv::Unsigned, so the plain form is enough.
KIV_LUA_CLASS_FUNCTION(RevengeHelper, getAttackPlayerLevel, &attackPlayerLevel);
KIV_LUA_CLASS_FUNCTION(RevengeHelper, getAttackPlayerRating, &attackPlayerRating);
KIV_LUA_CLASS_FUNCTION(RevengeHelper, getBestMatchLog, &bestMatchLog);
KIV_LUA_CLASS_FUNCTION(RevengeHelper, getHasBeenAttackedMatchLog, &hasBeenAttackedMatchLog);
KIV_LUA_CLASS_FUNCTION(RevengeHelper, getNumNewLogs, &numNewLogs);
