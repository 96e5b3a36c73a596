// Buildings of a star base. Every kind is made by a maker registered for its building type; a
// type without one gets the plain building, which keeps its uid, type, level, health and cell.
#pragma once

#include "native/math/vec.h"
#include "sources/gameapi/logic/baseobject/base_object.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"

namespace game_logic::builds {
class Build;
}

namespace gameAPI {

class Process;
class BaseStorage;
class BaseMine;
class StarPort;
class TechCenter;
class CommandCenter;
class Headquarters;
class BaseUnitResearch;
class CorporateHQ;

class Building : public BaseObjectUID {
public:
    using BuildingType = builds::BuildingType;
    // Lets the kinds be named as the building's members (Building::btStarPort).
#define KIV_BUILDING_MEMBER(kind, wire, name) static constexpr BuildingType kind = builds::kind;
    KIV_BUILDING_TYPES(KIV_BUILDING_MEMBER)
#undef KIV_BUILDING_MEMBER
    static constexpr int numBuildingTypes = builds::numBuildingTypes;

    // Makes an object of one kind; the building type says which.
    typedef Building* (*Maker)(uint32_t uid, int type, StarBase* starBase);
    // Registers the maker of a type (null: the plain building again). Later kinds call it once.
    static void registerMaker(int type, Maker maker);

    Building(uint32_t uid, int type, StarBase* starBase);
    ~Building() override;

    // The object of the type with the uid (0: a fresh one), registered with its star base; null
    // for a type outside the kinds or when the base cannot take it.
    static Building* createByType(int type, uint32_t uid, StarBase* starBase);
    // A building of a server record: kind, uid, level, cell and health; null when the record names
    // no kind or loading fails.
    static Building* create(const game_logic::builds::Build& build, StarBase* starBase);
    // A building the player buys; its purchase rules come with the building kinds.
    static Building* build(BuildingType type, StarBase* starBase, const math::Vec2& cell, bool withDiscount);
    // Removes the building from its star base and deletes it; null-safe.
    static void destroy(Building* building);

    int getObjectType() const override {
        return otBuilding;
    }
    bool hasDrone() const override;
    int droneUID() const override;

    virtual int getBuildingType() const {
        return mType;
    }
    virtual bool load(const game_logic::builds::Build& build);

    int getLevel() const {
        return mLevel;
    }
    bool setLevel(int level);
    float getHealth() const {
        return mHealth;
    }
    void setHealth(float health) {
        mHealth = health;
    }
    bool isDestroyed() const {
        return mDestroyed;
    }
    void setDestroyed(bool destroyed) {
        mDestroyed = destroyed;
    }
    const math::Vec2& getPosition() const {
        return mCell;
    }
    void setCellPosition(const math::Vec2& cell) {
        mCell = cell;
    }
    virtual bool setPosition(const math::Vec2& cell);
    bool isUpgrading() const;
    bool speedUp(int seconds);

    // The parts a kind may have; null for a kind without that part.
    virtual BaseStorage* getStorage() {
        return nullptr;
    }
    virtual BaseMine* getMine() {
        return nullptr;
    }
    virtual StarPort* getStarPort() {
        return nullptr;
    }
    virtual TechCenter* getTechCenter() {
        return nullptr;
    }
    virtual CommandCenter* getCommandCenter() {
        return nullptr;
    }
    virtual Headquarters* getHeadquarters() {
        return nullptr;
    }
    virtual BaseUnitResearch* getUnitResearch() {
        return nullptr;
    }
    virtual CorporateHQ* getCorporateHQ() {
        return nullptr;
    }

    virtual bool onUpgradeProcessFinished(Process* upgradeProcess);
    virtual bool onLimitedTimeProcessFinished(Process* timeProcess);

    static int getTypeByName(const char* name);
    static int typeFromProto(int wire);
    static int typeToProto(int type);
    static int getInfo_upgradeCost(int type, int level);
    static int getInfo_upgradeTime(int type, int level);
    // Seconds a limited-time building of the type lives ("active_time").
    static int getInfo_getBuildingLimitedTime(int type);

protected:
    int mType;
    int mLevel = 0;
    float mHealth = 100.0f; // the record's health percent
    bool mDestroyed = false;
    math::Vec2 mCell{0.0f, 0.0f};
    Process* mUpgradeProcess = nullptr;
    Process* mLimitedTimeProcess = nullptr;
};

// The helper that joins walls; the star base clears it when it goes.
class WallsHelper {
public:
    static WallsHelper* getInstance();
    void clearAll() {}
};

} // namespace gameAPI
