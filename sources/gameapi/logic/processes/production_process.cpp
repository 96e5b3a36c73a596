/*
 * Runs a queue of orders, one entry per item type, and builds the first entry that still has
 * items. Each update adds time to that entry, delivers what is finished and carries the surplus
 * on; when nothing is left the turn is passed on, the owner part cleared and the finish event
 * raised. Derived kinds provide the item times, the delivery and the owner part, while
 * ProductionKind holds the type count, report texts and events. Handlers may change the queue or
 * end the process, so indices and references do not outlive an event.
 */
#include "sources/gameapi/logic/processes/production_process.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "proto/processes.pb.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/rules/processes_rules.h"

#include <algorithm>

namespace gameAPI {

namespace {

// Whole seconds of a non-negative time; NaN and negatives give 0.
int64_t wholeSeconds(float seconds) {
    // Also the way out for NaN, which fails every comparison.
    if (!(seconds >= 1.0f)) return 0;
    return seconds < 2147483520.0f ? int64_t(seconds) : int64_t(INT32_MAX);
}

int clampedSeconds(int64_t seconds) {
    return int(std::clamp<int64_t>(seconds, 0, INT32_MAX));
}

} // namespace

ProductionProcess::ProductionProcess(StarBase* starBase, BaseObject* owner, const ProductionKind& kind)
    : Process(starBase, owner, false),
      mStartTime(uint32_t(std::clamp<int64_t>(GSProtocol::getServerTimeCurrent(), 0, UINT32_MAX))),
      mKind(kind) {}

// Does nothing without an event handler or when the owner is not a building.
void ProductionProcess::raise(ProductionKind::Callback callback) const {
    GameAPIEventHandler* handler = mStarBase ? mStarBase->getEventHandler() : nullptr;
    Building* owner = ownerBuilding();
    if (handler && owner) (handler->*callback)(owner->getUID());
}

// One match is enough because addToQueue merges orders of the same type into one entry.
int ProductionProcess::findEntry(int type) const {
    for (uint32_t i = 0; i < mProductionQueue.size(); ++i)
        if (mProductionQueue[i].type == type) return int(i);
    return -1;
}

bool ProductionProcess::checkOrder(int type, int count) const {
    if (!KIV_REPORT_MSG(type >= 0 && type < mKind.numTypes, mKind.typeText)) return false;
    return KIV_REPORT(count > 0);
}

bool ProductionProcess::validIndex(int index) const {
    return KIV_REPORT_MSG(index >= 0 && index < int(mProductionQueue.size()),
                          "index >= 0 && index < mProductionQueue.size()");
}

// Adds up to count items and tells through added how many were taken: with room for 3, an order of
// 5 returns true and 3. A full queue or an invalid order returns false and 0.
bool ProductionProcess::addToQueue(int type, int count, int* added) {
    if (added) *added = 0;
    if (!checkOrder(type, count)) return false;
    // Computed in 64 bits and held at 0, so a queue already over the limit gives no negative room.
    const int room = int(std::max<int64_t>(0, int64_t(kMaxQueuedItems) - int64_t(getTotalCount())));
    if (count > room) {
        KIV_LOG_WARNING("A production queue holds %d items at most: an order of %d is cut to %d\n",
                        kMaxQueuedItems, count, room);
        if (room == 0) return false;
        count = room;
    }
    int index = findEntry(type);
    if (index < 0) {
        if (!KIV_REPORT(mProductionQueue.canAdd())) return false;
        mProductionQueue.add({type, 0, 0, 0.0f, std::max(0, itemTime(type))});
        index = int(mProductionQueue.size()) - 1;
    }
    ProductionEntry& entry = mProductionQueue[uint32_t(index)];
    // An entry can stand at zero items, new or emptied by finishNow; a fresh order must not
    // inherit time run for an earlier item.
    if (entry.count == 0) entry.elapsed = 0.0f;
    entry.count += count;
    // countMax counts what was ordered, not what is left, so it can outgrow count and saturates
    // instead of overflowing.
    entry.countMax = int(std::min<int64_t>(int64_t(entry.countMax) + count, INT32_MAX));
    if (added) *added = count;
    return true;
}

// Asking for more than is queued is reported, but takes what there is: 5 from an entry of 3
// removes 3.
bool ProductionProcess::removeFromQueue(int type, int count, int* removed) {
    if (removed) *removed = 0;
    if (!checkOrder(type, count)) return false;
    const int index = findEntry(type);
    if (!KIV_REPORT_MSG(index >= 0, mKind.removeText)) return false;
    ProductionEntry& entry = mProductionQueue[uint32_t(index)];
    KIV_REPORT_MSG(entry.count >= count, "mProductionQueue[i].count >= count");
    const int taken = std::min(entry.count, count);
    entry.count -= taken;
    // Removed items leave the ordered count too, so getTotalProductionTime no longer includes
    // them; delivered ones stay in it.
    entry.countMax = std::max(0, entry.countMax - taken);
    if (entry.count < 1) mProductionQueue.remove(uint32_t(index), true);
    if (removed) *removed = taken;
    return true;
}

// Skips entries with no items left; -1 means there is nothing to build.
int ProductionProcess::getCurrentIndex() const {
    for (uint32_t i = 0; i < mProductionQueue.size(); ++i)
        if (mProductionQueue[i].count > 0) return int(i);
    return -1;
}

int ProductionProcess::getCurrentItemTime() const {
    if (!KIV_REPORT(!mProductionQueue.empty())) return -1;
    const int index = getCurrentIndex();
    if (!KIV_REPORT_MSG(index >= 0, mKind.currentText)) return -1;
    return mProductionQueue[uint32_t(index)].time;
}

// Rounds the elapsed time down: 20.5 of 60 seconds run leaves 40. An empty queue is reported and
// gives -1, a queue of only emptied entries gives 0.
int ProductionProcess::getCurrentItemRemainingTime() const {
    if (!KIV_REPORT(!mProductionQueue.empty())) return -1;
    const int index = getCurrentIndex();
    if (index < 0) return 0;
    const ProductionEntry& entry = mProductionQueue[uint32_t(index)];
    return clampedSeconds(int64_t(entry.time) - wholeSeconds(entry.elapsed));
}

int ProductionProcess::getCurrentItemType() const {
    const int index = mProductionQueue.empty() ? -1 : getCurrentIndex();
    // numTypes, one past the last valid type, stands for no item.
    return index < 0 ? mKind.numTypes : mProductionQueue[uint32_t(index)].type;
}

int ProductionProcess::getCountAt(int index) const {
    return validIndex(index) ? mProductionQueue[uint32_t(index)].count : 0;
}

int ProductionProcess::getCountMaxAt(int index) const {
    return validIndex(index) ? mProductionQueue[uint32_t(index)].countMax : 0;
}

bool ProductionProcess::getItemAt(int index, int& type, int& count) const {
    if (!validIndex(index)) return false;
    type = mProductionQueue[uint32_t(index)].type;
    count = mProductionQueue[uint32_t(index)].count;
    return true;
}

int ProductionProcess::getGroupRemainingTime(int index) const {
    if (!KIV_REPORT(!mProductionQueue.empty()) || !validIndex(index)) return -1;
    const ProductionEntry& entry = mProductionQueue[uint32_t(index)];
    if (!KIV_REPORT_MSG(entry.count > 0, "mProductionQueue[index].count > 0")) return -1;
    const int64_t itemSeconds = std::max(0, itemTime(entry.type));
    if (index != getCurrentIndex()) return clampedSeconds(itemSeconds * entry.count);
    // Only the current entry has an item partly built. With 3 items of 60 seconds and 20.5 run
    // this is 60 * 2 + 40 = 160; a waiting entry of the same size gives 180.
    return clampedSeconds(itemSeconds * (entry.count - 1) + getCurrentItemRemainingTime());
}

unsigned ProductionProcess::getTotalCount() const {
    uint64_t total = 0;
    for (const ProductionEntry& entry : mProductionQueue)
        total += uint64_t(std::max(0, entry.count));
    return unsigned(std::min<uint64_t>(total, UINT32_MAX));
}

// Multiplies by the ordered count, so delivered items still count while their entry lasts: after
// one of three 60-second items it stays 180, while getRemainingTime falls to 120.
float ProductionProcess::getTotalProductionTime() const {
    float total = 0.0f;
    for (const ProductionEntry& entry : mProductionQueue)
        total += float(int64_t(entry.time) * entry.countMax);
    return total;
}

float ProductionProcess::getRemainingTime() const {
    int64_t total = 0;
    for (const ProductionEntry& entry : mProductionQueue)
        total += int64_t(entry.time) * entry.count;
    const int index = getCurrentIndex();
    if (index >= 0) total -= wholeSeconds(mProductionQueue[uint32_t(index)].elapsed);
    return float(clampedSeconds(total));
}

// Leaves the elapsed time as it is: if the new time is shorter than that, the next update delivers
// the item and carries the surplus on.
void ProductionProcess::recalcProductionTime() {
    for (ProductionEntry& entry : mProductionQueue)
        entry.time = std::max(0, itemTime(entry.type));
}

bool ProductionProcess::startProduction() {
    KIV_REPORT(!mProductionInProgress);
    if (!KIV_REPORT(getStarBase()->canChange())) return false;
    // Set before anything is told, so a handler that looks at the process finds it started.
    mProductionInProgress = true;
    onStarted();
    if (KIV_REPORT_MSG(hasOwnerPart(), mKind.ownerText)) raise(mKind.onStart);
    return true;
}

bool ProductionProcess::update(float dt) {
    if (!KIV_REPORT_MSG(hasOwnerPart(), mKind.ownerText)) return false;
    // An empty queue ends the process without a finish event.
    if (mProductionQueue.empty()) {
        clearOwnerPointer();
        return false;
    }
    // What is told of the start or of an item may change the queue, finish it, remove its owner
    // with the process or release the base: after each telling the base is watched and the process
    // looked up again, and its entry found by type.
    StarBase* const starBase = mStarBase;
    const uint64_t serial = mSerial;
    const profile::BaseWatch watch;
    const auto live = [&] { return watch.holds() && isLive(starBase, this, serial); };
    if (!mProductionInProgress) {
        // Stays alive while waiting, but dt is dropped: no waiting time is credited to the item.
        if (waitsForTurn()) return true;
        startProduction();
        if (!live()) return true;
    }
    // Items of no time that a handler orders again as each is told would keep one update going:
    // an update delivers no more than a full queue, and the time left waits for the next.
    int delivered = 0;
    while (dt > 0.0f) {
        const int index = getCurrentIndex();
        if (index < 0) return true;
        ProductionEntry& entry = mProductionQueue[uint32_t(index)];
        // For items of 10 seconds with 8 run and dt 15: 23 delivers one and leaves 13, which
        // delivers the next and leaves 3 in the one after.
        entry.elapsed += dt;
        // Checked after dt is added, so the time is stored in the entry and not lost.
        if (delivered == kMaxQueuedItems) return true;
        if (entry.elapsed < float(entry.time)) return true;
        dt = entry.elapsed - float(entry.time);
        // Copied because entry may no longer be valid once reportProduced has run.
        const int type = entry.type;
        deliver(type); // made even when the store refuses it
        ++delivered;
        reportProduced(type);
        if (!live()) return true; // ended elsewhere: not destroyed again
        bool entryDone = true;
        // The handler may have removed the entry already; the item event is raised all the same.
        if (const int at = findEntry(type); at >= 0) {
            ProductionEntry& made = mProductionQueue[uint32_t(at)];
            made.count -= 1;
            made.elapsed = 0.0f;
            entryDone = made.count <= 0;
            // Taken out before the event, so its handler sees the queue without the finished
            // entry.
            if (entryDone) mProductionQueue.remove(uint32_t(at), true);
        }
        raise(mKind.onItem);
        if (!live()) return true;
        if (!entryDone) {
            // Looked up once more after the event, and the time renewed, as the delivered item or
            // the handler may have changed how long the next takes.
            if (const int at = findEntry(type); at >= 0)
                mProductionQueue[uint32_t(at)].time = std::max(0, itemTime(type));
            continue;
        }
        // Other entries, or an order just placed by the handler, keep the production going with
        // the time left.
        if (getTotalCount() > 0) continue;
        break;
    }
    if (getTotalCount() > 0) return true;
    passTurn();
    mProductionQueue.clear();
    clearOwnerPointer();
    // Raised last, with the queue empty and the owner part cleared: the handler may end the
    // process, and no member is used afterwards.
    raise(mKind.onFinish);
    return false;
}

// Seconds to pay for after the kind's pricedSeconds has had its say; -1 when cancelled or when
// less than a whole second is left.
int ProductionProcess::getFinishSeconds() const {
    if (mCancelled) return -1;
    const int64_t seconds = wholeSeconds(getRemainingTime());
    if (seconds <= 0) return -1;
    return pricedSeconds(int(seconds));
}

int ProductionProcess::getFinishNowPrice() const {
    const int seconds = getFinishSeconds();
    return seconds < 0 ? -1 : resources::getCrystalsForTime(seconds);
}

// Delivers everything left item by item, without the item and finish events that update raises
// through mKind, then destroys the process.
bool ProductionProcess::finishNow() {
    if (!KIV_REPORT(canFinishNow())) return false;
    if (!KIV_REPORT_MSG(hasOwnerPart(), mKind.ownerText)) return false;
    // What is told of an item may change the queue or end the process with its owner: each item
    // leaves its entry before the telling, the next is found again after it, and the process is
    // looked up again. Items the store refuses go with the finished queue.
    StarBase* const starBase = mStarBase;
    const uint64_t serial = mSerial;
    for (int index = getCurrentIndex(); index >= 0; index = getCurrentIndex()) {
        ProductionEntry& entry = mProductionQueue[uint32_t(index)];
        const int type = entry.type;
        if (!deliver(type)) {
            // Gives up the rest of this type, which also lets the loop move on to the next entry.
            entry.count = 0;
            continue;
        }
        entry.count -= 1;
        reportProduced(type);
        // Already ended by a handler, so neither the turn nor the owner part is touched and
        // destroy is not called again.
        if (!isLive(starBase, this, serial)) return true;
    }
    passTurn();
    clearOwnerPointer();
    destroy(this);
    return true;
}

// The queue must be filled first, since the elapsed time goes to its current entry. Without data
// or without an item to build there is nothing to restore, which counts as success.
bool ProductionProcess::loadTiming(const game_logic::processes::ProcessData* data) {
    const int index = getCurrentIndex();
    if (!data || index < 0) return true;
    if (data->has_start_time())
        mStartTime = uint32_t(processes::productionStartTime(*data, GSProtocol::getServerTimeCurrent()));
    float elapsed = 0.0f;
    // The record's duration is not asked for, as each entry carries its own item time.
    readProcessData(*data, &elapsed, nullptr);
    // Production uses no drone, so one that readProcessData took from the record is forgotten.
    mNeedsDrone = false;
    mDroneUID = -1;
    mProductionQueue[uint32_t(index)].elapsed = elapsed;
    return true;
}

} // namespace gameAPI
