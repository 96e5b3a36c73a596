// PvP duels as the client mirrors them: one duel's state (players, configuration, rewards,
// required units) and the player's duel record with the current duel, the history and the four
// duel requests to the game server.
#pragma once

#include "native/core/event.h"
#include "native/tools/simple_array.h"
#include "native/tools/simple_string.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/pvp_duel_rules.h"

#include <memory>
#include <vector>

namespace game_logic::pvp_duel {
class DuelStateInfo;
class PlayerDuelInfo;
} // namespace game_logic::pvp_duel
namespace game_logic::rewards {
class PlayerReward;
}
namespace GSProtocol {
struct Request;
}

namespace gameAPI {

class StarBase;

// What duels ask of other modules: mission progress of a kind, and applying a claimed reward.
// Unset entries act on the current base: its missions count the progress, the reward is claimed.
struct DuelHooks {
    void (*updateMissionProgress)(StarBase* starBase, int missionKind, int value) = nullptr;
    void (*applyReward)(StarBase* starBase, const game_logic::rewards::PlayerReward& reward) = nullptr;
};

class DuelState {
public:
    enum Status {
        dsNo = duels::dsNo,
        dsStarted = duels::dsStarted,
        dsFinished = duels::dsFinished,
        numDuelStatus = duels::numDuelStatus
    };
    static constexpr int kMaxPlayers = 4;
    static constexpr int kMaxRequiredUnits = 6;
    struct Player {
        SimpleString<64> id, name, corporationId, corporationName, country;
        int opponentWins = 0, wins = 0, loses = 0, streak = 0, matchId = 0, finishTimestamp = 0,
            destroyPercent = 0;
        bool isWinner = false, isLooser = false, goldNick = false;
    };
    struct Reward {
        int crystals = 0, antimatter = 0, speedup = 0;
        bool isModule = false;
        int moduleType = 35, moduleTier = 3, moduleLevel = 0, medals = 0;
        int miniBoostType = 7, miniBoostTarget = -1;
    };
    struct UnitInfo {
        int unitType;
        int level;
    };

    DuelState();
    DuelState(const DuelState& other);
    DuelState& operator=(const DuelState& other);
    ~DuelState();

    bool load(const game_logic::pvp_duel::DuelStateInfo* info);
    void setStatus(int status);
    static int statusFromProto(int wire); // 1, 4, 5; any other reported and taken as dsNo
    int findOwnPlayer() const;
    int findOpponent() const;

    int getStatus() const { return mStatus; }
    int getPlayersNum() const { return int(mPlayers.size()); }
    int getRank() const { return mRank; }
    int getFinishTimestamp() const { return mFinishTimestamp; }
    int getPriceCrystal() const { return mPriceCrystal; }
    int getWinToNextLevel() const { return mWinToNextLevel; }
    int getUpdatePeriodState() const { return mUpdatePeriodState; }
    bool isFake() const { return mFake; }
    bool isValid() const { return mValid; }
    bool isPlayersChanged() const { return mPlayersChanged; }
    // A player by index; null after the report for an index outside the list.
    const Player* getPlayer(int index) const;
    const char* getPlayerName(int index) const;
    int getPlayerWins(int index) const;
    int getPlayerStreak(int index) const;
    int getRequiredUnitsNum() const { return int(mRequiredUnits.size()); }
    int getRequiredUnitType(int index) const;  // 10 when absent
    int getRequiredUnitLevel(int index) const; // 0 when absent
    const Reward& getConfigReward() const { return mConfigReward; }
    const Reward& getRealReward() const { return mRealReward; }
    // The reward record; null until one has been loaded.
    const game_logic::rewards::PlayerReward* getReward() const { return mReward.get(); }
    game_logic::rewards::PlayerReward* getReward() { return mReward.get(); }

private:
    Status mStatus = numDuelStatus;
    SimpleArray<Player, kMaxPlayers> mPlayers;
    int mRank = 0;
    int mFinishTimestamp = 0;
    int mPriceCrystal = 0;
    int mWinToNextLevel = 0;
    int mUpdatePeriodState = 0;
    Reward mConfigReward;
    Reward mRealReward;
    SimpleArray<UnitInfo, kMaxRequiredUnits> mRequiredUnits;
    bool mValid = false;
    bool mFinishProcessed = false;
    bool mFake = false;
    bool mPlayersChanged = false;
    std::unique_ptr<game_logic::rewards::PlayerReward> mReward;
};

class DuelInfo : public event::Listener {
public:
    static constexpr int kMaxHistory = 24;
    static constexpr int kDuelVictoryMission = 8;
    static constexpr int kDuelParticipateMission = 9;

    // Listens for its answers from the start: a request made before the record is loaded is
    // still answered.
    DuelInfo();
    ~DuelInfo() override;
    DuelInfo(const DuelInfo&) = delete;
    DuelInfo& operator=(const DuelInfo&) = delete;
    static void setHooks(const DuelHooks& hooks);

    bool load(const game_logic::pvp_duel::PlayerDuelInfo* info);
    void setCurrentDuelStatus(int status);
    void setState(int status) { setCurrentDuelStatus(status); }
    int getState() const { return mCurrentDuelStatus; }
    void requestCurrentDuelState();
    void requestSearch();
    void requestDuelHistory();
    void requestClear();
    void requestClaimReward();
    void onEvent(uint8_t eventId, void* data) override;

    int getRank() const { return mRank; }
    int getCurrentWins() const { return mCurrentWins; }
    int getTotalWins() const { return mTotalWins; }
    int getWinsStreak() const { return mWinsStreak; }
    int getLoses() const { return mLoses; }
    const DuelState& getCurrentDuelState() const { return mCurrentDuelState; }
    int getCurrentDuelStatus() const { return mCurrentDuelStatus; }
    int getDuelHistoryNum() const { return int(mDuelHistory.size()); }
    const DuelState* getDuelHistory(int index) const;
    bool isHistoryLoaded() const { return mHistoryLoaded; }
    bool isValid() const { return mLoaded; }

private:
    // Makes a request of a kind unless one is in flight; reports a request not made.
    void request(protocol::HeldRequest& handle, const char* path, const char* handleText, const char* name);
    void onStateAnswer(const void* data, uint32_t size, bool search);
    void onHistoryAnswer(const void* data, uint32_t size);

    bool mLoaded = false;
    int mRank = 0, mCurrentWins = 0, mTotalWins = 0, mWinsStreak = 0, mLoses = 0;
    DuelState mCurrentDuelState;
    std::vector<DuelState> mDuelHistory; // at most kMaxHistory; empty until the history loads
    bool mHistoryLoaded = false;
    int mCurrentDuelStatus = DuelState::numDuelStatus;
    protocol::HeldRequest mCurrentDuelStateHandle;
    protocol::HeldRequest mDuelHistoryHandle;
    protocol::HeldRequest mSearchHandle;
    protocol::HeldRequest mClearHandle;
};

} // namespace gameAPI
