#include "sources/gameplay/game.h"
#include "native/core/seams.h"

#include "native/core/vary.h"

namespace game {

namespace {
int sDefenderHeroesOnField = 0;
void (*sDefenderHeroDiedHook)() = nullptr;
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
    if (sDefenderHeroesOnField > 0) --sDefenderHeroesOnField;
    if (sDefenderHeroDiedHook) sDefenderHeroDiedHook();
}

void setDefenderHeroDiedHook(void (*hook)()) {
    sDefenderHeroDiedHook = hook;
}

namespace {
KIV_SEAM(kHeroDiedSeam, {"game::setDefenderHeroDiedHook", seams::kProgram, seams::kScene,
                         "the game shell (game::init)", [] { return sDefenderHeroDiedHook != nullptr; }});
} // namespace

} // namespace game
