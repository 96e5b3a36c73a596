// The unit queue of a star port. The star ports of a base produce one at a time: a port whose
// queue runs dry names the next waiting one, whose queue starts on its next update.
#pragma once

#include "sources/gameapi/logic/processes/production_process.h"

namespace game_logic::builds {
class Build;
class ProductionUnitProcess;
} // namespace game_logic::builds

namespace gameAPI {

class StarPort;

class ProductionUnitProcess : public ProductionProcess {
public:
    ProductionUnitProcess(StarBase* starBase, BaseObject* owner);
    Type getType() const override { return ProductionUnit; }
    // The orders of the star port's record and the running item's times (record may be null).
    bool load(const game_logic::builds::ProductionUnitProcess* record,
              const game_logic::builds::Build& build);
    // Names the next star port, after the owner in the base's list, whose queue waits.
    void passTurn() override;
    static StarPort* getNextStarPort() { return sNextStarPort; }
    static void resetNextStarPort() { sNextStarPort = nullptr; }

protected:
    void onEnd() override;

protected:
    int itemTime(int type) const override;
    bool deliver(int type) override;
    void reportProduced(int type) override;
    int pricedSeconds(int seconds) const override;
    bool hasOwnerPart() const override { return starPort() != nullptr; }
    void clearOwnerPointer() override;
    bool waitsForTurn() const override;
    void onStarted() override { sNextStarPort = nullptr; }

private:
    StarPort* starPort() const;
    static StarPort* sNextStarPort;

protected:
    friend class luaKiv::SafeDelete;
    ~ProductionUnitProcess() override = default;
};

} // namespace gameAPI
