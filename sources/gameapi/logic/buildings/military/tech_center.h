// The tech centres: the levels of the technologies, the store of produced charges, the charge
// production queue and the one research they run.
#pragma once

#include "sources/gameapi/logic/buildings/building_class.h"
#include "sources/gameapi/logic/buildings/military/research.h"
#include "sources/gameapi/logic/technology/techs.h"

#include <vector>

namespace gameAPI {

// A declaration is enough for holding the pointer, but not for converting it to Process*. The
// inline functions below therefore go through processOf(), which is defined where the full type is
// known.
class ProductionTechProcess;

class TechCenter : public Building {
public:
    // The places an entry takes are not kept with it; placesOf() works them out from the
    // technology's current level when asked.
    struct StoredTech {
        int techType;
        int count;
    };
    TechCenter(uint32_t uid, StarBase* starBase);
    BuildingType getBuildingType() const override { return btTechCenter; }
    TechCenter* getTechCenter() override { return this; }
    bool hasDrone() const override;
    int droneUID() const override;
    // The levels of the record (researcher: this kind or the ground kind) and, on the own base,
    // the store, the production queue and the running research; a bad entry is logged and
    // skipped.
    bool load(const game_logic::builds::Build& info) override;
    // Has to run after the building's level changes, or the capacity and the research keep the
    // values of the old level.
    void updateLevelParams() override;

    // Levels.
    int getTechLevel(int techType) const { return mResearch.getLevel(techType); }
    // The level for the whole base: the first tech centre, or on a base without one the first
    // space tech centre; 0 without either.
    static int getTechCurrentLevel(int techType, StarBase* starBase);
    bool isTechAvailable(int techType) const { return mResearch.isAvailable(techType); }
    bool isTechUpgradeAvailable(int techType) const { return mResearch.isUpgradeAvailable(techType); }
    bool setTechLevel(int techType, int level) { return mResearch.setLevel(techType, level); }
    bool applyTechLevel(int techType, int level) { return setTechLevel(techType, level); }

    // Store.
    bool addTechToStore(int techType, int count);
    bool removeTechFromStore(int techType, int count);
    bool hasTechInStore(int techType, int count) const;
    bool canAddTechToStore(int techType, int count);
    int getStoredTechIndex(int techType) const;
    int getNumStoredTechs() const { return int(mStoredTechs.size()); }
    int getStoredTechType(int index) const;
    int getStoredTechCount(int index) const;
    int getStoredTechsSpaceSize();
    int getTotalCapacity() const { return mTotalCapacity; }
    // Can be negative, when a loaded store exceeds the capacity or the charges now take more
    // places: capacity 20 with 24 used gives -4. canAddTechToStore() then refuses whatever takes
    // places.
    int getTotalFreeSpace() { return mTotalCapacity - getStoredTechsSpaceSize(); }
    static int getInfo_capacity(int level);
    static float getInfo_productionSpeedCoef(int level);
    float getProductionSpeedCoef() const { return getInfo_productionSpeedCoef(mLevel); }
    // The speed the star base divides production times by.
    virtual float getSpeedUpCoef() const { return getProductionSpeedCoef(); }
    // Reads the configuration for the present mLevel and keeps the result. load() and
    // updateLevelParams() call it, so getTotalCapacity() needs no lookup.
    void updateCapacity() { mTotalCapacity = getInfo_capacity(mLevel); }

    // Production.
    bool canAddTechToProduction(int techType, int count);
    // True also when the queue took just a part of the order. Handlers run inside, so a caller
    // must be ready for the building to be gone afterwards, even on success.
    bool addTechToProduction(int techType, int count);
    bool removeTechFromProduction(int techType, int count);
    // Refunds group by group through removeTechFromProduction(). A missing queue is reported and
    // gives false; an existing empty one gives true.
    bool cancelTechProduction();
    bool speedUpTechProduction(int seconds);
    // The video-ad speed-up of the queue.
    virtual bool speedUpProduction(int seconds) { return speedUpTechProduction(seconds); }
    bool finishProduction();
    // The question is about the whole queue as one process, and processOf() gives null when there
    // is none.
    bool canFinishProduction() { return canFinishProcess(processOf()); }
    int getNumCrystalsForFinishProduction() const { return getNumCrystalsForFinishProcess(processOf()); }
    bool hasProduction() const;
    void recalcProductionTime();
    void startProduction();
    int getProductionNumTechGroups() const;
    int getProductionTechType(int index) const;
    int getProductionTechCount(int index) const;
    int getProductionTechCountMax(int index) const;
    int getProductionTechGroupRemainedTime(int index) const;
    int getProductionCurrentTechType() const;
    int getProductionCurrentTechRemainedTime() const;
    int getProductionCurrentTechPercent() const;
    float getProductionRemainedTime() const;
    int getProductionRemainedTimeForCrystalsCost() const;
    float getProductionTotalTime() const;
    // Replaces the pointer and nothing more: a process held before is not destroyed here.
    void setProductionTechProcess(ProductionTechProcess* process) { mProductionTechProcess = process; }

    // Research.
    bool isTechUpgrading() const { return mResearch.isUpgrading(); }
    int getUpgradingTechType() const { return mResearch.getUpgradingType(); }
    bool canTechUpgrade(int techType) { return mResearch.canUpgrade(techType); }
    bool startTechUpgrade(int techType) { return mResearch.startUpgrade(techType); }
    bool cancelTechUpgrade() { return mResearch.cancelUpgrade(); }
    bool finishTechUpgrade() { return mResearch.finishUpgrade(); }
    bool finishTechUpgradeByOffer() { return mResearch.finishUpgradeByOffer(); }
    bool canFinishTechUpgrade() { return mResearch.canFinishUpgrade(); }
    int getNumCrystalsForFinishTechUpgrade() const { return mResearch.getNumCrystalsForFinishUpgrade(); }
    int getTechUpgradePercent() const { return mResearch.getUpgradePercent(); }
    float getTechUpgradeRemainedTime() const { return mResearch.getUpgradeRemainedTime(); }
    int getNumCrystalsForUpgradeTechInstantly(int techType) {
        return mResearch.getNumCrystalsForUpgradeInstantly(techType);
    }
    bool canUpgradeTechInstantly(int techType) { return mResearch.canUpgradeInstantly(techType); }
    bool upgradeTechInstantly(int techType) { return mResearch.upgradeInstantly(techType); }
    virtual bool onUpgradeTechProcessFinished(Process* upgradeTechProcess);

    // Developer edits.
    bool dev_setTechLevel(int techType, int level) { return mResearch.dev_setLevel(techType, level); }
    bool dev_increaseTechLevel(int techType) { return mResearch.dev_changeLevel(techType, 1, -1); }
    bool dev_decreaseTechLevel(int techType) { return mResearch.dev_changeLevel(techType, -1, -1); }
    bool dev_finishProduction();
    bool dev_finishTechUpgrade() { return mResearch.dev_finishUpgrade(-1); }

    // Still destroyed by onEnd() if it is set then. As it can turn null during a call that ends
    // the queue, read it again after such a call instead of keeping a copy.
    ProductionTechProcess* mProductionTechProcess = nullptr; // the queue clears it when it ends

protected:
    void onEnd() override;

    Process* processOf() const;
    // Not const, as it passes the base on to getTechCurrentLevel(), and the store functions that
    // use it are not const either.
    int placesOf(int techType);

    // Declared before the store and the capacity and therefore constructed before them, with a
    // pointer to this building. Its constructor must not read those members through that pointer.
    Research mResearch;
    std::vector<StoredTech> mStoredTechs;
    // Stays 0 until load() or updateLevelParams() has run, so a building just constructed has no
    // free space.
    int mTotalCapacity = 0;

protected:
    friend class luaKiv::SafeDelete;
    // Protected, so outside code cannot delete a centre directly; the friend class above has the
    // access to do it.
    ~TechCenter() override = default;
};
// The space kind takes over the store, the queue and the research from TechCenter.
// getTechCurrentLevel() turns to it when a base has no ground centre.
KIV_BUILDING_CLASS(SpaceTechCenter, TechCenter, btSpaceTechCenter)

} // namespace gameAPI
