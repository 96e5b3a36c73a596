/*
 * Keeps the active mini boosts as a fixed list of records, each with a key, a level, a value and
 * an end time on the server's clock. load() fills the list from the profile and the attack data,
 * update() drops what has ended, and buy() adds or prolongs an entry. Durations, prices and level
 * values are read from the "mini_boosts" config at each call, found through the key's wire kind
 * and that kind's name. The event handlers called on the way may release the base and this module
 * with it, so the loops and the purchase ask a Watch before they go on.
 */
#include "sources/gameapi/logic/miniboosts/mini_boosts.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/plist/elem.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "proto/mini_boosts.pb.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/config_time.h"

#include <cctype>
#include <climits>

namespace gameAPI {

namespace mb = game_logic::mini_boosts;
using namespace mini_boosts;

namespace {

// The config entry of a key's kind: "boosts".<name in lower case>.
plist::Elem boostConfig(const MiniBoostInfo& key) {
    // A key of no kind gives an empty Elem, which the callers turn into a duration, value or price
    // of 0.
    const int kind = MiniBoosts::getProtoFromKey(key);
    if (kind < 0) return plist::Elem();
    SimpleString<64> name = MiniBoosts::getConfigName(kind);
    // The buffer starts zeroed and the loop stops one short of its end, so the text stays
    // terminated even for the longest name.
    char lower[64] = {};
    for (uint32_t i = 0; i < name.length() && i + 1 < sizeof(lower); ++i)
        lower[i] = char(std::tolower(static_cast<unsigned char>(name.c_str()[i])));
    // The cast above matters: tolower() is undefined for a negative char.
    return config::get(config::getIndexByName("mini_boosts")).getElement("boosts").getElement(lower);
}

int64_t boostNow() {
    return GSProtocol::getServerTimeCurrent();
}

} // namespace

bool MiniBoost::init(const MiniBoostInfo& key, int level, int value) {
    record.key = key;
    record.levelNumber = uint32_t(level);
    record.value = uint32_t(value);
    // The sum is made in 64 bits and then cut to what the 32-bit field holds. At 1000 with a
    // duration of 3600 the boost ends at 4600; with no configured duration it ends at 1000.
    const int64_t end = boostNow() + MiniBoosts::getBoostDuration(key);
    record.endTimestamp = uint32_t(std::clamp<int64_t>(end, 0, UINT32_MAX));
    return true;
}

// The end time is taken from the record, not computed from the duration, so a boost loaded midway
// keeps just the time it had left.
bool MiniBoost::loadFromProto(const mb::MiniBoost& boost) {
    MiniBoosts::getKeyFromProto(boost.type(), record.key);
    record.levelNumber = levelNumber(boost.level());
    record.value = boost.value();
    record.endTimestamp = boost.end_timestamp();
    mLoaded = true;
    return true;
}

// Counts from the old end, not from now, so the time left is kept: an end of 5000 and a duration
// of 3600 give 8600. Level and value stay as they are.
uint32_t MiniBoost::extend() {
    const int64_t end = int64_t(record.endTimestamp) + MiniBoosts::getBoostDuration(record.key);
    record.endTimestamp = uint32_t(std::clamp<int64_t>(end, 0, UINT32_MAX));
    return record.endTimestamp;
}

// Works on a local key first, so an unknown kind leaves the caller's key untouched.
bool MiniBoosts::getKeyFromProto(int kind, MiniBoostInfo& key) {
    MiniBoostInfo found;
    if (!KIV_REPORT_MSG(keyFromWire(kind, &found), "false")) return false;
    key.param = found.param;
    // The kinds without a target leave the key's target as it was.
    if (found.target >= 0) key.target = found.target;
    return true;
}

int MiniBoosts::getProtoFromKey(const MiniBoostInfo& key) {
    // These params have one kind whatever the target, so the target is dropped before the lookup;
    // otherwise a capacity key with a target would find no match.
    const bool untargeted =
        key.param == mbpCapacity || key.param == mbpHelicopters || key.param == mbpUnitRecreation;
    const int kind = keyToWire(untargeted ? MiniBoostInfo{key.param, -1} : key);
    if (!KIV_REPORT_MSG(kind > 0, "false")) return -1;
    return kind;
}

SimpleString<64> MiniBoosts::getConfigName(int kind) {
    SimpleString<64> name;
    if (!KIV_REPORT_MSG(mb::MiniBoostType_IsValid(kind), "false")) return name;
    name.assignTruncated(mb::MiniBoostType_Name(mb::MiniBoostType(kind)).c_str());
    return name;
}

// An unknown kind is reported and counts as not the attacker's, so in an attack load() takes it
// from the profile and leaves it out of the attack data.
bool MiniBoosts::isAttackerBoost(const mb::MiniBoost& boost) {
    MiniBoostSide side;
    if (!KIV_REPORT_MSG(sideOfWire(boost.type(), &side), "false")) return false;
    return side == sideAttack;
}

int MiniBoosts::getBoostDuration(const MiniBoostInfo& key) {
    plist::Elem attr = boostConfig(key).getElement("duration");
    if (!KIV_REPORT_MSG(attr.isValid(), "attr.isValid()")) return 0;
    return game_tools::parseConfigTimeStr(attr.getString(""));
}

int MiniBoosts::getLevelValue(const MiniBoostInfo& key, int level) {
    // Levels count from 1 and the config list from 0: level 1 reads element 0. A level below 1
    // takes the empty Elem, as the subtraction would wrap when made unsigned.
    plist::Elem attr =
        level >= 1
            ? boostConfig(key).getElement("level_info").getElementAt(uint32_t(level - 1)).getElement("value")
            : plist::Elem();
    if (!KIV_REPORT_MSG(attr.isValid(), "attr.isValid()")) return 0;
    return attr.getInt(0);
}

// The index is also the level already held: 0 prices a first purchase, 1 the next one for a boost
// of level 1. A missing price reads as 0.
int MiniBoosts::getLevelPrice(const MiniBoostInfo& key, int levelIndex) {
    if (levelIndex < 0) return 0;
    return boostConfig(key)
        .getElement("level_info")
        .getElementAt(uint32_t(levelIndex))
        .getElement("crystals_price")
        .getInt(0);
}

int MiniBoosts::getMinHQLevel() {
    return config::get(config::getIndexByName("mini_boosts")).getElement("mini_boost_min_hq_level").getInt(1);
}

bool MiniBoosts::append(const mb::MiniBoost& boost) {
    if (!mBoosts.canAdd()) {
        // Warned once per load(), which clears the flag, and not for each record dropped.
        if (!mFullReported)
            KIV_LOG_WARNING("load(): more than %d mini boosts, the further ones are dropped.\n", kMaxBoosts);
        mFullReported = true;
        return false;
    }
    MiniBoost entry;
    entry.loadFromProto(boost);
    mBoosts.add(entry);
    return true;
}

bool MiniBoosts::load(int mode, const game_logic::profile_data::ProfileData* profile,
                      const game_logic::profile_data::AttackModeData* attackData) {
    // Marked loaded even without a profile; the list then gets nothing from this call.
    markLoaded();
    if (!profile) return true;
    mFullReported = false;
    // In other modes every boost of the profile is taken and the attack data is ignored.
    const bool attack = mode == StarBase::modeAttack || mode == StarBase::modeReplay;
    for (const mb::MiniBoost& boost : profile->mini_boosts())
        if (!attack || !isAttackerBoost(boost)) append(boost);
    if (attack && attackData)
        for (const mb::MiniBoost& boost : attackData->mini_boosts())
            if (isAttackerBoost(boost)) append(boost);
    return true;
}

void MiniBoosts::update(float) {
    // The server's clock is read only while a boost can end.
    if (mBoosts.size() > 0) removeEnded(boostNow());
}

void MiniBoosts::removeEnded(int64_t now) {
    // A handler told of an end may release the base: the walk stops there.
    const BaseObject::Watch watch(nullptr);
    // The index moves on only past a kept boost, since after a removal another entry may stand at
    // the same place.
    for (uint32_t i = 0; i < mBoosts.size();) {
        // A boost lasts through its end second: one ending at 4600 is kept at 4600 and removed at
        // 4601.
        if (int64_t(mBoosts[i].record.endTimestamp) >= now) {
            ++i;
            continue;
        }
        // The key is copied because the entry is gone before the handler hears of it; a handler
        // that looks the boost up finds it already removed.
        const MiniBoostInfo key = mBoosts[i].record.key;
        mBoosts.remove(i, false);
        if (GameAPIEventHandler* handler = mStarBase ? mStarBase->getEventHandler() : nullptr)
            handler->onMiniBoostFinished(key.param, key.target);
        if (!watch.holds()) return;
    }
}

// The pointer leads into the list itself, so it must be looked up again after anything that may
// add or remove boosts.
MiniBoost* MiniBoosts::findBoost(const MiniBoostInfo& key) {
    for (MiniBoost& boost : mBoosts)
        if (boost.record.key == key) return &boost;
    return nullptr;
}

const MiniBoost* MiniBoosts::findBoost(const MiniBoostInfo& key) const {
    return const_cast<MiniBoosts*>(this)->findBoost(key);
}

// Stores the record as given, end time included, so one already past its end goes at the next
// update().
bool MiniBoosts::addBoost(const mini_boosts::MiniBoostRecord& record) {
    if (!KIV_REPORT(mBoosts.canAdd())) return false;
    MiniBoost entry;
    entry.record = record;
    mBoosts.add(entry);
    return true;
}

int MiniBoosts::getNextPrice(const MiniBoostInfo& key) const {
    const MiniBoost* active = findBoost(key);
    return getLevelPrice(key, active ? active->getLevel() : 0);
}

// Runs in a fixed order: room, payment, a second look at the list, the report to the server, the
// change of the list, the handler. A refused purchase skips the change but still reaches
// onBuyMiniboost().
void MiniBoosts::buy(const MiniBoostInfo& key, bool pay) {
    MiniBoost* active = findBoost(key);
    // A boost with no room is refused before anything is paid.
    bool done = active || mBoosts.canAdd();
    if (!done) KIV_LOG_WARNING("buy(): no room for another mini boost.\n");
    // The handlers told may release the base: the purchase stops there.
    const BaseObject::Watch watch(nullptr);
    if (done && pay) {
        // Kept in a variable because the same amount must go back if the place is lost during the
        // payment.
        const int price = getLevelPrice(key, active ? active->getLevel() : 0);
        done = mStarBase && mStarBase->spendCrystals(price, "buy mini boost");
        if (!watch.holds()) return;
        // The payment's handler may have bought the same boost or taken the last place.
        active = findBoost(key);
        if (done && !active && !mBoosts.canAdd()) {
            KIV_LOG_WARNING("buy(): no room for another mini boost: the price goes back.\n");
            mStarBase->creditCrystals(price, "buy mini boost");
            if (!watch.holds()) return;
            done = false;
        }
        // A granted boost (pay false) and the helicopters kind are not reported to the server
        // here.
        if (done && key.param != mbpHelicopters)
            protocol::starBaseAction(protocol::sbaMiniBoostBuy, {{"mini_boost_type", getProtoFromKey(key)}});
    }
    GameAPIEventHandler* handler = mStarBase ? mStarBase->getEventHandler() : nullptr;
    if (done) {
        // An active boost gains time but no level, so its next price stays the same.
        if (active) {
            active->extend();
        } else {
            MiniBoost entry;
            entry.init(key, 1, getLevelValue(key, 1));
            mBoosts.add(entry);
        }
        // The list must already hold the boost here, as the ports' capacity is worked out anew.
        if (key.param == mbpCapacity && mStarBase) mStarBase->updateStarPortsCapacity();
        if (handler) handler->onChangeResourcesCount();
        if (!watch.holds()) return;
    }
    if (handler) handler->onBuyMiniboost(key.param, key.target);
}

void MiniBoosts::onBoostFinished(const MiniBoostInfo& key) {
    if (key.param == mbpCapacity && mStarBase) mStarBase->updateStarPortsCapacity();
}

} // namespace gameAPI
