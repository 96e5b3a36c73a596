/*
 * Keeps the player's corporation for a star base, filled by load from a profile record and then
 * changed by setters that tell the war module, chat, quests and event handler. Level, experience
 * and crystals change through chains such as addExp to setExp to setLevel, each storing its value
 * before notifying. Level bonuses, war rewards and pack prices are not stored but read from the
 * config at each call. Two levels are kept: the current one and the one received at load, on which
 * most bonuses rest. Handlers may release the base, so code that continues after one checks a
 * watch first.
 */
#include "sources/gameapi/logic/corporationinfo/corporation_info.h"
#include "native/core/seams.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/network/chat/chat.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/quests/quest_list.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/profile_data_rules.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace gameAPI {

namespace {

// Shared by all bases; setHooks replaces the whole set, so passing an empty one removes the
// observers.
CorporationHooks gCorporationHooks;
// The function given to the seam tells whether any hook is currently set; one of the three is
// enough.
KIV_SEAM(kCorporationSeam, {"gameAPI::CorporationInfo::setHooks", seams::kNone, seams::kStart,
                            "a test observer of calls the model makes itself", [] {
                                return gCorporationHooks.setWarsCorporationId ||
                                       gCorporationHooks.setWarsPlayerPosition ||
                                       gCorporationHooks.updateMembershipQuests;
                            }});

plist::Elem corporationsConfig() {
    return config::get(config::getIndexByName("corporations"));
}

// Narrows to int by clamping instead of wrapping: 3,000,000,000 becomes 2,147,483,647, not a
// negative number.
int corporationInt(int64_t value) {
    return int(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The parameters of a pack; reported when the name names none.
plist::Elem packParams(const char* name) {
    // A null name takes an empty element, so it is reported like an unknown pack and never reaches
    // the lookup.
    plist::Elem attr =
        name ? corporationsConfig().getElement("corp_crystals_pack").getElement(name) : plist::Elem();
    KIV_REPORT_MSG(attr.isValid(), "attr.isValid()");
    return attr;
}

// An unknown pack or a missing key reads as 0, so callers for whom 0 has a meaning, such as a
// price, must check the pack first.
int packValue(const char* name, const char* key) {
    plist::Elem params = packParams(name);
    KIV_REPORT_MSG(params.isValid(), "packParams.isValid()");
    return params.getElement(key).getInt(0);
}

// May return null, for a missing base or a base without a handler; callers test the result before
// notifying.
GameAPIEventHandler* handlerOf(StarBase* starBase) {
    return starBase ? starBase->getEventHandler() : nullptr;
}

} // namespace

void CorporationInfo::setHooks(const CorporationHooks& hooks) {
    gCorporationHooks = hooks;
}

// Fills the fields directly instead of using the setters, so loading triggers no quest, chat or
// handler calls.
bool CorporationInfo::load(const game_logic::profile_data::CorporationInfo& record) {
    const profile::CorporationCopy copy = profile::copyCorporation(record);
    mId.assignTruncated(copy.id.c_str());
    mName.assignTruncated(copy.name.c_str());
    // Both levels start equal. Later only mLevel moves, through setLevel and addExp, while
    // mBonusLevel stays until the next load.
    mLevel = mBonusLevel = corporationInt(copy.level);
    mTrophies = corporationInt(record.trophies());
    mPlayerPosition.assignTruncated(copy.position.c_str());
    // The two old war values are overwritten only when the record carries them; otherwise the
    // earlier ones remain.
    if (record.has_old_war_id()) mOptionalValue7 = corporationInt(record.old_war_id());
    if (record.has_old_war_corporation_id())
        mOptionalValue8 = corporationInt(record.old_war_corporation_id());
    mIsInWar = record.is_in_war();
    mWarpoints = corporationInt(record.war_points());
    mValid = true;
    // Without these variables N1 and N2 keep their previous values, initially 0. Each level then
    // costs 0, and addExp gathers experience without raising the level.
    plist::Elem vars = corporationsConfig().getElement("exp_formula_vars");
    if (vars.isValid()) {
        mExpN1 = vars.getElement("N1").getInt(0);
        mExpN2 = vars.getElement("N2").getInt(0);
    }
    markLoaded();
    return true;
}

// Reports when the base is absent or may not be changed, so it suits calls that are wrong in that
// state. setId and setPlayerPosition test the same condition silently, since they may also be used
// on a base that is only viewed.
bool CorporationInfo::ownMode() const {
    return KIV_REPORT_MSG(mStarBase && mStarBase->canChange(), "mStarbase->canChange()");
}

// The stored value is a server time in absolute terms; the result is the time left, and 0 once
// that moment has passed.
float CorporationInfo::getTimeToNextRequestTroopsAvailable() const {
    const int64_t left = mNextRequestTroopsTime - GSProtocol::getServerTimeCurrent();
    return left > 0 ? float(left) : 0.0f;
}

void CorporationInfo::setId(const char* corporationId) {
    if (!KIV_REPORT(corporationId)) return;
    // Only reports an id that is too long; the next line still stores its truncated form. The
    // calls below pass mId, so all receivers get that same form.
    KIV_REPORT(std::strlen(corporationId) < mId.maxLength() + 1);
    mId.assignTruncated(corporationId);
    if (!mStarBase || !mStarBase->canChange()) return;
    mStarBase->getCorporateWars()->setPlayerCorporationId(mId.c_str());
    if (gCorporationHooks.setWarsCorporationId)
        gCorporationHooks.setWarsCorporationId(mStarBase, mId.c_str());
    chat::setCustomInfoValue("corpId", mId.c_str());
    // An empty id means no corporation: the war module and chat have been told by now, but joining
    // quests must not advance.
    if (mId.empty()) return;
    const BaseObject::Watch watch(nullptr); // a quest's handler may release the base
    mStarBase->getQuests()->onJoinCorp();
    if (!watch.holds()) return;
    if (gCorporationHooks.updateMembershipQuests) gCorporationHooks.updateMembershipQuests(mStarBase);
}

void CorporationInfo::setName(const char* name) {
    if (KIV_REPORT(name)) mName.assignTruncated(name);
}

void CorporationInfo::setPlayerPosition(const char* playerPosition) {
    if (!KIV_REPORT(playerPosition)) return;
    mPlayerPosition.assignTruncated(playerPosition);
    if (!mStarBase || !mStarBase->canChange()) return;
    mStarBase->getCorporateWars()->setPlayerRole(mPlayerPosition.c_str());
    if (gCorporationHooks.setWarsPlayerPosition)
        gCorporationHooks.setWarsPlayerPosition(mStarBase, mPlayerPosition.c_str());
}

void CorporationInfo::setLevel(int level) {
    // The level is stored before the handler and the star port update run, because
    // getPlayerCapacityBonus reads mLevel.
    mLevel = level == 0 ? 1 : level;
    const BaseObject::Watch watch(nullptr); // the handler may release the base
    if (GameAPIEventHandler* handler = handlerOf(mStarBase)) handler->onCorporationLevelChanged();
    if (mStarBase && watch.holds()) mStarBase->updateStarPortsCapacity();
}

void CorporationInfo::setExp(int exp) {
    if (!ownMode() || !KIV_REPORT(exp >= 0)) return;
    mExp = exp;
    if (GameAPIEventHandler* handler = handlerOf(mStarBase)) handler->onCorporationExpChanged();
}

void CorporationInfo::setCorporationCrystals(int crystals) {
    if (!KIV_REPORT(crystals >= 0) || !ownMode()) return;
    mCorporationCrystals = crystals;
    if (GameAPIEventHandler* handler = handlerOf(mStarBase)) handler->onCorporationCrystalsChanged(crystals);
}

// A negative amount spends. The sum is made in 64 bits, so a large gain stops at the int maximum.
// With a balance of 50, an amount of -80 leaves 50, and the handler receives the balance that
// results.
void CorporationInfo::addCorporationCrystals(int amount) {
    if (!KIV_REPORT_MSG(amount != 0, "crystals != 0") || !ownMode()) return;
    const int64_t balance = int64_t(mCorporationCrystals) + amount;
    if (balance >= 0) mCorporationCrystals = corporationInt(balance);
    if (GameAPIEventHandler* handler = handlerOf(mStarBase))
        handler->onCorporationCrystalsChanged(mCorporationCrystals);
}

void CorporationInfo::updateTimeToNextRequestTroopsFromString(const char* text) {
    if (!text) {
        KIV_LOG_ERROR("updateTimeToNextRequestTroopsFromString(): no text, the time stays\n");
        return;
    }
    // Text without leading digits parses as 0, which lies in the past and makes the request
    // available at once.
    mNextRequestTroopsTime = corporationInt(std::strtoll(text, nullptr, 10));
}

// The cost of the step from the level before to this one, not a running total. With N1 = 100 and
// N2 = 50, level 2 costs 100, level 3 costs 150 and level 4 costs 200. The product is 64-bit, as
// high levels would overflow an int.
int CorporationInfo::getExpForLevel(int level) const {
    KIV_REPORT(level > 0);
    if (level <= 1) return 0;
    return corporationInt(int64_t(mExpN1) + int64_t(level - 2) * mExpN2);
}

// Experience counts from the start of the current level, so each climb subtracts its cost. With N1
// = 100 and N2 = 50, a gain of 260 at level 1 with no experience pays 100 for level 2 and 150 for
// level 3; the remaining 10 do not cover 200, so level 3 is kept with 10 experience.
void CorporationInfo::addExp(int exp) {
    if (!KIV_REPORT(exp >= 0) || !ownMode()) return;
    const int oldLevel = mLevel;
    int64_t total = int64_t(mExp) + exp;
    // The limit on mLevel keeps the mLevel + 1 below from overflowing.
    for (int climbed = 0; mLevel < INT32_MAX; ++climbed) {
        const int cost = getExpForLevel(mLevel + 1);
        if (cost <= 0 || total < cost) break; // a level that costs nothing ends the climb
        // Tested after the cost, so the warning appears only when a further level could still have
        // been paid for.
        if (climbed == kMaxLevelsPerGain) {
            KIV_LOG_WARNING("CorporationInfo::addExp: the climb stops after %d levels at level %d\n",
                            kMaxLevelsPerGain, mLevel);
            break;
        }
        ++mLevel;
        total -= cost;
    }
    mExp = corporationInt(total);
    const BaseObject::Watch watch(nullptr); // the experience's handler may release the base
    // Level and experience are both final before the first notification, so the experience handler
    // already sees the new level. setLevel follows only if the level changed.
    setExp(mExp);
    if (!watch.holds()) return;
    if (mLevel != oldLevel) setLevel(mLevel);
}

int CorporationInfo::getInfo_expForDonateTroops() {
    plist::Elem attr = corporationsConfig().getElement("exp_per_action").getElement("donate_troops");
    KIV_REPORT_MSG(attr.isValid(), "attr.isValid()");
    return attr.getInt(0);
}

// The level is itself the position in the list: level 3 reads element 3. A negative level is
// raised to 0 only to keep the unsigned cast in range, and the entry found is then dropped, so it
// is reported and gives 0.
int CorporationInfo::levelBonus(int level, const char* key) const {
    plist::Elem attr = config::get(config::getIndexByName("corporation_bonuces"))
                           .getElementAt(uint32_t(std::max(level, 0)))
                           .getElement(key);
    if (level < 0) attr = plist::Elem();
    KIV_REPORT_MSG(attr.isValid(), "attr.isValid()");
    return attr.getInt(0);
}

void CorporationInfo::setBonuses(float buildingsDefenseCoef, int playerCapacityBonus) {
    mBonusesFixed = true;
    mFixedDefenseCoef = buildingsDefenseCoef;
    mFixedCapacityBonus = playerCapacityBonus;
}

// Fixed values come first, even without a corporation. Otherwise this bonus follows mLevel and so
// grows as soon as a level is gained.
int CorporationInfo::getPlayerCapacityBonus() const {
    if (mBonusesFixed) return mFixedCapacityBonus;
    return mId.empty() ? 0 : levelBonus(mLevel, "add_capacity");
}

// Config bonuses are whole percents: 15 gives 1.15.
float CorporationInfo::getBuildingsDamageCoef() const {
    return 1.0f + float(levelBonus(mBonusLevel, "builds_attack")) * 0.01f;
}

float CorporationInfo::getBuildingsDefenseCoef() const {
    if (mBonusesFixed) return mFixedDefenseCoef;
    // Never below 1: a bonus of -20 would give 0.8 and is raised to 1.0. The damage and mining
    // coefficients have no such floor.
    return std::max(1.0f, 1.0f + float(levelBonus(mBonusLevel, "builds_defense")) * 0.01f);
}

float CorporationInfo::getEnergyMiningCoef() const {
    return mId.empty() ? 1.0f : 1.0f + float(levelBonus(mBonusLevel, "energy_mininig")) * 0.01f;
}

float CorporationInfo::getTitanMiningCoef() const {
    return mId.empty() ? 1.0f : 1.0f + float(levelBonus(mBonusLevel, "titan_mining")) * 0.01f;
}

const char* CorporationInfo::getInfo_warRewardType() {
    return corporationsConfig().getElement("war_reward_type").getString("crystals");
}

// The group index picks a base reward and the place a percentage of it. A base of 250 at 15
// percent gives 3750 / 100, so 37 with the fraction dropped.
int CorporationInfo::getInfo_warGroupReward(int warGroupIndex, const char* forPlace) {
    if (!KIV_REPORT(forPlace && *forPlace)) return 0;
    plist::Elem config = corporationsConfig();
    const bool antimatter = std::strcmp(getInfo_warRewardType(), "antimatter") == 0;
    plist::Elem rewardsAttr =
        config.getElement(antimatter ? "war_group_antimatter_reward" : "war_group_reward");
    KIV_REPORT(rewardsAttr.isValid());
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one. An invalid index leaves the base at 0, and the reward becomes 0.
    const bool validIndex = warGroupIndex >= 0 && uint32_t(warGroupIndex) < rewardsAttr.getNumElems();
    KIV_REPORT_MSG(validIndex, "warGroupIndex >= 0 && warGroupIndex < rewardsAttr.getNumElems()");
    const int baseReward = validIndex ? rewardsAttr.getElementAt(uint32_t(warGroupIndex)).getInt(0) : 0;
    KIV_REPORT(baseReward > 0);
    plist::Elem rewardPercentsAttr = config.getElement("war_group_place_group");
    KIV_REPORT(rewardPercentsAttr.isValid());
    const int percent = rewardPercentsAttr.getElement(forPlace).getElement("reward_percent").getInt(0);
    if (percent < 0) return 0;
    return corporationInt(int64_t(baseReward) * percent / 100);
}

int CorporationInfo::getInfo_warGroupSize(const char* forPlace) {
    if (!KIV_REPORT(forPlace && *forPlace)) return 0;
    plist::Elem groupAttr = corporationsConfig().getElement("war_group_place_group");
    KIV_REPORT(groupAttr.isValid());
    return groupAttr.getElement(forPlace).getElement("size").getInt(0);
}

int CorporationInfo::getPacksCount() {
    return int(corporationsConfig().getElement("corp_crystals_pack").getNumElems());
}

// Negative or unknown positions give an empty string, never null. The names returned are the keys
// that the price and amount functions expect.
const char* CorporationInfo::getPackName(int index) {
    plist::Elem packs = corporationsConfig().getElement("corp_crystals_pack");
    plist::Elem elem = index >= 0 ? packs.getElementAt(uint32_t(index)) : plist::Elem();
    if (!KIV_REPORT(elem.isValid())) return "";
    const char* name = elem.getName();
    return name ? name : "";
}

int CorporationInfo::getPackAmount(const char* name) {
    return packValue(name, "corp_crystals");
}

int CorporationInfo::getPackCost(const char* name) {
    return packValue(name, "crystals_cost");
}

int CorporationInfo::getPackFreeAmount(const char* name) {
    return packValue(name, "corp_crystals_free");
}

bool CorporationInfo::canBuyPack(const char* name) const {
    if (!ownMode() || !name) return false;
    // Needed before the price check: an unknown pack would read as costing 0, which any balance
    // from 0 up could pay.
    if (!corporationsConfig().getElement("corp_crystals_pack").getElement(name).isValid()) return false;
    return mStarBase->getCrystals() >= getPackCost(name);
}

bool CorporationInfo::buyPack(const char* name) {
    if (!canBuyPack(name)) return false;
    // Price and amount are read before the payment, while no handler has run yet.
    const int cost = getPackCost(name);
    const int amount = getPackAmount(name);
    // The payment's or the credit's handler may release the base: the purchase stops there.
    const BaseObject::Watch watch(nullptr);
    if (!mStarBase->spendCrystals(cost, "buy_corporation_crystals") || !watch.holds()) return false;
    // A pack worth 0 skips the credit, because addCorporationCrystals reports a zero amount.
    if (amount != 0) addCorporationCrystals(amount);
    if (!watch.holds()) return false;
    // Sent last, after payment and credit have both gone through on a base that still exists.
    protocol::starBaseAction(protocol::sbaBuyCorpCrystals, {protocol::Param("pack_name", name)});
    return true;
}

} // namespace gameAPI
