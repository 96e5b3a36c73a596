#include "sources/gameapi/logic/baseobject/base_object.h"

#include "native/core/assert.h"

namespace gameAPI {

uint32_t BaseObjectUID::msLastUID = 0;

BaseObject::BaseObject(StarBase* starBase) : mStarBase(starBase) {
    KIV_REPORT(mStarBase != 0);
}

BaseObjectUID::BaseObjectUID(uint32_t uid, StarBase* starBase)
    : BaseObject(starBase), mUID(uid != 0 ? uid : generateUID()) {
    KIV_REPORT(mUID > 0); // the counter wraps only from a last uid the server sent
}

uint32_t BaseObjectUID::generateUID() {
    return ++msLastUID;
}

void BaseObjectUID::setLastUID(uint32_t value) {
    msLastUID = value;
}

} // namespace gameAPI
