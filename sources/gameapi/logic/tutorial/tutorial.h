// The tutorial object of the star base: whether the profile's tutorial runs, its themes with
// their named parameters, and the tutorial attacks left. While the tutorial runs the object
// listens to the attack's status changes.
#pragma once

#include "native/core/event.h"
#include "native/tools/simple_string.h"
#include "native/tools/uni_param.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"

#include <cstdint>
#include <vector>

namespace game_logic::profile_data {
class ProfileData;
}

namespace gameAPI {

class Tutorial : public StarBaseModule, public event::Listener {
public:
    using Param = UniParam<40>; // read with getValue<int32_t>, getValue<float>, getValue<bool>

    struct Theme {
        SimpleString<32> name;
        int64_t createdTime = 0;
        int64_t changedTime = 0;
        int stage = 0;
        bool completed = false;
        std::vector<Param> params;
    };

    explicit Tutorial(StarBase* starBase); // registers for nothing
    ~Tutorial() override;                  // leaves the attack status event
    void onEvent(uint8_t, void*) override {}

    void load(const game_logic::profile_data::ProfileData* profile);
    bool isActive() const { return mActive; }
    int getTutorialPvpCount() const { return mTutorialPvpCount; }
    int getTutorialPvpMaxWarPoints() const { return mTutorialPvpMaxWarPoints; }

    // A new theme at stage 1, stamped with the server's time; null for a name the client cannot
    // hold whole (empty or longer than 31 bytes).
    Theme* addTheme(const char* name);
    int getNumThemes() const { return int(mThemes.size()); }
    const Theme* getTheme(int index) const; // null for a bad index

private:
    std::vector<Theme> mThemes;
    int mTutorialPvpCount = 0;
    int mTutorialPvpMaxWarPoints = 0;
    bool mActive = false;
};

} // namespace gameAPI
