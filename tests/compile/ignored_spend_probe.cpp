// Compiled by the build's tests, never linked: a payment whose refusal is ignored does not build
// (the spends, the paying helpers, the storages' take and the change by the sign are [[nodiscard]]
// and the probe is compiled with unused results as errors); with KIV_PROBE_CHECKED_SPEND the same
// payments, their results read, compile. The inventory's helpers are private and the hero's are
// its file's own: the probe is compiled without access checks and takes in the hero's file.
#include "sources/gameapi/logic/heroes/hero.cpp"
#include "sources/gameapi/logic/modules/inventory.h"
#include "sources/gameapi/logic/starbase/star_base.h"

namespace gameAPI {

bool probe(StarBase* base, Inventory* inventory, const StarBase::InstantPrice& price) {
    const auto stands = [] { return true; };
#ifdef KIV_PROBE_CHECKED_SPEND
    return base->spendCrystals(10, "probe") && base->spendResource(0, 10) &&
           base->payInstantPrice(price, stands) && inventory->payCrystals(10, "probe") &&
           inventory->paySupplyPack("probe") && payResource(base, 0, 10) && payCrystals(base, 10, "probe") &&
           base->takeResource(0, 10) && base->addResource(0, -10);
#else
    base->spendCrystals(10, "probe");
    base->spendResource(0, 10);
    base->payInstantPrice(price, stands);
    inventory->payCrystals(10, "probe");
    inventory->paySupplyPack("probe");
    payResource(base, 0, 10);
    payCrystals(base, 10, "probe");
    base->takeResource(0, 10);
    base->addResource(0, -10);
    return true;
#endif
}

} // namespace gameAPI
