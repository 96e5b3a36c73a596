// A countdown that raises one item (a technology, a unit, a hero) to a target level: started by
// its owner at the next level or loaded from the server's record.
#pragma once

#include "sources/gameapi/logic/processes/timed_process.h"

namespace gameAPI {

// What differs between the researches: the number of item types and the texts of the checks.
struct ResearchKind {
    int numTypes;
    const char* ownerText;      // no owner
    const char* notStartedText; // started twice
    const char* typeText;       // type out of range
    const char* initText;       // init with a bad type or level
    const char* queryText;      // remaining time before a start
};

class ResearchProcess : public TimedProcess {
public:
    ResearchProcess(StarBase* starBase, BaseObject* owner, const ResearchKind& kind);

    // Starts the research of the item to the level that follows its current one.
    bool start(int type, int level);
    // Sets the item, the target level and the duration of that level without the checks.
    void init(int type, int level);
    bool canFinishNow() const override { return isRunnable() && mTargetLevel >= 0; }
    float getRemainingTime() const override;
    int getTargetLevel() const { return mTargetLevel; }
    int getResearchType() const { return mType; }

protected:
    bool isRunnable() const override { return mType >= 0 && mType < mKind.numTypes; }
    // The item's level now; false when it cannot be known.
    virtual bool currentLevel(int type, int* level) const = 0;
    // Seconds the research to that level takes.
    virtual int durationOf(int type, int level) const = 0;
    // A loaded research: init at the level after the current one, then the record's times.
    bool loadResearch(int type, const game_logic::processes::ProcessData& data);

    int mType;
    int mTargetLevel = -1;

private:
    const ResearchKind& mKind;

protected:
    friend class luaKiv::SafeDelete;
    ~ResearchProcess() override = default;
};

} // namespace gameAPI
