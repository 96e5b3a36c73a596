/*
 * Keeps the state of the corporation war for the game and its scripts. The profile load fills the
 * player's corporation, role and bases; the request methods then ask the server for more, and
 * onEvent matches each finished request to its handle, stores a war state and tells the event
 * handler. Getters read what was stored last, by index. The qualification entry and a few flags
 * are static, shared by the instances and cleared by resetClassState.
 */
#include "sources/gameapi/logic/corporatewars/corporate_wars.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "native/network/protocol/answer_door.h"
#include "proto/corporation_war.pb.h"
#include "proto/gs_protocol.pb.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/unlocks/unlocks.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameplay/game_shell.h"

#include <algorithm>
#include <cstring>

namespace gameAPI {

namespace {

namespace cw = game_logic::corporation_war;

constexpr int kAttackMode = 3;
// The config must name exactly this war_version, or load marks the war as disabled.
constexpr int kWarVersion = 2;

// Caps instead of wrapping to a negative number: 3000000000 becomes 2147483647.
int32_t warInt(uint32_t value) {
    return int32_t(std::min<uint32_t>(value, INT32_MAX));
}

GSProtocol::Request* warRequest(const char* path, const gs_protocol::KeyValues& args) {
    return protocol::makeRequestDirect(path, &args, GSProtocol::getDefaultQueue());
}

// Goes through the current base rather than the module's own one; null without a base, so callers
// check the result.
GameAPIEventHandler* warHandler() {
    StarBase* starBase = getStarBase();
    return starBase ? starBase->getEventHandler() : nullptr;
}

void copyLogo(CorporateWars::LogoInfo& logo, const game_logic::common::CorporationLogo& message) {
    logo.bg = warInt(message.background());
    logo.fg = warInt(message.foreground());
    logo.shape = warInt(message.shape());
    logo.bgColor.assignTruncated(message.bg_color().c_str());
    logo.fgColor.assignTruncated(message.fg_color().c_str());
    logo.shapeColor.assignTruncated(message.shape_color().c_str());
}

} // namespace

// Reached through index -1 in the getters, next to the corporations of the war at 0 and up.
CorporateWars::Corporation CorporateWars::msQualification;

CorporateWars::CorporateWars(StarBase* starBase) : StarBaseModule(starBase) {
    event::registerListener(EVENT_GS_REQUEST_FINISHED, this);
    luaKiv::attachObject(this);
    for (Corporation& corporation : mCorporations)
        luaKiv::attachObject(&corporation.logo);
    // The shared logo is attached by the first instance only. With two instances the count goes 0,
    // 1, 2, and the second leaves the logo alone.
    if (msInstances++ == 0) luaKiv::attachObject(&msQualification.logo);
}

CorporateWars::~CorporateWars() {
    event::unregisterListener(EVENT_GS_REQUEST_FINISHED, this);
    luaKiv::detachObject(this);
    for (Corporation& corporation : mCorporations)
        luaKiv::detachObject(&corporation.logo);
    // Pairs with the constructor: the shared logo stays attached until the last instance goes, so
    // destroying one does not take it from another.
    if (--msInstances == 0) luaKiv::detachObject(&msQualification.logo);
}

void CorporateWars::load(const game_logic::profile_data::ProfileData* profile) {
    if (!profile) return;
    // The bases come only with a profile in attack mode; otherwise mBases and the selection stay
    // as they are.
    if (profile->mode() == kAttackMode) {
        const auto& bases = profile->attack_mode_data().war_star_bases();
        int count = bases.size();
        if (count > 0) {
            KIV_REPORT_MSG(count == BASE_COUNT, "baseCount == BASE_COUNT");
            // A wrong count is reported but still loaded as far as it fits, so a longer list
            // cannot write past mBases.
            count = std::min(count, int(BASE_COUNT));
            for (int i = 0; i < count; ++i) {
                mBases[i].destroyPercent = warInt(bases.Get(i).destroy_percent());
                mBases[i].selected = bases.Get(i).selected();
                // When several bases are marked selected, the last one wins.
                if (mBases[i].selected) mSelectedBase = i;
            }
        }
    }
    mPlayerCorporationId.assignTruncated(profile->corporation_id().c_str());
    mPlayerRole.assignTruncated(profile->corporation_info().player_position().c_str());
    const plist::Elem version =
        config::get(config::getIndexByName("corporation_war")).getElement("war_version");
    // A config without war_version disables the war just as a different version does.
    const bool war2Disabled = !version.isValid() || version.getInt(0) != kWarVersion;
    Unlocks* unlocks = Unlocks::getCurrentUnlocks();
    mWar2Disabled = unlocks->isStateLocked(Unlocks::CORPORATION_WAR) || war2Disabled;
    msTutorialOpened = unlocks->getState(Unlocks::CORPORATION_WAR) == kUnlockStateOpened;
    markLoaded();
}

void CorporateWars::requestStartWar() {
    // The handle doubles as the guard: while it is set no second request goes out. If the request
    // could not be made it stays empty, and the next call tries again.
    if (mStartWarHandle) return;
    mStartWarHandle = warRequest("proto_gs_api/corporation_war_v2/start_war", gs_protocol::KeyValues());
    if (!KIV_REPORT_MSG(mStartWarHandle, "mStartWarHandle != 0"))
        KIV_LOG_INFO("requestStartWar():error in request \"/proto_gs_api/corporation_war_v2/start_war\".\n");
}

void CorporateWars::requestWarRating(const char* corporationId) {
    if (!corporationId) {
        KIV_LOG_ERROR("requestWarRating(): no corporation id\n");
        return;
    }
    // One rating request at a time, whatever the corporation: a call for another id during the
    // wait does nothing.
    if (mRatingHandle) return;
    gs_protocol::KeyValues args;
    args.addString("corporation_id", corporationId);
    mRatingHandle = warRequest("proto_gs_api/corporation_war_v2/war_rating", args);
    if (!KIV_REPORT_MSG(mRatingHandle, "mRatingHandle != 0"))
        KIV_LOG_INFO(
            "requestWarRating():error in request \"/proto_gs_api/corporation_war_v2/war_rating\".\n");
}

void CorporateWars::requestWarStatus() {
    // The corporation id comes from load, so before it, or for a player in no corporation, nothing
    // is asked.
    if (mStatusHandle || mPlayerCorporationId.empty()) return;
    mStatusHandle = warRequest("proto_gs_api/corporation_war_v2/war_state", gs_protocol::KeyValues());
    if (!KIV_REPORT_MSG(mStatusHandle, "mStatusHandle != 0"))
        KIV_LOG_INFO("requestWarStatus():error in request \"/proto_gs_api/corporation_war_v2/war_state\".\n");
}

// The event arrives for finished requests in general, so each handle is asked whether the response
// answers it; other responses fall through unused.
void CorporateWars::onEvent(uint8_t eventId, void* data) {
    if (eventId != EVENT_GS_REQUEST_FINISHED || !data) return;
    auto* response = static_cast<GSProtocol::Response*>(data);
    if (!response->request) return;
    const bool completed = response->status == sCompleted;
    if (mStartWarHandle.answers(*response)) {
        mStartWarHandle = nullptr;
    } else if (mStatusHandle.answers(*response)) {
        // Cleared before the completion check, so a failed request does not block the next one.
        mStatusHandle = nullptr;
        if (!completed) return;
        // The state is stored before the handler is told, so that its getters already give the new
        // values.
        onStateAnswer(response->data, response->dataSize);
        GameAPIEventHandler* handler = warHandler();
        if (game::isInited() && handler) handler->onCorpWarsLoaded();
    } else if (mRatingHandle.answers(*response)) {
        mRatingHandle = nullptr;
        GameAPIEventHandler* handler = warHandler();
        // The rating is not kept here; the handler gets it straight from the response.
        if (completed && handler) handler->onWarRatingLoaded(response->info);
    }
}

// Replaces the stored war state by the server's answer. Nothing is written before the parse
// succeeds, so an unreadable answer leaves the previous state whole. Sizes above INT32_MAX are
// refused before parsing.
void CorporateWars::onStateAnswer(const void* data, uint32_t size) {
    cw::CorporationWarState state;
    if (!data || size > uint32_t(INT32_MAX) || !answer_door::parse(state, data, size)) {
        KIV_LOG_INFO(
            "onEvent(EVENT_GS_REQUEST_FINISHED):error in ParseFromArray(), response is mStatusHandle.\n");
        return;
    }
    mStatus = int32_t(state.status());
    // Each entry is cleared first: a part the answer lacks never keeps another corporation's value.
    // The logos scripts hold of the old list go dead.
    mCorporationsCount = 0;
    for (Corporation& corporation : mCorporations) {
        luaKiv::detachObject(&corporation.logo);
        luaKiv::attachObject(&corporation.logo);
    }
    for (const cw::Corporation& message : state.corporations()) {
        // Entries beyond the array's capacity are reported and dropped, and those already copied
        // stay. The chests and last results below follow the same rule.
        if (!KIV_REPORT_MSG(mCorporationsCount < kMaxCorporations, "canAdd()")) break;
        Corporation& entry = mCorporations[mCorporationsCount++];
        entry = Corporation();
        copyLogo(entry.logo, message.logo());
        entry.name.assignTruncated(message.name().c_str());
        entry.totalDamage = message.damage();
        if (message.has_corporation_id()) entry.id.assignTruncated(message.corporation_id().c_str());
        if (message.has_members_count()) entry.membersCount = warInt(message.members_count());
    }
    mChestsCount = 0;
    for (const cw::CorporationWarReward& reward : state.rewards()) {
        if (!KIV_REPORT_MSG(mChestsCount < kMaxChests, "canAdd()")) break;
        mChests[mChestsCount++] = {int32_t(reward.chest_type()), reward.count()};
    }
    // Results of the last war are replaced only in this status; in any other the earlier ones
    // remain readable.
    if (mStatus == NO_ACTIVE) {
        mLastWarResultsCount = 0;
        for (uint32_t result : state.last_war_results()) {
            if (!KIV_REPORT_MSG(mLastWarResultsCount < kMaxLastResults, "canAdd()")) break;
            mLastWarResults[mLastWarResultsCount++] = warInt(result);
        }
    }
    mFinishTime = state.finish_time();
    // The optional parts keep their previous value when the answer lacks them, unlike the finish
    // time, which is overwritten each time.
    if (state.has_waiting_time()) mWaitingTime = state.waiting_time();
    if (state.has_can_join_war()) mCanJoinWar = state.can_join_war();
    if (state.has_cant_join_until()) mCantJoinTime = state.cant_join_until();
}

// Seconds, if the server clock counts them, are not converted: a limit of 1000 at server time 940
// gives 60, and at 1030 it gives -30. The difference is limited to the int range rather than
// wrapped.
int CorporateWars::getCantJoinTimer() const {
    if (mCanJoinWar) return 0;
    const int64_t left = mCantJoinTime - GSProtocol::getServerTimeCurrent();
    return int(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX));
}

const CorporateWars::Corporation* CorporateWars::corporationAt(int index) const {
    if (index == -1) return &msQualification;
    // Checked against the filled count, not the array size, so entries left over from a longer
    // list are out of reach.
    if (index < 0 || index >= mCorporationsCount) return nullptr;
    return &mCorporations[index];
}

// The text belongs to the entry and changes with the next state answer, so a caller that needs it
// longer must copy it.
const char* CorporateWars::getCorporationId(int index) const {
    const Corporation* corporation = corporationAt(index);
    return corporation ? corporation->id.c_str() : nullptr;
}

const char* CorporateWars::getCorporationName(int index) const {
    const Corporation* corporation = corporationAt(index);
    return corporation ? corporation->name.c_str() : nullptr;
}

CorporateWars::LogoInfo* CorporateWars::getLogo(int index) {
    const Corporation* corporation = corporationAt(index);
    // The cast only removes the const added by corporationAt; the entries themselves are not
    // const.
    return corporation ? const_cast<LogoInfo*>(&corporation->logo) : nullptr;
}

int64_t CorporateWars::totalDamage(int index) const {
    const Corporation* corporation = corporationAt(index);
    return corporation ? corporation->totalDamage : 0;
}

// Finds the player's corporation by comparing ids; 0 when the last state does not list it.
int CorporateWars::getMembersCount() const {
    for (int i = 0; i < mCorporationsCount; ++i)
        if (std::strcmp(mCorporations[i].id.c_str(), mPlayerCorporationId.c_str()) == 0)
            return mCorporations[i].membersCount;
    return 0;
}

// The role from the profile comes first. Only when it is empty and there is a base does the base's
// corporation info answer.
const char* CorporateWars::getPlayerRole() const {
    if (!mPlayerRole.empty() || !mStarBase) return mPlayerRole.c_str();
    return mStarBase->getCorporationInfo()->getPlayerPosition();
}

// Unlike the chest getters, an index out of range gives 0 without a report.
int CorporateWars::getLastWarResult(int index) const {
    if (index < 0 || index >= mLastWarResultsCount) return 0;
    return mLastWarResults[index];
}

int CorporateWars::chestType(int index) const {
    if (!KIV_REPORT_MSG(index < BASE_COUNT && index >= 0, "index < BASE_COUNT && index >= 0")) return 0;
    // An index within the fixed limit can still lie beyond the chests of the last answer, hence
    // the second check.
    if (!KIV_REPORT_MSG(index < mChestsCount, "index < mCount")) return 0;
    return mChests[index].type;
}

int CorporateWars::chestCount(int index) const {
    if (!KIV_REPORT_MSG(index < BASE_COUNT && index >= 0, "index < BASE_COUNT && index >= 0")) return 0;
    if (!KIV_REPORT_MSG(index < mChestsCount, "index < mCount")) return 0;
    return mChests[index].count;
}

int CorporateWars::getDestroyPercent(int index) const {
    if (!KIV_REPORT_MSG(index >= 0 && index < BASE_COUNT, "index >= 0 && index < BASE_COUNT")) {
        KIV_LOG_INFO("getDestroyPercent():index > base count.\n");
        return 0;
    }
    return mBases[index].destroyPercent;
}

// An index out of range leaves the earlier selection in place.
void CorporateWars::selectBaseForAttack(int index) {
    if (index >= 0 && index < BASE_COUNT) mSelectedBase = index;
}

// Fills the shared entry from script or config data, using "result" as its damage. The id and the
// members count are not touched, so they keep what they had.
void CorporateWars::qualificationFail(plist::Elem info) {
    msQualificationFail = true;
    Corporation& entry = msQualification;
    entry.name.assignTruncated(info.getElement("corp_name").getString(""));
    entry.totalDamage = info.getElement("result").getInt(0);
    entry.logo.bg = info.getElement("bg").getInt(0);
    entry.logo.fg = info.getElement("fg").getInt(0);
    entry.logo.shape = info.getElement("shape").getInt(0);
    entry.logo.bgColor.assignTruncated(info.getElement("bg_color").getString(""));
    entry.logo.fgColor.assignTruncated(info.getElement("fg_color").getString(""));
    entry.logo.shapeColor.assignTruncated(info.getElement("shape_color").getString(""));
}

// Reading the flag also clears it: after it was set, the first call gives true and the next false.
// A second caller would therefore miss it.
bool CorporateWars::needShowInHUD() {
    const bool need = msNeedShowInHUD;
    msNeedShowInHUD = false;
    return need;
}

// Static state outlives the instances, so it has to be reset explicitly. msInstances is left out
// because it counts live objects; zeroing it would break the pairing of attach and detach for the
// shared logo.
void CorporateWars::resetClassState() {
    msQualificationFail = false;
    msQualification = Corporation();
    msCorpWarAttack = false;
    msNeedShowInHUD = false;
    msTutorialOpened = true;
}

} // namespace gameAPI
