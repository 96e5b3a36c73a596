// The engine modules a star base runs on, started once by the programs that build star bases
// outside the test fixtures (the fuzz target, the benchmark): files over a scratch folder that is
// removed at exit, configs, events, tasks, the script host, the profile module (the game-API
// queues and the action protocol) and a server time.
#pragma once

#include "native/common/config.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/log.h"
#include "native/core/plist/plist.h"
#include "native/core/task.h"
#include "native/core/vary.h"
#include "native/lua/luakiv.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "proto/gs_protocol.pb.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace test {

// The scratch folder is made from the template (ending in XXXXXX); the config module caches there.
// Starts once per program: later calls (other benchmarks of the same program) find it running.
inline void startStarBaseEngine(const char* scratchTemplate) {
    static bool started = false;
    if (started) return;
    started = true;
    prerequisites::init();
    static std::string root = scratchTemplate;
    if (!mkdtemp(root.data())) abort();
    atexit([] { std::filesystem::remove_all(root); });
    file::Setup setup{};
    for (int i = 0; i < file::numStorageTypes; ++i)
        setup.roots[i] = root.c_str();
    setup.mainArchivePath = "";
    setup.patchArchivePath = "";
    file::init(setup);
    plist::init();
    event::init();
    task::init();
    config::init();
    luaKiv::create(nullptr);
    vary::init();
    gameAPI::profile::init();
    GSProtocol::initServerTime();
    gs_protocol::Response response;
    response.set_server_time(1700000000);
    GSProtocol::updateFromResponse(response, 0.0);
}

// Level entries of every building kind, levels 0 .. levels - 1: "buildings" with the given
// health, "mining" with capacity and rate 0 (storages and mines read their figures there).
// Answers the "buildings" document.
inline plist::Elem installBuildingLevels(int levels, int health) {
    const auto install = [](const char* name) {
        plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
        config::set(config::getIndexByName(name), root, "");
        return plist::Elem(root);
    };
    plist::Elem buildings = install("buildings");
    plist::Elem mining = install("mining");
    for (int type = 0; type < gameAPI::builds::numBuildingTypes; ++type) {
        const plist::Elem healthEntries = buildings.addArray(gameAPI::builds::buildingTypeName(type));
        const plist::Elem miningEntries = mining.addArray(gameAPI::builds::buildingTypeName(type));
        for (int level = 0; level < levels; ++level) {
            healthEntries.addDict(nullptr).addInt("health", health);
            const plist::Elem entry = miningEntries.addDict(nullptr);
            entry.addInt("capacity", 0);
            entry.addInt("rph", 0);
        }
    }
    return buildings;
}

} // namespace test
