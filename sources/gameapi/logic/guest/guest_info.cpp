/*
 * Loads the owner's record of a visited base, refusing a base that is not in guest mode.
 */
#include "sources/gameapi/logic/guest/guest_info.h"

#include "native/core/assert.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/starbase/star_base.h"

namespace gameAPI {

bool GuestInfo::load(const game_logic::profile_data::GuestModeData* data) {
    if (!KIV_REPORT_MSG(mStarBase && mStarBase->getMode() == StarBase::modeGuest,
                        "mStarBase && mStarBase->getMode() == StarBase::modeGuest"))
        return false;
    if (!KIV_REPORT_MSG(data, "info && mStarBase")) return false;
    // Set before the record is read, so it stays set even if that fails.
    markLoaded();
    return mPlayerInfo.load(data->player_info());
}

} // namespace gameAPI
