// The battle logic of a building: hits and heals pass through the building's script object,
// damage reaches the star-base building, the durability artifact starts at the brink of
// destruction, and a registry of every building logic lets towers, units and technologies search
// for buildings. Towers and hero pads derive from it.
#pragma once

#include "sources/gameplay/update_logic/update_logic.h"
#include "native/math/vec.h"

#include <vector>

class GamePosition;

class BuildingUpdateLogic : public UpdateLogic {
public:
    static constexpr int kMaxBuildings = 1024;

    explicit BuildingUpdateLogic(GamePosition* position);
    ~BuildingUpdateLogic() override;

    bool update(float dt) override; // the script's "externalUpdate" when asked for; always true
    LogicType getType() const override { return ltBuilding; }
    int getBuildingType() const override;
    int getBuildingLevel() const override;

    virtual bool receiveDamage(float damage, luaKiv::LuaRef attacker);
    virtual bool heal(float amount);
    virtual bool canUseDurabilityArtifact() { return false; }
    virtual bool isUsingArtifact(int /*artifactType*/) { return false; }
    virtual int getDurabilityDuration() { return 0; }
    virtual bool isAttackShieldDeactivate() { return false; }
    virtual bool makeDamage(double damage);
    virtual bool isEmpBlocking() const { return false; }
    virtual bool isHacking() const { return false; }
    virtual bool hasAppeared() const { return true; }
    virtual void applyModules() {}

    // Attaches the star-base building of that UID (none when the star base has no such
    // building), then applies its modules.
    void setBuildingUID(unsigned uid);
    bool hasGameAPIBuilding() const; // a star-base building is attached and still exists
    int getBuildingUID() const { return mBuildingUID; }
    GamePosition* getGamePosition() const { return mPosition; }
    math::Vec2 getCenterPosition() const;
    float getRadius() const;
    int getBuildingGroup() const;
    bool isStateDestroyed() const;
    void setNeedExternalUpdate(bool value) { mNeedExternalUpdate = value; }
    void setEnabledArtifacts(bool value) { mArtifactsEnabled = value; }
    bool areArtifactsEnabled() const { return mArtifactsEnabled; }
    void onHealEffect();
    bool canSpacePlatformMove() const;

    // Replay hooks: each forwards to the script object's method of the same name.
    void replay_absorbDamage();
    void replay_durability(bool value);
    void replay_onHealEffect();
    void replay_onTargetCrit(int targetId);
    void replay_onTowerReflectionDamage(int value);
    void replay_onTowerStartBerserkEffect();
    void replay_towerStartQuantumEffect();

    static int getBuildingsCount();
    static BuildingUpdateLogic* getBuilding(int index); // null outside the registry
    static BuildingUpdateLogic* findByUID(int uid);

protected:
    bool mArtifactsEnabled = false;

private:
    static std::vector<BuildingUpdateLogic*> mBuildings;

    bool mAttached = false; // setBuildingUID found a star-base building
    int mBuildingUID = 0;
    GamePosition* mPosition;
    bool mNeedExternalUpdate = false;
};
