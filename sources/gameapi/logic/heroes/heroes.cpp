/*
 * Maps the server's hero types 1 to 3 onto 0 to 2, and answers 0 for three of the per-hero
 * figures.
 */
#include "sources/gameapi/logic/heroes/heroes.h"

#include "native/core/assert.h"

namespace gameAPI {

int Hero::typeFromProto(int wire) {
    if (wire >= 1 && wire <= 3) return wire - 1;
    KIV_REPORT_MSG(false, "!\"Unknown hero type from proto!\"");
    // Callers must range-check the result, since numTypes indexes no array.
    return numTypes;
}

int Hero::getInfo_maxLevel(int, int) {
    return 0;
}

int Hero::getInfo_cost(int, int) {
    return 0;
}

int Hero::getInfo_researchDuration(int, int) {
    return 0;
}

} // namespace gameAPI
