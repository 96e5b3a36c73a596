#include "sources/gameapi/logic/playerinfo/player_info.h"

#include "proto/player_info.pb.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/resources/resources.h"

#include <algorithm>

namespace gameAPI {

namespace {

int toInt(uint32_t value) {
    return int(std::min<uint32_t>(value, INT32_MAX));
}

} // namespace

void PlayerInfo::load(const game_logic::player_info::PlayerInfo& info) {
    mName.assignTruncated(info.name().c_str());
    mExp = toInt(info.exp());
    mRank = toInt(info.rank());
    mTrophies = toInt(info.trophies());
    mCrystals = toInt(info.crystals());
    mForceUnitCounter = toInt(info.force_unit_counter());
    mDetectedCountryCode.assignTruncated(info.detected_country_code().c_str());
    for (const auto& resource : info.resources())
        if (resources::typeFromProto(resource.type()) == resources::rtAntimatter)
            mAntimatter = toInt(resource.count());
    mUnlocks.load(&info);
    if (info.has_duel_info()) mDuelInfo.load(&info.duel_info());
    mLoaded = true;
}

void GuestInfo::load(const game_logic::profile_data::GuestModeData& data) {
    mPlayerInfo.load(data.player_info());
    markLoaded();
}

} // namespace gameAPI
