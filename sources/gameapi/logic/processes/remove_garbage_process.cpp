/*
 * Runs the countdown for removing garbage and hands the finished process to the garbage object.
 * The constructor takes the duration from the garbage type, and a load then reads the record's
 * times over it.
 */
#include "sources/gameapi/logic/processes/remove_garbage_process.h"

#include "native/core/assert.h"
#include "proto/garbage.pb.h"
#include "sources/gameapi/logic/garbage/garbage.h"

namespace gameAPI {

namespace {

Garbage* garbageOf(BaseObject* owner) {
    return owner && owner->getObjectType() == BaseObject::otGarbage ? static_cast<Garbage*>(owner) : nullptr;
}

} // namespace

RemoveGarbageProcess::RemoveGarbageProcess(StarBase* starBase, BaseObject* owner)
    : TimedProcess(starBase, owner, true) {
    // A negative configured time becomes 0; an owner that is not garbage leaves the duration at 0.
    if (Garbage* garbage = garbageOf(owner))
        mDuration = std::max(0, Garbage::getInfo_removeTime(garbage->getType()));
}

float RemoveGarbageProcess::getRemainingTime() const {
    // Whole seconds run; NaN counts as none.
    const int64_t elapsed = mElapsed >= 1.0f ? (mElapsed < 2147483520.0f ? int64_t(mElapsed) : INT32_MAX) : 0;
    // With a duration of 10 and 3.7 elapsed, 3 whole seconds count and 7 remain.
    return float(std::clamp<int64_t>(int64_t(mDuration) - elapsed, 0, mDuration));
}

void RemoveGarbageProcess::complete() {
    if (Garbage* garbage = garbageOf(mOwner)) garbage->onRemoveProcessFinished(this);
}

bool RemoveGarbageProcess::load(const game_logic::garbage::RemoveGarbageProcess* record) {
    if (!KIV_REPORT_MSG(record, "info")) return false;
    readRecord(record->process_data());
    return true;
}

} // namespace gameAPI
