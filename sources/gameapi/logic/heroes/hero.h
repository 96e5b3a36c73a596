// One hero (one clone of a hero type): its level and grade, the level-up and repair it runs at
// the headquarters, its attack slot and hero pad, and the static readers of the "heroes" config
// with the enumerations of the hero domain.
#pragma once

#include "native/core/object_handles.h"

#include <cstdint>
#include <vector>

namespace game_logic::heroes {
class Hero;
class HeroClones;
} // namespace game_logic::heroes

class GameAPIEventHandler;

namespace gameAPI {

class StarBase;
class Headquarters;
class Process;
class HeroLevelUpProcess;
class HeroRepairProcess;

class Hero {
public:
    enum HeroType { tank = 0, killer = 1, healer = 2, numTypes = 3 };
    enum AbilityType { fullShield = 0, criticalDamage = 1, healing = 2, numAbilityTypes = 3 };
    enum AttackType { damage = 0, heal = 1, numAttackTypes = 2 };
    enum DamageType { unit = 0, splash = 1, numDamageTypes = 2 };
    enum PriorityTargetType { closest = 0, favorite = 1, numPriorityTargetTypes = 2 };
    enum TargetType { ground = 0, air = 1, all = 2, numTargetTypes = 3 };

    explicit Hero(StarBase* starBase);
    // Its star base, or null once the base is gone.
    const StarBase* getStarBase() const { return base(); }
    ~Hero();
    Hero(const Hero&) = delete;
    Hero& operator=(const Hero&) = delete;

    // Creation: a new hero of a type, or one from a server record (with its clone, or in the
    // older form without clones).
    bool init(int heroType);
    bool load(const game_logic::heroes::Hero& record);
    bool loadClone(const game_logic::heroes::HeroClones& clone);
    bool loadOldFormat(const game_logic::heroes::Hero& record);
    // What load checks, without a report: the type, level and grade fit the "heroes" config.
    static bool loadable(const game_logic::heroes::Hero& record);
    void setCloneUID(int cloneUID) { mCloneUID = cloneUID; }
    bool setHeroPadUID(int uid) { return mHeroPadUID = uid, true; }
    void setSpawnedInAttack(bool spawned) { mSpawnedInAttack = spawned; }
    void setLevelUpProcess(HeroLevelUpProcess* process);
    void setRepairProcess(HeroRepairProcess* process);
    bool setLevel(int level);
    // Forgets its processes that are in the lists (their owner is going), without events.
    void forgetProcesses(const std::vector<Process*>& levelUps, const std::vector<Process*>& repairs);

    // Queries.
    int getType() const { return mType; }
    int getGrade() const { return mGrade; }
    int getLevel() const { return mLevel; }
    int getCloneUID() const { return mCloneUID; }
    int getHeroAbility() const { return getAbilityTypeByHeroType(mType); }
    int getMaxLevel() const { return getInfo_maxLevel(mType, mGrade); }
    bool isLevelUpAvailable() const { return mLevel < getInfo_maxLevel(mType, mGrade); }
    bool isUpgradeAvailable() const { return mGrade < getInfo_maxGrade(mType); }
    bool isLevelUpInProgress() const { return getLevelUpProcess() != nullptr; }
    bool isRepairInProgress() const { return getRepairProcess() != nullptr; }
    bool hasDrone() const;
    float getLevelUpRemainedTime() const;
    float getLevelUpTotalTime() const;
    float getRepairRemainedTime() const;
    int getRepairTotalTime() const { return mRepairTotalTime; }
    int64_t getFinishRepairTimestamp() const { return mFinishRepairTimestamp; } // server time
    int getReceiveDamage() const { return mReceiveDamage; }
    bool isEnabledForAttack() const { return mEnabledForAttack; }
    int getAttackSlotNumber() const { return mAttackSlotNumber; }
    bool isEnabledForDefense() const { return mHeroPadUID != 0; }
    int getHeroPadUID() const { return mHeroPadUID; }
    bool isNeedShowNewLevel() const { return mNeedShowNewLevel; }
    bool isSpawnedInAttack() const { return mSpawnedInAttack; }
    // Null once the process has ended, however it ended.
    HeroLevelUpProcess* getLevelUpProcess() const;
    HeroRepairProcess* getRepairProcess() const;
    bool canFinishLevelUp() const;
    bool canFinishRepair() const;
    int getNumCrystalsForFinishLevelUp() const;
    int getNumCrystalsForFinishRepair() const;
    int getNumCrystalsForLevelUpInstantly() const;
    bool canLevelUp() const;
    bool canLevelUpInstantly() const;
    bool canUpgrade() const;

    // Player operations: each changes the hero, pays through the star base and queues its action;
    // a payment the star base refuses leaves everything as it was.
    bool startLevelUp();
    bool cancelLevelUp();
    bool finishLevelUp();
    bool levelUpInstantly(bool unused = false);
    bool upgrade();
    bool finishRepair();
    bool setToAttack(bool enable, int slotNumber);
    void newLevelShowed();

    // From the headquarters when a process ends. A level-up is the hero type's: every clone of
    // the type holds it, and only the call with notify raises the script event.
    void onLevelUpCanceled(bool notify = true);
    void onLevelUpFinished(bool notify = true);
    void onRepairFinished();

    // Enumerations: names as the config writes them; a bad value gives "", an unknown name the
    // fallback, each after an assertion.
    static const char* getTypeName(int type);
    static int getTypeByName(const char* name);
    static const char* getAbilityTypeName(int type);
    static int getAbilityTypeByName(const char* name);
    static const char* getAttackTypeName(int type);
    static int getAttackTypeByName(const char* name);
    static const char* getDamageTypeName(int type);
    static int getDamageTypeByName(const char* name);
    static const char* getPriorityTargetTypeName(int type);
    static int getPriorityTargetTypeByName(const char* name); // unknown: favorite
    static const char* getTargetTypeName(int type);
    static int getTargetTypeByName(const char* name);
    static int getAbilityTypeByHeroType(int heroType);
    static int typeToProto(int type);
    static int typeFromProto(int wire);

    // Readers of the "heroes" config.
    static int getInfo_abilityParameterInt(int abilityType, int unused, const char* key);
    static float getInfo_abilityParameterFloat(int abilityType, int unused, const char* key);
    static float getInfo_attackSpeed(int type, int level);
    static int getInfo_dps(int type, int level, int grade);
    static int getInfo_health(int type, int level, int grade);
    static int getInfo_favoriteTarget(int type, int level); // building group; 7 for none
    static float getInfo_favoriteDamageCoef(int type, int level);
    static int getInfo_priorityTargetType(int type, int level);
    static float getInfo_range(int type, int level);
    static bool getInfo_shootOverWall(int type, int level);
    static float getInfo_speed(int type, int level);
    static float getInfo_splashSize(int type, int level);
    static int getInfo_targetType(int type, int level);
    static int getInfo_maxLevel(int type, int grade);
    static int getInfo_numModuleSlots(int type, int grade);
    static int getInfo_upgradePrice(int type, int grade); // hero cards to reach the grade
    static int getInfo_maxGrade(int type);
    static int getInfo_levelUpCost(int type, int level);
    static int getInfo_levelUpResourceType(int type, int level);
    static int getInfo_levelUpTime(int type, int level); // seconds
    static int getInfo_placesCount(int, int) { return 1; }

private:
    int nextLevelResource() const;
    int nextLevelCost() const;
    int nextLevelTime() const;
    GameAPIEventHandler* eventHandler() const;
    void heroAction(int action) const;
    // The clones of this hero's type in its star base's inventory, this one first; only this
    // one when the inventory does not hold it.
    std::vector<Hero*> typeClones();
    // The star base and the headquarters through checked handles: a hero may outlive both (a
    // script's copy of an inventory shares its heroes), and then answers as one without them.
    StarBase* base() const;
    Headquarters* hq() const;

    luaKiv::ObjectHandle mStarBase;
    luaKiv::ObjectHandle mHQ;
    int mType = numTypes;
    int mGrade = -1;
    int mLevel = -1;
    int64_t mFinishRepairTimestamp = 0;
    int mRepairTotalTime = 0;
    int mReceiveDamage = 0;
    bool mEnabledForAttack = false;
    int mAttackSlotNumber = -1;
    bool mSpawnedInAttack = false;
    int mHeroPadUID = 0;
    int mCloneUID = 0;
    // Checked handles: a process may end without telling the hero (its owner going, a script).
    luaKiv::ObjectHandle mLevelUpProcess;
    luaKiv::ObjectHandle mRepairProcess;
    bool mNeedShowNewLevel = false;
};

} // namespace gameAPI
