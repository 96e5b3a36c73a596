// Drives the program started in this test's process: frames of the platform's message loop until a
// condition holds, and chunks run in the program's script state. watchFrame goes into the program's
// frame handlers (vary::addVaryHandler) for as long as the program runs.
#pragma once

#include "native/app/app.h"
#include "native/core/call_gate.h"
#include "native/core/event.h"
#include "native/core/vary.h"
#include "native/lua/luakivprivate.h"
#include "platform/kiv_win32.h"
#include "platform/kiv_window.h"
#include "sources/gameplay/shell/shell.h"
#include "sources/root/program_settings.h"
#include "sources/root/root.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace program_driver {

using Clock = std::chrono::steady_clock;
// Only a hang reaches it: the program under the sanitizers on a loaded machine is slow.
constexpr auto kStepLimit = std::chrono::seconds(240);

// Counts the scenes the shell announces.
class SceneEvents : public event::Listener {
public:
    void onEvent(uint8_t id, void*) override {
        if (id == game::EVENT_GAME_SCENE_READY) ++scenes;
    }
    int scenes = 0;
};

inline std::function<bool()> gUntil;
inline Clock::time_point gDeadline;

// The frame handler: ends the loop once the condition holds, or at the step limit.
inline void watchFrame(float) {
    if (!gUntil) return;
    if (gUntil() || Clock::now() > gDeadline) {
        gUntil = nullptr;
        kiv_win32::quit();
    }
}

// Frames of the platform's loop until the condition holds (checked once a frame); whether it does.
inline bool runUntil(const std::function<bool()>& done) {
    if (done()) return true;
    gUntil = done;
    gDeadline = Clock::now() + kStepLimit;
    kiv_window::runMessageLoop(&kiv_win32::tick, &kiv_win32::onWindowMessage);
    gUntil = nullptr;
    return done();
}

// Starts the program in this process as main does, from the settings in the environment, its frames
// swapped without waiting; `open` is set once its window is (what a tear-down then shuts). Its
// frames run in runUntil from here on.
inline bool startProgram(int width, int height, bool* open = nullptr) {
    setenv("ORLQ_SWAP_INTERVAL", "0", 1);
    if (!orlq::applySettings()) return false;
    orlq::installWindowCalls();
    if (!kiv_window::init("ORLQ v4.0.1", nullptr, width, height, 32, false)) return false;
    if (open) *open = true;
    kiv_win32::_setStarted(true);
    kiv_win32::prepareToStart(width, height, &root::init);
    vary::addVaryHandler(&watchFrame, 0);
    return true;
}

// Shuts the program startProgram started, with the scene listener and the settings it read.
inline void stopProgram(SceneEvents* events) {
    vary::removeVaryHandler(&watchFrame);
    event::unregisterListener(game::EVENT_GAME_SCENE_READY, events);
    root::shutdown();
    app::shutdown();
    kiv_window::destroy();
    kiv_win32::_setStarted(false);
    for (const char* name : {"ORLQ_DEFINE_URL", "ORLQ_SERVER_URL", "ORLQ_CA_FILE", "ORLQ_SWAP_INTERVAL"})
        unsetenv(name);
}

// Runs a chunk in the program's script state; "" when it ran, else "script: " and the error.
inline std::string runLua(const std::string& chunk) {
    lua_State* L = luaKiv::getLuaState();
    if (!L) return "no script state";
    const luaKiv::CallScope hold;
    const int top = lua_gettop(L);
    std::string error;
    if (luaL_dostring(L, chunk.c_str()) != 0) error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "error";
    lua_settop(L, top);
    return error.empty() ? error : "script: " + error;
}

// The expression's value as tostring gives it, or "error: " and the error.
inline std::string luaText(const std::string& expression) {
    lua_State* L = luaKiv::getLuaState();
    if (!L) return "no script state";
    const int top = lua_gettop(L);
    std::string text;
    if (luaL_dostring(L, ("return tostring(" + expression + ")").c_str()) == 0)
        text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    else
        text = std::string("error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
    lua_settop(L, top);
    return text;
}

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace program_driver
