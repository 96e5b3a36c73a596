/*
 * Runs a hired advisor: a countdown in seconds, plus bonuses read from the "advisor_premium"
 * config. The base class keeps the clock: setAdvisorTimeLeft starts it, update takes off whole
 * seconds and calls onFinish at zero. The premium class starts it from a server record in load or
 * from a purchase in hire, and setLevel caches the level's numbers for the getters, which give
 * neutral values while the advisor is inactive. Event handlers called on the way may release the
 * base and the advisor with it, so members may be touched after such a call only if a watch still
 * holds.
 */
#include "sources/gameapi/logic/advisors/advisor.h"

#include "native/lua/binding.h"
#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "proto/advisers.pb.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/advisers_rules.h"
#include "sources/gameapi/protocol/rules/config_time.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace gameAPI {

namespace {

// Used for an active record without an end time, and by hire when the config gives no positive
// duration.
constexpr int kNoEndTimeLeft = 7776000;   // 90 days
constexpr int kDefaultFullTime = 2592000; // 30 days
constexpr int kNumResources = resources::numResourceTypes;

plist::Elem advisorConfig() {
    return config::get(config::getIndexByName("advisor_premium"));
}

// level counts from 0, unlike the server record, whose level load lowers by one.
plist::Elem levelConfig(int level) {
    return advisorConfig().getElement(PremiumAdvisor::getLevelName(level));
}

// Clears the noise of single-precision config values: 0.15f widens to about 0.150000006, times
// 10000 plus 0.5 is about 1500.5, truncated to 1500, which gives 0.15 again.
double round4(double value) {
    return 0.0001 * std::trunc(10000.0 * value + 0.5);
}

// A key of a level's dictionary; a missing one is reported.
plist::Elem levelAttr(plist::Elem level, const char* key) {
    const plist::Elem attr = level.getElement(key);
    KIV_REPORT(attr.isValid());
    return attr;
}

// A level value: a missing one reads as the default; not finite reads as it too.
double levelFloat(plist::Elem level, const char* key, double def) {
    const plist::Elem attr = levelAttr(level, key);
    if (!attr.isValid()) return def;
    const double value = double(attr.getFloat(float(def)));
    return std::isfinite(value) ? value : def;
}

// Unlike levelFloat, this reports nothing when the key is missing and simply gives 0.
double infoValue(int level, const char* key) {
    const float value = levelConfig(level).getElement(key).getFloat(0.0f);
    return std::isfinite(value) ? round4(double(value)) : 0.0;
}

// The count itself is the index into "drones", so 0 reads the first entry. A missing value gives
// 0, no bonus.
int droneBonus(int dronesCount, const char* key) {
    if (dronesCount < 0) return 0;
    return configInt(advisorConfig().getElement("drones").getElementAt(uint32_t(dronesCount)).getElement(key),
                     0);
}

// Seconds of one purchase from "buy_extend_time" ("30d" when missing); fallback when not positive.
int purchaseDuration(int fallback, const char* check) {
    const plist::Elem elem = advisorConfig().getElement("buy_extend_time");
    KIV_REPORT_MSG(elem.isValid(), check);
    const int seconds = game_tools::parseConfigTimeStr(elem.getString("30d"));
    // A zero or negative duration must not get through: hire passes the result to
    // setAdvisorTimeLeft, which would take it as the advisor's end.
    return seconds > 0 ? seconds : fallback;
}

// The position in the list is the level, so "advisor_chief" gives 1 and the order must follow the
// level numbers. A null or unknown item gives numAdvisorLevels, which buy refuses.
int levelOfPurchase(const char* item) {
    static const char* const kItems[PremiumAdvisor::numAdvisorLevels] = {"advisor", "advisor_chief",
                                                                         "advisor_high"};
    for (int level = 0; item && level < PremiumAdvisor::numAdvisorLevels; ++level)
        if (std::strcmp(item, kItems[level]) == 0) return level;
    return PremiumAdvisor::numAdvisorLevels;
}

// Converting a double outside the range of int is undefined, so large values stop at INT_MAX. The
// negated test also catches NaN, which would pass a plain value <= 0 check. 7.9 gives 7.
int truncToInt(double value) {
    if (!(value > 0.0)) return 0;
    return value >= double(INT_MAX) ? INT_MAX : int(value);
}

} // namespace

BaseAdvisor::BaseAdvisor(StarBase* starBase, int advisorType)
    : mStarBase(starBase), mAdvisorType(advisorType) {
    KIV_REPORT(mAdvisorType < atNum);
}

void BaseAdvisor::update(float dt) {
    if (!isActive()) {
        onInactiveUpdate(dt);
        return;
    }
    onActiveUpdate(dt);
    // A NaN added to mTimeFraction would stay there and stop the countdown for good.
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    mTimeFraction += dt;
    if (mTimeFraction < 1.0f) return;
    const float whole = std::floor(mTimeFraction);
    mTimeFraction -= whole;
    // Compared as floats first, so the cast to int happens only when whole is below the time left
    // and fits.
    mTimeLeft = whole >= float(mTimeLeft) ? 0 : mTimeLeft - int(whole);
    // Kept as the last step, since the finish handler may release this object.
    if (mTimeLeft <= 0) onFinish();
}

void BaseAdvisor::onFinish() {
    if (GameAPIEventHandler* handler = mStarBase ? mStarBase->getEventHandler() : nullptr)
        handler->onFinishAdvisor(mAdvisorType);
}

void BaseAdvisor::onHire() {
    if (GameAPIEventHandler* handler = mStarBase ? mStarBase->getEventHandler() : nullptr)
        handler->onHireAdvisor(mAdvisorType);
}

void BaseAdvisor::setAdvisorTimeLeft(int seconds) {
    // A time already past, such as a record whose end_time lies behind the server clock, is told
    // as a finish, and the leftover part of a second is dropped.
    if (seconds <= 0) {
        mTimeFraction = 0.0f;
        // The handler may release the base, and this advisor with it.
        const profile::BaseWatch watch;
        onFinish();
        if (!watch.holds()) return;
    }
    mTimeLeft = seconds;
    onHire();
}

PremiumAdvisor::PremiumAdvisor(StarBase* starBase) : BaseAdvisor(starBase, atPremium) {}

PremiumAdvisor::~PremiumAdvisor() {
    luaKiv::detachObject(this);
}

int PremiumAdvisor::getExpPerLevel() {
    KIV_REPORT_MSG(false, "Premium advisor has not level!");
    return 1;
}

// An active record sets the clock and level. An inactive one matters only for whether the advisor
// is on offer.
bool PremiumAdvisor::load(const game_logic::advisers::PremiumAdviser& record) {
    mCanBuy = record.can_buy();
    if (record.active()) {
        mHasFinishTime = record.end_time() != 0;
        // Done in 64 bits, as the difference of two timestamps may not fit an int. An end at 1000
        // with the server at 400 leaves 600 seconds; a passed end gives a negative number.
        const int64_t left = mHasFinishTime ? int64_t(record.end_time()) - GSProtocol::getServerTimeCurrent()
                                            : int64_t(kNoEndTimeLeft);
        setAdvisorTimeLeft(int(std::clamp<int64_t>(left, INT_MIN, INT_MAX)));
        // The server counts levels from 1: its 1 becomes 0 here. A level of 0 becomes -1, which
        // buyPremium does not accept as a running level.
        setLevel(int(std::min<uint32_t>(record.level(), INT_MAX)) - 1);
    } else if (mCanBuy) {
        mCanBuyUntil = configInt(levelAttr(advisorConfig(), "can_buy_until_timestamp"), 0);
        // The server's permission holds only until the config's deadline. A missing timestamp
        // reads as 0, which closes the offer.
        mCanBuy = GSProtocol::getServerTimeCurrent() < mCanBuyUntil;
    }
    return true;
}

// Copies the level's numbers into members, and the coefficient getters read only these. It must
// run on each change of level, or the old bonuses stay in force.
void PremiumAdvisor::setLevel(int level) {
    mLevel = level;
    const plist::Elem config = levelConfig(level);
    mUpgradeTimeDecrease = round4(levelFloat(config, "decrease_upgrade_time_coeff", 0.0));
    mExchangeEnabled = levelAttr(config, "exchange_resources").getBool(false);
    if (mExchangeEnabled) {
        const plist::Elem attr = config.getElement("exchange_ratio");
        const float value = attr.getFloat(0.0f);
        KIV_REPORT_MSG(attr.isValid() && value > 0.0f, "attr.isValid() && attr.getFloat() > 0");
        // The config gives the source units paid for one unit received, so it is inverted: 4
        // becomes 0.25. Anything not strictly between 0 and 10 falls back to 0.5. When exchange is
        // off, the ratio of an earlier level stays, so it says nothing without mExchangeEnabled.
        mExchangeRatio = round4(value > 0.0f && value < 10.0f ? 1.0 / double(value) : 0.5);
    }
    // A missing or non-positive mining ratio would stop every mine: it reads as 1.
    const double mining = levelFloat(config, "mining_ratio", 0.0);
    mMiningRatio = mining > 0.0 ? mining : 1.0;
    mUnitsBuildSpeedup = levelFloat(config, "units_build_time_speedup_percent", 0.0);
    mLootIncrease = levelFloat(config, "loot_increase_coeff", 0.0);
    // Nothing is stored here: the lookups only report missing keys as soon as the level is set.
    // The two daily values are read later by getDailyResourceCount.
    for (const char* key : {"time_for_extend", "daily_crystals", "daily_antimatter"})
        levelAttr(config, key);
}

// The item decides the level here, so buying another level while one runs switches to it. An
// unknown item fails before anything is sent.
bool PremiumAdvisor::buy(const char* transactionId, bool extend, const char* purchaseItem) {
    const int level = levelOfPurchase(purchaseItem);
    if (!KIV_REPORT_MSG(level < numAdvisorLevels, "Invalid purchase item for Advisor!")) return false;
    // The same level again changes nothing while it runs; once run out it is bought anew.
    if (!extend && mLevel == level && isActive()) return true;
    return hire(level, transactionId, extend, purchaseItem);
}

// A running advisor keeps its level and is extended, whatever extend says; the item only travels
// to the server as the purchase key. With none running, extending is refused and a new hire starts
// at alLevel1.
bool PremiumAdvisor::buyPremium(const char* transactionId, bool extend, const char* purchaseItem) {
    const bool running = isActive() && mLevel >= 0 && mLevel < numAdvisorLevels;
    if (running) return hire(mLevel, transactionId, true, purchaseItem);
    if (!KIV_REPORT_MSG(!extend, "no premium advisor runs to extend")) return false;
    return hire(alLevel1, transactionId, false, purchaseItem);
}

// The server action is queued first, then the level is set, and the clock last: setAdvisorTimeLeft
// calls the handlers, which must already find the new level's bonuses.
bool PremiumAdvisor::hire(int level, const char* transactionId, bool extend, const char* purchaseItem) {
    KIV_LOG_INFO("Activating premium advisor with level '%d'...\n", level);
    protocol::starBaseAction(
        extend ? protocol::sbaExtendPremiumAdviser : protocol::sbaBuyPremiumAdviser,
        {{"subscription_transaction", transactionId ? transactionId : ""}, {"purchase_key", purchaseItem}});
    setLevel(level);
    const int duration = purchaseDuration(kNoEndTimeLeft, "attr.isValid()");
    // The handlers told may release the base, and this advisor with it: the hire stops there.
    const profile::BaseWatch watch;
    if (extend)
        setAdvisorTimeLeft(int(std::min<int64_t>(int64_t(mTimeLeft) + duration, INT_MAX)));
    else
        setAdvisorTimeLeft(duration);
    // Still a success: the purchase was queued before the base went away.
    if (!watch.holds()) return true;
    if (!extend) {
        onHire();
        if (!watch.holds()) return true;
        if (mStarBase) mStarBase->getDrones()->addAdditionalDrone(-2);
    }
    return true;
}

// Reads the same key as hire, but falls back to 30 days instead of 90.
int PremiumAdvisor::getFullTime() {
    return purchaseDuration(kDefaultFullTime, "elem.isValid()");
}

// Turns negative once the deadline has passed.
int PremiumAdvisor::canBuyTimeLeft() const {
    return int(
        std::clamp<int64_t>(int64_t(mCanBuyUntil) - GSProtocol::getServerTimeCurrent(), INT_MIN, INT_MAX));
}

// The margins of 0.0001 keep rounding noise from showing a bonus the level doesn't give. Upgrade
// time is the one coefficient where smaller is better, so its test is reversed. The drone bonus
// comes with any active level.
bool PremiumAdvisor::isActiveBonus(int bonusType) const {
    if (!isActive()) return false;
    switch (bonusType) {
    case btDron:
        return true;
    case btMining:
        return getMiningRatio() > 1.0001;
    case btUnits:
        return getUnitsBuildTimeCoeff() > 1.0001;
    case btExchange:
        return mExchangeEnabled;
    case btLoot:
        return getLootCoeff() > 1.0001;
    case btBuilding:
        return getUpgradeTimeCoeff() < 0.9999;
    default:
        return false;
    }
}

// A decrease of 0.15 gives 0.85, so an upgrade of 100 minutes would take 85.
double PremiumAdvisor::getUpgradeTimeCoeff() const {
    // Within 0..1: a decrease beyond 1 would make upgrades take negative time.
    return isActive() ? std::clamp(round4(1.0 - mUpgradeTimeDecrease), 0.0, 1.0) : 1.0;
}

// The config key says percent, but the value is used as a fraction: 0.2 gives 1.2, while 20 would
// give 21.
double PremiumAdvisor::getUnitsBuildTimeCoeff() const {
    return isActive() ? 1.0 + mUnitsBuildSpeedup : 1.0;
}

// The mining ratio is stored as the full factor, so no 1 is added as for units and loot.
double PremiumAdvisor::getMiningRatio() const {
    return isActive() ? mMiningRatio : 1.0;
}

double PremiumAdvisor::getLootCoeff() const {
    return isActive() ? 1.0 + mLootIncrease : 1.0;
}

// Checks the amounts, the clock and the base, but not whether the level exchanges at all or
// whether the two types differ; exchangeResource adds those checks.
bool PremiumAdvisor::canExchangeResource(int resourceTypeSrc, int count, int resourceTypeDest) const {
    if (!KIV_REPORT(resourceTypeSrc < gameAPI::resources::numResourceTypes &&
                    resourceTypeDest < gameAPI::resources::numResourceTypes && count >= 0) ||
        resourceTypeSrc < 0 || resourceTypeDest < 0)
        return false;
    if (count <= 0 || !isActive() || !mStarBase || !mStarBase->canChange()) return false;
    if (mStarBase->getResource(resourceTypeSrc) < count) return false;
    // The whole credit must fit: 100 units at 0.25 need 25 free places in the destination.
    return mStarBase->getFreeSpaceForResource(resourceTypeDest) >= truncToInt(mExchangeRatio * count);
}

bool PremiumAdvisor::exchangeResource(int resourceTypeSrc, int count, int resourceTypeDest) {
    if (!KIV_REPORT_MSG(canExchangeResource(resourceTypeSrc, count, resourceTypeDest), "can")) return false;
    // Only a level that exchanges, and only between different resources.
    if (!KIV_REPORT(mExchangeEnabled) || !KIV_REPORT(resourceTypeSrc != resourceTypeDest)) return false;
    // Fractions are lost: 10 units at 0.25 credit 2. With 3 units the credit would be 0, and the
    // exchange stops before the source is taken for nothing.
    const int credited = truncToInt(double(count) * mExchangeRatio);
    if (credited <= 0) return false;
    // The source goes first; when the credit fails it comes back and nothing is sent. A handler
    // that releases the base ends the exchange.
    const BaseObject::Watch watch(nullptr);
    if (!mStarBase->spendResource(resourceTypeSrc, count) || !watch.holds()) return false;
    // The payment's handler may have filled the destination (by an exchange of its own) or changed
    // the advisor: what was priced no longer fits, and the source goes back.
    if (!isActive() || !mExchangeEnabled || truncToInt(double(count) * mExchangeRatio) != credited ||
        mStarBase->getFreeSpaceForResource(resourceTypeDest) < credited) {
        mStarBase->creditResource(resourceTypeSrc, count);
        return false;
    }
    if (!mStarBase->creditResource(resourceTypeDest, credited)) {
        // The refund needs the base, which the failed credit's handlers may have released.
        if (watch.holds()) mStarBase->creditResource(resourceTypeSrc, count);
        return false;
    }
    if (!watch.holds()) return false;
    // Only the types and the source count are sent, not the credited amount.
    protocol::starBaseAction(protocol::sbaFinancialAdviserResourceExchange,
                             {{"from_resource_type", int32_t(resources::typeToProto(resourceTypeSrc))},
                              {"from_resource_count", int32_t(count)},
                              {"to_resource_type", int32_t(resources::typeToProto(resourceTypeDest))}});
    return true;
}

// The common guard of the two previews below. It asks neither for mExchangeEnabled nor for
// canChange, so a preview may give a number where the exchange itself would be refused.
bool PremiumAdvisor::exchangeTypesValid(int resourceTypeSrc, int resourceTypeDest) const {
    if (!KIV_REPORT(resourceTypeSrc < gameAPI::resources::numResourceTypes &&
                    resourceTypeDest < gameAPI::resources::numResourceTypes) ||
        resourceTypeSrc < 0 || resourceTypeDest < 0)
        return false;
    if (!KIV_REPORT(resourceTypeSrc != resourceTypeDest)) return false;
    return isActive() && mStarBase;
}

// The largest source amount whose result still fits: at 0.25, 1000 held would give 250, but with
// 100 places free the answer is 100 / 0.25 = 400. The division is guarded against a ratio of 0.
int PremiumAdvisor::getMaxNumResourceForExchange(int resourceTypeSrc, int resourceTypeDest) const {
    if (!exchangeTypesValid(resourceTypeSrc, resourceTypeDest)) return 0;
    const int held = mStarBase->getResource(resourceTypeSrc);
    const int free = mStarBase->getFreeSpaceForResource(resourceTypeDest);
    if (free < truncToInt(mExchangeRatio * held))
        return mExchangeRatio > 0.0 ? truncToInt(free / mExchangeRatio) : 0;
    return held;
}

int PremiumAdvisor::getNumDestResourceAfterExchange(int resourceTypeSrc, int resourceTypeDest,
                                                    int count) const {
    if (!exchangeTypesValid(resourceTypeSrc, resourceTypeDest)) return 0;
    // What the exchange gives: it truncates, and so does its preview.
    return truncToInt(double(count) * mExchangeRatio);
}

const char* PremiumAdvisor::getLevelName(int level) {
    if (!KIV_REPORT(level < numAdvisorLevels)) return "";
    return advisers::premiumLevelKey(level);
}

int PremiumAdvisor::getDailyResourceCount(bool crystals, int level) {
    return configInt(levelConfig(level).getElement(crystals ? "daily_crystals" : "daily_antimatter"), 0);
}

// This and the next three getters show a level's raw config number, whether or not it is hired: a
// loot increase of 0.2 stays 0.2 here, while getLootCoeff gives 1.2 when active.
double PremiumAdvisor::getInfo_LootIncreaseCoeff(int level) {
    return infoValue(level, "loot_increase_coeff");
}

double PremiumAdvisor::getInfo_MiningRation(int level) {
    return infoValue(level, "mining_ratio");
}

double PremiumAdvisor::getInfo_UnitsBuildTimeModifier(int level) {
    return infoValue(level, "units_build_time_speedup_percent");
}

double PremiumAdvisor::getInfo_UpgradeTimeDecreaseCoeff(int level) {
    return infoValue(level, "decrease_upgrade_time_coeff");
}

// The drone getters depend on the count alone, not on the advisor's level or on its being active.
int PremiumAdvisor::getDronesBuildCostDecreasePercent(int dronesCount) {
    return droneBonus(dronesCount, "build_cost_decrease_percent");
}

int PremiumAdvisor::getDronesBuildTimeSpeedupPercent(int dronesCount) {
    return droneBonus(dronesCount, "build_time_speedup_percent");
}

int PremiumAdvisor::getDronesUnitsUpgradeCostDecreasePercent(int dronesCount) {
    return droneBonus(dronesCount, "units_upgrade_cost_decrease_percent");
}

int PremiumAdvisor::getDronesUnitsUpgradeTimeSpeedupPercent(int dronesCount) {
    return droneBonus(dronesCount, "units_upgrade_time_speedup_percent");
}

} // namespace gameAPI

// The values scripts name as fields of BaseAdvisor, PremiumAdvisor.
namespace {
// The first column is the script-side owner, so atPremium and atNum are found under BaseAdvisor
// and not under PremiumAdvisor.
constexpr luaKiv::EnumEntry kAdvisorScriptConstants[] = {
    {"BaseAdvisor", "atPremium", gameAPI::BaseAdvisor::atPremium},
    {"BaseAdvisor", "atNum", gameAPI::BaseAdvisor::atNum},
    {"PremiumAdvisor", "alLevel1", gameAPI::PremiumAdvisor::alLevel1},
    {"PremiumAdvisor", "alLevel2", gameAPI::PremiumAdvisor::alLevel2},
    {"PremiumAdvisor", "alLevel3", gameAPI::PremiumAdvisor::alLevel3},
    {"PremiumAdvisor", "numAdvisorLevels", gameAPI::PremiumAdvisor::numAdvisorLevels},
    {"PremiumAdvisor", "btDron", gameAPI::PremiumAdvisor::btDron},
    {"PremiumAdvisor", "btMining", gameAPI::PremiumAdvisor::btMining},
    {"PremiumAdvisor", "btUnits", gameAPI::PremiumAdvisor::btUnits},
    {"PremiumAdvisor", "btExchange", gameAPI::PremiumAdvisor::btExchange},
    {"PremiumAdvisor", "btLoot", gameAPI::PremiumAdvisor::btLoot},
    {"PremiumAdvisor", "btBuilding", gameAPI::PremiumAdvisor::btBuilding},
    {"PremiumAdvisor", "btEnd", gameAPI::PremiumAdvisor::btEnd},
};
} // namespace
KIV_LUA_ENUMS(kAdvisorScriptConstants);
