// Recruiting state of the star base: loaded with an own base, and the flag that shows the
// corporate interface, turned on when the player completes a corporation tutorial.
#pragma once

namespace game_logic::profile_data {
class ProfileData;
}

namespace gameAPI {

class StarBase;

namespace recruiting {

void reset(); // also clears the corporate-interface flag
void load(StarBase* starBase, const game_logic::profile_data::ProfileData* profile);
bool isLoaded();
bool isShowCorporateUI();
// The first and second corporation tutorials are done: their unlock opens (and is reported)
// and the corporate interface shows.
void tutorial1stComplete();
void tutorial2ndComplete();

} // namespace recruiting
} // namespace gameAPI
