// Fixture of the StarBaseHelper tests: one small star base built in code in each mode (own, guest,
// attack, developer) or none at all, made the current base, with the facade called from Lua.
#pragma once

#include "sources/gameapi/logic/buildings/building_lua.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/support/log_capture.h"
#include "tests/support/star_base_support.h"

#include <string>
#include <vector>

namespace test {

class StarBaseHelperFixture : public StarBaseFixture {
public:
    enum Mode { own, guest, attack, developer, none, numModes };
    static constexpr const char* kModeNames[numModes] = {"own", "guest", "attack", "developer", "no base"};
    using Asserts = std::vector<std::string>;

protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        // Titan and energy cost 1 crystal plus 1 per 100 above the first step.
        const plist::Elem steps =
            config::get(gameAPI::resources::kResourceCrystalsConfig).addArray("resource_crystals");
        for (const auto& [count, cost] : {std::pair{0, 1}, {1000, 11}}) {
            const plist::Elem step = steps.addDict(nullptr);
            step.addInt("resource_count", count);
            step.addInt("crystal_cost", cost);
        }
    }
    void TearDown() override {
        gameAPI::profile::setStarBase(nullptr);
        StarBaseFixture::TearDown();
    }

    // The profile every mode starts from; tests add their records to it.
    ProfileBuilder profile(Mode mode) {
        static constexpr pd::ModeType kWire[] = {pd::MODE_OWN, pd::MODE_GUEST, pd::MODE_ATTACK,
                                                 pd::MODE_DEVELOPER, pd::MODE_OWN};
        ProfileBuilder builder(kWire[mode]);
        builder.playerId("p1").crystals(40).exp(30, 3).storage(
            1, Building::btHeadquarters,
            {.capacity = 100, .titan = 20, .energy = 10, .antimatter = 5, .amCapacity = 30, .level = 3});
        if (mode != own) builder.modeRecords();
        pd::ProfileData& data = builder.edit();
        data.mutable_player_info()->set_trophies(12);
        data.add_developer_available_actions(pd::MANAGE_OTHER_STAR_BASE);
        data.add_ignored_chat_players("ann");
        data.add_ignored_chat_players("bob");
        data.mutable_attack_mode_data()->mutable_player_info()->set_crystals(7);
        return builder;
    }

    // Makes the base of the profile current; none leaves no base, with the action protocol of an
    // own base, so that anything sent without a base would show.
    void enter(Mode mode, const pd::ProfileData& data) {
        gameAPI::profile::setStarBase(nullptr);
        if (mode == none) {
            mBase.reset();
            gameAPI::protocol::reset();
            gameAPI::protocol::init(gameAPI::profile::modeOwn, false, "apply_actions", 1000, 1);
            mRecorder.clear();
        } else {
            make(data);
            gameAPI::profile::setStarBase(mBase.get());
        }
        takeAsserts();
        clearCalls();
    }
    void enter(Mode mode) { enter(mode, profile(mode).build()); }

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
