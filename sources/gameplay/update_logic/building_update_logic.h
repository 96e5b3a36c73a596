// The battle logic of a building: hits and heals pass through the building's script object,
// damage reaches the star-base building, the durability artifact starts at the brink of
// destruction, and a registry of every building logic lets towers, units and technologies search
// for buildings. Towers and hero pads derive from it.
#pragma once

#include "sources/gameplay/update_logic/update_logic.h"
#include "native/core/object_handles.h"
#include "native/math/vec.h"
#include "native/tools/simple_array.h"

#include <cstdint>
#include <vector>

class GamePosition;
class Sprite;

class BuildingUpdateLogic : public UpdateLogic {
public:
    static constexpr int kMaxBuildings = 1024;
    static constexpr int kMaxListedSprites = 24;

    explicit BuildingUpdateLogic(GamePosition* position);
    ~BuildingUpdateLogic() override;

    // The script's "externalUpdate" when asked for, then the sprite update list; always true.
    bool update(float dt) override;
    LogicType getType() const override { return ltBuilding; }
    int getBuildingType() const override;
    int getBuildingLevel() const override;

    virtual bool receiveDamage(float damage, luaKiv::LuaRef attacker);
    virtual bool heal(float amount);
    virtual bool canUseDurabilityArtifact() { return false; } // rolls the artifact
    virtual bool hasDurabilityArtifact() const { return false; }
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

    // The sprite update list: sprites kept on the building's centre plus an offset, on its draw
    // order plus a layer offset (unless the layer is kept), and advanced when animated. The list
    // does not own them: a sprite destroyed elsewhere is dropped from it.
    void addSpriteToUpdateList(Sprite* sprite, math::Vec2 offset, int16_t layerOffset, bool keepLayer,
                               bool animate);
    void removeSpriteFromUpdateList(Sprite* sprite); // the first entry of it; the last moves there
    void removeAllSpritesFromUpdateList() { mListedSprites.clear(); }
    int getListedSpritesCount() const { return int(mListedSprites.size()); }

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
    void onLeavePlay() override;

    bool mArtifactsEnabled = false;

private:
    void leaveRegistry();

    struct ListedSprite {
        luaKiv::ObjectHandle sprite; // resolves to null once the sprite is destroyed
        math::Vec2 offset;
        int16_t layerOffset;
        bool keepLayer;
        bool animate;
    };

    void updateListedSprites(float dt);

    static std::vector<BuildingUpdateLogic*> mBuildings;

    SimpleArray<ListedSprite, kMaxListedSprites> mListedSprites;

    bool mAttached = false; // setBuildingUID found a star-base building
    int mBuildingUID = 0;
    GamePosition* mPosition;
    bool mNeedExternalUpdate = false;
};
