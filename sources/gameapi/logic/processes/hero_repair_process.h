// A hero's repair at the headquarters, which lasts until a server time.
#pragma once

#include "native/core/object_handles.h"
#include "sources/gameapi/logic/processes/timed_process.h"

#include <cstdint>

namespace gameAPI {

class Hero;

class HeroRepairProcess : public TimedProcess {
public:
    HeroRepairProcess(StarBase* starBase, BaseObject* owner);
    Type getType() const override { return HeroRepair; }
    bool canFinishNow() const override { return isRunnable(); }
    float getRemainingTime() const override;
    void complete() override;
    // Starts the repair of the hero of the type until the server time finishRepairTimestamp.
    bool start(int heroType, int64_t finishRepairTimestamp);
    // Sets the hero and the duration until then, within 0 and INT32_MAX, without the checks.
    void init(int heroType, int64_t finishRepairTimestamp);
    int getHeroType() const { return mHeroType; }
    int getHeroId() const { return mHeroId; }
    // Moves the end the seconds forward, fractions kept: the repair counts them as run, up to
    // its duration; the duration stays.
    void shorten(float seconds);
    void setHeroId(int heroId) { mHeroId = heroId; }
    // The clone the repair was made for, through a checked handle: clones of one type may share
    // a clone uid (records without clones all carry 0), so the uid cannot find it again.
    void setHero(Hero* hero);
    Hero* getHero() const; // null once the hero is gone

protected:
    bool isRunnable() const override;

private:
    int mHeroType;
    int mHeroId = -1;
    luaKiv::ObjectHandle mHero;

protected:
    friend class luaKiv::SafeDelete;
    ~HeroRepairProcess() override = default;
};

} // namespace gameAPI
