// A map object: the native peer of a script object that stands or moves on the base map. It
// gives the script object a place on the grid (GamePosition), a slot in the map objects' update
// queue, a battle logic stepped at a fixed 1/30 s, and engine events. Made only by
// map::createGameObject; owned by its queue; it owns its logic.
#pragma once

#include "native/core/event.h"
#include "native/core/object_handles.h"
#include "native/core/vary.h"
#include "native/game/gamesprite/gamesprite.h"
#include "native/lua/converters.h"
#include "native/math/vec.h"

#include <cstdint>
#include <utility>
#include <vector>

class UpdateLogic;
class BuildingUpdateLogic;
class TimedEventsUpdater;
class UnitUpdateLogic;
class DronUpdateLogic;
class HeroUpdateLogic;
class HeropadUpdateLogic;
class Path;

namespace towers_logic {
class GatlingUpdateLogic;
class RocketLauncherUpdateLogic;
class PlasmaUpdateLogic;
class AntiAirUpdateLogic;
class MultiRocketUpdateLogic;
class TeslaUpdateLogic;
} // namespace towers_logic

namespace techs_logic {
class AirStrikeUpdateLogic;
class DurtyBombUpdateLogic;
class EarthquakeUpdateLogic;
class EmpStrikeUpdateLogic;
class HackingUpdateLogic;
class EnergyShieldUpdateLogic;
class FuryUpdateLogic;
class KineticArmorUpdateLogic;
class NanoHealUpdateLogic;
class TeleportUpdateLogic;
} // namespace techs_logic

// The star-base classes whose objects a map object hands its script object (setAPI).
#define KIV_MAP_OBJECT_API_CLASSES(X)                                                                        \
    X(Decoration)                                                                                            \
    X(Garbage)                                                                                               \
    X(Academy)                                                                                               \
    X(AmplifyingTower)                                                                                       \
    X(AntiAircraftTower)                                                                                     \
    X(AntimatterStorage)                                                                                     \
    X(AtomicCavalry)                                                                                         \
    X(CommandCenter)                                                                                         \
    X(CorporateHQ)                                                                                           \
    X(DronPod)                                                                                               \
    X(EnergyGenerator)                                                                                       \
    X(EnergyStorage)                                                                                         \
    X(GattlingTower)                                                                                         \
    X(Headquarters)                                                                                          \
    X(HeavyVehicleFactory)                                                                                   \
    X(HelicopterPlatform)                                                                                    \
    X(HeroPad)                                                                                               \
    X(MachineShop)                                                                                           \
    X(MultiRocket)                                                                                           \
    X(PlasmaTower)                                                                                           \
    X(RocketLauncher)                                                                                        \
    X(ShellSquadron)                                                                                         \
    X(SpaceAcademy)                                                                                          \
    X(SpaceAmplifyingTower)                                                                                  \
    X(SpaceAntiAircraftTower)                                                                                \
    X(SpaceAntimatterEnergyGenerator)                                                                        \
    X(SpaceAntimatterTitanGenerator)                                                                         \
    X(SpaceCommandCenter)                                                                                    \
    X(SpaceDronPod)                                                                                          \
    X(SpaceGattlingTower)                                                                                    \
    X(SpaceHeadquarters)                                                                                     \
    X(SpaceHeavyVehicleFactory)                                                                              \
    X(SpaceHeroPad)                                                                                          \
    X(SpaceMachineShop)                                                                                      \
    X(SpaceMultiRocket)                                                                                      \
    X(SpacePlasmaTower)                                                                                      \
    X(SpacePlatform)                                                                                         \
    X(SpaceRocketLauncher)                                                                                   \
    X(SpaceTechCenter)                                                                                       \
    X(SpaceTeslaTower)                                                                                       \
    X(SpaceWall)                                                                                             \
    X(StarPort)                                                                                              \
    X(TechCenter)                                                                                            \
    X(TechForceZeta)                                                                                         \
    X(TeslaTower)                                                                                            \
    X(TitanMine)                                                                                             \
    X(TitanStorage)                                                                                          \
    X(Wall)

namespace gameAPI {
#define KIV_MAP_OBJECT_DECLARE_API(Name) class Name;
KIV_MAP_OBJECT_API_CLASSES(KIV_MAP_OBJECT_DECLARE_API)
#undef KIV_MAP_OBJECT_DECLARE_API
} // namespace gameAPI

// The centre and the square footprint of a map object, in cells.
class GamePosition {
public:
    // The range the path search takes (|x| below it); a position outside it or not a number is
    // refused with a log line.
    static constexpr float kMaxCoordinate = 1.0e6f;

    math::Vec2 getCenterPosition() const { return mCenter; }
    void setPosFromCenter(math::Vec2 center);
    math::Vec2 getPosition() const; // the corner cell
    void setPosition(math::Vec2 corner);
    int getSize() const { return mSize; }
    void setSize(int size); // the centre stays; a size below 0 or beyond the grid is refused
    math::Vec2 getCenterPositionInPoints() const;
    math::Vec2 getPositionInPoints() const;
    float getRadius() const { return float(mSize) / 2.0f; }
    int16_t getZ() const; // draw order: lower on the screen is higher

private:
    float offset() const { return float(mSize - 1) / 2.0f; }
    math::Vec2 mCenter{-1.0f, -1.0f};
    int32_t mSize = 1;
};

class GameLuaObject : public Vary, public event::Listener, public GameSprite::Listener {
public:
    static constexpr float kStep = 1.0f / 30.0f;  // the logic's fixed step
    static constexpr int kMaxSteps = 7;           // full steps per pass; the rest is one step
    static constexpr size_t kMinSpritesPrune = 8; // the listened sprites' entries pruned at least at

    GameLuaObject();
    ~GameLuaObject() override;
    GameLuaObject(const GameLuaObject&) = delete;
    GameLuaObject& operator=(const GameLuaObject&) = delete;

    bool update(float dt) override; // steps the logic; false ends the object
    void destroy() override;        // deleted at once, or when the outermost script call returns
    void onEvent(uint8_t eventId, void* data) override; // the script object's "onEvent"(id)
    // The script object's "onGameSpriteFinish"(sprite).
    void onGameSpriteFinish(GameSprite* sprite) override;
    // Becomes the sprite's listener until either of them goes; nothing when it is already.
    void listenTo(GameSprite* sprite);
    size_t getListenedCount() const { return mSprites.size(); }   // sprites' entries held, some gone
    uint64_t getListenedWalked() const { return mSpritesWalked; } // entries the prunes walked

    luaKiv::LuaRef getLuaObj() const { return mLuaObj; }
    void setLuaObj(luaKiv::LuaRef ref); // takes over the share; the logic gets the same reference

    UpdateLogic* getUpdateLogic() const { return mUpdateLogic; }
    // Deletes the installed logic (after the step when called inside one), stores the new one and
    // gives it the script reference. The old logic's script values read as destroyed.
    void setUpdateLogic(UpdateLogic* logic);
    bool destroyUpdateLogic(); // always true
    // The factories' common step: a new logic of the kind, built from the arguments (the logic
    // classes start every field through default member initialisers) and installed.
    template <class T, class... A> T* createUpdateLogic(A&&... args) {
        T* logic = new T(std::forward<A>(args)...);
        setUpdateLogic(logic);
        return logic;
    }

    // The battle-logic factories: each makes the logic of its kind on the object's position and
    // installs it (setUpdateLogic); the map object owns the logic.
    BuildingUpdateLogic* createBuildingUpdateLogic();
    towers_logic::GatlingUpdateLogic* createGatlingUpdateLogic();
    towers_logic::RocketLauncherUpdateLogic* createRocketLauncherUpdateLogic();
    towers_logic::PlasmaUpdateLogic* createPlasmaUpdateLogic();
    towers_logic::AntiAirUpdateLogic* createAntiAirUpdateLogic();
    towers_logic::MultiRocketUpdateLogic* createMultiRocketUpdateLogic();
    towers_logic::TeslaUpdateLogic* createTeslaUpdateLogic();
    techs_logic::AirStrikeUpdateLogic* createAirStrikeUpdateLogic();
    techs_logic::DurtyBombUpdateLogic* createDurtyBombUpdateLogic();
    techs_logic::EarthquakeUpdateLogic* createEarthquakeUpdateLogic();
    techs_logic::EmpStrikeUpdateLogic* createEmpStrikeUpdateLogic();
    techs_logic::HackingUpdateLogic* createHackingUpdateLogic();
    techs_logic::EnergyShieldUpdateLogic* createEnergyShieldUpdateLogic();
    techs_logic::FuryUpdateLogic* createFuryUpdateLogic();
    techs_logic::KineticArmorUpdateLogic* createKineticArmorUpdateLogic();
    techs_logic::NanoHealUpdateLogic* createNanoHealUpdateLogic();
    techs_logic::TeleportUpdateLogic* createTeleportUpdateLogic();
    TimedEventsUpdater* createTimedEventsUpdater(); // takes no position
    // The walkers take the script's path (nil: none); a unit may stay out of the unit registry.
    UnitUpdateLogic* createUnitUpdateLogic(Path* path, bool registerAsUnit);
    DronUpdateLogic* createDronUpdateLogic(Path* path);
    HeroUpdateLogic* createHeroUpdateLogic(Path* path);
    HeropadUpdateLogic* createHeropadUpdateLogic();

    // Hands the script object its star-base object: "setStarbaseObjectAPI" with a userdata of the
    // object's class (nil for null). Nothing once the object is removed.
#define KIV_MAP_OBJECT_SET_API(Name) void setAPI(gameAPI::Name* api);
    KIV_MAP_OBJECT_API_CLASSES(KIV_MAP_OBJECT_SET_API)
#undef KIV_MAP_OBJECT_SET_API

    GamePosition* getGamePosition() {
        return &mPosition;
    }
    math::Vec2 getCenterPosition() const {
        return mPosition.getCenterPosition();
    }
    math::Vec2 getPosition() const {
        return mPosition.getPosition();
    }
    int getSize() const {
        return mPosition.getSize();
    }
    int16_t getZ() const {
        return mPosition.getZ();
    }
    // A building logic of a space platform is installed.
    bool isSpacePlatform() const;

    void regEvent(int eventId);
    void unregEvent(int eventId);
    // Leaves the queue and drops the event registrations at once; the object is deleted at once,
    // or when the outermost script call (or its own step) returns.
    void removeSelf();
    bool isRemoved() const {
        return mRemoved;
    }

    // Questions to the script object.
    bool canDrag();
    bool canEstablishHere();
    bool singleTapped();
    bool doubleTapped();
    bool isProxy();
    bool getInside(math::Vec2 point);
    bool isWalkable();
    // Requests to the script object.
    void setupWithAPI();
    void establishHere();
    void setSelected(bool selected);
    void setPosition(math::Vec2 cell);
    void setPosFromCenter(math::Vec2 cell);
    void setSize(int size);

private:
    bool ask(const char* method);
    template <class T> void giveAPI(T* api); // defined beside the setAPI overloads
    void dropEvents();                       // every registration left
    void end();                              // out of play at once: lists, script, cells, logic
    void retireLogic(UpdateLogic* logic);    // out of play, freed with this object
    void pruneSprites();                     // one entry per live sprite it is the listener of

    luaKiv::LuaRef mLuaObj;
    GamePosition mPosition;
    UpdateLogic* mUpdateLogic = nullptr;
    std::vector<UpdateLogic*> mRetiredLogics;   // out of play once the object ended; go with it
    std::vector<uint8_t> mEvents;               // one entry per registration
    std::vector<luaKiv::ObjectHandle> mSprites; // game sprites it was made the listener of
    size_t mSpritesPruneAt = kMinSpritesPrune;  // the entries at which they are pruned next
    uint64_t mSpritesWalked = 0;
    bool mRemoved = false; // out of play: no more steps, events or script calls
    bool mEnding = false;  // destroyed: deleted at once or at the script host's safe point
};
