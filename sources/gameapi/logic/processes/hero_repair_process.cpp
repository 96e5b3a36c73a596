/*
 * Runs a hero's repair as a timed process whose length is worked out once, from a server time to a
 * number of seconds. A checked start and an unchecked init both lead to the same fields, and the
 * end is handed to the owner's headquarters. The hero type doubles as the state: while it is out
 * of range the process is not runnable.
 */
#include "sources/gameapi/logic/processes/hero_repair_process.h"

#include "native/core/assert.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "sources/gameapi/logic/buildings/building_kinds.h"
#include "sources/gameapi/logic/heroes/heroes.h"
#include "sources/gameapi/logic/starbase/star_base.h"

#include <algorithm>
#include <cmath>

namespace gameAPI {

namespace {

bool validHeroType(int type) {
    return type >= 0 && type < Hero::numTypes;
}

} // namespace

// Hero::numTypes means that no hero is set yet; start insists on it, so a repair under way cannot
// be replaced through start.
HeroRepairProcess::HeroRepairProcess(StarBase* starBase, BaseObject* owner)
    : TimedProcess(starBase, owner, false), mHeroType(Hero::numTypes) {}

bool HeroRepairProcess::isRunnable() const {
    return validHeroType(mHeroType);
}

float HeroRepairProcess::getRemainingTime() const {
    KIV_REPORT_MSG(isRunnable(), "mHeroType < Hero::numTypes");
    return TimedProcess::getRemainingTime();
}

void HeroRepairProcess::complete() {
    Building* building = ownerBuilding();
    if (Headquarters* hq = building ? building->getHeadquarters() : nullptr)
        hq->onHeroRepairProcessFinished(this);
}

bool HeroRepairProcess::start(int heroType, int64_t finishRepairTimestamp) {
    KIV_REPORT_MSG(mOwner, "hq");
    if (!KIV_REPORT_MSG(mHeroType == Hero::numTypes, "mHeroType == Hero::numTypes")) return false;
    if (!KIV_REPORT_MSG(validHeroType(heroType), "heroType < Hero::numTypes")) return false;
    if (!KIV_REPORT(finishRepairTimestamp > GSProtocol::getServerTimeCurrent())) return false;
    Hero* hero = mStarBase ? mStarBase->getHeroesInventory()->getHeroByType(heroType) : nullptr;
    if (!KIV_REPORT(hero)) return false;
    init(heroType, finishRepairTimestamp);
    return true;
}

void HeroRepairProcess::shorten(float seconds) {
    // The negated test also turns NaN away, which a plain seconds <= 0 would let through.
    if (!(seconds > 0.0f) || !std::isfinite(seconds)) return;
    const float duration = float(std::max(mDuration, 0));
    // Bounded by the duration: 95.5 of 100 seconds run plus 10 gives 100, not 105.5. A negative or
    // NaN elapsed time counts as 0.
    mElapsed = std::min((mElapsed > 0.0f ? mElapsed : 0.0f) + seconds, duration);
}

void HeroRepairProcess::setHero(Hero* hero) {
    mHero = luaKiv::attachObject(hero);
}

Hero* HeroRepairProcess::getHero() const {
    return static_cast<Hero*>(luaKiv::resolveHandle(mHero));
}

void HeroRepairProcess::init(int heroType, int64_t finishRepairTimestamp) {
    const bool valid = validHeroType(heroType);
    KIV_REPORT_MSG(valid, "heroType < Hero::numTypes");
    mHeroType = valid ? heroType : Hero::numTypes;
    mElapsed = 0.0f;
    // Subtracted in 64 bits and clamped before narrowing: an end at 1600 seen at 1000 gives 600,
    // an end already past gives 0.
    mDuration =
        int(std::clamp<int64_t>(finishRepairTimestamp - GSProtocol::getServerTimeCurrent(), 0, INT32_MAX));
}

} // namespace gameAPI
