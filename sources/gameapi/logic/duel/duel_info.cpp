/*
 * Keeps the player's duels in step with the server. A request holds its handle until onEvent
 * matches a finished answer to it; the parsed message then fills mCurrentDuelState or the history,
 * the player's totals are taken from the own player's entry, and the base's event handler is told.
 * A reward stays with the current state until requestClaimReward grants it, and an answered clear
 * asks for the state anew. Mission and reward handlers may release the base and this object with
 * it, so a BaseWatch decides whether members may still be touched after them.
 */
#include "sources/gameapi/logic/duel/duel_info.h"

#include "native/core/seams.h"
#include "native/lua/binding.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/protocol/answer_door.h"
#include "proto/gs_protocol.pb.h"
#include "proto/pvp_duel.pb.h"
#include "proto/rewards.pb.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/playerrewards/player_reward.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/mini_boosts_rules.h"
#include "sources/gameapi/protocol/rules/modules_rules.h"

#include <algorithm>
#include <cstring>

namespace gameAPI {

namespace {

namespace pv = game_logic::pvp_duel;

// The two hooks are independent: with only applyReward set, mission progress still goes to the
// star base.
seams::Slot<DuelHooks>
    gDuelHooks({"gameAPI::DuelInfo::setHooks", seams::kNone, seams::kStart,
                "a test double: the default counts the base's missions and claims the reward on it"},
               [](const DuelHooks& h) { return h.updateMissionProgress || h.applyReward; });

// Server counters are unsigned: values above 2147483647 stop there, so 3000000000 does not turn
// into a negative int.
int duelInt(uint32_t value) {
    return int(std::min<uint32_t>(value, INT32_MAX));
}

const char* ownPlayerId() {
    StarBase* starBase = getStarBase();
    return starBase ? starBase->getPlayerId() : "";
}

// A hook is called even without a star base and then gets null; the default path does nothing in
// that case.
void missionProgress(int kind) {
    StarBase* starBase = getStarBase();
    if (gDuelHooks->updateMissionProgress)
        gDuelHooks->updateMissionProgress(starBase, kind, 0);
    else if (starBase)
        starBase->getMissions()->updateProgress(kind, 0);
}

void applyReward(game_logic::rewards::PlayerReward& record) {
    StarBase* starBase = getStarBase();
    if (gDuelHooks->applyReward) {
        gDuelHooks->applyReward(starBase, record);
    } else if (starBase) {
        rewards::claim(record, starBase);
    }
}

GameAPIEventHandler* currentHandler() {
    StarBase* starBase = getStarBase();
    return starBase ? starBase->getEventHandler() : nullptr;
}

// The real reward from the reward record's items: a later item of a kind overwrites an earlier.
DuelState::Reward realReward(const game_logic::rewards::PlayerReward& record) {
    // A flat summary for reading. The grant does not use it: applyReward works on the record
    // itself.
    DuelState::Reward reward;
    for (const auto& item : record.items()) {
        const int count = duelInt(item.count());
        switch (item.item_type()) {
        case game_logic::rewards::CRYSTALS:
            // Assigned, not added: items of 50 and then 20 crystals give 20, not 70.
            reward.crystals = count;
            break;
        case game_logic::rewards::ANTIMATTER:
            reward.antimatter = count;
            break;
        case game_logic::rewards::REINFORCEMENT:
            reward.speedup = count;
            break;
        case game_logic::rewards::MEDALS:
            reward.medals = count;
            break;
        case game_logic::rewards::MODULE:
            if (item.has_module()) {
                modules::ModuleType type;
                modules::ModuleTier tier;
                // Set before the type and tier are converted: a wire value that cannot be
                // converted leaves that field at its default, and the reward still counts as a
                // module.
                reward.isModule = true;
                if (modules::moduleTypeFromWire(item.module().module_type(), &type)) reward.moduleType = type;
                if (modules::tierFromWire(item.module().tier(), &tier)) reward.moduleTier = tier;
                reward.moduleLevel = duelInt(item.module().module_level());
            }
            break;
        case game_logic::rewards::MINI_BOOST: {
            mini_boosts::MiniBoostKey key;
            if (item.has_mini_boost_type()) mini_boosts::keyFromWire(item.mini_boost_type(), &key);
            reward.miniBoostType = key.param;
            reward.miniBoostTarget = key.target;
            break;
        }
        // Items of other kinds leave no trace in the summary but stay in the record.
        default:
            break;
        }
    }
    return reward;
}

} // namespace

// DuelState

// Each state is reachable from scripts while it lives at its place: a rebuilt history leaves the
// scripts' values of the old entries dead.
DuelState::DuelState() {
    luaKiv::attachObject(this);
}

DuelState::~DuelState() {
    luaKiv::detachObject(this);
}

DuelState::DuelState(const DuelState& other) {
    // A copy lives at a place of its own, so it gets its own script attachment. The assignment
    // that follows copies data only and leaves the attachments of both objects alone.
    luaKiv::attachObject(this);
    *this = other;
}

// Written out by hand because the owned reward record has to be cloned. A field added to DuelState
// must be added here too, or copies silently keep their old value for it.
DuelState& DuelState::operator=(const DuelState& other) {
    if (this == &other) return *this;
    mStatus = other.mStatus;
    mPlayers = other.mPlayers;
    mRank = other.mRank;
    mFinishTimestamp = other.mFinishTimestamp;
    mPriceCrystal = other.mPriceCrystal;
    mWinToNextLevel = other.mWinToNextLevel;
    mUpdatePeriodState = other.mUpdatePeriodState;
    mConfigReward = other.mConfigReward;
    mRealReward = other.mRealReward;
    mRequiredUnits = other.mRequiredUnits;
    mValid = other.mValid;
    mFinishProcessed = other.mFinishProcessed;
    mFake = other.mFake;
    mPlayersChanged = other.mPlayersChanged;
    // Each state owns its own record: marking the reward claimed in one copy does not mark it in
    // the other.
    mReward.reset(other.mReward ? new game_logic::rewards::PlayerReward(*other.mReward) : nullptr);
    return *this;
}

// An unknown wire value is reported, but the conversion still decides which status comes out.
int DuelState::statusFromProto(int wire) {
    if (wire != pv::DUEL_STATUS_NONE && wire != pv::DUEL_STATUS_STARTED && wire != pv::DUEL_STATUS_FINISHED)
        KIV_REPORT_MSG(false, "!\"Unknown proto duel status!\"");
    return duels::duelStatusFromWire(wire);
}

// A status out of range, numDuelStatus included, is reported and the old one stays.
void DuelState::setStatus(int status) {
    if (KIV_REPORT(status >= 0 && status < numDuelStatus)) mStatus = Status(status);
}

int DuelState::findOwnPlayer() const {
    const char* own = ownPlayerId();
    for (uint32_t i = 0; i < mPlayers.size(); ++i)
        if (std::strcmp(mPlayers[i].id.c_str(), own) == 0) return int(i);
    return -1;
}

// The first player whose id differs from the own one. Without a match for the own id this is
// simply the first player, so load asks for both indexes before it uses either.
int DuelState::findOpponent() const {
    const char* own = ownPlayerId();
    for (uint32_t i = 0; i < mPlayers.size(); ++i)
        if (std::strcmp(mPlayers[i].id.c_str(), own) != 0) return int(i);
    return -1;
}

// Null is reported and leaves the state as it was. Otherwise the message replaces what was held,
// except mFinishProcessed, which carries over from the previous load and has to be read before it
// is changed at the end.
bool DuelState::load(const pv::DuelStateInfo* info) {
    if (!KIV_REPORT(info)) return false;
    mStatus = Status(statusFromProto(info->status()));
    mRank = duelInt(info->rank());
    mFinishTimestamp = duelInt(info->finish_timestamp());
    // Compared before the list is cleared, and by number only: going from one player to two is a
    // change, another opponent at the same number is not.
    mPlayersChanged = int(mPlayers.size()) != info->players_size();
    mFake = false;
    mPlayers.clear();
    const char* own = ownPlayerId();
    for (const pv::DuelPlayerStateInfo& record : info->players()) {
        Player player;
        player.id.assignTruncated(record.player_id().c_str());
        player.name.assignTruncated(record.player_name().c_str());
        player.corporationId.assignTruncated(record.corporation_id().c_str());
        player.corporationName.assignTruncated(record.corporation_name().c_str());
        player.country.assignTruncated(record.country().c_str());
        player.destroyPercent = duelInt(record.destroy_percent());
        player.isWinner = record.is_winner();
        // With no winner both players come out as loosers here; the finish step below corrects
        // that for a draw.
        player.isLooser = !record.is_winner();
        player.opponentWins = duelInt(record.opponent_wins());
        player.matchId = duelInt(record.match_id());
        player.finishTimestamp = duelInt(record.finish_timestamp());
        player.wins = duelInt(record.wins());
        player.loses = duelInt(record.loses());
        player.streak = duelInt(record.streak());
        player.goldNick = record.gold_nick();
        // The own player's record has its own finish time, which replaces the one of the whole
        // duel. It is read before the test for room, so it counts even when the player is not
        // kept.
        if (*own && record.player_id() == own) mFinishTimestamp = duelInt(record.duel_finish_timestamp());
        // Goes on instead of stopping, since the own player's record may still follow and bring
        // the finish time.
        if (!mPlayers.canAdd()) continue;
        // One fake player among those kept makes the whole duel fake, and then no price is taken
        // for it in onStateAnswer.
        mFake = mFake || record.is_fake();
        mPlayers.add(player);
    }
    const pv::PVPDuelConfig& config = info->config();
    mPriceCrystal = duelInt(config.price_crystals());
    mWinToNextLevel = duelInt(config.wins_to_next_level());
    mUpdatePeriodState = duelInt(config.update_period_state());
    mConfigReward = Reward();
    mConfigReward.crystals = duelInt(config.reward_crystals());
    mConfigReward.antimatter = duelInt(config.reward_antimatter());
    mConfigReward.isModule = config.reward_module().is_module();
    mConfigReward.moduleTier = duels::duelRewardModuleTier(config.reward_module());
    mConfigReward.medals = duelInt(config.reward_medals());
    mRealReward = Reward();
    // Dropped first, so that a message without a reward leaves none of the previous duel's to
    // claim.
    mReward.reset();
    if (info->has_player_reward()) {
        mReward = std::make_unique<game_logic::rewards::PlayerReward>(info->player_reward());
        rewards::trimKeptRecord(mReward.get());
        // Read after the trim, so the summary describes the record as it is kept.
        mRealReward = realReward(*mReward);
    }
    mRequiredUnits.clear();
    for (const auto& unit : config.required_units()) {
        // Required units beyond the room in the list are left out.
        if (!mRequiredUnits.canAdd()) break;
        mRequiredUnits.add({units::typeFromProto(unit.type()), duelInt(unit.level())});
    }
    // The duel's own result is added to the counters of the message. A winner sent with 4 wins and
    // a streak of 2 becomes 5 and 3; the other player gets one more loss and a streak of 0. The
    // flag lets only the first of several finished loads in a row do this.
    if (mStatus == dsFinished && !mFinishProcessed) {
        mFinishProcessed = true;
        const int ownIndex = findOwnPlayer();
        const int opponentIndex = findOpponent();
        // Both sides are needed to tell a win from a draw; if either is missing, the counters stay
        // as sent.
        if (ownIndex >= 0 && opponentIndex >= 0) {
            Player* both[] = {&mPlayers[uint32_t(ownIndex)], &mPlayers[uint32_t(opponentIndex)]};
            const bool anyWinner = both[0]->isWinner || both[1]->isWinner;
            for (Player* player : both) {
                // A draw: nobody is a looser, wins and losses stay, and both streaks end.
                if (!anyWinner) {
                    player->isLooser = false;
                    player->streak = 0;
                } else if (player->isWinner) {
                    // Added as unsigned, because a counter already at 2147483647 would overflow as
                    // int; the sum 2147483648 is brought back to 2147483647 by duelInt.
                    player->wins = duelInt(uint32_t(player->wins) + 1u);
                    player->streak = duelInt(uint32_t(player->streak) + 1u);
                } else {
                    player->loses = duelInt(uint32_t(player->loses) + 1u);
                    player->streak = 0;
                }
            }
        }
    }
    // Any other status arms the step again for the next duel that finishes.
    if (mStatus != dsFinished) mFinishProcessed = false;
    mValid = true;
    return true;
}

// The pointer leads into mPlayers, which the next load clears and refills: do not keep it.
const DuelState::Player* DuelState::getPlayer(int index) const {
    if (!KIV_REPORT_MSG(index >= 0 && index < int(mPlayers.size()), "index >= 0 && index < mPlayers.size()"))
        return nullptr;
    return &mPlayers[uint32_t(index)];
}

const char* DuelState::getPlayerName(int index) const {
    const Player* player = getPlayer(index);
    return player ? player->name.c_str() : "";
}

int DuelState::getPlayerWins(int index) const {
    const Player* player = getPlayer(index);
    return player ? player->wins : 0;
}

int DuelState::getPlayerStreak(int index) const {
    const Player* player = getPlayer(index);
    return player ? player->streak : 0;
}

int DuelState::getRequiredUnitType(int index) const {
    // A position outside the list is reported and answered with numUnitTypes, so a caller has to
    // test for that before using the result as a unit type.
    if (!KIV_REPORT_MSG(index >= 0 && index < int(mRequiredUnits.size()),
                        "index >= 0 && index < mRequiredUnits.size()"))
        return units::numUnitTypes;
    return mRequiredUnits[uint32_t(index)].unitType;
}

int DuelState::getRequiredUnitLevel(int index) const {
    if (!KIV_REPORT_MSG(index >= 0 && index < int(mRequiredUnits.size()),
                        "index >= 0 && index < mRequiredUnits.size()"))
        return 0;
    return mRequiredUnits[uint32_t(index)].level;
}

// DuelInfo

DuelInfo::DuelInfo() {
    // Every finished request comes through this event, not just those of the duels, which is why
    // onEvent compares handles first.
    event::registerListener(EVENT_GS_REQUEST_FINISHED, this);
    luaKiv::attachObject(this);
}

DuelInfo::~DuelInfo() {
    luaKiv::detachObject(this);
    event::unregisterListener(EVENT_GS_REQUEST_FINISHED, this);
}

void DuelInfo::setHooks(const DuelHooks& hooks) {
    gDuelHooks = hooks;
}

// Meant to run once: a second call is reported, yet it overwrites the totals. Later the totals
// follow from the states in onStateAnswer.
bool DuelInfo::load(const pv::PlayerDuelInfo* info) {
    KIV_REPORT(!mLoaded);
    if (!KIV_REPORT(info)) return false;
    mRank = duelInt(info->rank());
    mCurrentWins = duelInt(info->current_wins());
    mTotalWins = duelInt(info->total_wins());
    mWinsStreak = duelInt(info->wins_streak());
    mLoses = duelInt(info->loses());
    mLoaded = true;
    return true;
}

// The status is held twice, here and in the current state; going through this method changes both
// together.
void DuelInfo::setCurrentDuelStatus(int status) {
    mCurrentDuelStatus = status;
    mCurrentDuelState.setStatus(status);
}

void DuelInfo::request(protocol::HeldRequest& handle, const char* path, const char* handleText,
                       const char* name) {
    // One request of a kind at a time: while the handle waits for its answer, further calls do
    // nothing. onEvent clears it for failed answers too, so a later call can try again.
    if (handle) return;
    gs_protocol::KeyValues none;
    handle = protocol::makeRequestDirect(path, &none, GSProtocol::getDefaultQueue());
    // A request that could not be made leaves the handle empty, so the next call tries anew.
    if (!KIV_REPORT_MSG(handle, handleText)) KIV_LOG_INFO("%s():error in request \"/%s\".\n", name, path);
}

void DuelInfo::requestCurrentDuelState() {
    request(mCurrentDuelStateHandle, "proto_gs_api/pvp_duel/state", "mCurrentDuelStateHandle != 0",
            "requestCurrentDuelState");
}

void DuelInfo::requestSearch() {
    request(mSearchHandle, "proto_gs_api/pvp_duel/search", "mSearchHandle != 0", "requestSearch");
}

void DuelInfo::requestDuelHistory() {
    request(mDuelHistoryHandle, "proto_gs_api/pvp_duel/history", "mDuelHistoryHandle != 0",
            "requestDuelHistory");
}

void DuelInfo::requestClear() {
    request(mClearHandle, "proto_gs_api/pvp_duel/clear", "mClearHandle != 0", "requestClear");
}

void DuelInfo::requestClaimReward() {
    game_logic::rewards::PlayerReward* reward = mCurrentDuelState.getReward();
    if (!reward) {
        // Finished with no record left to claim: the duel is cleared on the server, and the answer
        // to that fetches the new state.
        if (mCurrentDuelState.getStatus() == DuelState::dsFinished) {
            KIV_LOG_WARNING("Duel state has claimed reward and status finished, clearing it...\n");
            requestClear();
        }
        return;
    }
    // A reward claimed before counts for the missions once only.
    const bool claimedBefore = reward->claimed();
    // The grants' handlers may release the base, and this duel with it.
    const profile::BaseWatch watch;
    // The record is passed by reference and the grant may change it, so claimedBefore was read
    // first.
    applyReward(*reward);
    if (!watch.holds()) return;
    // The record belongs to mCurrentDuelState, so this write is allowed only because the watch
    // still holds.
    reward->set_claimed(true);
    protocol::sendActions(false);
    if (claimedBefore) {
        KIV_LOG_INFO("requestClaimReward(): the duel reward was claimed already\n");
        return;
    }
    // Each call looks up the current base itself and no member is read afterwards. If the first
    // call's handlers release the base, the second works with whatever base is there then, or
    // none.
    missionProgress(kDuelVictoryMission);
    missionProgress(kDuelParticipateMission);
}

void DuelInfo::onEvent(uint8_t eventId, void* data) {
    if (eventId != EVENT_GS_REQUEST_FINISHED || !data) return;
    const auto* response = static_cast<const GSProtocol::Response*>(data);
    if (!response->request) return;
    const bool completed = response->status == sCompleted;
    // Search and state answers carry the same message, so they share one path.
    if (mCurrentDuelStateHandle.answers(*response) || mSearchHandle.answers(*response)) {
        // Asked before a handle is cleared: it picks the handle to clear, and later tells
        // onStateAnswer whether a price is due.
        const bool search = mSearchHandle.answers(*response);
        (search ? mSearchHandle : mCurrentDuelStateHandle) = nullptr;
        if (!completed) {
            KIV_LOG_INFO("onEvent(EVENT_GS_REQUEST_FINISHED):response isn't completed, response is "
                         "mDuelStateHandle.\n");
            return;
        }
        onStateAnswer(response->data, response->dataSize, search);
    } else if (mDuelHistoryHandle.answers(*response)) {
        // Cleared before the answer is handled, so a handler told of the new history can already
        // ask for it again.
        mDuelHistoryHandle = nullptr;
        if (!completed) {
            KIV_LOG_INFO("onEvent(EVENT_GS_REQUEST_FINISHED):response isn't completed, response is "
                         "mDuelHistoryHandle.\n");
            return;
        }
        onHistoryAnswer(response->data, response->dataSize);
    } else if (mClearHandle.answers(*response)) {
        mClearHandle = nullptr;
        // The content of the answer is not read; the state after the clear comes from a request of
        // its own.
        if (completed)
            requestCurrentDuelState();
        else
            KIV_LOG_INFO(
                "onEvent(EVENT_GS_REQUEST_FINISHED):response isn't completed, response is mClearHandle.\n");
    }
}

void DuelInfo::onStateAnswer(const void* data, uint32_t size, bool search) {
    pv::DuelStateInfo message;
    // Protobuf counts sizes as int, so larger ones are turned away before parsing. On a failure
    // the state held so far stays and no event is raised.
    if (!data || size > uint32_t(INT32_MAX) || !answer_door::parse(message, data, size)) {
        KIV_LOG_INFO("onEvent(EVENT_GS_REQUEST_FINISHED):error in ParseFromArray(), response is "
                     "mCurrentDuelStateHandle.\n");
        return;
    }
    mCurrentDuelState.load(&message);
    // The state has its new status already; this brings mCurrentDuelStatus to the same value.
    setCurrentDuelStatus(mCurrentDuelState.getStatus());
    if (mCurrentDuelState.getStatus() == DuelState::dsFinished) {
        // The missions' handlers may release the base, and this duel with it.
        const profile::BaseWatch watch;
        missionProgress(kDuelVictoryMission);
        if (!watch.holds()) return;
    }
    const int own = mCurrentDuelState.findOwnPlayer();
    // Without an entry of the own player the totals stay as they were.
    if (own >= 0) {
        const DuelState::Player* player = mCurrentDuelState.getPlayer(own);
        // Kept because the current wins are worked out from the old and the new total together.
        const int oldTotal = mTotalWins;
        mTotalWins = player->wins;
        mWinsStreak = player->streak;
        mLoses = player->loses;
        // The rule takes unsigned numbers: a negative one, such as -1, would arrive as 4294967295,
        // so each is raised to 0 first.
        mCurrentWins = duelInt(duels::currentWinsAfterTotal(uint32_t(std::max(mCurrentWins, 0)),
                                                            uint32_t(std::max(oldTotal, 0)),
                                                            uint32_t(std::max(mTotalWins, 0))));
    }
    StarBase* starBase = getStarBase();
    // Only the answer to a search pays, and only for a started duel that is not fake: with a price
    // of 30 the search takes 30 crystals, and later state requests for the same duel take none.
    // spendCrystals stands last in the chain because it acts; it must not run unless everything
    // before it holds. When it fails, the duel goes on and a warning is logged.
    if (mCurrentDuelState.getStatus() == DuelState::dsStarted && !mCurrentDuelState.isFake() && search &&
        mCurrentDuelState.getPriceCrystal() > 0 && starBase &&
        !starBase->spendCrystals(mCurrentDuelState.getPriceCrystal(), "price_for_duel"))
        KIV_LOG_WARNING("The duel's price is more than the crystals held: not taken\n");
    // The last step, after state, totals and price are settled, so the handler reads finished
    // values.
    if (GameAPIEventHandler* handler = currentHandler())
        handler->onCurrentDuelStateLoaded(mCurrentDuelState.isPlayersChanged() ? 1 : 0);
}

void DuelInfo::onHistoryAnswer(const void* data, uint32_t size) {
    pv::DuelHistory message;
    if (!data || size > uint32_t(INT32_MAX) || !answer_door::parse(message, data, size)) {
        KIV_LOG_INFO("onEvent(EVENT_GS_REQUEST_FINISHED):error in ParseFromArray(), response is "
                     "mDuelHistoryHandle.\n");
        return;
    }
    // Ends the old entries: script values and pointers from getDuelHistory that lead to them are
    // dead from here on.
    mDuelHistory.clear();
    for (const pv::DuelStateInfo& entry : message.duels()) {
        // The first kMaxHistory entries of the message are kept, in its order.
        if (mDuelHistory.size() >= size_t(kMaxHistory)) break;
        mDuelHistory.emplace_back().load(&entry);
    }
    // Set for an empty history too, which tells a player without duels from a history not yet
    // received.
    mHistoryLoaded = true;
    if (GameAPIEventHandler* handler = currentHandler()) handler->onDuelHistoryLoaded();
}

// The pointer holds until the next history answer rebuilds the list.
const DuelState* DuelInfo::getDuelHistory(int index) const {
    if (!KIV_REPORT_MSG(index >= 0 && index < int(mDuelHistory.size()),
                        "index >= 0 && index < mDuelHistory.size()"))
        return nullptr;
    return &mDuelHistory[size_t(index)];
}

} // namespace gameAPI

// The values scripts name as fields of DuelState.
namespace {
// The numbers come from the enum itself, so scripts follow when it changes; a new status needs a
// line here to be visible to them.
constexpr luaKiv::EnumEntry kDuelScriptConstants[] = {
    {"DuelState", "dsNo", gameAPI::DuelState::dsNo},
    {"DuelState", "dsStarted", gameAPI::DuelState::dsStarted},
    {"DuelState", "dsFinished", gameAPI::DuelState::dsFinished},
    {"DuelState", "numDuelStatus", gameAPI::DuelState::numDuelStatus},
};
} // namespace
KIV_LUA_ENUMS(kDuelScriptConstants);
