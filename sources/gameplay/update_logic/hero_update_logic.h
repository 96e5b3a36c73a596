// The battle logic of a hero: a registered unit with a hero kind, up to three timed abilities,
// reactions to EMP blocks and hacking, wall-portal effects, an optional 3-D model that turns with
// the hero's heading, and the registry of all heroes. A hero created before the battle proper
// stands still until the attack reaches its battle status and loses its abilities when the battle
// ends. Main thread only.
#pragma once

#include "native/core/event.h"
#include "native/core/object_handles.h"
#include "native/math/vec.h"
#include <glm/vec3.hpp>
#include "native/tools/simple_array.h"
#include "sources/gameplay/update_logic/hero_abilities.h"
#include "sources/gameplay/update_logic/unit_update_logic.h"

#include <array>
#include <cstdint>
#include <vector>

class Entity;

namespace hero_battle {

// An ability's record of the heroes config.
struct AbilityConfig {
    float firstStartCountdown = 0.0f;
    float reloadCountdown = 0.0f;
    float duration = 0.0f;
    float dpsCoef = 0.0f;
    int shotsCount = 0;
    float shield = 0.0f;
    float radius = 0.0f;
    float hpRecover = 0.0f;
};

// What heroes, hero pads and the hero spawn need of the star base beyond battle::BattleModel. The
// default reads the current star base; tests install fakes.
class HeroBaseModel {
public:
    virtual ~HeroBaseModel() = default;
    virtual bool hasStarBase() = 0;
    virtual int getBaseMode() = 0; // the star base's mode; -1 without one
    // False (reported) when the config has no record for the ability type.
    virtual bool getAbilityConfig(int abilityType, AbilityConfig* out) = 0;
    // The attack-log record of an added ability.
    virtual void heroAbility(int heroUid, int abilityType, float firstStart, float duration,
                             float reload) = 0;
    virtual int getOwnedHeroesCount() = 0; // the heroes of the star base's inventory
    virtual int getMaxHeroesInDefend() = 0;
    virtual float getDefendersSpawnDelay() = 0;
    // Hero pads of the star base by building UID.
    virtual bool isHeroPad(int buildingUid) = 0;
    virtual bool padHasHero(int buildingUid) = 0;
    virtual int getPadHeroesSize(int buildingUid) = 0;
    virtual int getPadHeroType(int buildingUid) = 0; // 3 (no kind) when empty
    virtual void playSound(const char* name) = 0;
};

// The installed model; null restores the default.
void installModel(HeroBaseModel* model);
HeroBaseModel& model();

// Star-base modes as the star base numbers them.
constexpr int kModeAttack = 2;
constexpr int kModeReplay = 3;

} // namespace hero_battle

class HeroUpdateLogic : public UnitUpdateLogic, public event::Listener {
public:
    static constexpr int kMaxAbilities = 3;
    static constexpr int kNumHeroTypes = 3;
    static constexpr int kNumAnimSpeeds = 16;
    static constexpr uint8_t kNoAnim = 255;
    static constexpr uint8_t kEventAttackStatusChanged = 137;

    struct HeroModelState {
        luaKiv::ObjectHandle entity; // the model, owned; checked, so a model removed elsewhere is skipped
        float heading = 0.0f;
        glm::vec3 offset{-15.0f, 30.0f, 0.0f};
        uint8_t idleAnim = kNoAnim;
        uint8_t walkAnim = kNoAnim;
        uint8_t fireAnim = kNoAnim;
        bool firing = false;
        int32_t currentAnim = -1;
        float blendTime = 1.5f;
        std::array<float, kNumAnimSpeeds> animSpeeds{1.0f};
        std::array<float, kNumAnimSpeeds> appliedAnimSpeeds{};
        std::array<luaKiv::ObjectHandle, 4> emitters{}; // "fireLeft", "fireRigt"
    };

    HeroUpdateLogic(GamePosition* position, Path* path);
    ~HeroUpdateLogic() override;

    bool update(float dt) override;
    LogicType getType() const override { return ltHero; }
    bool isHero() const override { return true; }
    bool isHacked() const override { return mHackingTime > 0.0f; }
    void setState(int state) override;
    void updateSprites(float dt) override;
    void updateWallPortal() override;
    void onEvent(uint8_t eventId, void* data) override;

    // Registry, in creation order.
    static HeroUpdateLogic* getHero(int index); // null (reported) outside the registry
    static int getHeroesCount();
    static HeroUpdateLogic* getHeroByUID(int uid);

    int getHeroType() const { return mHeroType; }
    void setHeroType(int type);
    float getHackingPerformance() const { return mHackingTime > 0.0f ? mHackingPerformance : 1.0f; }
    bool isWaitingForBattle() const { return mWaitForBattle; }
    bool isInWallPortal() const { return mInWallPortal; }

    bool addAbility(int type, int level);
    int getAbilitiesCount() const { return int(mAbilities.size()); }
    HeroAbility* findAbility(int type) const;
    // Adds to a buff as asked, without the unit's special cases; true when the buff became active.
    bool addBuffForce(int type, float value, float duration);

    void addEmpBlock(float seconds);
    void removeEmpBlock();
    void addHacking(float seconds, float performance);
    void removeHacking();

    // Model.
    Entity* addHeroEntity(math::Vec2 offset, float scale);
    Entity* getHeroEntity() const;
    const HeroModelState& getModelState() const { return mModel; }
    void setHeroScale(float scale);
    void setMainAnimationsSpeed(float idle, float walk, float fire);
    void setAnimationSpeed(int index, float speed);
    void startFireAnimation();
    void startIdleAnimation();
    void startWalkAnimation();
    void setMoving(bool moving) { mMoving = moving; }
    void setMovingZ(int z) { mMovingZ = z; }

    // Replay hooks of the attack-log player, each on the hero of that unit UID.
    static bool setEmpBlocked(int uid, bool blocked);
    static bool setHacked(int uid, bool hacked);
    static bool useAbility(int uid, int type, float firstStart, float duration, float reload);
    bool replay_goToHeroPad();

    // The model's heading after one turn step of dt towards target, both in degrees.
    static float turnHeading(float heading, float target, float dt);

protected:
    int listedSpriteLayer(int z, int16_t layerOffset) const override;
    void onLeavePlay() override;

private:
    void leaveBattle(); // registry, model and event let go
    void destroyAbilities();
    void destroyModel();
    void updateModel(float dt);
    void playAnimation(int index, bool loop, float blend);
    void showEmitters(bool shown);
    Entity* entityOf(const luaKiv::ObjectHandle& handle) const;

    static std::vector<HeroUpdateLogic*> msHeroes;

    int32_t mHeroType = kNumHeroTypes;
    bool mInWallPortal = false;
    HeroModelState mModel;
    SimpleArray<HeroAbility*, kMaxAbilities> mAbilities;
    bool mMoving = false;
    int32_t mMovingZ = 0;
    bool mWaitForBattle = false;
    bool mSteppingAbilities = false;
    bool mDropAbilities = false; // the battle ended while the abilities were stepped
};
