#include "sources/gameplay/profile_file_writer.h"

#include "native/core/critical_section.h"
#include "native/core/file.h"
#include "native/core/memory.h"
#include "native/core/task.h"

namespace game {

ProfileFileWriter::ProfileFileWriter(int storage, const char* name)
    : mStorage(storage), mName(name), mLock(task::createCriticalSection()) {}

ProfileFileWriter::~ProfileFileWriter() {
    wait();
    task::deleteCriticalSection(mLock);
}

void ProfileFileWriter::write(void* data, uint32_t size) {
    void* dropped = nullptr;
    bool start = false;
    {
        task::ScopedLock lock(mLock);
        if (mHasPending) dropped = mPending; // never started: the newer bytes replace them
        mPending = data;
        mPendingSize = size;
        mHasPending = true;
        start = !mRunning;
        mRunning = true;
    }
    kiv_free(dropped);
    if (!start) return; // the running task takes the bytes when its write ends
    if (task::create(&ProfileFileWriter::run, this)) return;
    // No worker: this thread writes, and nothing else can be running now.
    run(this);
}

void* ProfileFileWriter::run(void* self) {
    auto* writer = static_cast<ProfileFileWriter*>(self);
    void* data = nullptr;
    uint32_t size = 0;
    while (writer->takePending(data, size))
        writer->writeNow(data, size);
    return nullptr;
}

bool ProfileFileWriter::takePending(void*& data, uint32_t& size) {
    task::ScopedLock lock(mLock);
    if (!mHasPending) {
        mRunning = false; // the last touch of the writer by the task
        return false;
    }
    data = mPending;
    size = mPendingSize;
    mPending = nullptr;
    mPendingSize = 0;
    mHasPending = false;
    return true;
}

void ProfileFileWriter::writeNow(void* data, uint32_t size) const {
    // A failure is logged by the file layer; the file keeps its last whole version.
    file::writeData(mStorage, mName, file::Reader::Document, data, size, false, false);
    kiv_free(data);
}

void ProfileFileWriter::wait() {
    while (isBusy())
        task::sleep(1);
}

bool ProfileFileWriter::isBusy() const {
    task::ScopedLock lock(mLock);
    return mRunning;
}

} // namespace game
