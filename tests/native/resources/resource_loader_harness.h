// Test harness of the resource loader: the engine modules it runs on, test kinds registered for
// its resource types that record every call, a gate that holds loads back, and a frame loop that
// records the loader's events.
#pragma once

#include "native/core/event.h"
#include "native/core/platform.h"
#include "native/core/task.h"
#include "native/core/vary.h"
#include "native/resources/resource_loader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace loader_test {

struct Call {
    std::string op; // "load" or "unload"
    std::string name;
    bool onMainThread;
};

// Shared with the loader's worker.
struct Kinds {
    std::mutex mutex;
    std::vector<Call> calls;
    std::thread::id mainThread;
    std::atomic<int> allowed{1 << 30}; // loads allowed to finish; lower it to hold them back
    std::atomic<int> finished{0};      // loads that got past the gate
    // Decides whether a load succeeds; all succeed without one. Called outside the mutex.
    std::function<bool(const std::string& name, bool onMainThread)> loadResult;

    void record(const char* op, const char* name) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({op, name, std::this_thread::get_id() == mainThread});
    }
    std::vector<std::string> ops() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        for (const Call& call : calls)
            out.push_back(call.op + " " + call.name);
        return out;
    }
    std::vector<Call> snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
};

inline Kinds& kinds() {
    static Kinds instance;
    return instance;
}

inline bool passGate(const char* name) {
    Kinds& k = kinds();
    while (k.finished.load() >= k.allowed.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++k.finished;
    const bool onMain = std::this_thread::get_id() == k.mainThread;
    return !k.loadResult || k.loadResult(name, onMain);
}

inline int gObjectToken = 0;

// Atlases and sounds keep nothing; materials keep an object; models load but cannot unload.
inline bool loadPlain(const char* name, const char*, int, void**) {
    kinds().record("load", name);
    return passGate(name);
}
inline bool loadKept(const char* name, const char*, int, void** object) {
    kinds().record("load", name);
    if (!passGate(name)) return false;
    *object = &gObjectToken;
    return true;
}
inline bool unloadPlain(const char* name, const char*, int, void*) {
    kinds().record("unload", name);
    return true;
}
inline bool unloadKept(const char* name, const char*, int, void* object) {
    kinds().record(object == &gObjectToken ? "unload" : "unload-without-object", name);
    return object == &gObjectToken;
}

inline void registerKinds() {
    resource_loader::setTypeHandlers(resource_loader::rtAtlas, {&loadPlain, &unloadPlain});
    resource_loader::setTypeHandlers(resource_loader::rtSound, {&loadPlain, &unloadPlain});
    resource_loader::setTypeHandlers(resource_loader::rtMaterial, {&loadKept, &unloadKept});
    resource_loader::setTypeHandlers(resource_loader::rtModel, {&loadKept, nullptr});
    resource_loader::setTypeHandlers(resource_loader::rtAnimation, {&loadKept, nullptr});
}

inline void unregisterKinds() {
    for (int type = 0; type < resource_loader::numResourceTypes; ++type)
        resource_loader::setTypeHandlers(type, {});
}

// The events 75 and 76 with their data, in the order they came.
struct LoaderEvents {
    std::vector<int> progress;
    std::vector<int> loaded;

    static LoaderEvents*& current() {
        static LoaderEvents* instance = nullptr;
        return instance;
    }
    static void onEvent(uint8_t id, void* data) {
        LoaderEvents* self = current();
        if (!self) return;
        const int value = int(reinterpret_cast<intptr_t>(data));
        (id == EVENT_RESOURCES_LOADING_PROGRESS ? self->progress : self->loaded).push_back(value);
    }
};

// Runs the engine modules the loader needs, the loader and the test kinds.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        event::init();
        vary::init();
        vary::QueueInfo info = {24, 0.01f, 0.05f, "ENGINE_VARY_APP_QUEUE"};
        ASSERT_TRUE(vary::createQueue(0, info));
        task::init();
        Kinds& k = kinds();
        k.calls.clear();
        k.mainThread = std::this_thread::get_id();
        k.allowed = 1 << 30;
        k.finished = 0;
        k.loadResult = nullptr;
        registerKinds();
        resource_loader::init();
        LoaderEvents::current() = &events;
        event::registerCallback(EVENT_RESOURCES_LOADING_PROGRESS, &LoaderEvents::onEvent);
        event::registerCallback(EVENT_RESOURCES_LOADED, &LoaderEvents::onEvent);
    }
    void TearDown() override {
        kinds().allowed = 1 << 30;
        if (!mShutDown) resource_loader::shutdown();
        LoaderEvents::current() = nullptr;
        unregisterKinds();
        resource_loader::setRendererQuery(nullptr);
        platform::reset();
        task::shutdown();
        vary::shutdown();
        event::shutdown();
        event::_reset();
    }

    void shutdownLoader() {
        resource_loader::shutdown();
        mShutDown = true;
    }

    static void frame() { vary::update(0.02f); }

    // Runs frames until pred holds; false after the timeout.
    static bool runFramesUntil(const std::function<bool()>& pred, int timeoutMs = 30000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool runUntilLoaded(int timeoutMs = 30000) {
        return runFramesUntil([this] { return !events.loaded.empty(); }, timeoutMs);
    }

    LoaderEvents events;

private:
    bool mShutDown = false;
};

} // namespace loader_test
