/*
 * Asks the game server for the tournament state and rebuilds the scoreboard, prize lines and
 * timers from each answer that parses. Requests are matched to their answers through two handles,
 * one for the state and one for the countdown skip, and a held handle also blocks a second request
 * of its kind. The attack records inside the rows are attached to Lua, so rows have to be detached
 * before they are freed. Handling a finished tournament can destroy the object in the middle of an
 * answer, which limits what may run after that point.
 */
#include "sources/gameapi/logic/wargames/war_games.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "native/core/seams.h"
#include "native/lua/luakiv.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "native/network/protocol/answer_caps.h"
#include "native/network/protocol/answer_door.h"
#include "proto/gs_protocol.pb.h"
#include "proto/pvp_duel_tournament.pb.h"
#include "proto/rewards.pb.h"
#include "sources/gameapi/logic/playerrewards/player_reward.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameplay/game_shell.h"

#include <algorithm>
#include <cstring>

namespace gameAPI {

namespace {

namespace dt = game_logic::pvp_duel_tournament;
namespace rw = game_logic::rewards;

// Divides the crystal price of the remaining time when the config has no usable coefficient.
constexpr int kDefaultSkipCoefficient = 10;

seams::Slot<WarGamesHooks> gWarGamesHooks({"gameAPI::WarGames::setHooks", seams::kNone, seams::kStart,
                                           "a test double: the default claims the reward on the base"},
                                          [](const WarGamesHooks& h) { return h.applyReward != nullptr; });

GSProtocol::Request* tournamentRequest(const char* path) {
    gs_protocol::KeyValues none;
    return protocol::makeRequestDirect(path, &none, GSProtocol::getDefaultQueue());
}

// The match id is cut to the fixed string's capacity if the server sends a longer one.
void copyAttack(WarGames::AttackInfo& target, const dt::TournamentPlayerAttackInfo& message) {
    target.percent = message.destroy_percent();
    target.duration = message.destroy_duration();
    target.matchId.assignTruncated(message.text_5().c_str());
}

// Null means the item is not one of these plain prizes; onStateAnswer then tries it as a module
// and otherwise skips it.
const char* prizeName(int itemType) {
    switch (itemType) {
    case PlayerRewardItem::TITAN:
        return "titan";
    case PlayerRewardItem::ENERGY:
        return "energy";
    case PlayerRewardItem::MEDALS:
        return "medals";
    default:
        return nullptr;
    }
}

} // namespace

// Shared by all instances, so the last known attack outlives the WarGames object that received it.
WarGames::AttackInfo WarGames::msPlayerAttack;

WarGames::WarGames(StarBase* starBase) : StarBaseModule(starBase) {
    event::registerListener(EVENT_GS_REQUEST_FINISHED, this);
    luaKiv::attachObject(this);
}

// Undoes both registrations of the constructor, then detaches the rows while mPlayers still owns
// them.
WarGames::~WarGames() {
    event::unregisterListener(EVENT_GS_REQUEST_FINISHED, this);
    luaKiv::detachObject(this);
    detachRows();
}

void WarGames::setHooks(const WarGamesHooks& hooks) {
    gWarGamesHooks = hooks;
}

// The detaching has to come before clear(), which frees the rows and the attack records Lua was
// given.
void WarGames::detachRows() {
    for (const auto& row : mPlayers) {
        luaKiv::detachObject(&row->bestAttack);
        luaKiv::detachObject(&row->lastAttack);
    }
    mPlayers.clear();
}

void WarGames::requestCurrentState() {
    // A state request is already on its way; onEvent clears the handle when the answer arrives,
    // successful or not.
    if (mStateHandle) return;
    mStateHandle = tournamentRequest("proto_gs_api/pvp_duel_tournament/state");
    if (!KIV_REPORT_MSG(mStateHandle, "mStateHandle != 0"))
        KIV_LOG_INFO("requestCurrentState():error in request \"/proto_gs_api/pvp_duel_tournament/state\".\n");
}

bool WarGames::canSkipCountdown() const {
    StarBase* starBase = getStarBase();
    return mStatus == wgsCountdown && starBase &&
           starBase->getCrystals() >= getCrystalsNumForFinishCountdown();
}

void WarGames::requestSkipCountdown() {
    // Skipping is refused while it is not allowed: nothing is sent and no crystals are taken.
    if (!KIV_REPORT_MSG(canSkipCountdown(),
                        "Can't skip countdown. Status not 'wgsCountdown' or not enough crystals."))
        return;
    // A second call while the first skip is unanswered sends nothing and charges nothing.
    if (mHandle) return;
    mHandle = tournamentRequest("proto_gs_api/pvp_duel_tournament/skip_countdown");
    if (!KIV_REPORT_MSG(mHandle, "mHandle != 0")) {
        KIV_LOG_INFO("requestSkipCountdown():error in request "
                     "\"/proto_gs_api/pvp_duel_tournament/skip_countdown\".\n");
        return;
    }
    // canSkipCountdown checked the crystals and nothing spent since: a refusal is a fault.
    StarBase* starBase = getStarBase();
    // Crystals are taken only after the request exists, so a request that could not be made costs
    // nothing. The missing base counts as paid because there is nothing to charge.
    const bool paid =
        !starBase || starBase->spendCrystals(getCrystalsNumForFinishCountdown(), "skip war games countdown");
    KIV_REPORT_MSG(paid, "the checked countdown skip is paid");
}

// Does nothing until a state answer has brought a reward. An installed hook replaces the claim on
// the base, and it is called with whatever getStarBase() returns.
void WarGames::requestClaimReward() {
    if (!mReward) return;
    if (gWarGamesHooks->applyReward) {
        gWarGamesHooks->applyReward(getStarBase(), *mReward);
    } else if (StarBase* starBase = getStarBase()) {
        rewards::claim(*mReward, starBase);
    }
}

int WarGames::getCrystalsNumForFinishCountdown() const {
    // An event that gives crystals uses the price sent by the server, with no regard to the time
    // left.
    if (mIsEvent && mCrystalsReward > 0) return mEventSkipPrice;
    const plist::Elem entry =
        config::get(config::getIndexByName("pvp_duel_tournament")).getElement("countdown_skip_coefficient");
    int coefficient = entry.isValid() ? entry.getInt(kDefaultSkipCoefficient) : kDefaultSkipCoefficient;
    // A coefficient of 0 or less would not divide: the default counts instead.
    if (coefficient <= 0) coefficient = kDefaultSkipCoefficient;
    // The difference is taken in 64 bits and clamped before it is narrowed. A countdown that has
    // already ended gives a negative value, which counts as 0 seconds below.
    const int64_t left = mCountdownTimestamp - GSProtocol::getServerTimeCurrent();
    const int seconds = int(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX));
    // Integer division rounds down: with the default coefficient, 95 crystals become 9, and 5
    // become 0, which the last line raises to 1.
    const int price = resources::getCrystalsForTime(std::max(seconds, 0)) / coefficient;
    return price > 1 ? price : 1;
}

const WarGames::PlayerInfo* WarGames::getPlayer(int index) const {
    if (!KIV_REPORT_MSG(index >= 0 && index < int(mPlayers.size()), "index >= 0 && index < mPlayers.size()"))
        return nullptr;
    return mPlayers[size_t(index)].get();
}

WarGames::AttackInfo* WarGames::getPlayerBestAttack(int index) {
    const PlayerInfo* row = getPlayer(index);
    // The cast is sound because the rows are created as non-const objects; only getPlayer's return
    // type adds the const.
    return row ? const_cast<AttackInfo*>(&row->bestAttack) : nullptr;
}

WarGames::AttackInfo* WarGames::getPlayerLastAttack(int index) {
    const PlayerInfo* row = getPlayer(index);
    return row ? const_cast<AttackInfo*>(&row->lastAttack) : nullptr;
}

const WarGames::Reward* WarGames::getReward(int index) const {
    // The bound is the number of lines filled by the last answer, not kMaxRewards, so leftovers of
    // an earlier answer in mRewards cannot be reached.
    if (!KIV_REPORT_MSG(index >= 0 && index < mRewardsCount, "index >= 0 && index < mRewards.size()"))
        return nullptr;
    return &mRewards[index];
}

void WarGames::onEvent(uint8_t eventId, void* data) {
    if (eventId != EVENT_GS_REQUEST_FINISHED || !data) return;
    const auto* response = static_cast<const GSProtocol::Response*>(data);
    if (!response->request) return;
    // The answer to a skip only frees the handle. The new status and timers come with a later
    // state answer.
    if (mHandle.answers(*response)) {
        mHandle = nullptr;
        return;
    }
    if (!mStateHandle.answers(*response)) return;
    mStateHandle = nullptr;
    // This call may destroy the object through the missions' handlers, so nothing after it may
    // touch a member; that is why the handle is cleared before it. A failed request keeps the old
    // state, but scripts are still told.
    if (response->status == sCompleted) onStateAnswer(response->data, response->dataSize);
    if (game::isInited()) luaKiv::callLuaProc(nullptr, "onWarGamesLoaded");
}

static_assert(answer_caps::kTournamentPlayers == uint32_t(WarGames::kMaxScoreboardRows),
              "the door drops the scoreboard rows the war games do not keep");

void WarGames::onStateAnswer(const void* data, uint32_t size) {
    // The rows past the door's cap are dropped before the parse; the own place is looked for among
    // them by id, as a kept row's id reads, the last row of the id counting.
    SimpleString<128> ownId;
    const char* idBytes = nullptr;
    size_t idLength = 0;
    // The own id is read ahead of the full parse because the callback for dropped rows runs during
    // that parse and needs it for comparison. It is cut like the stored ids, so overlong ids still
    // compare equal.
    if (data && answer_door::lastBytesField(data, size, dt::TournamentPlayerStateInfo::kPlayerIdFieldNumber,
                                            &idBytes, &idLength))
        ownId.appendTruncated(idBytes, uint32_t(std::min<size_t>(idLength, UINT32_MAX)));
    int droppedRows = 0, droppedPlace = kNoPlace;
    const answer_door::Dropped dropped{
        "game_logic.pvp_duel_tournament.TournamentPlayerStateInfo.scoreboard",
        [&](const void* row, size_t bytes) {
            ++droppedRows;
            SimpleString<128> id;
            if (answer_door::lastBytesField(row, bytes,
                                            dt::TournamentPlayerScoreboardInfo::kPlayerIdFieldNumber,
                                            &idBytes, &idLength))
                id.appendTruncated(idBytes, uint32_t(std::min<size_t>(idLength, UINT32_MAX)));
            // Places count from 1 and the dropped rows follow the 1024 kept ones, so the first
            // dropped row is place 1025.
            if (std::strcmp(id.c_str(), ownId.c_str()) == 0) droppedPlace = kMaxScoreboardRows + droppedRows;
        }};
    dt::TournamentPlayerStateInfo state;
    // Protobuf takes sizes as int, so anything larger is turned away before the parse.
    if (!data || size > uint32_t(INT32_MAX) ||
        !answer_door::parse(state, data, size, answer_door::Rule::whole, &dropped)) {
        // An answer that does not parse changes nothing, the reward included.
        KIV_LOG_INFO(
            "onEvent(EVENT_GS_REQUEST_FINISHED):error in ParseFromArray(), response is mStateHandle.\n");
        return;
    }
    mFinishTimestamp = state.finish_timestamp();
    mCountdownTimestamp = state.countdown_timestamp();
    mCurrentPlayerName.assignTruncated(state.player_name().c_str());
    mCurrentPlayerId.assignTruncated(state.player_id().c_str());
    mCurrentPlayerCorporationName.assignTruncated(state.corporation_name().c_str());
    mIsEvent = state.is_event();
    // The wire values are unsigned: 3000000000 would turn negative in an int32_t, so it is held at
    // 2147483647.
    mCrystalsReward = int32_t(std::min<uint32_t>(state.crystals_reward(), INT32_MAX));
    mEventSkipPrice = int32_t(std::min<uint32_t>(state.finish_countdown_crystals(), INT32_MAX));
    mMaxPlayersNum = int32_t(std::min<uint32_t>(state.max_players_num(), INT32_MAX));

    // Cleared before the check below, so an answer without a reward also removes the previous one.
    mRewardsCount = 0;
    mReward.reset();
    mRewardModel.clear();
    if (state.has_player_reward()) {
        mReward = std::make_unique<rw::PlayerReward>();
        // Swap takes the reward out of the parsed message, leaving an empty one there. The record
        // is trimmed before the model loads it, so both describe the same reward.
        mReward->Swap(state.mutable_player_reward());
        rewards::trimKeptRecord(mReward.get());
        mRewardModel.load(*mReward);
        // Only items that yield a line use up a slot: if the first of four items is of another
        // kind and the rest are medals, energy and titan, all three of those are shown.
        for (int i = 0; i < mRewardModel.getItemsCount() && mRewardsCount < kMaxRewards; ++i) {
            Reward line;
            if (const char* name = prizeName(mRewardModel.getItemType(i))) {
                line.name.assignTruncated(name);
                line.count = mRewardModel.getItemPrizeCount(i);
            } else if (const Module* module = mRewardModel.getItemModule(i);
                       mRewardModel.getItemType(i) == PlayerRewardItem::MODULE && module) {
                line.name.assignTruncated("module");
                line.count = 1;
                line.tier = module->getTier();
            } else {
                continue;
            }
            mRewards[mRewardsCount++] = line;
        }
    }
    // Reset first so that a player without a best attack reads as 0 percent and 0 duration.
    msPlayerAttack = AttackInfo();
    if (state.has_best_attack()) copyAttack(msPlayerAttack, state.best_attack());

    // The old rows go whatever the new status is, so an inactive tournament has an empty
    // scoreboard.
    detachRows();
    const int wire = int(state.status());
    if (wire == dt::TOURNAMENT_INACTIVE) {
        mStatus = wgsInactive;
    } else if (wire == dt::TOURNAMENT_STARTED) {
        mStatus = wgsStarted;
        // A started tournament gets a single row, the player's own, built from the answer's player
        // fields with empty attacks.
        auto row = std::make_unique<PlayerInfo>();
        row->id = mCurrentPlayerId;
        row->name = mCurrentPlayerName;
        row->corporationName = mCurrentPlayerCorporationName;
        row->goldNick = state.gold_nick();
        mPlayers.push_back(std::move(row));
    } else if (wire >= dt::TOURNAMENT_ACTIVE && wire <= dt::TOURNAMENT_FINISHED) {
        // Relies on these statuses being numbered one higher on the wire than in Status: a 6 gives
        // 5, wgsFinished. Reordering either enum would break the mapping.
        mStatus = wire - 1;
        int place = kNoPlace;
        mPlayers.reserve(size_t(state.scoreboard_size()));
        for (const dt::TournamentPlayerScoreboardInfo& entry : state.scoreboard()) {
            auto row = std::make_unique<PlayerInfo>();
            row->id.assignTruncated(entry.player_id().c_str());
            row->name.assignTruncated(entry.player_name().c_str());
            row->rewardType = int32_t(entry.reward_type());
            copyAttack(row->bestAttack, entry.best_attack());
            copyAttack(row->lastAttack, entry.last_attack());
            row->isAttacking = entry.is_attacking();
            row->corporationName.assignTruncated(entry.corporation_name().c_str());
            row->goldNick = entry.gold_nick();
            // The row is not yet in the list, so the place is the size plus one: with two rows
            // stored, the third gets place 3. If an id repeats, the last match counts.
            if (std::strcmp(row->id.c_str(), mCurrentPlayerId.c_str()) == 0) place = int(mPlayers.size()) + 1;
            mPlayers.push_back(std::move(row));
        }
        // Dropped rows come after the kept ones, so a match among them is the later one and wins.
        if (droppedPlace != kNoPlace) place = droppedPlace;
        StarBase* starBase = getStarBase();
        if (mStatus == wgsFinished && starBase) {
            // The missions' handlers may release the base, and these war games with it.
            const profile::BaseWatch watch;
            // A player found in no row is reported with kNoPlace, the largest int.
            starBase->getMissions()->updateProgress(kPositionMission, place);
            // Once the base is gone, mPlayers is gone too, so the attaching below must not run.
            if (!watch.holds()) return;
        }
    } else {
        // An unknown status is reported and mStatus keeps its former value, while the scoreboard
        // stays empty.
        KIV_REPORT_MSG(false, "false");
    }
    // Each row is its own heap object, so the attached addresses hold even when the vector moves
    // its pointers.
    for (const auto& row : mPlayers) {
        luaKiv::attachObject(&row->bestAttack);
        luaKiv::attachObject(&row->lastAttack);
    }
}

// Resets only the class-wide values; existing instances keep their state.
void WarGames::resetClassState() {
    msNeedShowInHUD = false;
    msPlayerAttack = AttackInfo();
}

} // namespace gameAPI
