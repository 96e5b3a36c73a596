/*
 * Passes the game speed to the timed queues, and keeps the count of defender heroes together with
 * the hook told of each death.
 */
#include "sources/gameplay/game.h"

#include "native/core/seams.h"
#include "native/core/vary.h"

namespace game {

namespace {
int sDefenderHeroesOnField = 0;
seams::Slot<void (*)()> sDefenderHeroDiedHook({"game::setDefenderHeroDiedHook", seams::kProgram,
                                               seams::kScene, "the game shell (game::init)"});
} // namespace

void setGameSpeed(int speed) {
    for (int queue : kTimedQueues)
        vary::setTimeScale(queue, float(speed));
}

int getDefenderHeroesOnField() {
    return sDefenderHeroesOnField;
}

void setDefenderHeroesOnField(int count) {
    sDefenderHeroesOnField = count;
}

void defenderHeroDied() {
    // The floor at 0 guards only the count; the hook runs even when the count was already 0.
    if (sDefenderHeroesOnField > 0) --sDefenderHeroesOnField;
    if (sDefenderHeroDiedHook) sDefenderHeroDiedHook();
}

void setDefenderHeroDiedHook(void (*hook)()) {
    sDefenderHeroDiedHook = hook;
}

} // namespace game
