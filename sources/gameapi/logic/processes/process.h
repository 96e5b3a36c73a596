// Timed processes of a star base: the common base of every kind, its factory over a table of
// makers, registration with the star base, drone binding, the finish-now price and cancelling.
#pragma once

#include "sources/gameapi/logic/baseobject/base_object.h"

namespace game_logic::processes {
class ProcessData;
}

namespace gameAPI {

class Building;

class Process : public BaseObject {
public:
    enum Type {
        Upgrade = 0,
        Mining,
        ProductionUnit,
        UpgradeUnit,
        StarPortShipUpgrade,
        RemoveGarbage,
        LimitedTime,
        MercTime,
        ProductionTech,
        UpgradeTech,
        HeroLevelUp,
        HeroRepair,
        numProcessTypes
    };

    // Makes a process of one kind for (starBase, owner). Every kind has its class's maker;
    // another maker replaces it, null puts the class's own back.
    typedef Process* (*Maker)(StarBase* starBase, BaseObject* owner);
    static void registerMaker(int type, Maker maker);

    Process(StarBase* starBase, BaseObject* owner, bool needsDrone);

    // The process of the kind, registered with the star base; null without a star base.
    static Process* create(int type, StarBase* starBase, BaseObject* owner);
    // The factory: null for a kind outside the table, a missing owner or star base. A process
    // the star base cannot register is deleted: null.
    static Process* makeProcess(int type, StarBase* starBase, BaseObject* owner);
    // Ends the process now (it leaves the base's list) and frees it at the safe point; null-safe,
    // nothing once its end has run.
    static void destroy(Process* process);
    // True while the star base holds the process under the registration number: a script told
    // of a change may have ended it. Reads nothing of a process the base no longer holds.
    static bool isLive(const StarBase* starBase, const Process* process, uint64_t serial);

    int getObjectType() const override { return otProcess; }
    virtual Type getType() const = 0;
    virtual bool setOwner(BaseObject* owner);
    // Advances by dt seconds; false once the process is over (completed or cancelled).
    virtual bool update(float dt) = 0;
    virtual bool canFinishNow() const = 0;
    // Crystals to finish now: -1 when it cannot be finished now, 0 when free.
    virtual int getFinishNowPrice() const;
    virtual bool finishNow();
    virtual float getRemainingTime() const = 0;
    virtual float getTotalTime() const { return 0.0f; }
    virtual bool cancel();
    virtual void complete() = 0;

    const char* getTypeName() const;
    static const char* typeName(int type);
    // Binds a free drone when the kind needs one and none is bound yet; then checks it is known.
    // A cancelled process binds none.
    void updateDrone();
    // Forgets the bound drone: the drones call it when they release it, so it is released once.
    void dropDrone();
    // Takes the drone of a server record (none: the process needs no drone); returns the
    // record's elapsed seconds and duration, both within 0 and INT32_MAX, through the pointers.
    void readProcessData(const game_logic::processes::ProcessData& data, float* elapsed, int* duration);

    bool isCancelled() const { return mCancelled; }
    BaseObject* getOwner() const { return mOwner; }
    int getDroneUID() const { return mDroneUID; }
    bool hasDrone() const { return mHasDrone; }
    bool needsDrone() const { return mNeedsDrone; }

protected:
    friend class StarBase;
    ~Process() override = default;
    void onEnd() override;

    // The owner as a building, null for another kind of owner.
    Building* ownerBuilding() const;

    uint64_t mSerial = 0; // set by the star base when it registers the process
    // Star-base process lists that hold the process: one no list holds is added without a search.
    int mListings = 0;
    int mDroneUID = -1;
    bool mHasDrone = false;
    bool mNeedsDrone;
    BaseObject* mOwner;
    bool mCancelled = false;
};

} // namespace gameAPI
