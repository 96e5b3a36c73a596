#include "native/core/task.h"

#include "native/core/assert.h"
#include "native/core/critical_section.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/vary.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace task {

struct Task {
    int state = tsRunning;
    TaskFunc func = nullptr;
    void* arg = nullptr;
    void* result = nullptr;
    bool ended = false; // the function has returned
};

namespace {

constexpr int kAppQueue = 0;

std::vector<Task*> gTasks;        // listed tasks in creation order
std::vector<Task*> gAbandoned;    // removed while running; deleted once their threads end
CriticalSection* gLock = nullptr; // guards every task's state, result and ended flag
bool gInited = false;
Task* gReporting = nullptr; // the task whose event is being dispatched; update deletes it

// Worker threads are kept between tasks: starting a thread costs more than a short request.
// A task always gets a worker of its own at once, an idle one or a new one, so tasks never wait
// for each other. The pool has a plain mutex for its condition variable.
struct Pool {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task*> pending;
    std::vector<std::thread> workers;
    int idle = 0;
    bool stopping = false;
};
Pool* gPool = nullptr;

void destroy(Task* task) {
    delete task;
}

int indexOf(const std::vector<Task*>& list, Task* task) {
    auto found = std::find(list.begin(), list.end(), task);
    return found == list.end() ? -1 : int(found - list.begin());
}

void runTask(Task* arg) {
    TaskFunc func = nullptr;
    void* funcArg = nullptr;
    {
        ScopedLock lock(gLock);
        if (!KIV_ASSERT(arg)) return;
        func = arg->func;
        funcArg = arg->arg;
    }
    void* result = func(funcArg);
    ScopedLock lock(gLock);
    if (arg->state != tsCancelled) {
        arg->result = result;
        arg->state = tsFinished;
    }
    arg->ended = true;
}

// Runs pending tasks until the pool stops and nothing is pending.
void workerProc(Pool* pool) {
    std::unique_lock<std::mutex> guard(pool->mutex);
    for (;;) {
        ++pool->idle;
        pool->wake.wait(guard, [pool] { return pool->stopping || !pool->pending.empty(); });
        --pool->idle;
        if (pool->pending.empty()) return;
        Task* task = pool->pending.front();
        pool->pending.pop_front();
        guard.unlock();
        runTask(task);
        guard.lock();
    }
}

// Hands the task to an idle worker or a new one; false when no thread can be started.
bool startOnWorker(Task* task) {
    std::lock_guard<std::mutex> guard(gPool->mutex);
    gPool->pending.push_back(task);
    if (gPool->idle >= int(gPool->pending.size())) {
        gPool->wake.notify_one();
        return true;
    }
    try {
        gPool->workers.emplace_back(&workerProc, gPool);
    } catch (const std::exception& e) {
        KIV_LOG_ERROR("std::thread failed with exception '%s'\n", e.what());
        gPool->pending.pop_back();
        return false;
    }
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
        if (!gAbandoned[i]->ended) {
            ++i;
            continue;
        }
        destroy(gAbandoned[i]);
        gAbandoned.erase(gAbandoned.begin() + i);
    }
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
            task->state = tsCancelled;
        running = gTasks;
        running.insert(running.end(), gAbandoned.begin(), gAbandoned.end());
        gTasks.clear();
        gAbandoned.clear();
    }
    // Outside the lock: a worker takes it once more when its function returns.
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
    {
        ScopedLock lock(gLock);
        gTasks.push_back(task);
    }
    if (!startOnWorker(task)) {
        removeTask(task);
        return nullptr;
    }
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
    if (task == gReporting) return true; // deleted by update once the dispatch returns
    if (!task->ended) {
        // Waiting here would stall the main thread until the function returns.
        task->state = tsCancelled;
        gAbandoned.push_back(task);
    } else {
        destroy(task);
    }
    return true;
}

int getTaskState(Task* task) {
    ScopedLock lock(gLock);
    return indexOf(gTasks, task) < 0 ? 0 : task->state;
}

void update(float) {
    ScopedLock lock(gLock);
    for (size_t i = 0; i < gTasks.size();) {
        Task* task = gTasks[i];
        if (task->state != tsFinished && task->state != tsCancelled) {
            ++i;
            continue;
        }
        TaskResult result = {task, task->result, task->state == tsCancelled};
        gReporting = task;
        event::send(EVENT_TASK_FINISHED, &result);
        gReporting = nullptr;
        // A listener may have created or removed tasks, this one included: look it up again.
        int index = indexOf(gTasks, task);
        if (index < 0) {
            destroy(task); // position i now holds the next task
            continue;
        }
        removeTask(task);
        i = size_t(index);
    }
    reapAbandoned();
}

void sleep(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace task
