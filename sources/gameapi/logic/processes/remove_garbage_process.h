// The removal of a piece of garbage; its duration is the configured one of the garbage type.
#pragma once

#include "sources/gameapi/logic/processes/timed_process.h"

namespace game_logic::garbage {
class RemoveGarbageProcess;
}

namespace gameAPI {

class RemoveGarbageProcess : public TimedProcess {
public:
    RemoveGarbageProcess(StarBase* starBase, BaseObject* owner);
    Type getType() const override { return RemoveGarbage; }
    // Counted in whole seconds.
    float getRemainingTime() const override;
    void complete() override;
    // False without a record.
    bool load(const game_logic::garbage::RemoveGarbageProcess* record);

protected:
    friend class luaKiv::SafeDelete;
    ~RemoveGarbageProcess() override = default;
};

} // namespace gameAPI
