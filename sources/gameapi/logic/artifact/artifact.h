// One artifact of the player: its type, level, id, the owner it is set on (a unit type, a hero
// type or a tower group) and the two seen flags. Availability per owner comes from the
// "artifacts" dictionary of the modules config; tower artifacts keep their per-level value and
// the success generator the tower battle logic rolls.
#pragma once

#include "sources/gameapi/protocol/rules/modules_rules.h"
#include "sources/tools/game_random.h"

namespace game_logic::modules {
class Artifact;
}

namespace gameAPI {

class Artifact {
public:
    enum Type : int {
#define KIV_ARTIFACT_ENUM(kind, name, target) kind,
        KIV_ARTIFACT_TYPES(KIV_ARTIFACT_ENUM)
#undef KIV_ARTIFACT_ENUM
            numTypes
    };
    static constexpr int kNoUnit = 10;  // units::numUnitTypes
    static constexpr int kNoHero = 3;   // Hero::numTypes
    static constexpr int kNoTower = 57; // Building::numBuildingTypes

    Artifact() = default;
    Artifact(int type, int level); // a level above the maximum is reported and cut to it

    static int getMaxLevel() {
        return int(artifacts::kMaxArtifactLevel);
    }
    static const char* getArtifactTypeName(int type);   // "" outside the types
    static int getArtifactTypeByName(const char* name); // numTypes for an unknown name
    static int typeFromProto(int wireType);
    static int typeToProto(int type);
    static bool isForUnit(int type);
    static bool isForHero(int type);
    static bool isForTower(int type);
    static bool getInfo_isAvailableForHero(int type, int heroType);
    static bool getInfo_isAvailableForTower(int type, int towerType);
    static bool getInfo_isAvailableForUnit(int type, int unitType);
    static int getTowerTypeByType(int buildingType); // the base type of a tower's group
    static void setUIDCounter(int64_t value);        // the last id given; the server's reaches 2^32 - 1
    static int64_t getUIDCounter();

    int getType() const {
        return mType;
    }
    int getLevel() const {
        return mLevel;
    }
    int getUID() const {
        return mUID;
    }
    int getUnitsType() const {
        return mUnitsType;
    }
    int getHeroType() const {
        return mHeroType;
    }
    int getTowerType() const {
        return mTowerType;
    }
    bool isActive() const {
        return mUnitsType < kNoUnit || mHeroType < kNoHero || mTowerType < kNoTower;
    }
    bool isPlayerSeen() const {
        return mPlayerSeen;
    }
    bool isPlayerSeenSetup() const {
        return mPlayerSeenSetup;
    }
    bool isUsing() const {
        return mIsUsing;
    }
    bool hasProbability() const {
        return mHasProbability;
    }

    bool canActivateForUnit(int unitType) const;
    bool canActivateForHero(int heroType) const;
    bool canActivateForTower(int towerType) const;
    bool activateForUnit(int unitType);
    bool activateForHero(int heroType);
    bool activateForTower(int towerType);
    bool deactivate();

    void setLevel(int level);
    void setPlayerSeen(bool seen) {
        mPlayerSeen = seen;
    }
    void setPlayerSeenSetup(bool seen) {
        mPlayerSeenSetup = seen;
    }
    bool generateUID(); // false, reported, once the ids the actions can carry are used up
    bool load(const game_logic::modules::Artifact& msg);
    // A tower artifact's value of its level, read once and kept; 0 for other types.
    int getLevelParam(const char* name);
    // The tower battle logic's roll of the success generator; kept for isUsing.
    bool rollUsing();
    GameRandom& getRandom() {
        return mRandom;
    }

private:
    int mType = numTypes;
    int mUnitsType = kNoUnit;
    int mHeroType = kNoHero;
    int mTowerType = kNoTower;
    int mUID = -1;
    int mLevel = 0;
    GameRandom mRandom;
    bool mHasProbability = false;
    bool mIsUsing = false;
    int mLevelParam = 0;
    bool mLevelParamRead = false;
    bool mPlayerSeen = false;
    bool mPlayerSeenSetup = false;
};

} // namespace gameAPI
