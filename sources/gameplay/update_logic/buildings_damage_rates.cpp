/*
 * Builds a technology's damage table by mapping each building type and hero kind to an objects
 * group, then scaling that group's configured rate by the module bonus. The overload taking a
 * technology type looks up the record and the bonus and passes them to the other one.
 */
#include "sources/gameplay/update_logic/buildings_damage_rates.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "sources/gameapi/logic/modules/module.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameplay/update_logic/battle_model.h"

namespace techs_logic {
namespace {

constexpr int kDamageAttribute = 0; // the modules' attack attribute
constexpr int kNumObjectsGroups = 10;

float rateOf(plist::Elem levelRecord, int group, float moduleFactor) {
    // A type outside the ten groups gets 0, so the technology does it no damage; a known group
    // without a configured rate gets 1.
    if (group < 0 || group >= kNumObjectsGroups) return 0.0f;
    const char* key = gameAPI::techs::getObjectsGroupName(group);
    float rate = levelRecord.getElement("rates").getElement(key).getFloat(1.0f);
    if (!battle::isUsableAmount(rate)) {
        KIV_LOG_ERROR("fillBuildingsDamageRates: refused rate %f of %s\n", double(rate), key);
        rate = 1.0f;
    }
    return rate * moduleFactor;
}

} // namespace

plist::Elem getTechLevelConfig(int techType, int level) {
    plist::Elem record = gameAPI::techs::getInfo(techType, level);
    // A missing record is reported but still returned, so callers receive an invalid element.
    KIV_REPORT_MSG(record.isValid(), "attr.isValid()");
    return record;
}

void fillBuildingsDamageRates(float table[kNumDamageRates], plist::Elem levelRecord, int moduleAttack) {
    // A bonus below -100 % would turn every strike into healing.
    float moduleFactor = 1.0f + float(moduleAttack) * 0.01f;
    // An attack of 25 gives 1.25 and -100 gives 0, which is allowed; -150 would give -0.5 and
    // falls back to 1.
    if (moduleFactor < 0.0f) {
        KIV_LOG_ERROR("fillBuildingsDamageRates: refused module attack %d\n", moduleAttack);
        moduleFactor = 1.0f;
    }
    for (int type = 0; type < battle::kNumBuildingTypes; ++type)
        table[type] = rateOf(levelRecord, gameAPI::techs::getObjectsGroupByBuildingType(type), moduleFactor);
    for (int hero = 0; hero < 3; ++hero)
        table[kFirstHeroRate + hero] =
            rateOf(levelRecord, gameAPI::techs::getObjectsGroupByHeroType(hero), moduleFactor);
}

void fillBuildingsDamageRates(float table[kNumDamageRates], int techType, int level,
                              const gameAPI::Module* module) {
    const int attack = module ? module->getAttributeValue(kDamageAttribute, false) : 0;
    fillBuildingsDamageRates(table, getTechLevelConfig(techType, level), attack);
}

} // namespace techs_logic
