// StarBaseHelper: the player's sign-in offer, premium advisor and corporation membership on the
// current star base; without one they answer nil or false after the report of the missing base.
#include "sources/gameapi/logic/advisors/advisor_lua.h"
#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/authorization/authorization_lua.h"
#include "sources/gameapi/logic/corporationinfo/corporation_info.h"
#include "sources/tools/lua_support/star_base_helper.h"

namespace star_base_helper_player {

using gameAPI::StarBase;

gameAPI::Authorization* getAuthorization(StarBase& base) {
    return base.getAuthorization();
}
gameAPI::PremiumAdvisor* getPremiumAdvisor(StarBase& base) {
    return base.getPremiumAdvisor();
}
// The own base answers from its corporation, another player's base from the attacker's that the
// attack data carried.
bool isInCorporation(StarBase& base) {
    const gameAPI::CorporationInfo* info =
        base.isItMyBase() ? base.getCorporationInfo() : base.getAttackInfo()->getAttackerCorporation();
    return info->getId()[0] != '\0';
}

} // namespace star_base_helper_player

namespace star_base_helper_player {

using gameAPI::StarBaseHelper;
using star_base_helper::Strict;

KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAuthorization, &Strict<&getAuthorization>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getPremiumAdvisor, &Strict<&getPremiumAdvisor>::call,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, isInCorporation, &Strict<&isInCorporation>::call, outside);

} // namespace star_base_helper_player
