/*
 * Turns a server match record into a log that can be read by index, and lets the player pay to get
 * the units of a finished attack back. load fills the fields in order, limits numbers to int and
 * sets the log valid only after the required parts have passed; rewards follow and cannot fail it.
 * The recreate calls repeat their can check, then send a request. Crystal requests are tracked:
 * the log listens for finished requests, picks out its own answer in onEvent and passes the
 * outcome to the star base's event handler.
 */
#include "sources/gameapi/logic/matchlogs/match_log.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/kept_records.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "proto/gs_protocol.pb.h"
#include "proto/modules.pb.h"
#include "proto/pvp_match.pb.h"
#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/heroes/hero.h"
#include "sources/gameapi/logic/modules/locked_box.h"
#include "sources/gameapi/logic/modules/module.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace gameAPI {

namespace pm = game_logic::pvp_match;

namespace {

// Large counts stop at the int limit instead of wrapping: 3000000000 becomes 2147483647.
int clampInt(uint64_t value) {
    return int(std::min<uint64_t>(value, INT32_MAX));
}

// The checked access behind the indexed getters: a bad index is reported with the caller's text
// and gives null. The pointer refers into the vector, so it must not be kept while the list grows.
template <class Record> const Record* at(const std::vector<Record>& list, int index, const char* text) {
    if (!KIV_REPORT_MSG(index >= 0 && size_t(index) < list.size(), text)) return nullptr;
    return &list[size_t(index)];
}

// Unit groups of one field: false on a bad record; records past the 32nd are not read.
template <class Records> bool loadUnits(const Records& records, std::vector<MatchLog::UnitsInfo>* out) {
    for (const auto& record : records) {
        const MatchLog::UnitsInfo info = {units::typeFromProto(record.type()), clampInt(record.count()),
                                          clampInt(record.level())};
        // A single bad group fails the whole field, and a count or level of zero is bad as well.
        if (!KIV_REPORT_MSG(
                info.type >= 0 && info.type < units::numUnitTypes && info.count > 0 && info.level > 0,
                "unitInfo.type < units::numUnitTypes && unitInfo.count > 0 && unitInfo.level > 0"))
            return false;
        // Running out of room only ends the reading, it does not fail the load. The validity check
        // above comes first, so the first surplus record can still fail it, while records after
        // that one are not looked at.
        if (!KIV_REPORT_MSG(out->size() < MatchLog::kMaxGroups, "canAdd()")) break;
        out->push_back(info);
    }
    return true;
}

// Owned reward objects of one field: a record that does not load is dropped; the loop ends at the
// first record past the capacity.
template <class Object, class Records>
void loadOwned(const Records& records, size_t capacity, const char* full,
               std::vector<std::unique_ptr<Object>>* out) {
    for (const auto& record : records) {
        // Tested before the object is made, so nothing is built for a record that has no place.
        if (!KIV_REPORT_MSG(out->size() < capacity, full)) break;
        auto object = std::make_unique<Object>();
        const bool loadRes = object->load(&record);
        if (KIV_REPORT(loadRes)) out->push_back(std::move(object));
    }
}

bool validResource(int type) {
    return type >= 0 && type < resources::numResourceTypes;
}

// The current star base in an attack that has finished.
bool afterFinishedAttack() {
    StarBase* base = profile::getStarBase();
    // The mode is tested before the attack info is used, so outside an attack the answer is a
    // plain false.
    if (!base || base->getMode() != StarBase::modeAttack) return false;
    const AttackInfo* attack = base->getAttackInfo();
    return attack->isValid() && attack->getStatus() == AttackInfo::sFinished;
}

} // namespace

MatchLog::MatchLog() {
    luaKiv::attachObject(this);
}

MatchLog::~MatchLog() {
    luaKiv::detachObject(this);
    // The listener is registered when a tracked request is made. A log destroyed before the answer
    // has to leave the list, or the event would be sent to a dead object.
    if (mRecreationUnitsRequest.made()) event::unregisterListener(EVENT_GS_REQUEST_FINISHED, this);
}

bool MatchLog::load(const pm::PVPMatch& match) {
    mMatchId.assignTruncated(match.match_id().c_str());
    mTime = match.match_time();
    mStartTime = match.start_time();
    mCanRecreateUnits = match.can_recreate_units();
    // The defender is not loaded when the attacker fails. Returning early here, or at a later
    // check, leaves the fields already read in place, so callers have to go by the result.
    if (!mAttacker.load(match.attacker_player_info()) || !mDefender.load(match.defenser_player_info()))
        return false;
    mStars = clampInt(match.stars());
    mTrophies = match.trophies();
    mDestroyedPercent = clampInt(match.destroyed_percent());
    mAttackerWon = match.attacker_win();
    mNew = match.is_new();
    if (!loadUnits(match.spawned_units(), &mSpawnedUnits) || !loadUnits(match.saved_units(), &mSavedUnits))
        return false;
    for (const auto& tech : match.used_techs()) {
        const TechsInfo info = {techs::typeFromProto(tech.type()), clampInt(tech.count()),
                                clampInt(tech.level())};
        // Techs follow the same rules as unit groups: a bad entry fails the load, a full list only
        // stops it.
        if (!KIV_REPORT_MSG(
                info.type >= 0 && info.type < techs::numTechTypes && info.count > 0 && info.level > 0,
                "techInfo.type < techs::numTechTypes && techInfo.count > 0 && techInfo.level > 0"))
            return false;
        if (!KIV_REPORT_MSG(mUsedTechs.size() < kMaxGroups, "canAdd()")) break;
        mUsedTechs.push_back(info);
    }
    // The number of heroes is settled before the loop, so surplus records are not validated and
    // cannot fail the load.
    const int heroRecords = keptRecords(match.used_heroes_size(), int(kMaxUsedHeroes), [](int rest) {
        KIV_LOG_WARNING("MatchLog::load(): %d used heroes beyond the first %zu refused\n", rest,
                        kMaxUsedHeroes);
    });
    for (int i = 0; i < heroRecords; ++i) {
        const auto& hero = match.used_heroes(i);
        const HeroesInfo info = {Hero::typeFromProto(hero.type()), clampInt(hero.level()),
                                 clampInt(hero.timestamp())};
        if (!KIV_REPORT_MSG(info.type >= 0 && info.type < Hero::numTypes && info.level > 0,
                            "heroInfo.type < Hero::numTypes && heroInfo.level > 0"))
            return false;
        mUsedHeroes.push_back(info);
    }
    for (const auto& resource : match.grab_resources()) {
        const int type = resources::typeFromProto(resource.type());
        if (!KIV_REPORT_MSG(validResource(type), "resourceType < resources::numResourceTypes")) return false;
        // Several records of one resource add up. The sum is made in 64 bits and then limited:
        // 2000000000 and 1000000000 give 2147483647.
        mGrabResources[type] = clampInt(uint64_t(mGrabResources[type]) + resource.count());
    }
    mAttackerId.assignTruncated(match.attacker_player_id().c_str());
    mDefenderId.assignTruncated(match.defenser_player_id().c_str());
    mRevenge = match.revenge();
    mAttackerCorpId.assignTruncated(match.attacker_corp_id().c_str());
    mAttackerCorpName.assignTruncated(match.attacker_corp_name().c_str());
    // The guarded fields keep the member's initial value when the server leaves them out, so an
    // absent field stays distinct from one sent as zero wherever that initial value is not zero.
    if (match.has_attacker_corp_crystals()) mAttackerCorpCrystals = clampInt(match.attacker_corp_crystals());
    mDefenderCorpId.assignTruncated(match.defenser_corp_id().c_str());
    mDefenderCorpName.assignTruncated(match.defenser_corp_name().c_str());
    mDeleted = match.deleted();
    mSharingCountdown = clampInt(match.sharing_countdown());
    if (match.has_units_recreation_resource()) {
        // The type is stored unchecked, so canRecreateUnitsForResource tests it before using it as
        // an index.
        mRecreationResourceType = resources::typeFromProto(match.units_recreation_resource().type());
        mRecreationResourceCost = clampInt(match.units_recreation_resource().count());
    }
    if (match.has_units_recreation_crystals())
        mRecreationCrystals = clampInt(match.units_recreation_crystals());
    if (match.has_units_recreation_crystals_without_discount())
        mRecreationCrystalsFull = clampInt(match.units_recreation_crystals_without_discount());
    if (match.has_units_recreation_time()) mRecreationTime = clampInt(match.units_recreation_time());
    for (const auto& resource : match.techs_recreation_cost()) {
        const int type = resources::typeFromProto(resource.type());
        // An unknown type is passed over here, where among the grabbed resources it fails the
        // load. A repeated type replaces the earlier cost and is not added to it.
        if (validResource(type)) mTechsRecreationCost[type] = clampInt(resource.count());
    }
    if (match.has_need_show_ads()) mNeedShowAds = match.need_show_ads();
    mSpaceBase = match.flag_42();
    // Set before the rewards because their result is ignored: a reward that does not load is
    // dropped, and the match stays valid.
    mValid = true;
    _loadRewards(match.rewards_modules());
    return true;
}

bool MatchLog::_loadRewards(const game_logic::modules::PVPMatchRewardModules& rewards) {
    // The lists are expected to be empty, since loadOwned appends and counts what they already
    // hold towards the capacity.
    KIV_REPORT_MSG(mRewardModules.empty() && mRewardLockedBoxes.empty(),
                   "mRewardModules.empty() && mRewardLockedBoxes.empty()");
    loadOwned(rewards.modules(), kMaxRewardModules, "mRewardModules.canAdd()", &mRewardModules);
    loadOwned(rewards.locked_boxes(), kMaxRewardLockedBoxes, "mRewardLockedBoxes.canAdd()",
              &mRewardLockedBoxes);
    return true;
}

// The log keeps ownership, so the pointer is good only as long as the log lives.
Module* MatchLog::getRewardModule(int index) const {
    const auto* reward = at(mRewardModules, index, "index >= 0 && index < mRewardModules.size()");
    return reward ? reward->get() : nullptr;
}

LockedBox* MatchLog::getRewardLockedBox(int index) const {
    const auto* reward = at(mRewardLockedBoxes, index, "index >= 0 && index < mRewardLockedBoxes.size()");
    return reward ? reward->get() : nullptr;
}

// Each use generates one getter that answers a field of the record at an index, or the given
// fallback after a bad index has been reported.
#define KIV_MATCH_FIELD(op, list, field, none, text)                                                         \
    int MatchLog::op(int index) const {                                                                      \
        const auto* record = at(list, index, text);                                                          \
        return record ? record->field : none;                                                                \
    }
// Type getters fall back to the number of types, because 0 is itself a valid type. Counts and
// levels can fall back to 0, which load does not accept in a record.
KIV_MATCH_FIELD(getSpawnedUnitType, mSpawnedUnits, type, units::numUnitTypes,
                "group >= 0 && group < mSpawnedUnits.size()")
KIV_MATCH_FIELD(getSpawnedUnitCount, mSpawnedUnits, count, 0, "group >= 0 && group < mSpawnedUnits.size()")
KIV_MATCH_FIELD(getSpawnedUnitLevel, mSpawnedUnits, level, 0, "group >= 0 && group < mSpawnedUnits.size()")
KIV_MATCH_FIELD(getSavedUnitType, mSavedUnits, type, units::numUnitTypes,
                "group >= 0 && group < mSavedUnits.size()")
KIV_MATCH_FIELD(getSavedUnitCount, mSavedUnits, count, 0, "group >= 0 && group < mSavedUnits.size()")
KIV_MATCH_FIELD(getSavedUnitLevel, mSavedUnits, level, 0, "group >= 0 && group < mSavedUnits.size()")
KIV_MATCH_FIELD(getUsedTechType, mUsedTechs, type, techs::numTechTypes,
                "group >= 0 && group < mUsedTechs.size()")
KIV_MATCH_FIELD(getUsedTechCount, mUsedTechs, count, 0, "group >= 0 && group < mUsedTechs.size()")
KIV_MATCH_FIELD(getUsedTechLevel, mUsedTechs, level, 0, "group >= 0 && group < mUsedTechs.size()")
KIV_MATCH_FIELD(getUsedHeroType, mUsedHeroes, type, Hero::numTypes,
                "index >= 0 && index < mUsedHeroes.size()")
KIV_MATCH_FIELD(getUsedHeroLevel, mUsedHeroes, level, 0, "index >= 0 && index < mUsedHeroes.size()")
KIV_MATCH_FIELD(getUsedHeroTimestamp, mUsedHeroes, timestamp, 0, "index >= 0 && index < mUsedHeroes.size()")
#undef KIV_MATCH_FIELD

int MatchLog::getGrabResources(int resourceType) const {
    if (!KIV_REPORT_MSG(validResource(resourceType), "resourceType < resources::numResourceTypes")) return 0;
    return mGrabResources[resourceType];
}

int MatchLog::getTechsRecreationCostByResource(int resourceType) const {
    if (!KIV_REPORT_MSG(validResource(resourceType),
                        "resourcesType >= 0 && resourcesType < resources::numResourceTypes"))
        return 0;
    return mTechsRecreationCost[resourceType];
}

int MatchLog::getInfo_unitsRecreationCrystalsDiscountPercent() {
    const plist::Elem info =
        config::get(config::getIndexByName("attack")).getElement("after_pvp_units_cost_discount");
    KIV_REPORT_MSG(info.isValid(), "info.isValid()");
    // A missing or negative setting gives 0, meaning no discount.
    const int percent = info.isValid() ? info.getInt(0) : 0;
    return KIV_REPORT_MSG(percent >= 0, "discountPercent >= 0") ? percent : 0;
}

bool MatchLog::crystalRecreationOpen() const {
    if (!afterFinishedAttack()) return false;
    // Being outside a finished attack is an ordinary no, while a request still pending is
    // reported. A price of 0 passes, a negative one closes the crystal ways.
    return KIV_REPORT_MSG(!mRecreationUnitsRequest, "mRecreationUnitsRequest == 0") &&
           mRecreationCrystals >= 0;
}

bool MatchLog::canRecreateUnitsForCorporationCrystals() {
    if (!crystalRecreationOpen()) return false;
    return mAttackerCorpCrystals >= mRecreationCrystals;
}

bool MatchLog::canRecreateUnitsForCrystals() {
    if (!crystalRecreationOpen()) return false;
    // The star base needs no second null check, since crystalRecreationOpen answers true only
    // after finding it in a finished attack.
    const PlayerInfo* attacker = profile::getStarBase()->getAttackInfo()->getAttackerInfoPtr();
    // A force unit counter above zero opens this way whatever the attacker's crystals are.
    return attacker->getForceUnitCounter() > 0 || mAttacker.getCrystals() >= mRecreationCrystals;
}

bool MatchLog::canRecreateUnitsForResource() {
    if (!afterFinishedAttack()) return false;
    // Adds the units' cost to the techs' cost per resource, then compares with what the attacker
    // had plus what the match brought in. With techs at 100 and units at 400 of one type, 500 are
    // needed, so 300 held and 250 grabbed are enough. One short type refuses the whole, and 64
    // bits keep the sums from overflowing.
    int64_t needed[3];
    for (int type = 0; type < 3; ++type)
        needed[type] = mTechsRecreationCost[type];
    if (mRecreationResourceCost > 0 && validResource(mRecreationResourceType))
        needed[mRecreationResourceType] += mRecreationResourceCost;
    for (int type = 0; type < 3; ++type)
        if (int64_t(mAttacker.getResource(type)) + mGrabResources[type] < needed[type]) return false;
    return true;
}

bool MatchLog::recreate(bool can, const char* path, bool tracked) {
    // The condition was worked out by the caller just before, so a recreate call made without
    // asking the can method first is still refused, with a report.
    if (!KIV_REPORT_MSG(can, "can")) return false;
    std::string url = std::string(profile::getRequestBaseUrl()) + "/" + path;
    return _makeRecreationRequest(url.c_str(), tracked);
}

bool MatchLog::recreateUnitsForCorporationCrystals() {
    return recreate(canRecreateUnitsForCorporationCrystals(), "recreate_units_for_corp_crystals", true);
}

bool MatchLog::recreateUnitsForCrystals() {
    return recreate(canRecreateUnitsForCrystals(), "recreate_spawn_units_instantly", true);
}

bool MatchLog::recreateUnitsForResource() {
    // Untracked: the request does not occupy mRecreationUnitsRequest, and its end is not passed on
    // by onEvent.
    return recreate(canRecreateUnitsForResource(), "recreate_spawn_units", false);
}

bool MatchLog::_makeRecreationRequest(const char* url, bool tracked) {
    gs_protocol::KeyValues args;
    args.addString("match_id", mMatchId.c_str());
    GSProtocol::Request* handle = protocol::makeRequest(url, &args, profile::getGameAPIQueue());
    if (!KIV_REPORT_MSG(handle, "handle != 0")) return false;
    if (!tracked) return true;
    // Registering once per tracked wait keeps it matched by the single unregister call in onEvent.
    // If a request was already made, the new handle replaces it, and only the new one's answer is
    // then recognised.
    if (mRecreationUnitsRequest.made()) // listening already
        KIV_REPORT_MSG(false, "!\"mRecreationUnitsRequest invalid!\"");
    else
        event::registerListener(EVENT_GS_REQUEST_FINISHED, this);
    mRecreationUnitsRequest = handle;
    return true;
}

void MatchLog::onEvent(uint8_t eventId, void* data) {
    if (eventId != EVENT_GS_REQUEST_FINISHED || !data || !mRecreationUnitsRequest) return;
    const auto* response = static_cast<const GSProtocol::Response*>(data);
    // The event is not specific to this log, so answers to other requests arrive here too and are
    // passed over.
    if (!mRecreationUnitsRequest.answers(*response)) return;
    // The request is cleared and the listener removed before the handler is told. The handler can
    // therefore start another recreation at once without being stopped by the pending check or
    // registering twice.
    mRecreationUnitsRequest = nullptr;
    event::unregisterListener(EVENT_GS_REQUEST_FINISHED, this);
    StarBase* base = profile::getStarBase();
    // Without a star base or a handler the outcome is dropped. Any status other than sCompleted is
    // passed on as false.
    if (base && base->getEventHandler())
        base->getEventHandler()->onUnitsRecreationFinish(response->status == sCompleted);
}

} // namespace gameAPI
