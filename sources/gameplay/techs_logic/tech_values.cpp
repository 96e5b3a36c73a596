#include "sources/gameplay/techs_logic/tech_values.h"

#include "native/core/log.h"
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

} // namespace techs_logic::tech_values
