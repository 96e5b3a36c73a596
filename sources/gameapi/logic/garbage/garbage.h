// Garbage on a star base (and the phantom objects that live as garbage): loaded from the server
// or created new, removed by the player over time, at once or silently; the star base owns it.
#pragma once

#include "native/math/vec.h"
#include "sources/gameapi/logic/baseobject/base_object.h"
#include "sources/gameapi/protocol/rules/garbage_rules.h"

namespace game_logic::garbage {
class Garbage;
class RemoveGarbageProcess;
} // namespace game_logic::garbage
namespace game_logic::phantom_objects {
class PhantomObject;
}

namespace gameAPI {

class Process;

class Garbage : public BaseObjectUID {
public:
    static constexpr int numGarbageTypes = garbage::numGarbageTypes;

    Garbage(uint32_t uid, int type, StarBase* starBase, const math::Vec2& cell);

    // Registered garbage of a server record; null for a type outside the kinds or a full base.
    static Garbage* create(const game_logic::garbage::Garbage& record, StarBase* starBase);
    static Garbage* createFromPhantom(const game_logic::phantom_objects::PhantomObject& record,
                                      StarBase* starBase);
    static Garbage* create(const game_logic::phantom_objects::PhantomObject& record, StarBase* starBase) {
        return createFromPhantom(record, starBase);
    }
    static Garbage* createNew(int type, StarBase* starBase, const math::Vec2& cell);
    // Ends the garbage now (its removal ends, it leaves the base's list) and frees it at the
    // safe point; null-safe, nothing once its end has run.
    static void destroy(Garbage* garbage);

    int getObjectType() const override { return otGarbage; }
    bool hasDrone() const override;
    int droneUID() const override;
    int getType() const { return mType; }
    int getGarbageType() const { return mType; }
    const math::Vec2& getPosition() const { return mCell; }
    void setPosition(const math::Vec2& cell) { mCell = cell; }
    bool hasFallen() const { return mFallen; }
    int getNumCrystals() const { return mCrystals; }
    int getCrystalsCount() const { return mCrystals; }
    int getSprite() const { return mSprite; }
    int getDecal() const { return mDecal; }
    int getPhantomDronePadDroneUID() const { return mPhantomDronePadDroneUID; }
    int getResourceCount() const { return getInfo_removeCost(mType); }
    int getResourceType() const { return getInfo_removeCostResource(mType); }
    bool isRemoving() const;
    float getRemoveRemainedTime() const;
    float getRemoveTime() const;

    bool canRemove() const;
    // Starts the timed removal for the kind's price and a drone; nothing when payment is refused.
    bool startRemove();
    bool cancelRemove(); // part of the price comes back
    void removeInstantly();
    void removeSilently();
    bool setFallen();
    bool dev_setPosition(const math::Vec2& cell);
    // Grants the crystals and experience, announces the removal and deletes the piece.
    bool onRemoveProcessFinished(Process* removeGarbageProcess);
    bool finishRemove();

    static const char* getTypeName(int type);
    static int getTypeByName(const char* name);
    static int typeToProto(int type);
    static int typeFromProto(int wire);
    static int getInfo_removeCost(int type);
    static int getInfo_removeCostResource(int type);
    static int getInfo_removeTime(int type); // seconds
    static int getInfo_rewardExp(int type);

protected:
    ~Garbage() override = default;
    void onEnd() override;

private:
    static Garbage* place(Garbage* garbage);
    // The removal process of the record on the own base; false when it cannot be made.
    bool loadRemoveProcess(const game_logic::garbage::RemoveGarbageProcess& record);
    void announceRemoval(); // scripts lose it, then the handler hears of it; the caller deletes it

    int mType;
    math::Vec2 mCell;
    bool mFallen = false;
    int mCrystals = 0;
    int mSprite = 0;
    int mDecal = 0;
    Process* mRemoveProcess = nullptr;
    int mPhantomDronePadDroneUID = -1;
    bool mRegistered = false;
};

} // namespace gameAPI
