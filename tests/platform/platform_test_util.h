// Helpers shared by the platform tests: environment overrides, a main window for a test, and a
// recorder of engine events.
#pragma once

#include "native/app/app.h"
#include "native/core/event.h"
#include "platform/kiv_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace platform_test {

// Sets or removes environment variables for its lifetime, then restores them.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        for (auto it = mSaved.rbegin(); it != mSaved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }
    // A null value removes the variable.
    ScopedEnv& set(const char* name, const char* value) {
        const char* old = getenv(name);
        mSaved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
        return *this;
    }
    // No display for message boxes: they log and close at once.
    ScopedEnv& withoutDisplay() { return set("DISPLAY", nullptr).set("WAYLAND_DISPLAY", nullptr); }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> mSaved;
};

// Drops every event waiting in SDL's queue.
inline void drainEvents() {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// A test with the main window open (960 x 640) for its duration.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kiv_window::init("test", nullptr, 960, 640, 32, false));
        drainEvents();
    }
    void TearDown() override {
        kiv_window::destroy();
        drainEvents();
    }
};

// Records engine events of the given ids while it lives; input events keep a copy of the record.
class EventRecorder {
public:
    struct Entry {
        uint8_t id;
        app::InputEvent input;
    };

    explicit EventRecorder(std::vector<uint8_t> ids) : mIds(std::move(ids)) {
        sCurrent = this;
        for (uint8_t id : mIds)
            event::registerCallback(id, &onEvent);
    }
    ~EventRecorder() {
        for (uint8_t id : mIds)
            event::unregisterCallback(id, &onEvent);
        sCurrent = nullptr;
    }
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    const std::vector<Entry>& entries() const { return mEntries; }
    std::vector<uint8_t> ids() const {
        std::vector<uint8_t> out;
        for (const Entry& entry : mEntries)
            out.push_back(entry.id);
        return out;
    }
    std::vector<app::InputEvent> inputs() const {
        std::vector<app::InputEvent> out;
        for (const Entry& entry : mEntries)
            if (entry.id == EVENT_INPUT) out.push_back(entry.input);
        return out;
    }
    void clear() { mEntries.clear(); }

private:
    static void onEvent(uint8_t id, void* data) {
        Entry entry{id, {}};
        if (id == EVENT_INPUT && data) entry.input = *static_cast<const app::InputEvent*>(data);
        sCurrent->mEntries.push_back(entry);
    }
    static inline EventRecorder* sCurrent = nullptr;
    std::vector<uint8_t> mIds;
    std::vector<Entry> mEntries;
};

} // namespace platform_test
