// The levels a research building keeps for its item types (units, technologies) and the one
// research it runs at a time: start, cancel, finish for crystals or by offer, instant research,
// the developer edits and the load of the levels and the running research. The unit research
// buildings and the tech centres each hold one, with the rules of their items.
#pragma once

#include "native/tools/simple_array.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"

namespace gameAPI {

class Building;
class Process;
class StarBase;

// What differs between the items: the configuration, the costs, the actions and the texts.
struct ResearchRules {
    int numTypes;
    int processKind;
    int (*maxLevel)(int type);
    int (*researcher)(int type, int level); // a building type
    int (*researcherLevel)(int type, int level);
    int (*cost)(StarBase* starBase, int type, int level);
    int (*costResource)(int type, int level);
    int (*time)(StarBase* starBase, int type, int level);
    int (*toProto)(int type);
    const char* typeParam; // the action parameter of the type
    int startAction, cancelAction, finishAction, instantAction;
    void (GameAPIEventHandler::*onStarted)(GameAPIEventHandler::UID, int) const;
    bool updatesQuests; // unit levels count for the quests
    const char* finishReason;
    const char* instantReason;
    // Assertion texts.
    const char* unknownType; // "!\"Unknown unit type!\""
    const char* typeRange;   // "unitType < units::numUnitTypes"
    const char* startCheck;  // "unitType < numUnitTypes && can"
    const char* notRunning;  // "!mUpgradeUnitProcess"
    const char* made;        // "mUpgradeUnitProcess"
    const char* upgrading;   // "isUnitUpgrading()"
    const char* finishedOwn; // "upgradeUnitProcess && mUpgradeUnitProcess == upgradeUnitProcess"
};

class Research {
public:
    struct Level {
        int type;
        int level; // 0: not yet available
    };
    static constexpr int kCapacity = 16;

    Research(Building* owner, const ResearchRules& rules) : mOwner(owner), mRules(rules) {}
    ~Research(); // releases a running research
    void end();  // the owner's end: releases a running research
    Research(const Research&) = delete;
    Research& operator=(const Research&) = delete;

    // Lists every type whose level-0 researcher is the kind, each at level 0.
    void init(int researcherKind);
    // Entries at level 0 become level 1 once the building reaches their researcher level.
    void updateLevels();
    // One level record: false (reported) for an unknown type, a level above the highest or a
    // type this building does not research (its own kind or groundKind).
    bool loadLevel(int type, int level, int groundKind);
    // Takes a loaded research process; a second one is refused (destroyed, false).
    bool adopt(Process* process);

    int getLevel(int type) const; // -1 (reported) without an entry
    bool hasType(int type) const { return find(type) >= 0; }
    bool isAvailable(int type) const;
    bool isUpgradeAvailable(int type) const;
    bool setLevel(int type, int level);
    int getNumLevels() const { return int(mLevels.size()); }
    const Level& getLevelAt(int index) const { return mLevels[uint32_t(index)]; }

    Process* getProcess() const { return mProcess; }
    Process*& processSlot() { return mProcess; } // the owner's tests attach their own
    bool isUpgrading() const;
    int getUpgradingType() const; // numTypes when none runs
    bool canUpgrade(int type);
    bool startUpgrade(int type);
    bool cancelUpgrade();
    bool finishUpgrade();
    bool finishUpgradeByOffer();
    bool canFinishUpgrade();
    int getNumCrystalsForFinishUpgrade() const;
    int getUpgradePercent() const;
    float getUpgradeRemainedTime() const;
    int getNumCrystalsForUpgradeInstantly(int type);
    bool canUpgradeInstantly(int type);
    bool upgradeInstantly(int type);
    bool onProcessFinished(Process* process);
    // The running research as the owner's drone user: -1 / false when none runs.
    bool hasDrone() const;
    int droneUID() const;

    bool dev_setLevel(int type, int level);
    bool dev_changeLevel(int type, int step, int action); // action < 0: none
    bool dev_finishUpgrade(int action);                   // action < 0: none

private:
    int find(int type) const;
    bool isDeveloper() const;
    void sendAction(int action, int type, int crystals = -1) const;
    StarBase* starBase() const;

    Building* mOwner;
    const ResearchRules& mRules;
    Process* mProcess = nullptr;
    SimpleArray<Level, kCapacity> mLevels;
};

} // namespace gameAPI
