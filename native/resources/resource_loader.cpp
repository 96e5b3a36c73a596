#include "native/resources/resource_loader.h"

#include "native/core/assert.h"
#include "native/core/critical_section.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/ledger.h"
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/core/seams.h"
#include "native/core/task.h"
#include "native/core/vary.h"
#include "native/tools/simple_array.h"
#include "native/tools/simple_string.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <vector>

namespace resource_loader {

namespace {

constexpr int kAppQueue = 0;
// Progress units of a record by type: an atlas counts twice.
constexpr int kTypeWeights[numResourceTypes] = {2, 1, 1, 1, 1, 1};

// What the worker task returns.
constexpr intptr_t kRunDone = 1;
constexpr intptr_t kRunNoContext = 2;

struct Record {
    int type;
    int storage;
    SimpleString<256> name;
    SimpleString<256> directory;
    void* object;                // what the load kept; touched only under the record's lock
    task::CriticalSection* lock; // held while the resource is loaded or unloaded
    int wanted;
    int current; // read and written through atomicCurrent: checked again under the record's lock
    bool failed;
    int weight;
};

task::CriticalSection* gLock = nullptr;
SimpleArray<Record, kMaxResources> gResources;
using Handlers = std::array<TypeHandlers, numResourceTypes>;
seams::Slot<Handlers> gHandlers({"resource_loader::setTypeHandlers", seams::kProgram, seams::kStart,
                                 "the atlas, material, sound and model modules (their init)"},
                                [](const Handlers& all) {
                                    // Models and animations stay loaded: they have no unload.
                                    for (int type : {rtAtlas, rtMaterial, rtSound})
                                        if (!all[size_t(type)].load || !all[size_t(type)].unload)
                                            return false;
                                    for (int type : {rtModel, rtAnimation})
                                        if (!all[size_t(type)].load) return false;
                                    return true;
                                });
seams::Slot<bool (*)()> gRendererExists({"resource_loader::setRendererQuery", seams::kProgram, seams::kStart,
                                         "the application core (app::init)"});
task::Task* gTask = nullptr;
bool gCancel = false;
int gTotal = 0;
int gDone = 0;
bool gProgressChanged = false;
int gContextFailures = 0; // consecutive runs that could not bind the graphics context

// Changes with every init and shutdown, so a processing that outlives its start commits nothing.
std::atomic<int> gGeneration{0};
std::atomic<bool> gInBackground{false};

// An event sent from inside a load or unload, held until the record's lock is released.
struct HeldEvent {
    uint8_t id;
    void* value; // the data when size is 0
    uint32_t size;
    alignas(std::max_align_t) unsigned char bytes[kMaxEventData];
};

thread_local int tInRecord = 0;      // loads and unloads this thread is inside (they may nest)
thread_local bool tIsWorker = false; // the loader's worker
thread_local std::vector<HeldEvent> tHeld;
std::vector<HeldEvent> gPosted; // held by the worker, for the main thread; under gLock

void deliver(std::vector<HeldEvent>& events) {
    for (HeldEvent& held : events)
        event::send(held.id, held.size ? static_cast<void*>(held.bytes) : held.value);
    events.clear();
}

// Called when this thread has left a record's lock: the held events go out, from the worker
// through the main thread.
void releaseHeld() {
    if (tInRecord > 0 || tHeld.empty()) return;
    std::vector<HeldEvent> events;
    events.swap(tHeld);
    if (!tIsWorker) {
        deliver(events);
        return;
    }
    task::ScopedLock lock(gLock);
    gPosted.insert(gPosted.end(), events.begin(), events.end());
}

// The worker's held events, on the main thread.
void deliverPosted() {
    std::vector<HeldEvent> events;
    {
        task::ScopedLock lock(gLock);
        events.swap(gPosted);
    }
    deliver(events);
}

std::atomic_ref<int> atomicCurrent(Record& record) {
    return std::atomic_ref<int>(record.current);
}

bool needsProcessing(Record& record) {
    return !record.failed && atomicCurrent(record).load() != record.wanted;
}

bool sameKey(const Record& record, int type, const char* name, const char* directory, int storage) {
    return record.type == type && record.storage == storage && strcmp(record.name, name) == 0 &&
           strcmp(record.directory, directory) == 0;
}

int find(int type, const char* name, const char* directory, int storage) {
    if (!name || !directory) return -1;
    for (uint32_t i = 0; i < gResources.size(); ++i)
        if (sameKey(gResources[i], type, name, directory, storage)) return int(i);
    return -1;
}

// Keys come from scripts too: a bad one is reported and refused, never fatal.
bool isValidKey(int type, const char* name, const char* directory, int storage) {
    return KIV_REPORT_MSG(type >= 0 && type < numResourceTypes,
                          "resType >= 0 && resType < numResourceTypes") &&
           KIV_REPORT_MSG(name != nullptr, "name != 0") &&
           KIV_REPORT_MSG(directory != nullptr, "directory != 0") &&
           KIV_REPORT_MSG(storage >= 0 && storage < file::numStorageTypes,
                          "storage >= 0 && storage < file::numStorageTypes");
}

int findOrAdd(int type, const char* name, const char* directory, int storage) {
    task::ScopedLock lock(gLock);
    if (!isValidKey(type, name, directory, storage)) return -1;
    const int found = find(type, name, directory, storage);
    if (found >= 0) return found;
    if (storage == file::stNone) {
        KIV_LOG_WARNING("resource '%s' refused: storage None takes no names from outside\n", name);
        return -1;
    }
    if (strlen(name) > SimpleString<256>::maxLength() || strlen(directory) > SimpleString<256>::maxLength()) {
        KIV_LOG_WARNING("resource '%.64s...' refused: name or directory too long\n", name);
        return -1;
    }
    if (!KIV_REPORT_MSG(gResources.canAdd(), "gResources.canAdd()")) return -1;
    task::CriticalSection* recordLock = task::createCriticalSection();
    if (!recordLock) {
        KIV_LOG_ERROR("resource '%s' refused: no critical section left\n", name);
        return -1;
    }
    Record* record = gResources.add();
    record->type = type;
    record->storage = storage;
    record->name = name;
    record->directory = directory;
    record->object = nullptr;
    record->lock = recordLock;
    record->wanted = rsUnloaded;
    atomicCurrent(*record).store(rsUnloaded);
    record->failed = false;
    record->weight = kTypeWeights[type];
    return int(gResources.size() - 1);
}

int pendingLoadWeight() {
    int weight = 0;
    for (Record& record : gResources)
        if (record.wanted == rsLoaded && needsProcessing(record)) weight += record.weight;
    return weight;
}

int wantUnloaded(int type, const char* name, const char* directory, int storage) {
    task::ScopedLock lock(gLock);
    const int index = findOrAdd(type, name, directory, storage);
    if (index < 0) return -1;
    Record& record = gResources[uint32_t(index)];
    record.failed = false;
    record.wanted = rsUnloaded;
    if (atomicCurrent(record).load() != record.wanted) {
        const int pending = pendingLoadWeight();
        if (pending != gTotal - gDone) gTotal = gDone + pending;
    }
    return index;
}

int findNext() {
    task::ScopedLock lock(gLock);
    for (int want : {int(rsUnloaded), int(rsLoaded)})
        for (uint32_t i = 0; i < gResources.size(); ++i)
            if (gResources[i].wanted == want && needsProcessing(gResources[i])) return int(i);
    return -1;
}

bool perform(Record& record, int target, const TypeHandlers& handlers) {
    if (target == rsLoaded) {
        void* object = nullptr;
        if (!handlers.load || !handlers.load(record.name, record.directory, record.storage, &object))
            return false;
        record.object = object;
        return true;
    }
    if (!handlers.unload || !handlers.unload(record.name, record.directory, record.storage, record.object))
        return false;
    record.object = nullptr;
    return true;
}

bool processResource(uint32_t index) {
    const int generation = gGeneration;
    Record* record = nullptr;
    int target = 0;
    TypeHandlers handlers;
    {
        task::ScopedLock lock(gLock);
        if (index >= gResources.size()) return false;
        record = &gResources[index];
        target = record->wanted;
        if (atomicCurrent(*record).load() == target) return true;
        handlers = gHandlers[record->type];
    }
    // The loader lock is not held here, so other records can be registered and queried meanwhile.
    // Another thread may have brought the record to the target while this one waited for its lock.
    bool performed = false;
    bool ok = true;
    bool refusedBelow = false; // a share of the memory ledger refused it, with its line
    {
        task::ScopedLock recordLock(record->lock);
        if (atomicCurrent(*record).load() != target) {
            performed = true;
            ++tInRecord;
            const uint64_t said = ledger::refusalsSaid();
            ok = perform(*record, target, handlers);
            refusedBelow = !ok && ledger::refusalsSaid() != said;
            --tInRecord;
            if (ok) atomicCurrent(*record).store(target);
        }
    }
    releaseHeld();
    if (generation != gGeneration) return false;
    task::ScopedLock lock(gLock);
    if (gResources.empty()) return false;
    if (!performed) return true;
    if (ok) {
        if (target == rsLoaded) {
            gDone += record->weight;
            gProgressChanged = true;
        }
    } else {
        if (!refusedBelow)
            KIV_LOG_ERROR("resource '%s' on dir '%s' has processing error!\n", record->name.c_str(),
                          record->directory.c_str());
        record->failed = true;
    }
    return ok;
}

bool rendererExists() {
    bool (*query)() = nullptr;
    {
        task::ScopedLock lock(gLock);
        query = gRendererExists;
    }
    return query && query();
}

void* runTask(void*) {
    // Task threads are reused: the mark lasts as long as this run.
    struct WorkerMark {
        WorkerMark() { tIsWorker = true; }
        ~WorkerMark() { tIsWorker = false; }
    } mark;
    const int generation = gGeneration;
    const bool useContext = rendererExists();
    if (useContext && !platform::acquireLoaderContext()) return reinterpret_cast<void*>(kRunNoContext);
    for (;;) {
        const int index = findNext();
        if (index < 0) break;
        {
            task::ScopedLock lock(gLock);
            if (gCancel) break;
        }
        if (gInBackground) {
            task::sleep(kBackgroundSleepMs);
            continue;
        }
        processResource(uint32_t(index));
        if (generation != gGeneration) break;
    }
    if (useContext) platform::releaseLoaderContext();
    return reinterpret_cast<void*>(kRunDone);
}

void onFrame(float) {
    deliverPosted();
    task::ScopedLock lock(gLock);
    if (!gProgressChanged) return;
    const int percent = gTotal == 0 ? 100 : gDone * 100 / gTotal;
    gProgressChanged = false;
    event::send(EVENT_RESOURCES_LOADING_PROGRESS, reinterpret_cast<void*>(intptr_t(percent)));
}

void stopWatching();

void onEvent(uint8_t eventId, void* data) {
    if (eventId == EVENT_APP_ENTERED_BACKGROUND || eventId == EVENT_APP_ENTERED_FOREGROUND) {
        gInBackground = eventId == EVENT_APP_ENTERED_BACKGROUND;
        return;
    }
    const task::TaskResult* result = static_cast<const task::TaskResult*>(data);
    task::ScopedLock lock(gLock);
    if (eventId != EVENT_TASK_FINISHED || !result || !gTask || result->task != gTask) return;
    stopWatching();
    gTask = nullptr;
    deliverPosted(); // before the retries and the end event

    bool fallBack = false;
    if (reinterpret_cast<intptr_t>(result->result) == kRunNoContext) {
        if (gContextFailures++ == 0)
            KIV_LOG_ERROR("resource loader can't make its graphics context current\n");
        // Retried by the next run while records need processing; past the limit the rest is
        // done on this thread, whose context is current.
        if (gContextFailures >= kMaxContextAttempts) {
            KIV_LOG_ERROR("resource loader gives up its worker after %d attempts\n", gContextFailures);
            fallBack = true;
        }
    } else {
        gContextFailures = 0;
    }

    bool anyFailed = false;
    for (Record& record : gResources)
        anyFailed = anyFailed || record.failed;
    if (anyFailed) {
        for (Record& record : gResources)
            record.failed = false;
    }
    if (anyFailed || (fallBack && !gCancel)) processResourcesBlocking();

    bool pending = false;
    for (Record& record : gResources)
        pending = pending || needsProcessing(record);
    if (gCancel || !pending) {
        const bool cancelled = gCancel;
        gCancel = false;
        gContextFailures = 0;
        event::send(EVENT_RESOURCES_LOADED, reinterpret_cast<void*>(intptr_t(cancelled ? 1 : 0)));
    } else {
        processResourcesAsync();
    }
}

void stopWatching() {
    vary::removeVaryHandler(&onFrame);
    event::unregisterCallback(EVENT_TASK_FINISHED, &onEvent);
}

// Asks a running worker to stop and waits for its thread; its finish is not reported.
void joinTask() {
    task::Task* running = nullptr;
    {
        task::ScopedLock lock(gLock);
        running = gTask;
        gCancel = true;
    }
    if (!running) return;
    while (task::getTaskState(running) == task::tsRunning)
        task::sleep(1);
    task::removeTask(running);
    task::ScopedLock lock(gLock);
    gTask = nullptr;
}

} // namespace

bool setTypeHandlers(int type, const TypeHandlers& handlers) {
    if (type < 0 || type >= numResourceTypes) return false;
    task::ScopedLock lock(gLock);
    gHandlers[type] = handlers;
    return true;
}

void setRendererQuery(bool (*exists)()) {
    task::ScopedLock lock(gLock);
    gRendererExists = exists;
}

void init() {
    KIV_ASSERT(gResources.empty());
    ++gGeneration;
    gLock = task::createCriticalSection();
    gTask = nullptr;
    gCancel = false;
    gTotal = gDone = 0;
    gProgressChanged = false;
    gContextFailures = 0;
    gInBackground = false;
    gPosted.clear();
    event::registerCallback(EVENT_APP_ENTERED_BACKGROUND, &onEvent);
    event::registerCallback(EVENT_APP_ENTERED_FOREGROUND, &onEvent);
}

void shutdown() {
    joinTask();
    deliverPosted();
    {
        task::ScopedLock lock(gLock);
        for (Record& record : gResources)
            record.wanted = rsUnloaded;
        processResourcesBlocking();
    }
    ++gGeneration;
    stopWatching();
    event::unregisterCallback(EVENT_APP_ENTERED_BACKGROUND, &onEvent);
    event::unregisterCallback(EVENT_APP_ENTERED_FOREGROUND, &onEvent);
    task::CriticalSection* lock = gLock;
    {
        task::ScopedLock scoped(lock);
        for (Record& record : gResources)
            task::deleteCriticalSection(record.lock);
        gResources.clear();
        gCancel = false;
        gLock = nullptr;
    }
    task::deleteCriticalSection(lock);
}

void wantLoaded(int type, const char* name, const char* directory, int storage) {
    task::ScopedLock lock(gLock);
    const int index = findOrAdd(type, name, directory, storage);
    if (index < 0) return;
    Record& record = gResources[uint32_t(index)];
    record.failed = false;
    record.wanted = rsLoaded;
    if (atomicCurrent(record).load() != record.wanted) gTotal += record.weight;
}

void wantAllUnloaded() {
    task::ScopedLock lock(gLock);
    for (Record& record : gResources)
        record.wanted = rsUnloaded;
}

bool loadInstantly(int type, const char* name, const char* directory, int storage) {
    task::ScopedLock lock(gLock);
    wantLoaded(type, name, directory, storage);
    const int index = find(type, name, directory, storage);
    return index >= 0 && processResource(uint32_t(index));
}

bool unloadInstantly(int type, const char* name, const char* directory, int storage) {
    task::ScopedLock lock(gLock);
    const int index = wantUnloaded(type, name, directory, storage);
    return index >= 0 && processResource(uint32_t(index));
}

// A resource the loader never saw may have been loaded directly (sounds preloaded by their
// templates): its new record counts as loaded, so the next processing unloads it.
void unloadResource(int type, const char* name, const char* directory, int storage) {
    task::ScopedLock lock(gLock);
    const bool known =
        isValidKey(type, name, directory, storage) && find(type, name, directory, storage) >= 0;
    const int index = wantUnloaded(type, name, directory, storage);
    if (index >= 0 && !known) atomicCurrent(gResources[uint32_t(index)]).store(rsLoaded);
}

int getResourceState(int type, const char* name, const char* directory, int storage) {
    task::ScopedLock lock(gLock);
    const int index = find(type, name, directory, storage);
    return index < 0 ? int(rsNumStates) : atomicCurrent(gResources[uint32_t(index)]).load();
}

void processResourcesBlocking() {
    task::ScopedLock lock(gLock);
    for (int index = findNext(); index >= 0; index = findNext())
        processResource(uint32_t(index));
}

void processResourcesAsync() {
    task::ScopedLock lock(gLock);
    gCancel = false;
    gDone = 0;
    gProgressChanged = true;
    gTotal = pendingLoadWeight();
    if (gTask) {
        KIV_LOG_INFO("already processing resources asynchronously\n");
        return;
    }
    event::registerCallback(EVENT_TASK_FINISHED, &onEvent);
    vary::addVaryHandler(&onFrame, kAppQueue);
    gTask = task::create(&runTask, nullptr);
    if (!gTask) {
        // Without a worker the wishes are done here, so the end of loading is still announced.
        KIV_LOG_ERROR("resource loader can't start its task\n");
        stopWatching();
        processResourcesBlocking();
        event::send(EVENT_RESOURCES_LOADED, reinterpret_cast<void*>(intptr_t(0)));
    }
}

bool cancelAsyncProcess() {
    task::ScopedLock lock(gLock);
    if (!gTask) return false;
    gCancel = true;
    return true;
}

bool isProcessingAsync() {
    task::ScopedLock lock(gLock);
    return gTask != nullptr;
}

bool isCancelRequested() {
    task::ScopedLock lock(gLock);
    return gCancel;
}

void sendEvent(uint8_t eventId, void* data, uint32_t size) {
    if (tInRecord == 0) {
        event::send(eventId, data);
        return;
    }
    if (!KIV_REPORT_MSG(size <= kMaxEventData, "size <= kMaxEventData")) return;
    HeldEvent& held = tHeld.emplace_back();
    held.id = eventId;
    held.value = size ? nullptr : data;
    held.size = size;
    if (size) std::memcpy(held.bytes, data, size);
}

} // namespace resource_loader
