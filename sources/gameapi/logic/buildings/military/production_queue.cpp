/*
 * Answers questions about a production queue that may be absent, and speeds up or finishes it for
 * its owner building. Most readers go through require, which reports a null queue, and then return
 * a neutral value. The two changing calls first move the process through the owner and send the
 * server action only when that succeeded.
 */
#include "sources/gameapi/logic/buildings/military/production_queue.h"

#include "native/core/assert.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace gameAPI {
namespace production_queue {

// Reporting does not stop the call: null is handed back, and the caller picks its fallback.
const ProductionProcess* require(const ProductionProcess* queue, const char* missingText) {
    KIV_REPORT_MSG(queue, missingText);
    return queue;
}

// No report here: an absent queue simply counts as having no groups.
int numGroups(const ProductionProcess* queue) {
    return queue ? queue->getQueueSize() : 0;
}

int groupType(const ProductionProcess* queue, int index, int noType, const char* missingText) {
    int type = noType, count = 0;
    // The type is used only when getItemAt succeeds, so a value it may have written before failing
    // is not returned; the count is dropped.
    if (require(queue, missingText) && queue->getItemAt(index, type, count)) return type;
    return noType;
}

int groupCount(const ProductionProcess* queue, int index, const char* missingText) {
    return require(queue, missingText) ? queue->getCountAt(index) : 0;
}

int groupCountMax(const ProductionProcess* queue, int index, const char* missingText) {
    return require(queue, missingText) ? queue->getCountMaxAt(index) : 0;
}

int groupRemainedTime(const ProductionProcess* queue, int index, const char* missingText) {
    return require(queue, missingText) ? std::max(queue->getGroupRemainingTime(index), 0) : 0;
}

int currentType(const ProductionProcess* queue, int noType, const char* missingText) {
    return require(queue, missingText) ? queue->getCurrentItemType() : noType;
}

int currentRemainedTime(const ProductionProcess* queue, const char* missingText) {
    return require(queue, missingText) ? queue->getCurrentItemRemainingTime() : 0;
}

int currentPercent(const ProductionProcess* queue, const char* missingText) {
    if (!require(queue, missingText) || queue->getCurrentIndex() < 0) return 0;
    const int64_t total = queue->getCurrentItemTime();
    const int64_t left = queue->getCurrentItemRemainingTime();
    // With a total of 40 and 10 left this is 30 * 100 / 40 = 75. A total of 0 is divided by 1
    // instead, and more time left than the total gives 0, not a negative percent.
    return int(std::clamp<int64_t>((total - left) * 100 / std::max<int64_t>(total, 1), 0, 100));
}

float remainedTime(const ProductionProcess* queue, const char* missingText) {
    return require(queue, missingText) ? queue->getRemainingTime() : 0.0f;
}

float totalTime(const ProductionProcess* queue, const char* missingText) {
    return require(queue, missingText) ? queue->getTotalProductionTime() : 0.0f;
}

int speedUpSeconds(const ProductionProcess* queue, int seconds) {
    if (!queue || seconds < 1) return 0;
    // With 12.3 seconds left the limit is 13: a request for 60 gives 13, a request for 5 stays 5.
    // Rounding up lets a step cover the last fraction of a second.
    const float left = std::ceil(queue->getRemainingTime());
    return left >= 1.0f ? int(std::min(float(seconds), left)) : 0;
}

bool speedUp(Building* owner, ProductionProcess* queue, int seconds, int action) {
    const int step = speedUpSeconds(queue, seconds);
    // Read before the process moves, so the message below does not need the owner any more.
    const int uid = int(owner->getUID());
    if (step < 1 || !owner->speedUpProcess(queue, step)) return false;
    // Carries the shortened step, not the seconds asked for, so the server hears of what was
    // really applied.
    protocol::starBaseAction(action,
                             {protocol::Param("objUID", uid), protocol::Param("count_seconds", step)});
    return true;
}

bool finish(Building* owner, ProductionProcess* queue, int action) {
    StarBase* base = owner->getStarBase();
    const int uid = int(owner->getUID());
    // Without a base nothing is finished, because the player whose counter may change is reached
    // through it.
    if (!base || !owner->finishProcess(queue)) return false;
    PlayerInfo* player = base->getPlayerInfo();
    // Lowered only after a successful finish, and not below 0.
    if (player->getForceUnitCounter() > 0) player->setForceUnitCounter(player->getForceUnitCounter() - 1);
    protocol::starBaseAction(action, {protocol::Param("objUID", uid)});
    return true;
}

} // namespace production_queue
} // namespace gameAPI
