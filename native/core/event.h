// Engine events: numbered announcements delivered at once, on the sending thread, to every
// receiver of the number, from the most recently registered to the oldest. Ids below 128 are the
// engine's, ids from 128 up the game's.
#pragma once

#include <cstdint>

constexpr uint8_t EVENT_APP_ACTIVATED = 1;
constexpr uint8_t EVENT_APP_DEACTIVATED = 2;
constexpr uint8_t EVENT_INPUT = 3; // data: the application core's input record
constexpr uint8_t EVENT_BACK_PRESSED = 4;
constexpr uint8_t EVENT_INITIAL_LOADING_COMPLETE = 5;
constexpr uint8_t EVENT_OUT_OF_MEMORY = 7; // data: the size of the failed allocation
constexpr uint8_t EVENT_APP_ENTERED_BACKGROUND = 12;
constexpr uint8_t EVENT_APP_ENTERED_FOREGROUND = 13;
constexpr uint8_t EVENT_APP_SHUTDOWN = 14;
constexpr uint8_t EVENT_CONFIG_REQUEST_COMPLETE = 30;      // data: int* result, 0 success
constexpr uint8_t EVENT_CONFIGS_UPDATED = 31;              // data: 64-bit mask of replaced configs
constexpr uint8_t EVENT_CONFIG_START_INFO = 32;            // data: the plist element
constexpr uint8_t EVENT_CONTENT_REQUEST_COMPLETE = 33;     // data: int* result, 0 success
constexpr uint8_t EVENT_CONTENT_DOWNLOADING_PROGRESS = 34; // data: progress 0..10000
constexpr uint8_t EVENT_CONTENT_DOWNLOADING_COMPLETE = 35; // data: 1 when no pack failed
constexpr uint8_t EVENT_CONTENT_DOWNLOADING_ERROR = 36;    // data: the pack's name
constexpr uint8_t EVENT_CONTENT_SETUP = 37;
constexpr uint8_t EVENT_CONTENT_START_INFO = 38;         // data: the plist element
constexpr uint8_t EVENT_TASK_FINISHED = 50;              // data: the task's result record
constexpr uint8_t EVENT_RESOURCES_LOADING_PROGRESS = 75; // data: percentage 0..100
constexpr uint8_t EVENT_RESOURCES_LOADED = 76;           // data: 1 when cancelled
constexpr uint8_t EVENT_GS_REQUEST_FINISHED = 80;        // data: the completion record
constexpr uint8_t EVENT_GS_QUEUE_EMPTY = 81;             // data: the queue a completion left empty
constexpr uint8_t EVENT_GS_CONNECTION_STATE = 82;        // data: the connection-state record
constexpr uint8_t EVENT_GS_REQUEST_RETRY = 83;           // data: the completion record of the retry
constexpr uint8_t EVENT_IDNET_LOGGED_IN_STATUS = 104;
constexpr uint8_t EVENT_APPLICATION_STARTED = 106;
constexpr uint8_t EVENT_ACCOUNT_ID_CHANGED = 116;            // no data
constexpr uint8_t EVENT_ACCOUNT_SERVICE_STATE_CHANGED = 117; // data: the service index
constexpr uint8_t EVENT_CONTROL_PARAMS_RECEIVED = 118;       // no data
constexpr uint8_t EVENT_LANGUAGE_CHANGED = 120;

typedef void (*EventCallback)(uint8_t eventId, void* data);

namespace event {

namespace detail {
struct ListenerAccess;
}

// A receiver object. It must be unregistered from every event before it is destroyed.
class Listener {
public:
    Listener() = default;
    Listener(const Listener&) {} // a copy holds no registrations
    Listener& operator=(const Listener&) { return *this; }
    virtual void onEvent(uint8_t eventId, void* data) = 0;
    virtual ~Listener();

    int getNumRegs() const { return mNumRegs; }

private:
    friend struct detail::ListenerAccess;
    int mNumRegs = 0; // registrations currently held
};

void registerCallback(uint8_t eventId, EventCallback callback);
void registerListener(uint8_t eventId, Listener* listener);
void unregisterCallback(uint8_t eventId, EventCallback callback);
void unregisterListener(uint8_t eventId, Listener* listener);
// Delivers at once under the manager's lock; dropped while not enabled.
void send(uint8_t eventId, void* data);

void init();     // enables delivery; the lists exist again after a shutdown
void shutdown(); // disables delivery and drops every registration

// Back to the state before the first use: no registrations, lists present, not enabled. Tests only.
void _reset();

} // namespace event
