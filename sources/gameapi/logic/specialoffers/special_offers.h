// One special-offer holder of the star base (seven of them, by index). The offers themselves
// come with the special offers' module.
#pragma once

#include "sources/gameapi/logic/baseobject/star_base_module.h"

namespace game_logic::profile_data {
class ProfileData;
}

namespace gameAPI {

class SpecialOffers : public StarBaseModule {
public:
    SpecialOffers(StarBase* starBase, int index) : StarBaseModule(starBase), mIndex(index) {}
    int getIndex() const { return mIndex; }
    void load(const game_logic::profile_data::ProfileData*) { markLoaded(); }
    bool isValidPurchase(const char*) const { return false; }

private:
    int mIndex;
};

} // namespace gameAPI
