// Tasks: one function with one argument run on a worker thread of its own; workers are kept and
// reused between tasks. The result comes back to the main thread as EVENT_TASK_FINISHED from the
// per-frame update of queue 0, at most one frame after the function returned. Shutdown waits for
// every running task and joins every worker.
#pragma once

namespace task {

enum TaskState {
    tsRunning = 1,
    tsFinished = 2,
    tsCancelled = 3, // given up: the engine stopped or the task was removed while it ran
};

typedef void* (*TaskFunc)(void* arg);

struct Task; // the handle; its owner compares it with TaskResult::task

// The data of EVENT_TASK_FINISHED, valid during the dispatch. The task is deleted right after.
struct TaskResult {
    Task* task;
    void* result;   // what the function returned
    bool cancelled; // the task had been given up
};

void init();     // the task lock and the per-frame handler on queue 0
void shutdown(); // reports finished tasks, then waits for the running ones without reporting them

// Starts func(arg) on an idle or new worker; null (logged, nothing kept) when no thread can start
// or the module is not initialised. Main thread only.
Task* create(TaskFunc func, void* arg);
// Takes a task off the list and deletes it; a running one is given up instead and deleted when
// its thread has ended. False (logged) when the task is not listed. Main thread only.
bool removeTask(Task* task);
// tsRunning, tsFinished or tsCancelled; 0 when the task is not listed.
int getTaskState(Task* task);
// Posts EVENT_TASK_FINISHED for every finished task, in creation order, and deletes it.
void update(float dt);
// Blocks until a task ends or the time passes, for a loop that calls update between its waits:
// true at once when a listed task has ended and waits for update, true when one ended meanwhile
// (perhaps one already given up), false when the time passed first. Main thread only.
bool waitForEnd(int microseconds);
void sleep(int milliseconds); // the calling thread sleeps

int _countRecords();                  // tasks held, listed or given up and still running. Tests only.
void _setThreadStartsFail(bool fail); // every new worker thread fails to start. Tests only.

} // namespace task
