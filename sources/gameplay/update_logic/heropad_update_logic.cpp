/*
 * Keeps a registry of the hero pads in play and times the release of defending heroes during an
 * attack. A pad enters the registry when it is built and leaves it when it goes out of play or,
 * failing that, in its destructor. herospawn::init takes its limits from the battle model and, in
 * an attack, installs the step and the event callback; the step gathers time and starts passes
 * that ask the pads' scripts for heroes. Each pad counts what it ever sent out, while the shared
 * state counts the heroes out now and drops with each death.
 */
#include "sources/gameplay/update_logic/heropad_update_logic.h"

#include "native/core/assert.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/vary.h"
#include "sources/gameplay/update_logic/battle_model.h"
#include "sources/gameplay/update_logic/hero_update_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Hero pads

std::vector<HeropadUpdateLogic*> HeropadUpdateLogic::msHeroPads;

HeropadUpdateLogic::HeropadUpdateLogic(GamePosition* position) : BuildingUpdateLogic(position) {
    msHeroPads.push_back(this);
}

HeropadUpdateLogic::~HeropadUpdateLogic() {
    // After onLeavePlay the pad is off the list already, and a second leaveRegistry would report a
    // missing entry.
    if (!hasLeftPlay()) leaveRegistry();
}

void HeropadUpdateLogic::onLeavePlay() {
    leaveRegistry();
    BuildingUpdateLogic::onLeavePlay();
}

void HeropadUpdateLogic::leaveRegistry() {
    auto it = std::find(msHeroPads.begin(), msHeroPads.end(), this);
    // Erasing keeps the order of the other pads but moves later ones down by one, so an index does
    // not stay valid once a pad leaves.
    if (KIV_REPORT_MSG(it != msHeroPads.end(), "it != msHeroPads.end()")) msHeroPads.erase(it);
}

void HeropadUpdateLogic::applyModules() {
    // The count is assigned and not added to, so a repeated call still leaves 1. For a pad whose
    // size is 1, hasSpawned(1) then holds and spawnPass passes it over.
    if (hero_battle::model().isHeroPad(getBuildingUID()) && hero_battle::model().padHasHero(getBuildingUID()))
        mSpawnedHeroes = 1;
}

// The script's spawn may write the defender's record, which counted it already.
bool HeropadUpdateLogic::spawnHero() {
    // Shows whether the script counted the hero itself through countSpawn. From 1, a script that
    // counted leaves 2 and nothing is added; one that did not leaves 1, which is raised to 2 here.
    const int32_t before = mSpawnedHeroes;
    if (!battle::call(getLuaObject(), "spawnHero")) return false;
    if (mSpawnedHeroes == before) ++mSpawnedHeroes;
    return true;
}

int HeropadUpdateLogic::getHeroPadsCount() {
    return int(msHeroPads.size());
}

HeropadUpdateLogic* HeropadUpdateLogic::getHeroPad(int index) {
    if (!KIV_REPORT_MSG(index >= 0 && index < int(msHeroPads.size()),
                        "index >= 0 && index < (int)msHeroPads.size()"))
        return nullptr;
    return msHeroPads[size_t(index)];
}

HeropadUpdateLogic* HeropadUpdateLogic::getHeroPadByHeroType(int heroType) {
    for (HeropadUpdateLogic* pad : msHeroPads) {
        const int uid = pad->getBuildingUID();
        // The first match in registry order wins. The model is asked for a hero type only after it
        // has confirmed the UID as a hero pad.
        if (hero_battle::model().isHeroPad(uid) && hero_battle::model().getPadHeroType(uid) == heroType)
            return pad;
    }
    return nullptr;
}

// Hero spawn

namespace herospawn {
namespace {

// The state of one battle's spawn. init replaces it whole, while shutdown clears only the two
// flags, so the counts and limits can still be read afterwards.
struct State {
    bool hasBase = false;
    bool active = false;
    int defenderLimit = 0;
    float spawnDelay = 1.0f;
    int spawnedCount = 0;
    float spawnTimer = 0.0f;
};

State gState;

constexpr int kVaryQueue = 9;
constexpr uint8_t kEventAttackStarted = 133;

// One spawn per pad at most, in registry order, while places are free.
void spawnPass() {
    const int count = HeropadUpdateLogic::getHeroPadsCount();
    for (int i = 0; i < count; ++i) {
        HeropadUpdateLogic* pad = HeropadUpdateLogic::getHeroPad(i);
        // Scripts run inside this loop and may take pads out of play, so an index below the count
        // read at the start can turn up null.
        if (!pad) continue;
        const int uid = pad->getBuildingUID();
        if (!hero_battle::model().isHeroPad(uid)) continue;
        // The script is asked last, because asking already brings a hero out. With a limit of 3, 2
        // heroes out and three unused pads, the first success makes 3 and the other pads are not
        // asked.
        if (gState.spawnedCount < gState.defenderLimit &&
            !pad->hasSpawned(hero_battle::model().getPadHeroesSize(uid)) && pad->spawnHero())
            ++gState.spawnedCount;
    }
}

} // namespace

void init() {
    // Must come before the reset: the active flag is what tells shutdown to remove the installed
    // handlers, and a fresh State would lose it.
    if (gState.active) shutdown();
    gState = State();
    if (!hero_battle::model().hasStarBase()) return;
    gState.hasBase = true;
    const int owned = std::max(0, hero_battle::model().getOwnedHeroesCount());
    // With 5 heroes owned and a maximum of 3 the limit is 3; a negative owned count was raised to
    // 0 above.
    gState.defenderLimit = std::min(owned, hero_battle::model().getMaxHeroesInDefend());
    float delay = hero_battle::model().getDefendersSpawnDelay();
    // A delay that is not a positive number would run a pass in every step.
    if (!(delay > 0.0f) || !std::isfinite(delay)) {
        // The negated comparison also catches NaN, which fails every ordering test; infinity needs
        // the separate finite check.
        KIV_LOG_ERROR("herospawn::init: refused the spawn delay %g\n", double(delay));
        delay = 1.0f;
    }
    gState.spawnDelay = delay;
    // Outside an attack the limit and delay stay readable, but no handler is installed and
    // isActive stays false.
    if (hero_battle::model().getBaseMode() != hero_battle::kModeAttack) return;
    const bool res = vary::addVaryHandler(&update, kVaryQueue);
    KIV_REPORT_MSG(res, "res");
    event::registerCallback(kEventAttackStarted, &onAttackStarted);
    gState.active = true;
}

void update(float dt) {
    if (!gState.hasBase || battle::model().getAttackStatus() != battle::sBattle) return;
    gState.spawnTimer += dt;
    if (gState.spawnTimer >= gState.spawnDelay && gState.spawnedCount < gState.defenderLimit) {
        spawnPass();
        // Subtracting keeps the remainder: a delay of 1.0 and a timer of 1.05 carry 0.05 into the
        // next wait. Time also adds up while no place is free, so a place that opens may be filled
        // without a new full wait.
        gState.spawnTimer -= gState.spawnDelay;
        std::printf("Spawn ==\n");
    }
}

void onAttackStarted(uint8_t eventId, void*) {
    if (eventId != kEventAttackStarted) return;
    int sum = 0;
    const int count = HeropadUpdateLogic::getHeroPadsCount();
    for (int i = 0; i < count; ++i)
        if (HeropadUpdateLogic* pad = HeropadUpdateLogic::getHeroPad(i)) sum += pad->getSpawnedHeroes();
    // Heroes already out when the attack starts take up places too: pads that sent 1, 0 and 2 give
    // 3. The sum replaces the old count, so nothing is counted twice.
    gState.spawnedCount = sum;
}

int onDefenderKilled() {
    // Frees a place for a later pass. The pad's own count stays as it was, so a pad that has sent
    // all its heroes does not replace the fallen one.
    return --gState.spawnedCount;
}

void shutdown() {
    // Handlers are removed only if init installed them; a second call just clears the flags again.
    if (gState.active) {
        event::unregisterCallback(kEventAttackStarted, &onAttackStarted);
        vary::removeVaryHandler(&update);
    }
    gState.active = false;
    gState.hasBase = false;
}

int getDefenderLimit() {
    return gState.defenderLimit;
}
float getSpawnDelay() {
    return gState.spawnDelay;
}
int getSpawnedCount() {
    return gState.spawnedCount;
}
float getSpawnTimer() {
    return gState.spawnTimer;
}
bool isActive() {
    return gState.active;
}

} // namespace herospawn
