// The player's league (id, progress, seen flag) and rating rank record (rank, gold nickname,
// medals and the rating tutorial flags), and the names of the twenty ranks.
#pragma once

#include <cstdint>

namespace game_logic::player_info {
class PlayerInfo;
}
namespace game_logic::ratings {
class PlayerRating;
}

namespace gameAPI {

class PlayerLeague {
public:
    static constexpr int minLeagueValue = 0;
    static int maxLeagueValue(); // the highest headquarters level of the buildings config

    int getLeagueId() const { return mLeagueId; }
    int getLastLeagueId() const { return mLastLeagueId; }
    int getLeagueProgress() const { return mLeagueProgress; }
    bool isPlayerSee() const { return mIsPlayerSee; }
    void setPlayerSee(); // marks the league seen and queues "on_new_league_see"
    // Raises the league to a valid higher id and takes a valid progress, locally.
    void update(int leagueId, int leagueProgress);
    bool load(const game_logic::player_info::PlayerInfo* info); // null: true, nothing changes
    void raiseLeague();                                         // one league up, unless at the highest

private:
    int mLeagueId = minLeagueValue;
    int mLeagueProgress = 0;
    bool mIsPlayerSee = false;
    int mLastLeagueId = -1;
};

class PlayerRating {
public:
    int getRank() const { return mCurrentRank; }
    int getMedals() const { return mMedals; }
    bool isNickGold() const { return mIsNickGold; }
    void setRank(int rank) { mCurrentRank = rank; }
    void setMedals(int medals) { mMedals = medals; }
    void setGoldNick(bool gold) { mIsNickGold = gold; }

private:
    friend class PlayerRank;
    int mCurrentRank = 0;
    bool mIsNickGold = false;
    int mMedals = 0;
};

class PlayerRank {
public:
    // The record's values; the tutorial flags come from the current player's unlocks.
    bool load(const game_logic::ratings::PlayerRating* rating);
    // As load, then the gold nickname is published to the chat.
    bool loadOwn(const game_logic::ratings::PlayerRating* rating);
    PlayerRating* getRating() { return &mRating; }
    const PlayerRating& rating() const { return mRating; }
    bool isTutor() const { return mIsTutor; }
    bool isTutorComplete() const { return mIsTutorComplete; }
    void setTutorComplete(bool complete) { mIsTutorComplete = complete; }
    void setGoldNick(bool gold) { mRating.setGoldNick(gold); } // a gold-nickname reward

private:
    PlayerRating mRating; // first: scripts reach it through the rank's handle
    bool mIsTutor = false;
    bool mIsTutorComplete = true;
};

namespace ratings {

constexpr int RanksCount = 20;
// The index of a rank name; RanksCount (reported) for a null or unknown name.
int getRankByName(const char* name);
// The name of a rank index; an index outside 0 to 19 is reported and gives the name of rank 19.
const char* getRankName(int rank);
// The rank index of a protocol grade (10, 20 ... 200): grade / 10 - 1.
inline int rankFromGrade(int grade) {
    return grade / 10 - 1;
}

} // namespace ratings
} // namespace gameAPI
