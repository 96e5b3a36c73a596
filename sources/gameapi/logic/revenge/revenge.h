// The own player's revenge offer: after an attack on the base the player may attack back within a
// limited time and earn trophies by the result. The object keeps the attacker's name, level and
// rank record; the timing and result of the running revenge are class-wide.
#pragma once

#include "native/tools/simple_string.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/logic/playerinfo/player_info.h"

#include <cstdint>
#include <memory>

namespace game_logic::profile_data {
class ProfileData;
}

namespace gameAPI {

class MatchLog;

class Revenge : public StarBaseModule {
public:
    static constexpr int kNumTrophies = 3;

    explicit Revenge(StarBase* starBase);
    ~Revenge();

    // False (logged) without a star base or revenge record, or while the feature is locked.
    bool load(const game_logic::profile_data::ProfileData* profile);

    int getNumNewLogs() const { return mNumNewLogs; }
    const char* getAttackPlayerName() const { return mAttackPlayerName.c_str(); }
    int getAttackPlayerLevel() const { return mAttackPlayerLevel; }
    PlayerRating* getAttackPlayerRating() { return mAttackPlayerRating.getRating(); }
    // The two match records, owned here; null when the profile had none. A reload replaces them.
    MatchLog* getBestMatchLog() const { return mBestMatchLog.get(); }
    MatchLog* getHasBeenAttackedMatchLog() const { return mHasBeenAttackedMatchLog.get(); }

    // The running revenge, shared by every object.
    static bool isActive() { return msIsActive; }
    static bool isTutorial() { return msIsTutorial; }
    static int getCurrentResult() { return msCurrentResult; }
    static int64_t getFinishTime() { return msFinishTime; }
    static int getDurationTime() { return msDuration; }
    static int getDurationBonus() { return msDurationBonus; }
    static const char* getCurrentMatchLogID() { return msCurrentMatchLogID.c_str(); }
    static int getAvaibleTrophies(int result);   // 0 for result 0 and (logged) outside 0 to 3
    static void updateCurrentResult(int result); // 0 to 3; any other is logged and ignored
    // Adds the bonus time while less than one bonus is left; the seconds added.
    static int addBonusTime();
    static void abortRevenge();
    static void saveCurrentMatchLogID(const char* id);
    static void resetClassState(); // tests: the state of a fresh program

private:
    std::unique_ptr<MatchLog> mBestMatchLog;
    std::unique_ptr<MatchLog> mHasBeenAttackedMatchLog;
    int mNumNewLogs = 0;
    PlayerName mAttackPlayerName;
    int mAttackPlayerLevel = 0;
    PlayerRank mAttackPlayerRating;

    static inline bool msIsActive = false;
    static inline bool msIsTutorial = false;
    static inline int msCurrentResult = 0;
    static inline int64_t msFinishTime = 0;
    static inline int msDuration = 1;
    static inline int msDurationBonus = 0;
    static inline int msTrophies[kNumTrophies] = {5, 10, 30};
    static inline SimpleString<64> msCurrentMatchLogID;
};

} // namespace gameAPI
