// The resource loader: scripts and the game declare which heavy resources (atlases, materials,
// sounds, models, animations) they want loaded or unloaded, and the loader carries the wishes out
// at once on the calling thread or on a worker task that reports its progress each frame. A
// resource is named by (type, name, directory, storage). The subsystems that own a type register
// the operations that load and unload it.
#pragma once

#include <cstdint>

namespace resource_loader {

enum ResourceType : int {
    rtAtlas = 0,
    rtMaterial = 1,
    rtSound = 2,
    rtModel = 3,
    // 4 has no name and no operation: its loads and unloads fail.
    rtAnimation = 5,
    numResourceTypes = 6,
};

enum ResourceState : int {
    rsLoaded = 0,
    rsUnloaded = 1,
    rsNumStates = 2, // the state of a resource that was never wished for
};

constexpr uint32_t kMaxResources = 1024;
constexpr int kBackgroundSleepMs = 30;
constexpr int kMaxContextAttempts = 3; // worker runs that may fail to bind the graphics context

// True on success; *object receives what the record keeps (a material, model or animation), or
// stays null for a type that keeps nothing.
using LoadFunc = bool (*)(const char* name, const char* directory, int storage, void** object);
// True on success; object is what the load kept.
using UnloadFunc = bool (*)(const char* name, const char* directory, int storage, void* object);

// The operations of one resource type; a missing one fails.
struct TypeHandlers {
    LoadFunc load = nullptr;
    UnloadFunc unload = nullptr;
};

// Registers the operations of a type (main thread, before wishes of the type are processed);
// false for a type outside 0..5. Kept across init and shutdown.
bool setTypeHandlers(int type, const TypeHandlers& handlers);
// The renderer's existence: the worker binds the shared graphics context only while it exists.
void setRendererQuery(bool (*rendererExists)());

void init();
// Stops and joins a running worker, unloads everything on the calling thread and empties the table.
void shutdown();

void wantLoaded(int type, const char* name, const char* directory, int storage);
void wantAllUnloaded();
bool loadInstantly(int type, const char* name, const char* directory, int storage);   // true when loaded
bool unloadInstantly(int type, const char* name, const char* directory, int storage); // true when unloaded
// Marks the resource as wanted unloaded (adding its record when needed); the unload happens when
// the loader next processes it.
void unloadResource(int type, const char* name, const char* directory, int storage);
int getResourceState(int type, const char* name, const char* directory, int storage); // does not register

void processResourcesBlocking(); // every record that needs it, on the calling thread
void processResourcesAsync();    // starts the worker; EVENT_RESOURCES_LOADED when all is done
bool cancelAsyncProcess();       // true when a run was active and is now asked to stop
bool isProcessingAsync();
// True from a cancel or a shutdown's stop until the run ends (a running worker stops at its next
// record). Safe on any thread.
bool isCancelRequested();

// Sends an event from inside a load or unload. Outside one it goes out at once. Inside one it waits
// until the record's lock is released: on the main thread it goes out then, from the loader's
// worker on the main thread (at the loader's next frame, or before its end event), so the worker
// never takes the event lock while it holds a record's. With size 0, data is the event's value and
// passed as it is; otherwise size bytes at data (up to kMaxEventData) are copied and the receivers
// get a pointer to the copy, valid during the call.
constexpr uint32_t kMaxEventData = 256;
void sendEvent(uint8_t eventId, void* data, uint32_t size);

} // namespace resource_loader
