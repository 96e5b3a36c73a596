#include "sources/gameapi/logic/garbage/garbage.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "proto/garbage.pb.h"
#include "proto/phantom_objects.pb.h"
#include "native/common/config.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/processes/remove_garbage_process.h"
#include "sources/gameapi/protocol/rules/config_time.h"
#include "sources/gameapi/logic/starbase/star_base.h"

#include <algorithm>

namespace gameAPI {

namespace {

math::Vec2 cellOf(int32_t x, int32_t y) {
    return math::Vec2(float(int64_t(x) + 2), float(int64_t(y) + 2));
}

} // namespace

Garbage::Garbage(uint32_t uid, int type, StarBase* starBase, const math::Vec2& cell)
    : BaseObjectUID(uid, starBase), mType(type), mCell(cell) {}

Garbage* Garbage::place(Garbage* garbage) {
    StarBase* starBase = garbage->getStarBase();
    if (!starBase || !starBase->addGarbage(garbage)) {
        KIV_LOG_ERROR("Garbage uid=%u is not registered\n", garbage->getUID());
        delete garbage;
        return nullptr;
    }
    return garbage;
}

Garbage* Garbage::create(const game_logic::garbage::Garbage& record, StarBase* starBase) {
    garbage::GarbageType type;
    if (!KIV_REPORT(starBase) || !garbage::garbageTypeFromWire(record.type(), &type)) return nullptr;
    Garbage* garbage =
        new Garbage(record.uid(), type, starBase, cellOf(record.position().x(), record.position().y()));
    garbage->mCrystals = int(std::min<uint32_t>(record.crystals(), INT32_MAX));
    if (!place(garbage)) return nullptr;
    if (record.has_remove_process() && starBase->canChange() &&
        !garbage->loadRemoveProcess(record.remove_process())) {
        destroy(garbage);
        return nullptr;
    }
    return garbage;
}

Garbage* Garbage::create(const game_logic::phantom_objects::PhantomObject& record, StarBase* starBase) {
    garbage::GarbageType type;
    if (!KIV_REPORT(starBase) || !garbage::phantomKindFromWire(record.type(), &type)) return nullptr;
    return place(
        new Garbage(record.uid(), type, starBase, cellOf(record.position().x(), record.position().y())));
}

Garbage* Garbage::createNew(int type, StarBase* starBase, const math::Vec2& cell) {
    if (!KIV_REPORT(type >= 0 && type < numGarbageTypes) || !KIV_REPORT(starBase)) return nullptr;
    return place(new Garbage(0, type, starBase, cell));
}

void Garbage::destroy(Garbage* garbage) {
    if (!garbage) return;
    Process::destroy(garbage->mRemoveProcess);
    if (StarBase* starBase = garbage->getStarBase()) starBase->removeGarbage(garbage);
    delete garbage;
}

bool Garbage::hasDrone() const {
    return mRemoveProcess && !mRemoveProcess->isCancelled() && mRemoveProcess->hasDrone();
}

int Garbage::droneUID() const {
    return hasDrone() ? mRemoveProcess->getDroneUID() : -1;
}

bool Garbage::loadRemoveProcess(const game_logic::garbage::RemoveGarbageProcess& record) {
    Process* process = Process::create(Process::RemoveGarbage, mStarBase, this);
    if (!process) return false;
    if (process->getType() != Process::RemoveGarbage ||
        !static_cast<RemoveGarbageProcess*>(process)->load(&record)) {
        Process::destroy(process);
        return false;
    }
    mRemoveProcess = process;
    return true;
}

bool Garbage::onRemoveProcessFinished(Process* removeGarbageProcess) {
    if (!KIV_REPORT(removeGarbageProcess && mRemoveProcess == removeGarbageProcess)) return false;
    mRemoveProcess = nullptr;
    StarBase* starBase = mStarBase;
    if (!starBase) return true;
    if (mCrystals > 0) starBase->addCrystals(mCrystals, "garbage removed");
    if (GameAPIEventHandler* handler = starBase->getEventHandler()) handler->onGarbageRemoved(this);
    starBase->addExpForTime(getInfo_removeTime(mType));
    destroy(this);
    return true;
}

int Garbage::getInfo_removeTime(int type) {
    if (type < 0 || type >= numGarbageTypes) return 0;
    const plist::Elem time = config::get(config::getIndexByName("garbage"))
                                 .getElement(garbage::garbageTypeName(type))
                                 .getElement("remove_time");
    return game_tools::parseConfigTimeStr(time.isValid() ? time.getString("") : "");
}

int Garbage::typeToProto(int type) {
    if (!KIV_REPORT(type >= 0 && type < numGarbageTypes)) return 0;
    return type + 1;
}

} // namespace gameAPI
