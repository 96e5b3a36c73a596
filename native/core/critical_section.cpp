#include "native/core/critical_section.h"

#include "native/core/assert.h"
#include "native/core/log.h"

#include <mutex>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace task {

struct CriticalSection {
    bool inited = false;
    std::recursive_mutex mutex;
};

namespace {
// Allocated on first use and never freed: sections may be locked until the process ends.
CriticalSection* gMutexes = nullptr;
// Guards the table's allocation and its inited flags: worker threads give sections back while
// the main thread creates others.
constinit std::mutex gTableLock;

// Called with gTableLock held.
CriticalSection* takeFreeSlot() {
    if (!gMutexes) gMutexes = new CriticalSection[kMaxCriticalSections];
    for (int i = 0; i < kMaxCriticalSections; ++i) {
        if (!gMutexes[i].inited) {
            gMutexes[i].inited = true;
            return &gMutexes[i];
        }
    }
    return nullptr;
}

// A slot handed out again is a new lock: the thread sanitizer forgets the order the old one was
// taken in, or locks that never meet would form a lock-order cycle through the reused address.
void forgetLockOrder(CriticalSection* section) {
#if defined(__SANITIZE_THREAD__)
    __tsan_mutex_destroy(&section->mutex, 0);
#else
    (void)section;
#endif
}
} // namespace

CriticalSection* createCriticalSection() {
    CriticalSection* section = nullptr;
    {
        std::lock_guard<std::mutex> lock(gTableLock);
        section = takeFreeSlot();
    }
    if (section) return section;
    // Reported outside the table lock: the log and the assertion hook may create sections.
    KIV_LOG_ERROR("Coulnd't create mutex! Max num limit reached (%d)\n", kMaxCriticalSections);
    KIV_ASSERT_MSG(false, "!\"Fail to create critical section! Limit reached!\"");
    return nullptr;
}

void deleteCriticalSection(CriticalSection* section) {
    if (!section) return;
    bool hasTable = false, wasInited = true;
    {
        std::lock_guard<std::mutex> lock(gTableLock);
        hasTable = gMutexes != nullptr;
        for (int i = 0; hasTable && i < kMaxCriticalSections; ++i) {
            if (&gMutexes[i] != section) continue;
            wasInited = gMutexes[i].inited;
            if (wasInited) forgetLockOrder(section);
            gMutexes[i].inited = false;
            break;
        }
    }
    // Asserted outside the table lock, with the expressions the checks stand for.
    if (!KIV_ASSERT_MSG(hasTable, "gMutexes")) return;
    KIV_ASSERT_MSG(wasInited, "gMutexes[i].inited");
}

void lockCriticalSection(CriticalSection* section) {
    if (section) section->mutex.lock();
}

void unlockCriticalSection(CriticalSection* section) {
    if (section) section->mutex.unlock();
}

} // namespace task
