/*
 * Screens configured numbers before the technologies calculate with them. A refused value is
 * logged and replaced by one that changes nothing: 0 for an amount or a count, 1 for a multiplier.
 */
#include "sources/gameplay/techs_logic/tech_values.h"

#include "native/common/config.h"
#include "native/core/log.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameplay/update_logic/battle_model.h"

namespace techs_logic::tech_values {

float usable(float value, const char* what) {
    if (battle::isUsableAmount(value)) return value;
    KIV_LOG_ERROR("refused %s %f\n", what, double(value));
    return 0.0f;
}

float rate(float value, const char* key) {
    if (battle::isUsableAmount(value)) return value;
    KIV_LOG_ERROR("refused rate %f of %s\n", double(value), key);
    return 1.0f;
}

int count(float value, const char* what) {
    return int(usable(value, what)); // at most the damage bound: fits an int
}

// A bonus of 25 gives 1.25, and -100 gives 0, which still passes; -150 gives -0.5, so it is logged
// and 1 is used.
float percentFactor(int percent) {
    const float factor = 1.0f + float(percent) * 0.01f;
    if (factor >= 0.0f) return factor;
    KIV_LOG_ERROR("refused module bonus %d\n", percent);
    return 1.0f;
}

plist::Elem levelRecord(int techType, int level) {
    // The level is tested before the cast below: -1, the level before setLevel, would become index
    // 4294967295.
    if (level < 0 || techType < 0 || techType >= gameAPI::techs::numTechTypes) return plist::Elem();
    return config::get(gameAPI::techs::kTechnologiesConfig)
        .getElement(gameAPI::techs::getTechTypeName(techType))
        .getElementAt(uint32_t(level));
}

} // namespace techs_logic::tech_values
