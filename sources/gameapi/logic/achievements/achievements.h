// The player's achievements: each a key, the stars already claimed and the progress the server
// counted. A star is claimed once the progress reaches its target in the "achievements" config;
// claiming pays its crystals and experience and queues "achievement_claim_reward". Achievements
// with a star are reported to the game service once a player is signed in there.
#pragma once

#include "native/core/event.h"
#include "native/tools/simple_string.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"

#include <vector>

namespace game_logic::profile_data {
class ProfileData;
}

namespace gameAPI {

class Achievements : public StarBaseModule, public event::Listener {
public:
    // Achievements a load keeps, in the answer's order: each is a long-running goal the config
    // names by key (the game-center table lists 18 of them), so 256 is well above the game's.
    // Further records are passed over with one log line.
    static constexpr int kMaxAchievements = 256;
    struct Info {
        SimpleString<32> mName;
        int mNumStars = 0;
        int mProgress = 0;
    };

    explicit Achievements(StarBase* starBase);
    ~Achievements() override;

    bool load(const game_logic::profile_data::ProfileData* profile);
    void onEvent(uint8_t eventId, void* data) override;
    void reportToGameCenter();

    int getNum() const { return int(mInfos.size()); }
    const Info* getInfo(int index) const; // null for a bad index
    const char* getName(int index) const; // "" for a bad index
    int getNumStars(int index) const;
    int getProgress(int index) const;
    int getCompletePercent(int index) const;
    bool canClaimReward(int index) const;
    bool claimReward(int index);

    static int getInfo_crystals(const char* name, int forStar);
    static int getInfo_exp(const char* name, int forStar);
    static int getInfo_target(const char* name, int forStar);
    static const char* getGameCenterId(const char* achiId); // null for a key without one

private:
    std::vector<Info> mInfos;
};

} // namespace gameAPI
