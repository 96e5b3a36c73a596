#include "sources/gameapi/logic/playerinfo/player_info.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "proto/player_info.pb.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/logic/resources/resources.h"

#include <algorithm>

namespace gameAPI {

namespace {

int toInt(uint32_t value) {
    return int(std::min<uint32_t>(value, INT32_MAX));
}

} // namespace

void CorporationInfo::load(const game_logic::profile_data::CorporationInfo& record) {
    mBonusLevel = std::max(toInt(record.level()), 1);
    markLoaded();
}

float CorporationInfo::getBuildingsDefenseCoef() const {
    if (mHasDefenseCoefOverride)
        return mDefenseCoefOverride;
    const plist::Elem level =
        mBonusLevel >= 0
            ? config::get(config::getIndexByName("corporation_bonuces")).getElementAt(uint32_t(mBonusLevel))
            : plist::Elem();
    const plist::Elem attr = level.getElement("builds_defense");
    KIV_REPORT(attr.isValid());
    return std::max(1.0f, 1.0f + float(configInt(attr, 0)) * 0.01f);
}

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
    mLoaded = true;
}

void GuestInfo::load(const game_logic::profile_data::GuestModeData& data) {
    mPlayerInfo.load(data.player_info());
    markLoaded();
}

} // namespace gameAPI
