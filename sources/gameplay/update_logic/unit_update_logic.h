// The battle logic of one unit on the map: it walks the unit along its path, keeps the unit's
// decorative sprites on it, filters incoming hits through shield, buffs and artifacts before the
// unit's script sees them, keeps the unit's buff slots, and answers the script's target and place
// searches. Registered units get the next UID and are found by towers, technologies and heroes;
// heroes and drones derive from it. Main thread only.
#pragma once

#include "native/core/object_handles.h"
#include "native/math/math.h"
#include "native/math/vec.h"
#include "sources/gameapi/protocol/rules/units_rules.h"
#include "sources/gameplay/update_logic/unit_buff.h"
#include "sources/gameplay/update_logic/unit_target.h"

#include <array>
#include <cstdint>
#include <vector>

class GameLuaObject;
class GamePosition;
class Path;
class Sprite;

class UnitUpdateLogic : public UnitTarget {
public:
    static constexpr int kFirstUID = 10000;
    static constexpr int kMaxSprites = 24;
    static constexpr int kMaxNearTargetPoints = 128;
    static constexpr int kNumStates = 5;
    // The most points one side of a free-place scan may have.
    static constexpr int kMaxScanPoints = 512;

    // A registered unit takes the next UID and joins the unit registry.
    UnitUpdateLogic(GamePosition* position, Path* path, bool registerAsUnit);
    ~UnitUpdateLogic() override;

    bool update(float dt) override; // always true
    LogicType getType() const override { return ltUnit; }

    int getUID() const override { return mUID; }
    int getState() const override { return mState; }
    int getUnitType() const override; // asked once from the script
    bool isEnemy() const override { return mIsEnemy; }
    bool isHero() const override { return false; }
    bool isHacked() const override { return mHackingTime > 0.0f; }
    bool isFlying() const override { return mIsFlying; }
    math::Vec2 getCenterPosition() const override;
    float getRobomineDeadZone() const override;
    bool receiveDamage(float damage, luaKiv::LuaRef attacker) override;

    virtual void setState(int state);
    virtual void updateSprites(float dt);
    // The script object of the target this unit should attack; none (-1) when there is none.
    virtual luaKiv::LuaRef findClosestTarget(float range);
    virtual void updateWallPortal() {}

    // Registry.
    static UnitUpdateLogic* findByUID(int uid); // null when no registered unit has it
    static int getFirstUID() { return kFirstUID; }
    static void resetUIDs();

    // Accessors.
    GamePosition* getGamePosition() const { return mPosition; }
    Path* getPath() const { return mPath.get(); }
    int getRotationIndex() const;
    bool isRising() const { return mState == stateRising; }
    bool isDurability() const { return mState == stateDurability; }
    bool isEmpBlocked() const { return mEmpBlockTime > 0.0f; }
    int getPriorityBuildingGroup() const; // asked once from the script
    int getTargetType() const { return mTargetType; }
    void setTargetType(int type) { mTargetType = type; }
    void setIsEnemy(bool enemy) { mIsEnemy = enemy; }
    void setIsFlying(bool flying) { mIsFlying = flying; }
    void setHasQuantumArtifact(bool on) { mHasQuantumArtifact = on; }
    void setHasReflectionArtifact(bool on) { mHasReflectionArtifact = on; }
    bool heal(float amount);
    void onHealEffect();
    float getHealth() const;
    float getMaxHealth() const;

    // Shield: armed once by setupShield, switched on by the first acting step or hit, over when
    // its time is used up or a building attacker breaks it.
    void setupShield(float time);
    void setShieldActive(bool on);
    bool isShieldActive() const { return mUseShield; }

    // Buffs (one holder per add; see UnitBuff).
    bool addBuff(BuffType type, float value, float time);
    bool hasBuff(BuffType type) const;
    bool removeBuff(BuffType type);
    const UnitBuff* getBuff(BuffType type) const; // null for a type outside the slots

    // Sprites kept on the unit: centred on it plus the offset, layered above its draw order
    // unless keepLayer, animated by the step when animate. Held by handle: a sprite that goes
    // is skipped.
    void addSpriteToUpdateList(Sprite* sprite, math::Vec2 offset, int16_t layerOffset, bool keepLayer,
                               bool animate);
    void removeSpriteFromUpdateList(Sprite* sprite);
    void removeAllSpritesFromUpdateList(); // ends the unit's native life
    int getSpriteCount() const { return mSpriteCount; }

    // Target search and positioning.
    luaKiv::LuaRef findNearestHero(float range);
    luaKiv::LuaRef findClosestTargetOnAttackLines(bool towardsLowerY, bool towardsHigherY, bool towardsLowerX,
                                                  bool towardsHigherX);
    // A passable point around the centre at least minRange from it and not behind a wall.
    math::Vec2 getFreePosNearInRange(float maxRange, float minRange, float step);
    // A free point near point within range of the target, (-1, -1) when there is none or when
    // it was handed out already for that target.
    math::Vec2 gotoAnotherPointNearTarget(math::Vec2 point, GameLuaObject* target, float range);
    bool mayBeNeedAnotherPosNearTarget(GameLuaObject* object);

    // Replay hooks: each calls the script object's method of the same name.
    void replay_absorbDamage();
    void replay_anabiosis();
    void replay_attackTarget();
    void replay_durability(bool value);
    void replay_onHealEffect();
    void replay_onTargetCrit();
    void replay_startReactivity(float value);
    void replay_receiveDamage(int value);
    void replay_respawn();
    void replay_startReversibility();
    void replay_setHealthPercent(int percent);
    void replay_onUnitReflectionDamage(int value);
    void replay_onUnitStartBerserkEffect();
    void replay_onUnitStartQuantumEffect();
    void gotoNewDestination(math::Vec2 start, math::Vec2 end, const int8_t* data, int count, float angle);
    void replay_setTargetByUID(int uid, bool flag);
    void replay_buffChanged(BuffType type, bool added);
    void replay_setShieldActive(bool on) { setShieldActive(on); }

    // The centre of the attacking side's living units; false when there is none.
    static bool getArmyCentre(math::Vec2* centre);

protected:
    void call(const char* method);
    // The layer a listed sprite that does not keep its own layer takes: the draw order as a 16-bit
    // value plus the offset, uncut.
    virtual int listedSpriteLayer(int z, int16_t layerOffset) const {
        return math::addLayers(int16_t(z), layerOffset);
    }
    Sprite* getFirstListedSprite() const; // the first listed sprite that still exists
    UnitBuff& buffSlot(BuffType type) { return mBuffs[size_t(type)]; } // type checked by the caller

    // The unit's path, which its script may destroy: it reads as null from then on. The handle is
    // resolved again only after some object was detached, so a step without removals resolves it
    // at most once.
    class CheckedPath {
    public:
        explicit CheckedPath(Path* path)
            : mPath(path), mHandle(path ? luaKiv::findObjectHandle(path) : luaKiv::ObjectHandle{}) {
            refresh();
        }
        Path* get() const {
            if (mPath && mSeenDetaches != luaKiv::getDetachCount()) refresh();
            return mPath;
        }
        Path* operator->() const { return get(); }
        explicit operator bool() const { return get() != nullptr; }

    private:
        void refresh() const {
            mSeenDetaches = luaKiv::getDetachCount();
            if (mPath && luaKiv::resolveHandle(mHandle) != mPath) mPath = nullptr; // gone for good
        }

        mutable Path* mPath;
        luaKiv::ObjectHandle mHandle;
        mutable uint64_t mSeenDetaches = 0;
    };
    CheckedPath mPath;
    GamePosition* mPosition;
    int32_t mState = stateAlive;
    bool mIsEnemy = false;
    bool mIsReplay = false;
    bool mStopped = false;
    float mEmpBlockTime = 0.0f;
    float mHackingTime = 0.0f;
    float mHackingPerformance = 1.0f;

private:
    struct SpriteEntry {
        luaKiv::ObjectHandle sprite;
        math::Vec2 offset{0.0f, 0.0f};
        int16_t layerOffset = 0;
        bool keepLayer = false;
        bool animate = false;
    };
    static int msNextUID;

    std::array<math::Vec2, kMaxNearTargetPoints> mNearTargetPoints{};
    int mNearTargetCount = 0;
    luaKiv::ObjectHandle mNearTarget; // the target those points belong to
    std::vector<math::Vec2> mCandidates;
    int32_t mUID = 0;
    mutable int32_t mPriorityBuildingGroup = -1;
    int32_t mTargetType = ttGround;
    mutable int32_t mUnitType = gameAPI::units::numUnitTypes;
    mutable float mRobomineDeadZone = -1.0f;
    int32_t mRotationIndex = 0;
    std::array<SpriteEntry, kMaxSprites> mSprites{};
    int mSpriteCount = 0;
    bool mHasShield = false;
    bool mUseShield = false;
    float mShieldTime = 0.0f;
    std::array<UnitBuff, int(BuffType::NUM)> mBuffs{};
    bool mIsFlying = false;
    bool mHasQuantumArtifact = false;
    bool mHasReflectionArtifact = false;
};
