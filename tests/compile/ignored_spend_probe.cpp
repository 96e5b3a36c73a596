// Compiled by the build's tests, never linked: a payment whose refusal is ignored does not build
// (the spends are [[nodiscard]] and the probe is compiled with unused results as errors); with
// KIV_PROBE_CHECKED_SPEND the same payments, their results read, compile.
#include "sources/gameapi/logic/starbase/star_base.h"

bool probe(gameAPI::StarBase* base) {
#ifdef KIV_PROBE_CHECKED_SPEND
    return base->spendCrystals(10, "probe") && base->spendResource(0, 10);
#else
    base->spendCrystals(10, "probe");
    base->spendResource(0, 10);
    return true;
#endif
}
