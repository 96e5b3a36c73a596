/*
 * Finds an object's battle moment through its star base, so objects of one base agree.
 */
#include "sources/gameapi/logic/baseobject/base_object_lua.h"

#include "sources/gameapi/logic/attack/attack_info_lua.h"
#include "sources/gameapi/logic/starbase/star_base.h"

namespace gameAPI {

luaKiv::BattleMoment battleMoment(const BaseObject& object) {
    return battleMoment(object.getStarBase());
}

} // namespace gameAPI
