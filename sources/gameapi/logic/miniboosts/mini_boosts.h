// Mini boosts: small timed bonuses of the star base keyed by a param type and a target, bought
// for crystals or granted, prolonged, expired each frame, and read by the star ports, mines,
// loot and unit production.
#pragma once

#include "native/tools/simple_array.h"
#include "native/tools/simple_string.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/protocol/rules/mini_boosts_rules.h"

#include <cstdint>

namespace game_logic::profile_data {
class ProfileData;
class AttackModeData;
} // namespace game_logic::profile_data
namespace game_logic::mini_boosts {
class MiniBoost;
}

namespace gameAPI {

// The key of a boost: param type and target (-1 for none).
using MiniBoostInfo = mini_boosts::MiniBoostKey;

// One active boost.
struct MiniBoost {
    mini_boosts::MiniBoostRecord record;
    bool mLoaded = false;

    bool init(const MiniBoostInfo& key, int level, int value); // ends one duration from now
    bool loadFromProto(const game_logic::mini_boosts::MiniBoost& boost);
    uint32_t extend(); // one duration later; the new end
    const MiniBoostInfo& getKey() const { return record.key; }
    int getLevel() const { return int(record.levelNumber); }
    int getValue() const { return int(record.value); }
    uint32_t getEndTimestamp() const { return record.endTimestamp; }
    bool isLoaded() const { return mLoaded; }
};

class MiniBoosts : public StarBaseModule {
public:
    static constexpr int kMaxBoosts = 32;

    using StarBaseModule::StarBaseModule;
    // The boosts of the profile that count for the mode: in an attack or a replay the base's own
    // boosts of the defending side and the attacker's boosts of the attacking side.
    bool load(int mode, const game_logic::profile_data::ProfileData* profile,
              const game_logic::profile_data::AttackModeData* attackData);
    void update(float dt); // removes the boosts that have ended
    void removeEnded(int64_t serverNow);
    MiniBoost* findBoost(const MiniBoostInfo& key);
    const MiniBoost* findBoost(const MiniBoostInfo& key) const;
    // Adds a boost of level 1 or prolongs the active one; with pay for crystals, reported.
    void buy(const MiniBoostInfo& key, bool pay);
    void onBoostFinished(const MiniBoostInfo& key);
    // Adds a boost as it would be loaded; false when the container is full.
    bool addBoost(const mini_boosts::MiniBoostRecord& record);
    int getNumBoosts() const { return int(mBoosts.size()); }

    static bool getKeyFromProto(int kind, MiniBoostInfo& key);
    static int getProtoFromKey(const MiniBoostInfo& key); // -1 for a key of no kind
    static SimpleString<64> getConfigName(int kind);
    static bool isAttackerBoost(const game_logic::mini_boosts::MiniBoost& boost);
    static int getBoostDuration(const MiniBoostInfo& key); // seconds
    static int getLevelValue(const MiniBoostInfo& key, int level);
    static int getLevelPrice(const MiniBoostInfo& key, int levelIndex);
    int getNextPrice(const MiniBoostInfo& key) const; // what a paid buy of the boost costs now
    static int getMinHQLevel();

private:
    bool append(const game_logic::mini_boosts::MiniBoost& boost);

    SimpleArray<MiniBoost, kMaxBoosts> mBoosts;
    bool mFullReported = false;
};

} // namespace gameAPI
