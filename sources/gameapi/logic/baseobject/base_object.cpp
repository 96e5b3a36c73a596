#include "sources/gameapi/logic/baseobject/base_object.h"

#include "native/core/assert.h"
#include "native/core/call_gate.h"
#include "native/core/log.h"

namespace gameAPI {

uint32_t BaseObjectUID::msLastUID = 0;

BaseObject::~BaseObject() {
    if (mEnded) return;
    // Freed past release: its lists and script handles may still name it.
    KIV_LOG_ERROR("star base object freed without its end\n");
#ifndef NDEBUG
    KIV_ASSERT_MSG(false, "object freed without its end");
#endif
}

void BaseObject::release(BaseObject* object) {
    if (!object || object->mEnded) return;
    object->mEnded = true;
    object->onEnd();
    luaKiv::deleteLater(object);
}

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
