#include "sources/gameapi/logic/baseobject/base_object_lua.h"

#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/starbase/star_base.h"

namespace gameAPI {

bool isInBattle(const BaseObject& object) {
    const StarBase* base = object.getStarBase();
    return base && base->getAttackInfo()->isBattleHeld();
}

} // namespace gameAPI
