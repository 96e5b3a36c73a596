/*
 * Keeps which surfaces the player owns and which one is selected, and turns purchases and
 * selections into star base actions for the server. Ownership starts with the default surface
 * alone, grows through load, purchase and markPurchased, and nothing here takes a surface away
 * again. Both tables, the names and the ownership flags, are indexed by the surface type, so a
 * type coming from outside is range checked before it is used. Selecting needs ownership first,
 * while prices are read from the configuration at each call.
 */
#include "sources/gameapi/logic/surfaces/surfaces.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/profile_data_rules.h"

#include <algorithm>
#include <cstring>

namespace gameAPI {

namespace {

struct SurfaceInfo {
    const char* configKey; // its element in the configuration "backgrounds"
    const char* name;      // the name scripts use
};
// Entries stand in SurfaceType order. Types 0 and 4 share both strings, so they share a price
// element and a script name.
constexpr SurfaceInfo kSurfaceInfos[Surfaces::numSurfaces] = {
    {"native", "landscape_default"}, {"moon", "landscape_moon"},      {"winter", "landscape_winters"},
    {"mars", "landscape_mars"},      {"native", "landscape_default"}, {"space", "landscape_space"},
};

bool validSurfaceType(int surfaceType) {
    return surfaceType >= 0 && surfaceType < Surfaces::numSurfaces;
}

} // namespace

Surfaces::Surfaces(StarBase* starBase) : StarBaseModule(starBase) {
    luaKiv::attachObject(this);
}

Surfaces::~Surfaces() {
    luaKiv::detachObject(this);
}

void Surfaces::load(const game_logic::profile_data::ProfileData* info) {
    if (!info) return;
    const game_logic::profile_data::StarBase& base = info->star_base();
    int32_t selected = surfaceDefault;
    // The value goes through a local, so a refused record leaves the earlier selection in place.
    if (KIV_REPORT_MSG(profile::selectedSurface(base, &selected), "selectedSurface < numSurfaces"))
        mSelected = selected;
    const auto purchased = profile::purchasedSurfaces(base);
    // Flags are merged, not replaced: a surface bought or granted before a load stays owned even
    // if the record does not list it.
    for (int type = 0; type < numSurfaces; ++type)
        mPurchased[type] = mPurchased[type] || purchased[size_t(type)];
    // Values past the surface count are reported once for the list, with their count.
    const auto& surfaces = base.purchased_surfaces();
    const auto refused = std::count_if(surfaces.begin(), surfaces.end(),
                                       [](uint32_t surface) { return surface >= uint32_t(numSurfaces); });
    if (!KIV_REPORT_MSG(refused == 0, "purchasedSurface < numSurfaces"))
        KIV_LOG_WARNING("load(): %d purchased surfaces past the surface count are refused\n", int(refused));
    markLoaded();
}

bool Surfaces::isPurchased(int surfaceType) const {
    if (!KIV_REPORT_MSG(validSurfaceType(surfaceType), "surfaceType < numSurfaces")) return false;
    return mPurchased[surfaceType];
}

bool Surfaces::canPurchase(int surfaceType) const {
    if (!KIV_REPORT_MSG(validSurfaceType(surfaceType), "surfaceType < numSurfaces")) return false;
    // An owned surface cannot be bought twice, and the base is tested for null before it is asked
    // anything.
    if (mPurchased[surfaceType] || !mStarBase || !mStarBase->canChange()) return false;
    return mStarBase->hasEnoughCrystals(getInfo_costCrystalsCount(surfaceType));
}

bool Surfaces::purchase(int surfaceType) {
    const bool can = canPurchase(surfaceType);
    if (!KIV_REPORT(can)) return false;
    const int price = getInfo_costCrystalsCount(surfaceType);
    const BaseObject::Watch watch(nullptr); // the payment's handler may release the base
    // The payment must run before the watch is asked. Once the watch no longer holds, this object
    // may be gone with its base, so no member is read after that point.
    if (!mStarBase->spendCrystals(price, "purchase surface") || !watch.holds()) return false;
    // The payment's handler may have bought the surface itself: this price goes back.
    if (mPurchased[surfaceType]) {
        // With a price of 50, the nested purchase has paid 50 and this call another 50; crediting
        // 50 leaves one payment. A free surface has nothing to return.
        if (price > 0) mStarBase->creditCrystals(price, "purchase surface");
        return false;
    }
    protocol::starBaseAction(protocol::sbaPurchaseBackground, {{"background_id", int32_t(surfaceType)}});
    mPurchased[surfaceType] = true;
    return true;
}

// Selecting the current surface again still sends the action.
bool Surfaces::setCurrentSurfaceType(int surfaceType) {
    if (!KIV_REPORT_MSG(validSurfaceType(surfaceType), "surfaceType < numSurfaces")) return false;
    const bool can = mPurchased[surfaceType];
    if (!KIV_REPORT(can)) return false;
    mSelected = surfaceType;
    protocol::starBaseAction(protocol::sbaSetBackgroundId, {{"background_id", int32_t(surfaceType)}});
    return true;
}

void Surfaces::markPurchased(int surfaceType) {
    if (KIV_REPORT_MSG(validSurfaceType(surfaceType), "surfaceType < numSurfaces"))
        mPurchased[surfaceType] = true;
}

int Surfaces::getInfo_costCrystalsCount(int surfaceType) {
    if (!KIV_REPORT_MSG(validSurfaceType(surfaceType), "surfaceType < numSurfaces")) return 0;
    const plist::Elem costElem =
        config::get(config::getIndexByName("backgrounds")).getElement(kSurfaceInfos[surfaceType].configKey);
    if (!KIV_REPORT(costElem.isValid())) return 0;
    return configInt(costElem.getElement("cost"), 0);
}

// The first match wins, so "landscape_default" gives type 0 and never type 4. A null name is
// reported like an unknown one.
int Surfaces::getTypeByName(const char* name) {
    if (name)
        for (int type = 0; type < numSurfaces; ++type)
            if (std::strcmp(kSurfaceInfos[type].name, name) == 0) return type;
    KIV_REPORT_MSG(false, "Unknown surface type name!");
    return numSurfaces;
}

const char* Surfaces::getTypeName(int surfaceType) {
    if (!KIV_REPORT_MSG(validSurfaceType(surfaceType), "type < numSurfaces")) return "";
    return kSurfaceInfos[surfaceType].name;
}

} // namespace gameAPI
