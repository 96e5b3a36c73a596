/*
 * Gives the technologies one current battle world to ask, a neutral one that answers with nothing
 * until another is installed. The star-base part fetches the current star base anew on each call
 * and keeps no pointer to it, so a change of base between calls needs no notice here.
 */
#include "sources/gameplay/techs_logic/tech_world.h"

#include "native/core/seams.h"
#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/modules/inventory.h"
#include "sources/gameapi/logic/modules/module.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"

namespace techs_logic {
namespace {

// No battle: no units, no attack, no module.
class NeutralWorld final : public TechWorld {
public:
    int getUnitsCount() override { return 0; }
    bool getUnit(int, TechUnit*) override { return false; }
    int getHeroesCount() override { return 0; }
    bool getHero(int, TechUnit*) override { return false; }
    bool findUnit(int, TechUnit*) override { return false; }
    bool addBuff(int, int, float, float) override { return false; }
    bool hasBuff(int, int) override { return false; }
    bool removeBuff(int, int) override { return false; }
    bool heal(int, float) override { return false; }
    float getMaxHealth(int) override { return 0.0f; }
    void addEmpBlock(int, float) override {}
    void addHacking(int, float, float) override {}
    bool isReplay() override { return false; }
    void techFinish(int) override {}
    TechModule getModule(int) override { return TechModule{}; }
};

NeutralWorld gNeutralWorld;
seams::Slot<TechWorld*>
    gWorld({"techs_logic::installWorld", seams::kProgram, seams::kScene, "the map (map::init)"},
           &gNeutralWorld, [](TechWorld* const& world) { return world != &gNeutralWorld; });

} // namespace

bool StarBaseTechWorld::isReplay() {
    gameAPI::StarBase* base = gameAPI::getStarBase();
    return base && base->getMode() == gameAPI::StarBase::modeReplay;
}

// Outside modeAttack, a replay for instance, the call does nothing, so forceEnd can report without
// testing the mode itself.
void StarBaseTechWorld::techFinish(int techUid) {
    gameAPI::StarBase* base = gameAPI::getStarBase();
    if (base && base->getMode() == gameAPI::StarBase::modeAttack) base->getAttackInfo()->techFinish(techUid);
}

TechModule StarBaseTechWorld::getModule(int techType) {
    TechModule result;
    gameAPI::StarBase* base = gameAPI::getStarBase();
    // The early returns hand back a module with present false and zero attributes; a bonus read
    // from it is 0, which percentFactor turns into a factor of 1.
    if (!base || techType < 0 || techType >= gameAPI::Module::kNoTech) return result;
    const gameAPI::Module* module = base->getAttackInfo()->getAttackerInventory()->getActiveModuleByType(
        gameAPI::Module::getTypeForTech(techType));
    if (!module) return result;
    result.present = true;
    // The loop index serves both sides, so the order of TechModule::Attribute must match the
    // module's own attribute numbering. The values are copied, so the result does not depend on
    // the module afterwards.
    for (int attribute = 0; attribute < TechModule::kNumAttributes; ++attribute)
        result.attributes[attribute] = module->getAttributeValue(attribute, false);
    return result;
}

// Only the pointer is stored: the caller keeps ownership, and the world must outlive its time in
// the slot.
void installWorld(TechWorld* world) {
    gWorld = world ? world : &gNeutralWorld;
}

TechWorld& world() {
    return *gWorld;
}

} // namespace techs_logic
