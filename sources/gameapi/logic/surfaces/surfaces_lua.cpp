/*
 * Binds Surfaces to scripts: queries, purchase and selection are called on an object, while price
 * and name lookups are class functions that need none. load and markPurchased are not bound, so
 * scripts cannot grant a surface.
 */
#include "sources/gameapi/logic/surfaces/surfaces_lua.h"

namespace {

using gameAPI::Surfaces;
using luaKiv::EnumEntry;

// The two operations whose result scripts do not get.
void purchaseSurface(Surfaces& surfaces, int surfaceType) {
    // A script learns the outcome by asking isPurchased afterwards.
    surfaces.purchase(surfaceType);
}
void selectSurface(Surfaces& surfaces, int surfaceType) {
    // A refused selection leaves getCurrentSurfaceType unchanged, which is how a script can tell.
    surfaces.setCurrentSurfaceType(surfaceType);
}

// numSurfaces is included because getTypeByName returns it for an unknown name, so scripts can
// compare against it.
constexpr EnumEntry kSurfaceTypes[] = {
    {"Surfaces", "surfaceDefault", Surfaces::surfaceDefault},
    {"Surfaces", "surfaceCrystals", Surfaces::surfaceCrystals},
    {"Surfaces", "surfaceWinter", Surfaces::surfaceWinter},
    {"Surfaces", "surfaceLava", Surfaces::surfaceLava},
    {"Surfaces", "surfaceDesert", Surfaces::surfaceDesert},
    {"Surfaces", "surfaceSpace", Surfaces::surfaceSpace},
    {"Surfaces", "numSurfaces", Surfaces::numSurfaces},
};

} // namespace

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(Surfaces, memberOwned);
KIV_LUA_METHOD(Surfaces, canPurchase, &Surfaces::canPurchase);
KIV_LUA_METHOD(Surfaces, canSetSurface, &Surfaces::canSetSurface);
KIV_LUA_METHOD(Surfaces, getCurrentSurfaceType, &Surfaces::getCurrentSurfaceType);
KIV_LUA_METHOD(Surfaces, getCurrentSurfaceTypeForLoad, &Surfaces::getCurrentSurfaceTypeForLoad);
KIV_LUA_METHOD(Surfaces, isPurchased, &Surfaces::isPurchased);
KIV_LUA_METHOD(Surfaces, purchase, &purchaseSurface);
KIV_LUA_METHOD(Surfaces, setCurrentSurfaceType, &selectSurface);
KIV_LUA_CLASS_FUNCTION(Surfaces, getInfo_costCrystalsCount, &Surfaces::getInfo_costCrystalsCount);
KIV_LUA_CLASS_FUNCTION(Surfaces, getTypeByName, &Surfaces::getTypeByName);
KIV_LUA_CLASS_FUNCTION(Surfaces, getTypeName, &Surfaces::getTypeName);
KIV_LUA_ENUMS(kSurfaceTypes);
