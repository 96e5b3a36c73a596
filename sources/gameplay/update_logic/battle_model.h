// What the battle logics need of the game model, as narrow interfaces: the star base's buildings
// and tower artifacts read by UID, the attack state and its log, and calls into scripts. The game
// shell installs the star-base model when a battle scene starts; tests install fakes. Without an
// installed model the logics see no buildings and no attack, and write nothing.
#pragma once

#include "native/lua/converters.h"
#include "native/math/vec.h"

#include <cstdint>

class Sprite;

namespace battle {

// Attack statuses as the attack state numbers them.
enum AttackStatus { sInvalid = 0, sInited, sPreview, sGoingToBattle, sBattle, sFinishing, sFinished };
// Building kinds the battle tells apart.
constexpr int kBtWall = 22;
constexpr int kBtSpaceWall = 52;
constexpr int kBtSpacePlatform = 55;
constexpr int kNumBuildingTypes = 57;
constexpr int kNumBuildingGroups = 7;
constexpr int kBgTower = 2;
// Tower artifact kinds.
constexpr int kArtTowersDurability = 16;
constexpr int kArtTowersDestruction = 17;
constexpr int kArtTowersRampage = 18;
constexpr int kArtTowersAbsorption = 19;
constexpr int kArtTowersQuantum = 20;
constexpr int kArtTowersReflection = 21;
constexpr int kNoUnitType = 10;

class BattleModel {
public:
    virtual ~BattleModel() = default;

    // Star-base buildings, by UID; every call on a UID that names none answers the neutral value.
    virtual bool hasBuilding(int uid) = 0;
    virtual bool isTower(int uid) = 0; // a defence tower of the star base
    virtual int getBuildingType(int uid) = 0;
    virtual int getBuildingGroup(int uid) = 0; // kNumBuildingGroups without a building
    virtual int getBuildingLevel(int uid) = 0;
    virtual float getHealth(int uid) = 0;
    virtual float getMaxHealth(int uid) = 0;
    virtual void setHealth(int uid, float health) = 0;
    virtual void setMaxHealth(int uid, int health) = 0;
    virtual bool isUpgrading(int uid) = 0;
    virtual bool isRuined(int uid) = 0;
    // Lowers the health (a negative value heals) and reports the hit; false when nothing applied.
    virtual bool makeDamage(int uid, double damage) = 0;
    // What makeDamage would do, changing nothing: whether it applies, the whole percents of the
    // health it costs and the health it leaves (the health held when it does not apply).
    struct HitPreview {
        bool applies = false;
        int percent = 0;
        float health = 0.0f;
    };
    virtual HitPreview previewHit(int uid, double /*damage*/) { return HitPreview{false, 0, getHealth(uid)}; }
    virtual int getLastHitPercent(int uid) = 0;
    virtual int typeToProto(int buildingType) = 0;
    virtual int getFavoriteUnit(int buildingType, int level) = 0;         // kNoUnitType for none
    virtual float getFavoriteDamageCoef(int buildingType, int level) = 0; // 1 by default

    // Tower artifacts of the star base, by artifact UID.
    virtual int getArtifactsForTower(int buildingType, int* uids, int capacity) = 0; // list order
    virtual int getArtifactType(int uid) = 0;
    virtual int getArtifactValue(int uid, const char* key) = 0;
    virtual bool artifactHasProbability(int uid) = 0;
    virtual bool artifactTryToUse(int uid) = 0; // the artifact's own seeded roll
    virtual bool artifactIsUsing(int uid) = 0;

    // The attack.
    virtual int getAttackStatus() = 0;
    virtual int getDestroyedPercent() = 0;
    // Attack-log records; each writes only while the attack is in battle.
    virtual void towerShoot(int towerUid) = 0;
    virtual void towerTarget(int towerUid, int targetId, bool targetIsUnit) = 0;
    virtual void towerTargetCrit(int towerUid, int targetId) = 0;
    virtual void buildingDamage(int uid, int percent) = 0;
    virtual void durabilityTower(int towerUid, bool active) = 0;
    virtual void towerStartQuantumEffect(int towerUid) = 0;
    // Whether the attack log takes the records a building's hit will write (the tower's
    // durability, then the damage), asked before the hit changes anything: false refuses the hit
    // and ends the battle there. Always true outside the battle, where the hit writes none.
    virtual bool admitBuildingHit(bool /*damage*/, bool /*durability*/) { return true; }
};

// One argument of a script call.
struct ScriptArg {
    enum Kind { kNumber, kBool, kObject, kPoint, kNil, kSprite };
    Kind kind = kNumber;
    double number = 0.0;
    bool flag = false; // for a sprite: pushed as an animated sprite
    luaKiv::LuaRef object;
    math::Vec2 point{0.0f, 0.0f};
    Sprite* sprite = nullptr; // nil when null

    static ScriptArg num(double value) {
        ScriptArg arg;
        arg.number = value;
        return arg;
    }
    static ScriptArg boolean(bool value) {
        ScriptArg arg;
        arg.kind = kBool;
        arg.flag = value;
        return arg;
    }
    static ScriptArg obj(luaKiv::LuaRef ref) {
        ScriptArg arg;
        arg.kind = kObject;
        arg.object = ref;
        return arg;
    }
    static ScriptArg pt(math::Vec2 value) {
        ScriptArg arg;
        arg.kind = kPoint;
        arg.point = value;
        return arg;
    }
    static ScriptArg spr(Sprite* value, bool animated) {
        ScriptArg arg;
        arg.kind = kSprite;
        arg.sprite = value;
        arg.flag = animated;
        return arg;
    }
    static ScriptArg nil() {
        ScriptArg arg;
        arg.kind = kNil;
        return arg;
    }
};

// Protected calls into scripts; a failing call is logged and answers false or 0.
class ScriptCalls {
public:
    virtual ~ScriptCalls() = default;
    // The object's method with the arguments; the boolean result.
    virtual bool callMethod(luaKiv::LuaRef object, const char* method, const ScriptArg* args, int count) = 0;
    virtual int callMethodInt(luaKiv::LuaRef object, const char* method) = 0;
    // The object's method without arguments; its number result (0 when it fails).
    virtual double callMethodNumber(luaKiv::LuaRef object, const char* method) {
        return callMethodInt(object, method);
    }
    virtual void callGlobal(const char* function, const ScriptArg* args, int count) = 0;
};

// The installed model and script calls; null restores the defaults.
void installModel(BattleModel* model);
BattleModel& model();
void installScripts(ScriptCalls* scripts);
ScriptCalls& scripts();

// Short forms of the calls.
inline bool call(luaKiv::LuaRef object, const char* method) {
    return scripts().callMethod(object, method, nullptr, 0);
}
template <int N> bool call(luaKiv::LuaRef object, const char* method, const ScriptArg (&args)[N]) {
    return scripts().callMethod(object, method, args, N);
}

// The engine's damage bound: a value from a config or a script is usable when it is a finite
// number in [0, kMaxDamage].
constexpr double kMaxDamage = 1.0e9;
bool isUsableAmount(double value);

} // namespace battle
