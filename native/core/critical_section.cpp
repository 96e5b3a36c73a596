#include "native/core/critical_section.h"

#include "native/core/assert.h"
#include "native/core/log.h"

#include <mutex>

namespace task {

struct CriticalSection {
    bool inited = false;
    std::recursive_mutex mutex;
};

namespace {
// Allocated on first use and never freed: sections may be locked until the process ends.
CriticalSection* gMutexes = nullptr;
} // namespace

CriticalSection* createCriticalSection() {
    if (!gMutexes) gMutexes = new CriticalSection[kMaxCriticalSections];
    for (int i = 0; i < kMaxCriticalSections; ++i) {
        if (!gMutexes[i].inited) {
            gMutexes[i].inited = true;
            return &gMutexes[i];
        }
    }
    KIV_LOG_ERROR("Coulnd't create mutex! Max num limit reached (%d)\n", kMaxCriticalSections);
    KIV_ASSERT_MSG(false, "!\"Fail to create critical section! Limit reached!\"");
    return nullptr;
}

void deleteCriticalSection(CriticalSection* section) {
    if (!section) return;
    if (!KIV_ASSERT(gMutexes)) return;
    for (int i = 0; i < kMaxCriticalSections; ++i) {
        if (&gMutexes[i] != section) continue;
        if (KIV_ASSERT(gMutexes[i].inited)) gMutexes[i].inited = false;
        return;
    }
}

void lockCriticalSection(CriticalSection* section) {
    if (section) section->mutex.lock();
}

void unlockCriticalSection(CriticalSection* section) {
    if (section) section->mutex.unlock();
}

} // namespace task
