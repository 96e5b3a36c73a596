#include "sources/gameapi/logic/attack/attack_modules.h"

#include "native/common/config.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/protocol/rules/config_time.h"

namespace gameAPI {

void AttackInfo::loadAttack(const game_logic::profile_data::AttackModeData& data) {
    mAttackerInfo.load(data.player_info());
    mQuerySession.assignTruncated(data.query_session().c_str());
    mTimerEnabled = data.timer_enabled();
    mStatus = sInited;
    markLoaded();
}

void AttackInfo::loadReplay(const game_logic::profile_data::AttackModeData& data, const char*, int length) {
    loadAttack(data);
    mReplayLength = length;
}

int AttackInfo::getInfo_MercenrariesCooldownTime() {
    const plist::Elem time = config::get(config::getIndexByName("attack")).getElement("mercenaries_cooldown");
    return game_tools::parseConfigTimeStr(time.isValid() ? time.getString("") : "");
}

int AttackInfo::getInfo_resourceLootPercent(const char* typeName) {
    const plist::Elem percent = config::get(config::getIndexByName("attack"))
                                    .getElement("resource_loot_percent")
                                    .getElement(typeName ? typeName : "");
    return configInt(percent, 0);
}

void AttackInfo::setBuildingDestroyed(int) {
    ++mDestroyedCount;
}

} // namespace gameAPI
