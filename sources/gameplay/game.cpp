#include "sources/gameplay/game.h"

#include "native/core/vary.h"

namespace game {

void setGameSpeed(int speed) {
    for (int queue : kTimedQueues)
        vary::setTimeScale(queue, float(speed));
}

} // namespace game
