// The duel tournament (war games) of the current star base: its state from the game server (status,
// timers, the player, a scoreboard and a short prize list), skipping the countdown for crystals,
// claiming the reward and reporting the final place to the missions. The HUD flag and the
// player's best attack are class-wide.
#pragma once

#include "native/core/event.h"
#include "native/tools/simple_string.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/logic/playerrewards/player_reward.h"
#include "sources/gameapi/protocol/protocol.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace game_logic::profile_data {
class ProfileData;
}
namespace game_logic::rewards {
class PlayerReward;
}
namespace GSProtocol {
struct Request;
}

namespace gameAPI {

// What war games ask of other modules: applying the claimed reward. Unset: the reward is claimed
// on the base.
struct WarGamesHooks {
    void (*applyReward)(StarBase* starBase, const game_logic::rewards::PlayerReward& reward) = nullptr;
};

class WarGames : public StarBaseModule, public event::Listener {
public:
    enum Status {
        wgsInactive,
        wgsStarted,
        wgsActive,
        wgsCountdown,
        wgsBuffering,
        wgsFinished,
        numWarGameStatus
    };
    static constexpr int kMaxRewards = 3;
    static constexpr int kPositionMission = 7; // dmWarGamesPositionUpperOrEqual
    static constexpr int kNoPlace = 2147483647;
    // Scoreboard rows kept, the answer's first ones (the answer door's cap): a tournament lists its
    // players, a few dozen (max_players_num), so 1024 is well above any. The own place is still
    // found over every row, those the door drops included.
    static constexpr int kMaxScoreboardRows = 1024;

    struct AttackInfo {
        uint32_t percent = 0;
        uint32_t duration = 0;
        SimpleString<128> matchId;
    };
    struct PlayerInfo {
        SimpleString<128> id, name, corporationName;
        int32_t rewardType = 0;
        AttackInfo bestAttack, lastAttack;
        bool isAttacking = false;
        bool goldNick = false;
    };
    struct Reward {
        SimpleString<64> name;
        int32_t count = 0;
        int32_t tier = 0;
    };

    explicit WarGames(StarBase* starBase);
    ~WarGames() override;
    WarGames(const WarGames&) = delete;
    WarGames& operator=(const WarGames&) = delete;
    static void setHooks(const WarGamesHooks& hooks);

    void load(const game_logic::profile_data::ProfileData*) { markLoaded(); } // nothing from the profile
    void onEvent(uint8_t eventId, void* data) override;

    void requestCurrentState();
    void requestSkipCountdown(); // only while canSkipCountdown; the price is taken once sent
    void requestClaimReward();
    bool canSkipCountdown() const;

    int getStatus() const { return mStatus; }
    int64_t getCountdownTimestamp() const { return mCountdownTimestamp; }
    int64_t getFinishTimestamp() const { return mFinishTimestamp; }
    int getCrystalsNumForFinishCountdown() const; // at least 1
    int getCrystalsReward() const { return mCrystalsReward; }
    bool getIsEvent() const { return mIsEvent; }
    int getMaxPlayersNum() const { return mMaxPlayersNum; }
    const char* getCurrentPlayerId() const { return mCurrentPlayerId.c_str(); }
    const char* getCurrentPlayerName() const { return mCurrentPlayerName.c_str(); }
    const char* getCurrentPlayerCorporationName() const { return mCurrentPlayerCorporationName.c_str(); }
    int getScoreboardSize() const { return int(mPlayers.size()); }
    // A row by index; null (reported) outside the scoreboard.
    const PlayerInfo* getPlayer(int index) const;
    AttackInfo* getPlayerBestAttack(int index);
    AttackInfo* getPlayerLastAttack(int index);
    int getRewardsCount() const { return mRewardsCount; }
    const Reward* getReward(int index) const; // null (reported) outside the prize lines
    const game_logic::rewards::PlayerReward* getTournamentReward() const { return mReward.get(); }

    static float getLastPercent() { return float(msPlayerAttack.percent); }
    static float getLastDuration() { return float(msPlayerAttack.duration); }
    static void setNeedShowInHUD(bool need) { msNeedShowInHUD = need; }
    static bool isNeedShowInHUD() { return msNeedShowInHUD; }
    static void resetClassState(); // tests: the state of a fresh program

private:
    void onStateAnswer(const void* data, uint32_t size);
    void detachRows();

    std::vector<std::unique_ptr<PlayerInfo>> mPlayers;
    protocol::HeldRequest mStateHandle;
    protocol::HeldRequest mHandle;
    int32_t mStatus = numWarGameStatus;
    int64_t mFinishTimestamp = 0; // the server's uint32 times, past 2038 too
    int64_t mCountdownTimestamp = 0;
    SimpleString<128> mCurrentPlayerName;
    SimpleString<128> mCurrentPlayerId;
    SimpleString<128> mCurrentPlayerCorporationName;
    Reward mRewards[kMaxRewards];
    int mRewardsCount = 0;
    std::unique_ptr<game_logic::rewards::PlayerReward> mReward; // kept whole for the claim
    PlayerReward mRewardModel; // the same reward as the model reads it: the prize lines come from it
    bool mIsEvent = false;
    int32_t mCrystalsReward = 0;
    int32_t mEventSkipPrice = 0;
    int32_t mMaxPlayersNum = 0;

    static inline bool msNeedShowInHUD = false;
    static AttackInfo msPlayerAttack;
};

} // namespace gameAPI
