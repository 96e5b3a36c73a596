// The technology charge queue of a tech centre.
#pragma once

#include "sources/gameapi/logic/processes/production_process.h"

namespace game_logic::builds {
class Build;
class ProductionTechnologyProcess;
} // namespace game_logic::builds

namespace gameAPI {

class TechCenter;

class ProductionTechProcess : public ProductionProcess {
public:
    ProductionTechProcess(StarBase* starBase, BaseObject* owner);
    Type getType() const override { return ProductionTech; }
    // The orders of the tech centre's record and the running item's times (record may be null).
    bool load(const game_logic::builds::ProductionTechnologyProcess* record,
              const game_logic::builds::Build& build);

protected:
    int itemTime(int type) const override;
    bool deliver(int type) override;
    int pricedSeconds(int seconds) const override;
    bool hasOwnerPart() const override { return techCenter() != nullptr; }
    void clearOwnerPointer() override;

private:
    TechCenter* techCenter() const;

protected:
    friend class luaKiv::SafeDelete;
    ~ProductionTechProcess() override = default;
};

} // namespace gameAPI
