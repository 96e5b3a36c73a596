// Writes one file of a storage on a worker task, so that the main thread does not wait for the
// disk. Bytes handed over while a write runs replace any that have not been started: the last
// bytes handed over are the ones that stay on disk. Each write goes through a temporary file and
// a rename, so the file is always one whole version. Without a worker (the task module is not
// running, or no thread starts) the bytes are written at once on the calling thread.
#pragma once

#include <cstdint>

namespace task {
struct CriticalSection;
}

namespace game {

class ProfileFileWriter {
public:
    ProfileFileWriter(int storage, const char* name);
    ~ProfileFileWriter(); // waits for the writes
    ProfileFileWriter(const ProfileFileWriter&) = delete;
    ProfileFileWriter& operator=(const ProfileFileWriter&) = delete;

    // Takes a buffer of kiv_malloc (freed by the writer, also on failure). Main thread only.
    void write(void* data, uint32_t size);
    // Returns once every write handed over has ended. Main thread only.
    void wait();
    bool isBusy() const; // a write is pending or running

private:
    static void* run(void* self);
    bool takePending(void*& data, uint32_t& size);
    void writeNow(void* data, uint32_t size) const;

    const int mStorage;
    const char* const mName;
    task::CriticalSection* mLock;
    // Guarded by mLock.
    void* mPending = nullptr;
    uint32_t mPendingSize = 0;
    bool mHasPending = false;
    bool mRunning = false; // a task owns the writing until it finds nothing pending
};

} // namespace game
