// Critical sections: recursive locks handed out from one fixed process-wide table.
// A null section is accepted everywhere and means no locking. Sections may be created and
// deleted from any thread.
#pragma once

namespace task {

struct CriticalSection;

constexpr int kMaxCriticalSections = 2048;

CriticalSection* createCriticalSection(); // null when the table is full
void deleteCriticalSection(CriticalSection* section);
void lockCriticalSection(CriticalSection* section);
void unlockCriticalSection(CriticalSection* section);

class ScopedLock {
public:
    explicit ScopedLock(CriticalSection* section) : mSection(section) { lockCriticalSection(mSection); }
    ~ScopedLock() { unlockCriticalSection(mSection); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CriticalSection* mSection;
};

} // namespace task
