#include "sources/gameapi/logic/tutorial/tutorial.h"

#include "proto/profile_data.pb.h"

namespace gameAPI {

void Tutorial::load(const game_logic::profile_data::ProfileData* profile) {
    mActive = profile && profile->has_tutorial_data() && !profile->tutorial_data().tutorial_complete();
    markLoaded();
}

} // namespace gameAPI
