/*
 * Starts, loads and times a research that raises an item by one level. start and loadResearch both
 * go through init, which sets type, level and duration and resets the elapsed time; derived
 * classes supply levels and durations.
 */
#include "sources/gameapi/logic/processes/research_process.h"

#include "native/core/assert.h"

namespace gameAPI {

ResearchProcess::ResearchProcess(StarBase* starBase, BaseObject* owner, const ResearchKind& kind)
    : TimedProcess(starBase, owner, true), mType(kind.numTypes), mKind(kind) {}

bool ResearchProcess::start(int type, int level) {
    KIV_REPORT_MSG(mOwner, mKind.ownerText);
    // numTypes in mType means not started, so a second start is refused here.
    if (!KIV_REPORT_MSG(mType == mKind.numTypes, mKind.notStartedText)) return false;
    if (!KIV_REPORT_MSG(type >= 0 && type < mKind.numTypes, mKind.typeText)) return false;
    int curLevel = 0;
    if (!currentLevel(type, &curLevel)) return false;
    // Widened so that the addition cannot overflow at INT32_MAX. From level 3 only 4 is accepted.
    if (!KIV_REPORT_MSG(int64_t(level) == int64_t(curLevel) + 1, "level == curLevel+1")) return false;
    init(type, level);
    return true;
}

void ResearchProcess::init(int type, int level) {
    const bool valid = type >= 0 && type < mKind.numTypes;
    KIV_REPORT_MSG(valid && level > 0, mKind.initText);
    // A bad type leaves the process not runnable, so update ends at once.
    mType = valid ? type : mKind.numTypes;
    mTargetLevel = level;
    mElapsed = 0.0f;
    const int duration = valid ? durationOf(type, level) : 0;
    mDuration = duration > 0 ? duration : 0;
}

float ResearchProcess::getRemainingTime() const {
    KIV_REPORT_MSG(isRunnable(), mKind.queryText);
    return TimedProcess::getRemainingTime();
}

bool ResearchProcess::loadResearch(int type, const game_logic::processes::ProcessData& data) {
    int curLevel = 0;
    if (!currentLevel(type, &curLevel)) return false;
    init(type, curLevel < INT32_MAX ? curLevel + 1 : curLevel);
    // Must follow init, which would zero the loaded elapsed time.
    readRecord(data);
    return true;
}

} // namespace gameAPI
