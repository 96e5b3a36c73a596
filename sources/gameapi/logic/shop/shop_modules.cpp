#include "sources/gameapi/logic/shop/shop_modules.h"

#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/starbase/star_base.h"

namespace gameAPI {

void MiniBoosts::load(int mode, const game_logic::profile_data::ProfileData* profile,
                      const game_logic::profile_data::AttackModeData* attackData) {
    mBoosts.clear();
    if (!profile) return;
    const bool attackSide = mode == StarBase::modeAttack || mode == StarBase::modeReplay;
    const auto& list = attackSide && attackData ? attackData->mini_boosts() : profile->mini_boosts();
    for (const auto& boost : list) {
        mini_boosts::MiniBoostRecord record;
        if (mini_boosts::recordFromProto(boost, &record)) mBoosts.push_back({record});
    }
    markLoaded();
}

MiniBoost* MiniBoosts::findBoost(const mini_boosts::MiniBoostKey& key) {
    const int64_t now = GSProtocol::getServerTimeCurrent();
    for (MiniBoost& boost : mBoosts)
        if (boost.record.key == key && mini_boosts::isActive(boost.record.endTimestamp, now)) return &boost;
    return nullptr;
}

namespace special_offers_shop {

namespace {
bool gLoaded = false;
}

void load() {
    gLoaded = true;
}

void reset() {
    gLoaded = false;
}

bool isActive() {
    return false;
}

bool isLoaded() {
    return gLoaded;
}

void onItemPurchased(const char*, const char*) {}

} // namespace special_offers_shop

} // namespace gameAPI
