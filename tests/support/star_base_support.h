// Support of the star base tests: a profile builder over the record builders, the test building
// kinds (star_base_kinds.h), and a fixture with small configs, a fixed server clock and tick
// counter, the queued actions and a script handler table that records each callback.
#pragma once

#include "native/core/time.h"
#include "native/core/vary.h"
#include "native/lua/converters.h"
#include "native/lua/luakivprivate.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "proto/user_actions.pb.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "tests/sources/gameapi/logic/config_fixture.h"
#include "tests/sources/gameapi/protocol/profile_records_builders.h"
#include "tests/support/star_base_engine.h"
#include "tests/support/star_base_kinds.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace test {

// Unsigned counts from the wire around the int range, with the count a store keeps of each.
struct StoredCountEdge {
    uint32_t count;
    int stored;
};
inline constexpr StoredCountEdge kStoredCountEdges[] = {
    {uint32_t(INT32_MAX), INT32_MAX}, {1u << 31, INT32_MAX}, {UINT32_MAX, INT32_MAX}, {1, 1}};

// Stock of a storage record: capacity (figures) and the amounts held.
struct Stock {
    int capacity = 0;
    int titan = 0;
    int energy = 0;
    int antimatter = 0;
    int amCapacity = 0;
    int level = 1;
};

class ProfileBuilder {
public:
    explicit ProfileBuilder(pd::ModeType mode) : mProfile(profile_records::profile(mode)) {}

    ProfileBuilder& playerId(const std::string& id) { return mProfile.set_player_id(id), *this; }
    ProfileBuilder& crystals(uint32_t count) {
        return mProfile.mutable_player_info()->set_crystals(count), *this;
    }
    ProfileBuilder& exp(uint32_t exp, uint32_t rank) {
        mProfile.mutable_player_info()->set_exp(exp);
        mProfile.mutable_player_info()->set_rank(rank);
        return *this;
    }
    ProfileBuilder& building(uint32_t uid, int type, uint32_t level = 1, float figuresCoef = 1.0f) {
        auto* build = mProfile.mutable_star_base()->add_builds();
        *build =
            records::build(uid, game_logic::builds::BuildType(gameAPI::builds::buildingTypeToWire(type)));
        build->set_level(level);
        figuresByUid()[uid].speedUpCoef = figuresCoef;
        return *this;
    }
    ProfileBuilder& health(float percent) {
        auto* builds = mProfile.mutable_star_base()->mutable_builds();
        builds->Mutable(builds->size() - 1)->set_health_percent(percent);
        return *this;
    }
    // The last building record in an upgrade of `duration` seconds, `elapsed` of them gone.
    ProfileBuilder& upgrading(uint32_t elapsed, uint32_t duration) {
        auto* builds = mProfile.mutable_star_base()->mutable_builds();
        *builds->Mutable(builds->size() - 1)->mutable_upgrade_process()->mutable_process_data() =
            records::processData(elapsed, duration);
        return *this;
    }
    // A space platform record at the server cell, under construction for `duration` seconds,
    // `elapsed` of them gone, when the duration is not 0.
    ProfileBuilder& tile(uint32_t uid, int32_t x, int32_t y, uint32_t elapsed = 0, uint32_t duration = 0) {
        auto* tile = mProfile.mutable_star_base()->add_space_tiles();
        tile->set_uid(uid);
        *tile->mutable_position() = records::position(x, y);
        if (duration > 0)
            *tile->mutable_build_process()->mutable_process_data() = records::processData(elapsed, duration);
        return *this;
    }
    ProfileBuilder& storage(uint32_t uid, int type, const Stock& stock) {
        building(uid, type, uint32_t(stock.level));
        figuresByUid()[uid] = {stock.capacity, stock.amCapacity, 1.0f};
        auto* build = mProfile.mutable_star_base()->mutable_builds(mProfile.star_base().builds_size() - 1);
        const struct {
            game_logic::resources::ResourcesType wire;
            int amount;
        } amounts[] = {{game_logic::resources::TITAN, stock.titan},
                       {game_logic::resources::ENERGY, stock.energy},
                       {game_logic::resources::ANTIMATTER, stock.antimatter}};
        for (const auto& amount : amounts)
            if (amount.amount > 0) {
                auto* resource = build->add_resources();
                resource->set_type(amount.wire);
                resource->set_count(uint32_t(amount.amount));
            }
        return *this;
    }
    ProfileBuilder& garbage(uint32_t uid) {
        *mProfile.mutable_star_base()->add_garbages() = records::garbage(uid, game_logic::garbage::ASTEROID1);
        return *this;
    }
    ProfileBuilder& phantom(uint32_t uid) {
        *mProfile.mutable_star_base()->add_phantom_objects() =
            records::phantom(uid, game_logic::phantom_objects::PHANTOM_TITAN);
        return *this;
    }
    ProfileBuilder& decoration(uint32_t uid, int wireType = 1) {
        *mProfile.mutable_star_base()->add_decorations() =
            records::decoration(uid, game_logic::decorations::DecorationType(wireType));
        return *this;
    }
    ProfileBuilder& unlock(game_logic::unlocks::UnlockType type, game_logic::unlocks::UnlockState state) {
        auto* entry = mProfile.mutable_player_info()->add_unlocks();
        entry->set_type(type);
        entry->set_state(state);
        return *this;
    }
    ProfileBuilder& drone(uint32_t uid, int64_t end = -2) {
        auto* drone = mProfile.add_drones();
        drone->set_uid(uid);
        if (end != -2) drone->set_object_uid(uint32_t(end));
        return *this;
    }
    // A shield record: protocol type, active flag, start and end stamps, reload time left.
    ProfileBuilder& shield(int wireType, bool active, uint32_t start, uint32_t end, uint32_t reload) {
        auto* record = mProfile.add_shields();
        record->set_type(game_logic::shield::ShieldType(wireType));
        record->set_is_active(active);
        record->set_start_time(start);
        record->set_end_time(end);
        record->set_reload_time(reload);
        return *this;
    }
    ProfileBuilder& tutorial(bool active) {
        mProfile.mutable_tutorial_data()->set_value_1(0);
        mProfile.mutable_tutorial_data()->set_tutorial_complete(!active);
        return *this;
    }
    ProfileBuilder& modeRecords() {
        *mProfile.mutable_guest_mode_data()->mutable_player_info() = profile_records::playerInfo("guest");
        *mProfile.mutable_attack_mode_data() = profile_records::attackData();
        mProfile.mutable_replay_mode_data()->set_replay("log");
        auto* preset = mProfile.add_star_base_presets();
        for (const auto& build : mProfile.star_base().builds())
            *preset->add_builds() = records::buildPreset(build.uid());
        return *this;
    }
    pd::ProfileData& edit() { return mProfile; }
    pd::ProfileData build() const { return mProfile; }

private:
    pd::ProfileData mProfile;
};

// One queued action as "name(param=value,...)", decoded from its wire form.
inline std::string describeAction(const std::string& bytes) {
    game_logic::user_actions::StarBaseUserAction action;
    if (!action.ParseFromString(bytes)) return "<undecodable>";
    std::string text = action.name();
    for (int i = 0; i < action.args_size(); ++i) {
        const auto& arg = action.args(i);
        text += (i ? "," : "(") + arg.name() + "=";
        if (arg.has_int_value())
            text += std::to_string(arg.int_value());
        else if (arg.has_float_value())
            text += std::to_string(arg.float_value());
        else if (arg.has_bool_value())
            text += arg.bool_value() ? "true" : "false";
        else
            text += arg.string_value();
    }
    return action.args_size() ? text + ")" : text;
}

// Reads the actions the protocol queued: those still pending and those a send took (it answers
// every send itself, so nothing leaves the test process). clear() forgets what was seen so far.
class ActionRecorder {
public:
    void install() {
        sActive = this;
        gameAPI::protocol::setRequestProxy(&takeSend, &holds);
    }
    void uninstall() {
        gameAPI::protocol::setRequestProxy(nullptr);
        sActive = nullptr;
    }
    void clear() {
        mSent.clear();
        mSeenPending = pendingCount();
    }
    // The installed recorder's clear(), for code that holds none: a long run of sends keeps every
    // send since the last clear.
    static void clearInstalled() {
        if (sActive) sActive->clear();
    }
    // The installed recorder forgets the request paths seen so far, which a long run of requests
    // would otherwise keep every one of.
    static void forgetRequestsInstalled() {
        if (sActive) sActive->mRequests.clear();
    }
    // How many actions the installed recorder has seen since its clear, sent or pending; the
    // pending count without one.
    static size_t countInstalled() {
        if (!sActive) return size_t(pendingCount());
        return sActive->mSent.size() + size_t(std::max(0, pendingCount() - sActive->mSeenPending));
    }
    std::vector<std::string> actions() const {
        std::vector<std::string> out = mSent;
        appendPending(out);
        return out;
    }

    // The paths of the other requests made, in order; each got its own handle.
    const std::vector<std::string>& requests() const { return mRequests; }
    GSProtocol::Request* lastRequestHandle() const { return mLastRequest; }

private:
    static int pendingCount() { return gameAPI::protocol::getPendingActions().values_size(); }
    // The pending actions not seen at the last clear, described.
    void appendPending(std::vector<std::string>& out) const {
        const auto& pending = gameAPI::protocol::getPendingActions();
        for (int i = mSeenPending; i < pending.values_size(); ++i)
            out.push_back(describeAction(pending.values(i).value()));
    }
    static GSProtocol::Request* takeSend(const char* url, GSProtocol::Queue*) {
        if (!sActive) return nullptr;
        if (url && !std::strstr(url, "apply_actions")) {
            sActive->mLastRequest = &others[sActive->mRequestsMade++ % 8];
            sActive->mRequests.push_back(url);
            return sActive->mLastRequest;
        }
        sActive->appendPending(sActive->mSent);
        sActive->mSeenPending = 0;
        return &handle;
    }
    // Its handles stay its own while it is installed: nothing ends them.
    static bool holds(const GSProtocol::Request* request) {
        if (!sActive || !request) return false;
        if (request == &handle) return true;
        for (const GSProtocol::Request& other : others)
            if (request == &other) return true;
        return false;
    }
    static inline GSProtocol::Request handle;
    static inline GSProtocol::Request others[8];

    static inline ActionRecorder* sActive = nullptr;
    std::vector<std::string> mSent;
    std::vector<std::string> mRequests;
    size_t mRequestsMade = 0;
    GSProtocol::Request* mLastRequest = nullptr;
    int mSeenPending = 0;
};

// A script handler table whose every method appends "name arg arg" to the global calls; the
// calls read back with recordedCalls().
constexpr const char* kRecordingHandlerLua =
    "calls = {}\n"
    "function record(name, ...)\n"
    "  local text = name\n"
    "  for _, v in ipairs({...}) do text = text .. ' ' .. tostring(v) end\n"
    "  table.insert(calls, text)\n"
    "end\n"
    "handler = setmetatable({}, {__index = function(t, name)\n"
    "  return function(self, ...) record(name, ...) end\n"
    "end})";

// An event handler over the script global of that name (a base takes it over).
inline GameAPIEventHandler* makeScriptHandler(const char* global) {
    lua_State* L = luaKiv::getLuaState();
    lua_getglobal(L, global);
    luaKiv::LuaRef ref = luaKiv::fromLua<luaKiv::LuaRef>(L, -1);
    lua_pop(L, 1);
    auto* handler = new GameAPIEventHandler();
    handler->setHandlerRef(ref);
    return handler;
}

// The recording handler; null when its script did not run.
inline GameAPIEventHandler* makeRecordingHandler() {
    lua_State* L = luaKiv::getLuaState();
    if (!L) return nullptr;
    if (luaL_dostring(L, kRecordingHandlerLua) != 0) {
        lua_pop(L, 1);
        return nullptr;
    }
    return makeScriptHandler("handler");
}

// Gives the base the recording handler; false when its script did not run.
inline bool attachRecordingHandler(gameAPI::StarBase* base) {
    GameAPIEventHandler* handler = base ? makeRecordingHandler() : nullptr;
    if (!handler) return false;
    base->setEventHandler(handler);
    return true;
}

// The calls recorded by the recording handler, joined by ";"; clear: forgets them.
inline std::string recordedCalls(bool clear = false) {
    lua_State* L = luaKiv::getLuaState();
    std::string text;
    if (!L) return text;
    lua_getglobal(L, "calls");
    if (lua_istable(L, -1))
        for (int i = 1;; ++i) {
            lua_rawgeti(L, -1, i);
            const char* call = lua_tostring(L, -1);
            lua_pop(L, 1);
            if (!call) break;
            text += (text.empty() ? "" : ";") + std::string(call);
        }
    lua_pop(L, 1);
    if (clear) {
        lua_newtable(L);
        lua_setglobal(L, "calls");
    }
    return text;
}

class StarBaseFixture : public ConfigFixture {
protected:
    static constexpr int64_t kServerNow = 1700000000;
    static inline int64_t sCounter = 0;
    static int64_t counter() { return sCounter; }

    void SetUp() override {
        ConfigFixture::SetUp();
        createState();
        vary::init();
        gameAPI::profile::init();
        registerTestBuildingKinds(true);
        sCounter = 1000 * kiv_time::kCounterFrequency;
        kiv_time::detail::setCounterSource(&counter);
        GSProtocol::initServerTime();
        gs_protocol::Response response;
        response.set_server_time(int32_t(kServerNow));
        GSProtocol::updateFromResponse(response, 0.0);
        mRecorder.install();
        gameAPI::protocol::init(gameAPI::profile::modeOwn, false, "apply_actions", 1000, 1);
        install(gameAPI::resources::kResourcesConfig).addInt("expPerRank", 100);
        install(gameAPI::resources::kResourceCrystalsConfig).addFloat("antimatter_rate", 2.0f);
        installBuildingLevels(10, 100);
        installResearchDefaults();
    }
    // Every technology has a level-0 entry and the tech centre levels a capacity and a speed, so
    // that tech centres load without reports; tests install their own configs to change them.
    void installResearchDefaults() {
        plist::Elem techs = install(gameAPI::techs::kTechnologiesConfig);
        for (int type = 0; type < gameAPI::techs::numTechTypes; ++type)
            techs.addArray(gameAPI::techs::getTechTypeName(type)).addDict(nullptr);
        plist::Elem facility = install(config::getIndexByName("tech_facility")).addArray("tech_facility");
        for (int level = 0; level < 10; ++level) {
            plist::Elem entry = facility.addDict(nullptr);
            entry.addInt("capacity", 0);
            entry.addFloat("speed", 1.0f);
        }
    }
    // Every kind gets `levels` level entries of the given health (levels 0 .. levels - 1).
    plist::Elem installBuildingLevels(int levels, int health) {
        return test::installBuildingLevels(levels, health);
    }
    void TearDown() override {
        mBase.reset();
        sHook = nullptr;
        gameAPI::profile::shutdown();
        GSProtocol::update(0.0f); // the removed request queue goes
        mRecorder.uninstall();
        GSProtocol::detail::resetServerTime();
        GSProtocol::shutdownServerTime();
        kiv_time::detail::setCounterSource(nullptr);
        registerTestBuildingKinds(false);
        vary::shutdown();
        ConfigFixture::TearDown();
    }

    // Builds the base of a profile (the protocol follows its mode) with a recording handler.
    gameAPI::StarBase* make(const pd::ProfileData& profile, bool withHandler = true) {
        mBase.reset();
        gameAPI::protocol::reset();
        pd::ProfileData copy = profile;
        gameAPI::profile::ProfileMode mode;
        if (gameAPI::profile::modeFromWire(copy.mode(), &mode))
            gameAPI::protocol::init(mode.mode, false, "apply_actions", 1000, 1);
        mBase.reset(new gameAPI::StarBase(&copy));
        if (withHandler) attachHandler();
        mRecorder.clear();
        return mBase.get();
    }

    // A script table whose every method appends "name arg arg" to the global calls.
    void attachHandler() { ASSERT_TRUE(attachRecordingHandler(mBase.get())); }
    // The handler's method also runs the hook after recording its call: the script's answer to
    // an event reaching back into the base.
    void hookOn(const std::string& method, std::function<void()> hook) {
        sHook = std::move(hook);
        lua_register(luaKiv::getLuaState(), "hook", &callHook);
        ASSERT_TRUE(
            run("handler." + method + " = function(self, ...) record('" + method + "', ...) hook() end"));
    }
    // Starts the fixture's base as the profile's current one, whose handler's method releases it.
    gameAPI::StarBase* releaseOn(const std::string& method) {
        gameAPI::StarBase* base = mBase.get();
        base->start();
        gameAPI::profile::setStarBase(mBase.release());
        hookOn(method, [] { gameAPI::profile::releaseStarBase(); });
        return base;
    }
    std::string calls() { return eval("table.concat(calls or {}, ';')"); }
    void clearCalls() { run("calls = {}"); }
    std::string actions() const {
        std::string text;
        for (const std::string& action : mRecorder.actions())
            text += (text.empty() ? "" : ";") + action;
        return text;
    }
    void advanceSeconds(double seconds) {
        sCounter += int64_t(seconds * double(kiv_time::kCounterFrequency));
    }

    static int callHook(lua_State*) {
        if (sHook) sHook();
        return 0;
    }

    static inline std::function<void()> sHook;
    ActionRecorder mRecorder;
    gameAPI::StarBasePtr mBase;
};

// Titan and the other resources cost a crystal for every 10 units bought with crystals.
inline void installCrystalsPerTenUnits() {
    plist::Elem steps =
        config::get(gameAPI::resources::kResourceCrystalsConfig).addArray("resource_crystals");
    for (int count : {0, 1000}) {
        plist::Elem step = steps.addDict(nullptr);
        step.addInt("resource_count", count);
        step.addInt("crystal_cost", count / 10);
    }
}

// Finishing at once costs 1 crystal a minute and 60 an hour, with no free window.
inline void installFinishPrices() {
    plist::Elem resources = config::get(gameAPI::resources::kResourcesConfig);
    resources.addInt("freeTimeForUpgradingBuildingAndShip", 0);
    plist::Elem finish = resources.addDict("finish_crystal_price");
    finish.addInt("minute_cost", 1);
    finish.addInt("hour_cost", 60);
}

} // namespace test
