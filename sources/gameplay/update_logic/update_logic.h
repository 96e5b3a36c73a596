// The base of the battle logics that map objects carry: one fixed step, a kind, and the
// reference of the map object's script object through which the logic talks to scripts.
#pragma once

#include "native/core/call_gate.h"
#include "native/core/object_handles.h"
#include "native/lua/converters.h"
#include "sources/gameplay/update_logic/logic_handle.h"

class UpdateLogic {
public:
    enum LogicType { ltBuilding = 0, ltUnit = 1, ltHero = 2, ltTech = 3, ltOther = 4 };

    UpdateLogic() : mHandle(logic_handles::attach(this)) {}
    UpdateLogic(const UpdateLogic&) = delete;
    UpdateLogic& operator=(const UpdateLogic&) = delete;
    // A logic goes through its map object (freeOwned or deleteLater): a free under a call is
    // reported.
    virtual ~UpdateLogic() {
        luaKiv::reportFreeUnderCall("logic");
        logic_handles::detach(mHandle);
        luaKiv::detachObject(this); // its script handle, or the mark of its end
    }

    // Out of play at once when its map object ends or replaces it: the logic's handle goes dead,
    // it leaves its registries and lets go of what it holds elsewhere (sprites, sounds, units it
    // changed). Once only; the free then touches only the logic. A logic deleted without it
    // (an owner's teardown, a test's logic) leaves in its destructors.
    void leavePlay();
    bool hasLeftPlay() const { return mLeftPlay; }

    // One step of dt seconds; false asks the owner to end its map object.
    virtual bool update(float dt) = 0;
    virtual LogicType getType() const { return ltOther; }

    // The star-base building a building logic stands for: its kind (-1 without one) and level.
    virtual int getBuildingType() const { return -1; }
    virtual int getBuildingLevel() const { return 0; }

    // The checked name of this logic: it resolves to null once the logic is deleted.
    LogicHandle getHandle() const { return mHandle; }

    luaKiv::LuaRef getLuaObject() const { return mLuaObject; }
    // Set by the owning map object when it installs the logic; the map object holds the share.
    void setLuaObject(luaKiv::LuaRef ref) { mLuaObject = ref; }

    // The map object that carries the logic, by its script handle; set when it installs the logic.
    void setOwner(luaKiv::ObjectHandle owner) { mOwner = owner; }
    // False once the owner is gone or removed, or carries another logic: code that goes on after
    // a script call stops then. A logic that no map object carries stays in play.
    bool isInPlay() const;

protected:
    // Each class's share of leavePlay; an override calls its base's after its own.
    virtual void onLeavePlay() {}

private:
    LogicHandle mHandle;
    luaKiv::LuaRef mLuaObject;   // -1 until installed
    luaKiv::ObjectHandle mOwner; // unset until installed
    bool mLeftPlay = false;
};
