// The base's surfaces (backgrounds towards the server): which of the six the player owns, buying
// one for crystals and selecting an owned one. Scripts reach the object as the class Surfaces
// while it lives.
#pragma once

#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/protocol/rules/surface_count.h"

namespace game_logic::profile_data {
class ProfileData;
}

namespace gameAPI {

class Surfaces : public StarBaseModule {
public:
    enum SurfaceType {
        surfaceDefault = 0,
        surfaceCrystals,
        surfaceWinter,
        surfaceLava,
        surfaceDesert,
        surfaceSpace,
        numSurfaces
    };
    static_assert(numSurfaces == kNumSurfaces, "one count of surfaces");

    explicit Surfaces(StarBase* starBase); // attaches the object for scripts
    ~Surfaces();                           // every script handle of it goes dead

    void load(const game_logic::profile_data::ProfileData* info);
    bool isPurchased(int surfaceType) const;
    bool canSetSurface(int surfaceType) const { return isPurchased(surfaceType); }
    int getCurrentSurfaceType() const { return mSelected; }
    int getCurrentSurfaceTypeForLoad(bool isSpace) const { return isSpace ? int(surfaceSpace) : mSelected; }
    bool canPurchase(int surfaceType) const;
    bool purchase(int surfaceType);
    bool setCurrentSurfaceType(int surfaceType);
    void markPurchased(int surfaceType); // a granted surface: no price, no action

    static int getInfo_costCrystalsCount(int surfaceType); // 0 for a bad type or a missing price
    static int getTypeByName(const char* name);            // numSurfaces when unknown
    static const char* getTypeName(int surfaceType);       // "" for a bad type

private:
    int mSelected = surfaceDefault;
    bool mPurchased[numSurfaces] = {true};
};

} // namespace gameAPI
