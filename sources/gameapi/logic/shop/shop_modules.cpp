/*
 * Keeps the special-offers shop as a single loaded flag: load sets it and reset clears it, while
 * isActive stays false and purchases are ignored.
 */
#include "sources/gameapi/logic/shop/shop_modules.h"

#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/starbase/star_base.h"

namespace gameAPI {

namespace special_offers_shop {

namespace {
bool gLoaded = false;
}

void load() {
    gLoaded = true;
}

void reset() {
    gLoaded = false;
}

bool isActive() {
    return false;
}

bool isLoaded() {
    return gLoaded;
}

void onItemPurchased(const char*, const char*) {}

} // namespace special_offers_shop

} // namespace gameAPI
