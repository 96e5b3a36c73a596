/*
 * Holds the two replaceable links of the battle logics: the game model and the calls into scripts.
 * Each is a plain pointer in a slot that starts at a built-in default and returns to it when null
 * is installed, so model() and scripts() can hand out references without a check. The default
 * model answers neutral values, and the default script calls wrap an array of ScriptArg in a
 * luaKiv::ScriptCall whose callbacks push the arguments and read the result. An installed object
 * stays its owner's and must outlive its time in the slot.
 */
#include "sources/gameplay/update_logic/battle_model.h"

#include "native/core/log.h"
#include "native/core/seams.h"
#include "native/lua/luakivprivate.h"
#include "native/lua/script_sprite.h"

#include <cmath>

namespace battle {
namespace {

// No star base: no buildings, no artifacts, no attack; nothing is written.
class NeutralModel final : public BattleModel {
public:
    bool hasBuilding(int) override { return false; }
    bool isTower(int) override { return false; }
    int getBuildingType(int) override { return -1; }
    // One past the last group, so it equals none of 0 to 6.
    int getBuildingGroup(int) override { return kNumBuildingGroups; }
    int getBuildingLevel(int) override { return 0; }
    float getHealth(int) override { return 0.0f; }
    float getMaxHealth(int) override { return 0.0f; }
    void setHealth(int, float) override {}
    void setMaxHealth(int, int) override {}
    bool isUpgrading(int) override { return false; }
    bool isRuined(int) override { return false; }
    // False tells the caller that no hit was applied.
    bool makeDamage(int, double) override { return false; }
    int getLastHitPercent(int) override { return 0; }
    // A plain conversion that needs no base: type 4 gives 5.
    int typeToProto(int buildingType) override { return buildingType + 1; }
    int getFavoriteUnit(int, int) override { return kNoUnitType; }
    // A factor of 1 leaves the damage as it is.
    float getFavoriteDamageCoef(int, int) override { return 1.0f; }
    int getArtifactsForTower(int, int*, int) override { return 0; }
    int getArtifactType(int) override { return -1; }
    int getArtifactValue(int, const char*) override { return 0; }
    bool artifactHasProbability(int) override { return false; }
    bool artifactTryToUse(int) override { return false; }
    bool artifactIsUsing(int) override { return false; }
    int getAttackStatus() override { return sInvalid; }
    int getDestroyedPercent() override { return 0; }
    void towerShoot(int) override {}
    void towerTarget(int, int, bool) override {}
    void towerTargetCrit(int, int) override {}
    void buildingDamage(int, int) override {}
    void durabilityTower(int, bool) override {}
    void towerStartQuantumEffect(int) override {}
};

// Each kind pushes one value, which keeps the stack in step with numArgs; a new kind needs its own
// case here.
void pushArg(lua_State* L, const ScriptArg& arg) {
    switch (arg.kind) {
    case ScriptArg::kNumber:
        lua_pushnumber(L, arg.number);
        break;
    case ScriptArg::kBool:
        lua_pushboolean(L, arg.flag ? 1 : 0);
        break;
    case ScriptArg::kObject:
        luaKiv::toLua(L, arg.object);
        break;
    case ScriptArg::kPoint:
        luaKiv::toLua(L, arg.point);
        break;
    case ScriptArg::kNil:
        lua_pushnil(L);
        break;
    case ScriptArg::kSprite:
        // The flag picks the script type the sprite is pushed as. The downcast is valid only if
        // the sprite really is an AnimSprite, which the maker of the argument must ensure.
        if (arg.flag)
            luaKiv::toLua(L, static_cast<AnimSprite*>(arg.sprite));
        else
            luaKiv::toLua(L, arg.sprite);
        break;
    }
}

// The arguments of a call, pushed inside its frame.
struct ScriptArgs {
    const ScriptArg* args;
    int count;
};
void pushArgs(lua_State* L, const void* what) {
    // The pointer is the one callWith stored, so it must point to a ScriptArgs.
    const auto& list = *static_cast<const ScriptArgs*>(what);
    for (int i = 0; i < list.count; ++i)
        pushArg(L, list.args[i]);
}
// True when the list has just numbers, booleans and nils, or is empty; one object, point or sprite
// makes it false.
bool quietArgs(const ScriptArgs& list) {
    for (int i = 0; i < list.count; ++i)
        if (list.args[i].kind != ScriptArg::kNumber && list.args[i].kind != ScriptArg::kBool &&
            list.args[i].kind != ScriptArg::kNil)
            return false;
    return true;
}
luaKiv::ScriptCall callWith(const ScriptArgs& list) {
    luaKiv::ScriptCall call;
    call.numArgs = list.count;
    call.pushArgs = &pushArgs;
    // Keeps the address of the list, not a copy: the caller's list must live until runScriptCall
    // returns, so a temporary must not be passed.
    call.args = &list;
    call.quietArgs = quietArgs(list);
    return call;
}
// Follows Lua's truth rule: nil and false give false, anything else true, including 0 and an empty
// string.
void readBool(lua_State* L, void* result) {
    *static_cast<bool*>(result) = lua_toboolean(L, -1) != 0;
}

// The script host's calls: the function, its arguments and its result inside the call's frame.
class LuaScriptCalls final : public ScriptCalls {
public:
    bool callMethod(luaKiv::LuaRef object, const char* method, const ScriptArg* args, int count) override {
        lua_State* L = luaKiv::getLuaState();
        // False can mean no script state, an invalid object, a failed call or a method that
        // answered false; the caller cannot tell them apart.
        if (!L || !object.isValid()) return false;
        const ScriptArgs list{args, count};
        luaKiv::ScriptCall call = callWith(list);
        call.object = &object;
        call.function = method;
        bool result = false;
        call.numResults = 1;
        call.readResult = &readBool;
        call.result = &result;
        // Status 0 means the call went through; the result counts only then.
        return luaKiv::runScriptCall(L, call) == 0 && result;
    }
    int callMethodInt(luaKiv::LuaRef object, const char* method) override {
        if (!luaKiv::getLuaState() || !object.isValid()) return 0;
        return luaKiv::callLuaObjFunc<int>(object, method);
    }
    // Overridden because the base class goes through callMethodInt, which would cut 2.5 down to 2.
    double callMethodNumber(luaKiv::LuaRef object, const char* method) override {
        if (!luaKiv::getLuaState() || !object.isValid()) return 0.0;
        return luaKiv::callLuaObjFunc<double>(object, method);
    }
    void callGlobal(const char* function, const ScriptArg* args, int count) override {
        lua_State* L = luaKiv::getLuaState();
        if (!L) return;
        const ScriptArgs list{args, count};
        luaKiv::ScriptCall call = callWith(list);
        // No object is set, so the name is called as a global function, and no result is asked
        // for.
        call.function = function;
        luaKiv::runScriptCall(L, call);
    }
};

// Both defaults live as long as the program, so the slots can return to them at any time.
NeutralModel gNeutralModel;
LuaScriptCalls gLuaScripts;
// The empty state is the neutral model, not null, so the last argument tells the slot how to
// recognise an installed one.
seams::Slot<BattleModel*> gModel({"battle::installModel", seams::kProgram, seams::kScene,
                                  "the game shell (the star base's model, as the scene is built)"},
                                 &gNeutralModel,
                                 [](BattleModel* const& model) { return model != &gNeutralModel; });
seams::Slot<ScriptCalls*> gScripts({"battle::installScripts", seams::kNone, seams::kScene,
                                    "a test double: the default calls the scripts"},
                                   &gLuaScripts,
                                   [](ScriptCalls* const& scripts) { return scripts != &gLuaScripts; });

} // namespace

void installModel(BattleModel* model) {
    gModel = model ? model : &gNeutralModel;
}

BattleModel& model() {
    // The reference is to whatever is installed now; one kept across installModel would still
    // point to the earlier model.
    return *gModel;
}

void installScripts(ScriptCalls* scripts) {
    gScripts = scripts ? scripts : &gLuaScripts;
}

ScriptCalls& scripts() {
    return *gScripts;
}

bool isUsableAmount(double value) {
    // Both ends are included: 0 and 1.0e9 pass, while -0.5, NaN and infinity do not.
    return std::isfinite(value) && value >= 0.0 && value <= kMaxDamage;
}

} // namespace battle
