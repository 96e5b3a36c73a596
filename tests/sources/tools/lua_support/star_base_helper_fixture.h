// Fixture of the StarBaseHelper tests: the facades' bases in each mode, with a few more records, and
// readers of the helper's answers.
#pragma once

#include "native/lua/host_raw.h"
#include "sources/gameapi/logic/buildings/building_lua.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/support/log_capture.h"
#include "tests/sources/tools/lua_support/facade_modes_fixture.h"
#include "tests/support/star_base_support.h"

#include <string>
#include <vector>

namespace test {

class StarBaseHelperFixture : public FacadeModesFixture {
protected:
    // The facades' profile with a player who has trophies, ignores two chat players and may
    // manage other bases, and an attacker holding 7 crystals.
    ProfileBuilder profile(Mode mode) override {
        ProfileBuilder builder = FacadeModesFixture::profile(mode);
        pd::ProfileData& data = builder.edit();
        data.mutable_player_info()->set_trophies(12);
        data.add_developer_available_actions(pd::MANAGE_OTHER_STAR_BASE);
        data.add_ignored_chat_players("ann");
        data.add_ignored_chat_players("bob");
        data.mutable_attack_mode_data()->mutable_player_info()->set_crystals(7);
        return builder;
    }

    // StarBaseHelper:<call> as tostring gives it.
    std::string helper(const std::string& call) { return eval("StarBaseHelper:" + call); }

    // The building StarBaseHelper:<call> answers, as "Class uid"; "nil" for none.
    std::string building(const std::string& call) {
        lua_State* L = luaKiv::getLuaState();
        const int top = lua_gettop(L);
        const std::string code = "return StarBaseHelper:" + call;
        std::string text = "<error>";
        if (luaL_loadbuffer(L, code.data(), code.size(), "building") == 0 &&
            luaKiv::luaProtectedCall(L, 0, 1) == 0) {
            const luaKiv::LuaPtrContainer* container = luaKiv::toContainer(L, -1);
            gameAPI::Building* object = nullptr;
            if (lua_isnil(L, -1))
                text = "nil";
            else if (container && luaKiv::castObject(container, &object) && object)
                text = std::string(container->type->name) + " " + std::to_string(object->getUID());
        }
        lua_settop(L, top);
        return text;
    }
};

} // namespace test
