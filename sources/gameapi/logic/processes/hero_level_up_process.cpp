/*
 * Supplies what the shared research process needs to know about heroes: the current level, the
 * level-up time and the bound of the types, all but the last looked up through the star base.
 * Cancelling and completing both end in one call on the owner's headquarters, where the flag tells
 * them apart. An owner without a headquarters part is passed over silently.
 */
#include "sources/gameapi/logic/processes/hero_level_up_process.h"

#include "native/core/assert.h"
#include "proto/builds.pb.h"
#include "sources/gameapi/logic/buildings/building_kinds.h"
#include "sources/gameapi/logic/heroes/heroes.h"
#include "sources/gameapi/logic/starbase/star_base.h"

namespace gameAPI {

namespace {

const ResearchKind kHeroLevelUp = {Hero::numTypes,
                                   "hq",
                                   "mHeroType == Hero::numTypes",
                                   "heroType < Hero::numTypes",
                                   "heroType < Hero::numTypes && level > 0",
                                   "mHeroType < Hero::numTypes"};

Headquarters* headquartersOf(Building* building) {
    return building ? building->getHeadquarters() : nullptr;
}

} // namespace

HeroLevelUpProcess::HeroLevelUpProcess(StarBase* starBase, BaseObject* owner)
    : ResearchProcess(starBase, owner, kHeroLevelUp) {}

// Writes *level only on success; a missing base or hero is reported and leaves the caller's value
// alone.
bool HeroLevelUpProcess::currentLevel(int type, int* level) const {
    Hero* hero = mStarBase ? mStarBase->getHeroesInventory()->getHeroByType(type) : nullptr;
    if (!KIV_REPORT(hero)) return false;
    *level = hero->getLevel();
    return true;
}

int HeroLevelUpProcess::durationOf(int type, int level) const {
    return mStarBase ? mStarBase->getHeroLevelUpTime(type, level) : 0;
}

bool HeroLevelUpProcess::cancel() {
    // A repeated cancel stops here, so the headquarters hears of it once; Process::cancel sets the
    // mark before that call.
    if (mCancelled) return true;
    Process::cancel();
    if (Headquarters* hq = headquartersOf(ownerBuilding())) hq->onHeroLevelUpProcessEnded(this, true);
    return true;
}

void HeroLevelUpProcess::complete() {
    if (Headquarters* hq = headquartersOf(ownerBuilding())) hq->onHeroLevelUpProcessEnded(this, false);
}

bool HeroLevelUpProcess::load(const game_logic::builds::ResearchHeroProcess& record) {
    return loadResearch(Hero::typeFromProto(record.hero_type()), record.process_data());
}

} // namespace gameAPI
