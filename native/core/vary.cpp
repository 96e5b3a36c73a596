#include "native/core/vary.h"

#include "native/core/assert.h"
#include "native/core/call_gate.h"
#include "native/core/critical_section.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/seams.h"
#include "native/core/time.h"
#include "native/tools/simple_array.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace vary {

struct Access {
    static int& queue(Vary* object) { return object->mQueue; }
};

namespace {

struct Queue {
    int capacity;
    float minStep;
    float maxStep;
    char name[32];
    Vary** objects; // capacity slots, the first numObjects in insertion order; objects not owned
    int numObjects;
    float accumulated; // seconds gathered since the queue last ran
    bool paused;
    float speed;
    float updateMs; // time spent running the queue in the current frame
    int cursor;     // index of the object being updated; removals before it move it back
    bool running;   // a pass is walking the objects
    bool clearing;
    bool destroyPending; // destroyed while a pass or a clear walks it; that walk frees it
};

Queue* gQueues[kNumQueues];
// What each queue admits; null: every object. Cleared as its queue is made and destroyed.
seams::Slot<std::array<VaryAdmitFunc, kNumQueues>>
    gAdmissions({"vary::setAdmission", seams::kProgram, seams::kScene,
                 "the map, for its queue of map objects (map::init)"});
// Each queue's time scale, 0 where there is no queue: set under the lock, read without it, so that
// an object asking for its queue's scale every step takes no lock.
std::atomic<float> gTimeScales[kNumQueues];
task::CriticalSection* gVaryLock = nullptr;
constinit SimpleArray<VaryHandler*, kMaxHandlers> gHandlers;

Queue* findQueue(int index) {
    return index >= 0 && index < kNumQueues ? gQueues[index] : nullptr;
}

void freeQueue(Queue* queue) {
    kiv_free(queue->objects);
    kiv_free(queue);
}

// Keeps order, and moves the cursor back so a running pass neither skips nor repeats an object.
void removeAt(Queue& queue, int i) {
    Vary* object = queue.objects[i];
    --queue.numObjects;
    if (queue.cursor >= 0 && queue.cursor >= i) --queue.cursor;
    memmove(queue.objects + i, queue.objects + i + 1, (size_t)(queue.numObjects - i) * sizeof(Vary*));
    Access::queue(object) = -1;
}

// Updates every object once; objects appended meanwhile are reached too. False when the queue was
// destroyed during the pass, and then it has been freed.
bool runPass(Queue* queue, float step) {
    queue->running = true;
    for (queue->cursor = 0; queue->cursor < queue->numObjects; ++queue->cursor) {
        Vary* object = queue->objects[queue->cursor];
        if (!object->update(step)) {
            // By the object, not by the cursor: the update may have moved it already.
            remove(object);
            object->destroy();
        }
    }
    queue->cursor = -1;
    queue->running = false;
    if (!queue->destroyPending) return true;
    freeQueue(queue);
    return false;
}

} // namespace

bool VaryHandler::update(float dt) {
    mFunc(dt);
    return true;
}

void VaryHandler::destroy() {
    _removeVaryHandler(this);
}

void init() {
    if (!gVaryLock) gVaryLock = task::createCriticalSection();
    for (Queue*& queue : gQueues)
        queue = nullptr;
    for (std::atomic<float>& scale : gTimeScales)
        scale.store(0.0f, std::memory_order_relaxed);
}

void shutdown() {
    {
        task::ScopedLock lock(gVaryLock);
        for (int i = 0; i < kNumQueues; ++i)
            destroyQueue(i);
        for (VaryHandler* handler : gHandlers)
            delete handler; // any left outside a queue
        gHandlers.clear();
    }
    task::deleteCriticalSection(gVaryLock);
    gVaryLock = nullptr;
}

bool createQueue(int index, const QueueInfo& info) {
    task::ScopedLock lock(gVaryLock);
    KIV_ASSERT_MSG(strnlen(info.name, sizeof(info.name)) < sizeof(info.name),
                   "strlen(info.name) < ARR_SZ(info.name)");
    KIV_ASSERT_MSG(!hasQueue(index), "!hasQueue(queue)");
    if (index < 0 || index >= kNumQueues || gQueues[index]) return false;
    uint64_t arrayBytes = (uint64_t)std::max(info.capacity, 1) * sizeof(Vary*);
    if (info.capacity < 0 || arrayBytes > UINT32_MAX) {
        KIV_LOG_ERROR("Wrong capacity %d of vary queue %d\n", info.capacity, index);
        return false;
    }
    Queue* queue = (Queue*)kiv_malloc(sizeof(Queue));
    Vary** objects = (Vary**)kiv_malloc((uint32_t)arrayBytes);
    if (!queue || !objects) {
        kiv_free(queue);
        kiv_free(objects);
        return false;
    }
    memset(queue, 0, sizeof(Queue));
    queue->capacity = info.capacity;
    queue->minStep = info.minStep;
    queue->maxStep = info.maxStep;
    memcpy(queue->name, info.name, sizeof(queue->name));
    queue->name[sizeof(queue->name) - 1] = 0;
    queue->objects = objects;
    queue->speed = 1.0f;
    queue->cursor = -1;
    gQueues[index] = queue;
    gAdmissions[index] = nullptr;
    gTimeScales[index].store(1.0f, std::memory_order_relaxed);
    return true;
}

void clearQueue(int index) {
    task::ScopedLock lock(gVaryLock);
    Queue* queue = findQueue(index);
    if (!queue || queue->clearing) return;
    // The walk uses the cursor, so a destroy that removes a later object of this queue is safe.
    queue->clearing = true;
    for (queue->cursor = 0; queue->cursor < queue->numObjects; ++queue->cursor) {
        Vary* object = queue->objects[queue->cursor];
        Access::queue(object) = -1;
        object->destroy();
    }
    queue->numObjects = 0;
    memset(queue->objects, 0, (size_t)queue->capacity * sizeof(Vary*));
    queue->cursor = -1; // a running pass goes on with whatever is added from now on
    queue->clearing = false;
    if (queue->destroyPending && !queue->running) freeQueue(queue);
}

void destroyQueue(int index) {
    task::ScopedLock lock(gVaryLock);
    Queue* queue = findQueue(index);
    if (!queue) return;
    clearQueue(index);
    if (gQueues[index] != queue) return; // an object's destroy already did it
    gQueues[index] = nullptr;
    gAdmissions[index] = nullptr;
    gTimeScales[index].store(0.0f, std::memory_order_relaxed);
    if (queue->running || queue->clearing)
        queue->destroyPending = true; // the pass or the clear walking it frees it
    else
        freeQueue(queue);
}

bool hasQueue(int index) {
    return findQueue(index) != nullptr;
}

void setAdmission(int index, VaryAdmitFunc admits) {
    task::ScopedLock lock(gVaryLock);
    if (findQueue(index)) gAdmissions[index] = admits;
}

bool add(Vary* object, int index) {
    task::ScopedLock lock(gVaryLock);
    Queue* queue = findQueue(index);
    if (!object || !queue) return false;
    if (object->_getQueue() >= 0) return true;
    if (gAdmissions[index] && !gAdmissions[index](object)) {
        KIV_LOG_ERROR("Vary queue %d (%s) holds one kind of object: another is refused\n", index,
                      queue->name);
        return false;
    }
    if (queue->numObjects >= queue->capacity) return false;
    queue->objects[queue->numObjects++] = object;
    Access::queue(object) = index;
    return true;
}

bool hasRoom(int index) {
    task::ScopedLock lock(gVaryLock);
    const Queue* queue = findQueue(index);
    return queue && queue->numObjects < queue->capacity;
}

void remove(Vary* object) {
    if (!object) return;
    task::ScopedLock lock(gVaryLock);
    Vary* v = object;
    if (v->_getQueue() < 0) return;
    if (!KIV_ASSERT_MSG(v->_getQueue() < kNumQueues && gQueues[v->_getQueue()] != NULL &&
                            gQueues[v->_getQueue()]->numObjects > 0,
                        "v->_getQueue() < ARR_SZ(gQueues) && gQueues[v->_getQueue()] != NULL && "
                        "gQueues[v->_getQueue()]->numObjects > 0")) {
        Access::queue(v) = -1;
        return;
    }
    Queue& q = *gQueues[v->_getQueue()];
    Vary** it = std::find(q.objects, q.objects + q.numObjects, v);
    if (!KIV_ASSERT_MSG(it != q.objects + q.numObjects, "it != q.objects+q.numObjects")) {
        Access::queue(v) = -1;
        return;
    }
    removeAt(q, (int)(it - q.objects));
}

bool addVaryHandler(VaryHandlerFunc func, int index) {
    if (!func) return false;
    task::ScopedLock lock(gVaryLock);
    for (VaryHandler* handler : gHandlers) {
        if (handler->getFunc() == func) {
            KIV_ASSERT_MSG(false, "!\"Attempt to add duplicate handler to vary queue!\"");
            return true;
        }
    }
    if (!gHandlers.canAdd()) return false;
    VaryHandler* handler = new (std::nothrow) VaryHandler(func);
    if (!handler) return false;
    gHandlers.add(handler);
    if (add(handler, index)) return true;
    gHandlers.removeValue(handler, false);
    delete handler;
    return false;
}

void removeVaryHandler(VaryHandlerFunc func) {
    task::ScopedLock lock(gVaryLock);
    for (VaryHandler* handler : gHandlers) {
        if (handler->getFunc() == func) {
            _removeVaryHandler(handler);
            return;
        }
    }
}

void _removeVaryHandler(VaryHandler* handler) {
    if (!handler) return;
    task::ScopedLock lock(gVaryLock);
    remove(handler);
    int32_t index = gHandlers.find(handler);
    if (!KIV_ASSERT(index >= 0))
        KIV_LOG_ERROR("Fail to remove VaryHandler!\n");
    else
        gHandlers.remove((uint32_t)index, false);
    delete handler;
}

void update(float dt) {
    // Taken before the lock: what the objects end is freed once the lock is given back.
    const luaKiv::CallScope hold;
    task::ScopedLock lock(gVaryLock);
    float passes[kNumQueues] = {};
    bool mayRun = false;
    for (int i = 0; i < kNumQueues; ++i) {
        Queue* queue = gQueues[i];
        if (!queue) continue;
        if (!queue->paused) {
            passes[i] = queue->speed;
            queue->accumulated += dt;
            mayRun = true;
        }
        queue->updateMs = 0;
    }
    while (mayRun) {
        mayRun = false;
        for (int i = 0; i < kNumQueues; ++i) {
            Queue* queue = gQueues[i];
            if (!queue || queue->paused) continue;
            if (!(queue->accumulated >= queue->minStep && queue->accumulated > 0)) continue;
            int64_t start = kiv_time::getPerformanceCounter();
            float step = queue->maxStep > queue->accumulated ? queue->accumulated : queue->maxStep;
            if ((double)passes[i] > 0.001) {
                float scaled = step * gTimeScales[i].load(std::memory_order_relaxed);
                if (passes[i] < 1.0f) scaled *= passes[i]; // a fractional last pass
                if (!runPass(queue, scaled)) continue;
                passes[i] -= 1.0f;
            }
            if ((double)passes[i] > 0.001)
                mayRun = true;
            else
                queue->accumulated = 0;
            queue->updateMs += (float)kiv_time::getElapsedMsSince(start);
        }
    }
}

void setPaused(int index, bool paused) {
    task::ScopedLock lock(gVaryLock);
    if (Queue* queue = findQueue(index)) queue->paused = paused;
}

void restartStep(int index) {
    task::ScopedLock lock(gVaryLock);
    if (Queue* queue = findQueue(index)) queue->accumulated = 0;
}

void setSpeed(int index, float speed) {
    // The speed counts the passes of a frame: a non-finite one would run none or never stop.
    if (!std::isfinite(speed)) {
        KIV_LOG_ERROR("Vary queue %d keeps its speed: %f is not a number of passes\n", index, (double)speed);
        return;
    }
    task::ScopedLock lock(gVaryLock);
    if (Queue* queue = findQueue(index)) queue->speed = speed;
}

float getSpeed(int index) {
    task::ScopedLock lock(gVaryLock);
    Queue* queue = findQueue(index);
    return queue ? queue->speed : 0.0f;
}

void setTimeScale(int index, float scale) {
    task::ScopedLock lock(gVaryLock);
    if (findQueue(index)) gTimeScales[index].store(scale, std::memory_order_relaxed);
}

float getTimeScale(int index) {
    return index >= 0 && index < kNumQueues ? gTimeScales[index].load(std::memory_order_relaxed) : 0.0f;
}

int getCapacity(int index) {
    task::ScopedLock lock(gVaryLock);
    Queue* queue = findQueue(index);
    return queue ? queue->capacity : 0;
}

int getNumObjects(int index) {
    task::ScopedLock lock(gVaryLock);
    Queue* queue = findQueue(index);
    return queue ? queue->numObjects : 0;
}

Vary** getObjects(int index, int* count) {
    task::ScopedLock lock(gVaryLock);
    Queue* queue = findQueue(index);
    if (!queue) return nullptr;
    if (count) *count = queue->numObjects;
    return queue->objects;
}

float getTotalUpdateTime() {
    float total = 0;
    for (Queue* queue : gQueues)
        if (queue) total += queue->updateMs;
    return total;
}

float getUpdateTime(const char* name) {
    if (!name || !*name) return 0;
    for (Queue* queue : gQueues)
        if (queue && strcmp(queue->name, name) == 0) return queue->updateMs;
    return 0;
}

} // namespace vary

Vary::~Vary() {
    if (mQueue >= 0) vary::remove(this);
}
