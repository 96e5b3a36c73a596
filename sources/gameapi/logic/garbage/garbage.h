// Garbage on a star base (and the phantom objects that live as garbage): loaded from the server
// or created new; the star base owns it.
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
    static Garbage* create(const game_logic::phantom_objects::PhantomObject& record, StarBase* starBase);
    static Garbage* createNew(int type, StarBase* starBase, const math::Vec2& cell);
    static void destroy(Garbage* garbage);

    int getObjectType() const override { return otGarbage; }
    bool hasDrone() const override;
    int droneUID() const override;
    int getType() const { return mType; }
    int getCrystalsCount() const { return mCrystals; }
    const math::Vec2& getPosition() const { return mCell; }
    // Grants the crystals, announces the removal and removes the garbage.
    bool onRemoveProcessFinished(Process* removeGarbageProcess);
    static int typeToProto(int type);
    // Seconds the removal of garbage of the type takes ("remove_time").
    static int getInfo_removeTime(int type);

private:
    static Garbage* place(Garbage* garbage);
    // The removal process of the record on the own base; false when it cannot be made.
    bool loadRemoveProcess(const game_logic::garbage::RemoveGarbageProcess& record);
    int mType;
    int mCrystals = 0;
    math::Vec2 mCell;
    Process* mRemoveProcess = nullptr;
};

} // namespace gameAPI
