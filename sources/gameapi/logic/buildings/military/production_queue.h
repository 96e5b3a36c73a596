// The readers of a building's production queue that the star port and the tech centre share:
// each reports the queue's absence with the caller's text and answers its fallback.
#pragma once

#include "sources/gameapi/logic/processes/production_process.h"

namespace gameAPI {

class Building;

namespace production_queue {

// The queue, or null after reporting missingText.
const ProductionProcess* require(const ProductionProcess* queue, const char* missingText);
int numGroups(const ProductionProcess* queue);
int groupType(const ProductionProcess* queue, int index, int noType, const char* missingText);
int groupCount(const ProductionProcess* queue, int index, const char* missingText);
int groupCountMax(const ProductionProcess* queue, int index, const char* missingText);
int groupRemainedTime(const ProductionProcess* queue, int index, const char* missingText);
int currentType(const ProductionProcess* queue, int noType, const char* missingText);
int currentRemainedTime(const ProductionProcess* queue, const char* missingText);
// (T - R) x 100 / max(T, 1) of the item in production, within 0 and 100.
int currentPercent(const ProductionProcess* queue, const char* missingText);
float remainedTime(const ProductionProcess* queue, const char* missingText);
float totalTime(const ProductionProcess* queue, const char* missingText);
// At most seconds, and at most the queue's seconds left taken up to the next whole second;
// 0 when either is not positive.
int speedUpSeconds(const ProductionProcess* queue, int seconds);
// Advances the owner's queue by speedUpSeconds and reports them with the action ("objUID",
// "count_seconds"); false when it could not move.
bool speedUp(Building* owner, ProductionProcess* queue, int seconds, int action);
// Finishes the owner's queue for crystals; a free finish the player holds is used up. Reported
// with the action ("objUID").
bool finish(Building* owner, ProductionProcess* queue, int action);

} // namespace production_queue
} // namespace gameAPI
