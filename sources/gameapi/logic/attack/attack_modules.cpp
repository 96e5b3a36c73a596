/*
 * Holds the state of one attack: who attacks, the query session, and how much of the base is
 * destroyed. loadAttack fills it from profile data, and loadReplay does the same and adds the
 * replay's length. During battle buildingHit passes damage to the protocol and sends progress when
 * the percentage or the headquarters flag changes. The two getInfo methods read the "attack"
 * config anew on each call.
 */
#include "sources/gameapi/logic/attack/attack_modules.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/config_time.h"

#include <algorithm>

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

// A missing percentage, or a null typeName that matches no entry, gives 0.
int AttackInfo::getInfo_resourceLootPercent(const char* typeName) {
    const plist::Elem percent = config::get(config::getIndexByName("attack"))
                                    .getElement("resource_loot_percent")
                                    .getElement(typeName ? typeName : "");
    return configInt(percent, 0);
}

// Only counts: unlike buildingHit it sends nothing and leaves mHQDestroyed alone.
void AttackInfo::setBuildingDestroyed(int) {
    ++mDestroyedCount;
}

// Rounds down, so 2 of 3 gives 66 and 199 of 200 gives 99. With nothing counted it returns 0
// instead of dividing by zero.
int AttackInfo::getDestroyedPercent() const {
    if (mCountedCount <= 0) return 0;
    const float percent = 100.0f * float(mDestroyedCount) / float(mCountedCount);
    return std::clamp(int(percent), 0, 100);
}

// Expects the building's health to be already reduced by this hit, as it is tested below. False
// means the hit was not taken into account.
bool AttackInfo::buildingHit(Building* building, float damage, int) {
    if (!inBattle()) return false;
    if (!KIV_REPORT(building)) return false;
    protocol::addBuildingDamage(building->getUID(), double(damage));
    if (building->getHealth() > 0.0f || building->isIgnoredInDestroyPercent()) return true;
    // Both old values must be taken before the count and the flag change, or the comparison below
    // would find no difference.
    const int oldPercent = getDestroyedPercent();
    const bool oldHQ = mHQDestroyed;
    ++mDestroyedCount;
    const int type = building->getBuildingType();
    if (type == Building::btHeadquarters || type == Building::btSpaceHeadquarters) mHQDestroyed = true;
    const int percent = getDestroyedPercent();
    // Avoids messages without news: the first of 300 buildings leaves the percentage at 0, so
    // nothing is sent unless it was a headquarters.
    if (percent == oldPercent && mHQDestroyed == oldHQ) return true;
    KIV_LOG_INFO("newPercentDestroyed = %d, hq_destroyed = %d\n", percent, int(mHQDestroyed));
    protocol::attackAction(protocol::aaAttackProgress, {protocol::Param("total_destroyed_persent", percent),
                                                        protocol::Param("hq_destroyed", int(mHQDestroyed))});
    return true;
}

} // namespace gameAPI
