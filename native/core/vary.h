// Vary objects and the update queues: everything that changes over time is driven by one
// scheduler, run once per frame with the frame time. Objects sit in one of 32 numbered queues
// until their update returns false; each queue has a capacity, a minimum and a maximum step, a
// speed (passes per frame) and a time scale, and can be paused.
#pragma once

namespace vary {
struct Access;
}

class Vary {
public:
    Vary() = default;
    Vary(const Vary&) {} // a copy is in no queue
    Vary& operator=(const Vary&) { return *this; }
    virtual ~Vary(); // takes the object out of its queue

    // dt in seconds; false to be removed from the queue and destroyed.
    virtual bool update(float dt) = 0;
    virtual void destroy() = 0; // normally deletes the object

    int _getQueue() const { return mQueue; } // -1 when in no queue

private:
    friend struct vary::Access;
    int mQueue = -1;
};

typedef void (*VaryHandlerFunc)(float dt);
typedef bool (*VaryAdmitFunc)(const Vary* object);

namespace vary {

constexpr int kNumQueues = 32;
constexpr int kMaxHandlers = 32;

// Drives a plain function; its destroy takes it off the handler list and deletes it.
class VaryHandler : public Vary {
public:
    explicit VaryHandler(VaryHandlerFunc func) : mFunc(func) {}
    bool update(float dt) override;
    void destroy() override;
    VaryHandlerFunc getFunc() const { return mFunc; }

private:
    VaryHandlerFunc mFunc;
};

struct QueueInfo {
    int capacity;  // the most objects the queue holds
    float minStep; // seconds that must gather before the queue runs
    float maxStep; // largest step handed to update; excess time is dropped
    char name[32];
};

void init();     // creates the Vary lock and empties the queue table
void shutdown(); // destroys every queue and handler, deletes the lock

bool createQueue(int index, const QueueInfo& info);
void clearQueue(int index); // detaches and destroys every object of the queue
void destroyQueue(int index);
bool hasQueue(int index);
// A queue of one kind: add refuses, with a log line, an object the function does not admit. Null
// admits every object, as a new queue does.
void setAdmission(int index, VaryAdmitFunc admits);

// False for a null object, a missing or full queue, or an object the queue does not admit; true
// without change when the object is already in a queue (an object is never in two, and adding
// does not move it).
bool add(Vary* object, int index);
void remove(Vary* object);
// Whether add could place one more object in the queue: false for a missing or full queue.
bool hasRoom(int index);

bool addVaryHandler(VaryHandlerFunc func, int index);
void removeVaryHandler(VaryHandlerFunc func);
void _removeVaryHandler(VaryHandler* handler);

// The scheduler: called once per frame with the frame time in seconds.
void update(float dt);

// Setters do nothing and getters give 0 for a missing queue.
void setPaused(int index, bool paused);
void restartStep(int index);           // drops the time gathered toward the next step: steps count from now
void setSpeed(int index, float speed); // update passes per frame, fractions allowed
float getSpeed(int index);
void setTimeScale(int index, float scale); // factor on every step
float getTimeScale(int index);
int getCapacity(int index);
int getNumObjects(int index);
// The queue's own array in queue order, valid until the queue changes; null (count untouched)
// for a missing queue.
Vary** getObjects(int index, int* count);

// Statistics of the last frame, read without the lock.
float getTotalUpdateTime();            // milliseconds over all queues
float getUpdateTime(const char* name); // milliseconds of the first queue of that name

} // namespace vary
