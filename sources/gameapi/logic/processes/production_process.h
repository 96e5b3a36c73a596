// A production queue: orders of item types made one item after another and delivered to the
// owner's store. The units of a star port and the technology charges of a tech centre are its
// two kinds. The entries live in a fixed array, so running the queue allocates nothing.
#pragma once

#include "native/tools/simple_array.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/processes/process.h"

#include <cstdint>

namespace gameAPI {

// One order: items of a type still to make, the first of them in production when current.
struct ProductionEntry {
    int type;
    int count;
    int countMax; // raised by orders, lowered by removals, not by production
    float elapsed;
    int time; // seconds one item takes
};

// What differs between the queue kinds: the number of types, the texts of the checks and the
// script callbacks, each raised with the owner's uid.
struct ProductionKind {
    typedef void (GameAPIEventHandler::*Callback)(GameAPIEventHandler::UID) const;
    int numTypes;
    const char* ownerText;
    const char* typeText;
    const char* currentText;
    const char* removeText;
    Callback onStart;
    Callback onItem;
    Callback onFinish;
};

class ProductionProcess : public Process {
public:
    static constexpr uint32_t kCapacity = 16;
    static constexpr int kMaxQueuedItems = 84 * 84; // a queue's items, all entries: what one army drop places

    ProductionProcess(StarBase* starBase, BaseObject* owner, const ProductionKind& kind);

    bool update(float dt) override;
    bool canFinishNow() const override { return hasProduction(); }
    int getFinishNowPrice() const override;
    // Delivers every item the owner's store takes (the rest is dropped) and deletes the queue.
    bool finishNow() override;
    float getRemainingTime() const override;
    void complete() override {}

    // An order beyond kMaxQueuedItems is cut to what is left (logged); with nothing left it is refused.
    // added (optional) receives how many items were queued.
    bool addToQueue(int type, int count, int* added = nullptr);
    // Takes items of a type out; asked for more than the entry holds it takes what it holds.
    // removed (optional) receives how many items were taken.
    bool removeFromQueue(int type, int count, int* removed = nullptr);
    int getCurrentIndex() const; // -1 when none
    int getCurrentItemTime() const;
    int getCurrentItemRemainingTime() const;
    int getCurrentItemType() const; // numTypes when none
    int getCountAt(int index) const;
    int getCountMaxAt(int index) const;
    bool getItemAt(int index, int& type, int& count) const;
    // Seconds until the entry's last item is made: the current entry counts its item in
    // production by its remaining time.
    int getGroupRemainingTime(int index) const;
    unsigned getTotalCount() const;
    bool hasProduction() const { return getTotalCount() > 0; }
    float getTotalProductionTime() const;
    void recalcProductionTime();
    bool startProduction();
    int getFinishSeconds() const;
    bool isProductionInProgress() const { return mProductionInProgress; }
    uint32_t getStartTime() const { return mStartTime; }
    int getQueueSize() const { return int(mProductionQueue.size()); }

protected:
    // Seconds one item of the type takes at its current level.
    virtual int itemTime(int type) const = 0;
    // One item into the owner's store; false when the store refuses it.
    virtual bool deliver(int type) = 0;
    // Tells the quests that an item was made.
    virtual void reportProduced(int) {}
    // The seconds that are priced for finishing now.
    virtual int pricedSeconds(int seconds) const = 0;
    // The owner as the kind's building part, its queue pointer and uid.
    virtual bool hasOwnerPart() const = 0;
    virtual void clearOwnerPointer() = 0;
    // The unit queue waits for its turn among the star ports and hands it on.
    virtual bool waitsForTurn() const { return false; }
    virtual void onStarted() {}
    virtual void passTurn() {}
    // The orders of the owner's record (ok: all of them were read), then the record's start and
    // elapsed time; the record may be missing.
    template <class Entries>
    bool loadEntries(const Entries& entries, bool ok, const game_logic::processes::ProcessData* data) {
        for (const auto& entry : entries)
            ok = addToQueue(entry.type, int(entry.count < uint32_t(INT32_MAX) ? entry.count : INT32_MAX)) &&
                 ok;
        return loadTiming(data) && ok;
    }

private:
    bool loadTiming(const game_logic::processes::ProcessData* data);
    void raise(ProductionKind::Callback callback) const;
    int findEntry(int type) const;
    bool checkOrder(int type, int count) const;
    bool validIndex(int index) const;

    SimpleArray<ProductionEntry, kCapacity> mProductionQueue;
    bool mProductionInProgress = false;
    uint32_t mStartTime;
    const ProductionKind& mKind;

protected:
    friend class luaKiv::SafeDelete;
    ~ProductionProcess() override = default;
};

} // namespace gameAPI
