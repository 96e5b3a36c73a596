// The application core: the engine's life cycle. The platform layer fills a start record and
// calls init once, update and render once per frame, the activation and input entry points as
// window messages arrive, and shutdown at the end. The layers above read the start record and the
// life-cycle flags from here; the modules below are handed what they need through hooks at init.
// All learn of activation, input and shutdown through engine events.
#pragma once

#include "native/core/input_event.h"
#include "native/math/vec.h"

#include <cstdint>

namespace app {

constexpr int kPathSize = 256;
constexpr int kIdSize = 64;

// Graphics API of the start record, handed to the renderer.
constexpr int32_t kRenderApiOpenGL = 0;
constexpr int32_t kRenderApiDirect3D9 = 2;

// The start record, copied whole into the core by init.
struct StartupInfo {
    char resourcesPath[kPathSize];       // read-only game data (storage stData)
    char documentsPath[kPathSize];       // storage stDocuments
    char publicDocumentsPath[kPathSize]; // storage stPublicDocuments
    char storagePath[kPathSize];         // storage stPersistentStorage
    char cachePath[kPathSize];           // storage stCache
    char localPath[kPathSize];           // root of storage stLocal
    char deviceId[kIdSize];
    char advertisingId[kIdSize];      // empty when unknown
    char androidDeviceId[kIdSize];    // reported as the custom parameter "android_device_id"
    char mainArchivePath[kPathSize];  // opened as the main zip archive when not empty
    char patchArchivePath[kPathSize]; // opened as the patch archive when it and the main one are set
    int32_t renderApi;                // kRenderApiOpenGL or kRenderApiDirect3D9; -1 unset
    float screenScale;                // content scale handed to the renderer
    float reservedScale;              // nothing reads it
    float inputScale;                 // factor on every touch point of an input event

    StartupInfo();
};

void init(const StartupInfo& info); // starts every engine module; once per start
void shutdown();                    // stops them, EVENT_APP_SHUTDOWN first
void update(float dt);              // runs the update queues for one frame, dt in seconds
void render();                      // draws one frame; nothing without a renderer

const StartupInfo* getStartupInfo(); // the core's copy of the start record

bool isActive();       // in the foreground with the focus
bool isInBackground(); // minimised
bool isInitialLoadingComplete();
// The platform's run loop has returned and the program is ending (true until the next init): what
// the game side asks from then on must not start anything again.
void setRunLoopEnded(bool ended);
bool hasRunLoopEnded();
// 1 for the first start, incremented by every init, 0 while stopped. Long operations compare it
// before and after to drop results of an earlier start. Safe on any thread.
int getInstanceId();

void onActivate();
void onDeactivate();
void onEnterBackground();
void onEnterForeground();
void onBackPressed();
// Announces a failed allocation of size bytes (engine event EVENT_OUT_OF_MEMORY, size as data),
// on the main thread: from another thread it is held for the main thread's next update.
void notifyOutOfMemory(int size);
// Sends the announcements held from other threads (main thread; update does it each frame).
void deliverHeldOutOfMemory();
// Scales the touch points by the input scale and posts EVENT_INPUT with the scaled copy.
void onInput(const InputEvent* event);
// Posts EVENT_INITIAL_LOADING_COMPLETE and closes the loading window.
void onInitialLoadingComplete();

void setScales(float screenScale, float inputScale); // both above 0
void setPauseBeforeContentDownload(bool pause);      // stop the start-up chain before the download
bool isPauseBeforeContentDownload();

// The core's event callback: follows the start-up chain (application started, content download).
void onEvent(uint8_t eventId, void* data);

} // namespace app
