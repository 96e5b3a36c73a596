#include "native/core/task.h"

#include "native/core/assert.h"
#include "native/core/critical_section.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/vary.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace task {

struct Task {
    TaskFunc func = nullptr;
    void* arg = nullptr;
    void* result = nullptr;         // written by the worker before it sets ended
    std::atomic<bool> ended{false}; // the function has returned; the worker is done with the record
    bool cancelled = false;         // given up by the main thread; guarded by gLock
    bool heldToNextFrame = false;   // created by a listener during update's reports; guarded by gLock
};

namespace {

constexpr int kAppQueue = 0;

std::vector<Task*> gTasks;        // listed tasks in creation order
std::vector<Task*> gAbandoned;    // removed while running; deleted once their threads end
CriticalSection* gLock = nullptr; // guards both lists and the cancelled flags; workers never take it
bool gInited = false;
Task* gReporting = nullptr; // the task whose event is being dispatched; update deletes it
bool gUpdating = false;     // update is dispatching: tasks created now are reported next frame
bool gFailThreadStarts = false;

// Worker threads are kept between tasks: starting a thread costs more than a short request.
// A task always gets a worker of its own at once, an idle one or a new one, so tasks never wait
// for each other. The pool has a plain mutex for its condition variable.
struct Pool {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task*> pending;
    std::vector<std::thread> workers;
    int idle = 0; // workers waiting for a task, or about to
    bool stopping = false;
    // Tasks ended so far, and the threads in waitForEnd that want to hear of the next.
    std::condition_variable ended;
    unsigned long ends = 0;
    int endWaiters = 0;
};
Pool* gPool = nullptr;

void destroy(Task* task) {
    delete task;
}

int indexOf(const std::vector<Task*>& list, Task* task) {
    auto found = std::find(list.begin(), list.end(), task);
    return found == list.end() ? -1 : int(found - list.begin());
}

int stateOf(const Task* task) {
    if (task->cancelled) return tsCancelled;
    return task->ended.load(std::memory_order_acquire) ? tsFinished : tsRunning;
}

// Runs pending tasks until the pool stops and nothing is pending. A worker counts itself idle
// before its task shows as ended, so the task the main thread starts in answer reuses it. With
// nothing pending it sleeps at once: a worker that spins or yields for the next task takes its
// share of a busy machine from the threads the round trip waits for, and on a quiet one the thread
// its end wakes is often placed on the spinner's processor and waits for it.
void workerProc(Pool* pool) {
    std::unique_lock<std::mutex> guard(pool->mutex);
    ++pool->idle;
    for (;;) {
        pool->wake.wait(guard, [pool] { return pool->stopping || !pool->pending.empty(); });
        if (pool->pending.empty()) break;
        Task* task = pool->pending.front();
        pool->pending.pop_front();
        --pool->idle;
        guard.unlock();
        void* result = task->func(task->arg);
        guard.lock();
        ++pool->idle;
        task->result = result;
        task->ended.store(true, std::memory_order_release); // the last touch of the record
        ++pool->ends;
        if (pool->endWaiters > 0) {
            // Outside the mutex, so the woken thread does not block on it at once.
            guard.unlock();
            pool->ended.notify_all();
            guard.lock();
        }
    }
    --pool->idle;
}

// Called with the pool mutex held; false (logged) when the thread does not start.
bool startWorker(Pool* pool) {
    if (gFailThreadStarts) {
        KIV_LOG_ERROR("Fail to start a task thread: refused for the test\n");
        return false;
    }
    try {
        pool->workers.emplace_back(&workerProc, pool);
    } catch (const std::exception& e) {
        KIV_LOG_ERROR("Fail to start a task thread: %s\n", e.what());
        return false;
    }
    return true;
}

// Hands the task to an idle worker or a new one; false when no thread can be started.
bool startOnWorker(Task* task) {
    bool wakeIdle = false;
    {
        std::lock_guard<std::mutex> guard(gPool->mutex);
        gPool->pending.push_back(task);
        wakeIdle = gPool->idle >= int(gPool->pending.size());
        if (!wakeIdle && !startWorker(gPool)) {
            gPool->pending.pop_back();
            return false;
        }
    }
    // Outside the mutex, so the woken worker does not block on it at once.
    if (wakeIdle) gPool->wake.notify_one();
    return true;
}

// Lets every worker finish what it runs and what is pending, then joins it.
void stopPool() {
    {
        std::lock_guard<std::mutex> guard(gPool->mutex);
        gPool->stopping = true;
    }
    gPool->wake.notify_all();
    for (std::thread& worker : gPool->workers)
        worker.join();
    delete gPool;
    gPool = nullptr;
}

// Deletes the abandoned tasks whose threads have ended. Called with the lock held.
void reapAbandoned() {
    for (size_t i = 0; i < gAbandoned.size();) {
        if (!gAbandoned[i]->ended.load(std::memory_order_acquire)) {
            ++i;
            continue;
        }
        destroy(gAbandoned[i]);
        gAbandoned.erase(gAbandoned.begin() + i);
    }
}

// Deletes the record at once when its thread is done with it, else once the thread ends.
// Called with the lock held.
void letGo(Task* task) {
    if (task->ended.load(std::memory_order_acquire)) {
        destroy(task);
        return;
    }
    // Waiting here would stall the main thread until the function returns.
    task->cancelled = true;
    gAbandoned.push_back(task);
}

} // namespace

void init() {
    if (gInited) return;
    gLock = createCriticalSection();
    gPool = new Pool;
    vary::addVaryHandler(&update, kAppQueue);
    gTasks.clear();
    gAbandoned.clear();
    gInited = true;
}

void shutdown() {
    if (!gInited) return;
    update(0.0f);
    std::vector<Task*> running;
    {
        ScopedLock lock(gLock);
        for (Task* task : gTasks)
            task->cancelled = true;
        running = gTasks;
        running.insert(running.end(), gAbandoned.begin(), gAbandoned.end());
        gTasks.clear();
        gAbandoned.clear();
    }
    if (!running.empty()) KIV_LOG_INFO("Waiting for %d running tasks...\n", int(running.size()));
    stopPool();
    for (Task* task : running)
        destroy(task);
    vary::removeVaryHandler(&update);
    deleteCriticalSection(gLock);
    gLock = nullptr;
    gInited = false;
}

Task* create(TaskFunc func, void* arg) {
    if (!gInited) {
        KIV_LOG_ERROR("Fail to create task, the task module is not initialized!\n");
        return nullptr;
    }
    if (!KIV_ASSERT(func)) return nullptr;
    Task* task = new Task;
    task->func = func;
    task->arg = arg;
    if (!startOnWorker(task)) {
        destroy(task); // no thread ever saw it
        return nullptr;
    }
    // Listed after the start: a worker never touches the lists, and update runs on this thread.
    ScopedLock lock(gLock);
    task->heldToNextFrame = gUpdating;
    gTasks.push_back(task);
    return task;
}

bool removeTask(Task* task) {
    ScopedLock lock(gLock);
    int index = indexOf(gTasks, task);
    if (index < 0) {
        KIV_LOG_ERROR("Fail to remove task, it is not found!\n");
        return false;
    }
    gTasks.erase(gTasks.begin() + index);
    if (task == gReporting) return true; // let go by update once the dispatch returns
    letGo(task);
    return true;
}

int getTaskState(Task* task) {
    ScopedLock lock(gLock);
    return indexOf(gTasks, task) < 0 ? 0 : stateOf(task);
}

void update(float) {
    ScopedLock lock(gLock);
    gUpdating = true;
    for (size_t i = 0; i < gTasks.size();) {
        Task* task = gTasks[i];
        const int state = stateOf(task);
        if (state == tsRunning || task->heldToNextFrame) {
            ++i;
            continue;
        }
        const bool cancelled = state == tsCancelled;
        TaskResult result = {task, cancelled ? nullptr : task->result, cancelled};
        gReporting = task;
        event::send(EVENT_TASK_FINISHED, &result);
        gReporting = nullptr;
        // A listener may have created or removed tasks, this one included: look it up again.
        int index = indexOf(gTasks, task);
        if (index < 0) {
            letGo(task); // position i now holds the next task
            continue;
        }
        removeTask(task);
        i = size_t(index);
    }
    gUpdating = false;
    for (Task* task : gTasks)
        task->heldToNextFrame = false;
    reapAbandoned();
}

bool waitForEnd(int microseconds) {
    if (!gInited) return false;
    unsigned long seen = 0;
    {
        std::lock_guard<std::mutex> guard(gPool->mutex);
        seen = gPool->ends;
    }
    // A task that ended before the count was read shows here; one that ends later moves the count.
    {
        ScopedLock lock(gLock);
        for (Task* task : gTasks)
            if (stateOf(task) != tsRunning) return true;
    }
    if (microseconds <= 0) return false;
    std::unique_lock<std::mutex> guard(gPool->mutex);
    ++gPool->endWaiters;
    const bool ended = gPool->ended.wait_for(guard, std::chrono::microseconds(microseconds),
                                             [&] { return gPool->ends != seen; });
    --gPool->endWaiters;
    return ended;
}

int _countRecords() {
    ScopedLock lock(gLock);
    return int(gTasks.size() + gAbandoned.size());
}

void _setThreadStartsFail(bool fail) {
    gFailThreadStarts = fail;
}

void sleep(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace task
