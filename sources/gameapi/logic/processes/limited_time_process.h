// The life time of a limited-time building; when it runs out the building expires.
#pragma once

#include "sources/gameapi/logic/processes/timed_process.h"

namespace game_logic::builds {
class LimitedTimeProcess;
}

namespace gameAPI {

class LimitedTimeProcess : public TimedProcess {
public:
    LimitedTimeProcess(StarBase* starBase, BaseObject* owner);
    Type getType() const override { return LimitedTime; }
    bool canFinishNow() const override { return false; }
    // The life time cannot be cancelled.
    bool cancel() override { return false; }
    void complete() override;
    // Elapsed time and duration of the record; no drone.
    bool load(const game_logic::builds::LimitedTimeProcess& record);

protected:
    friend class luaKiv::SafeDelete;
    ~LimitedTimeProcess() override = default;
};

} // namespace gameAPI
