#include "native/core/critical_section.h"

#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace critical_section_test {

namespace {

// Two threads taking turns on flags, so a test can say what one thread has reached.
class Handshake {
public:
    void signal(int step) {
        std::lock_guard<std::mutex> lock(mMutex);
        mStep = step;
        mChanged.notify_all();
    }
    void waitFor(int step) {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [&] { return mStep >= step; });
    }
    // False when the step is not reached within the time.
    bool waitFor(int step, std::chrono::milliseconds time) {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, time, [&] { return mStep >= step; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    int mStep = 0;
};

// Runs body on count threads released at the same moment, and joins them.
void runTogether(int count, const std::function<void()>& body) {
    Handshake start;
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t)
        threads.emplace_back([&] {
            start.waitFor(1);
            body();
        });
    start.signal(1);
    for (std::thread& th : threads)
        th.join();
}

TEST(CriticalSection, IsRecursiveForItsOwnerAndExclusiveForOthers) {
    task::CriticalSection* section = task::createCriticalSection();
    ASSERT_NE(section, nullptr);
    task::lockCriticalSection(section);
    task::lockCriticalSection(section);
    task::unlockCriticalSection(section);

    // The other thread announces that it is about to lock, and again once it got in.
    Handshake handshake;
    std::atomic<bool> released{false};
    bool sawRelease = false;
    std::thread other([&] {
        handshake.signal(1);
        task::ScopedLock lock(section);
        sawRelease = released.load();
        handshake.signal(2);
    });
    handshake.waitFor(1);
    // A lock that let the other thread in would let it in well within this time.
    EXPECT_FALSE(handshake.waitFor(2, std::chrono::milliseconds(300))) << "still held once by this thread";
    released = true;
    task::unlockCriticalSection(section);
    EXPECT_TRUE(handshake.waitFor(2, std::chrono::seconds(30))) << "free once unlocked as often as locked";
    other.join();
    EXPECT_TRUE(sawRelease) << "the other thread got in only after the release";

    // Locked twice and unlocked twice on one thread: free for the next.
    task::lockCriticalSection(section);
    task::lockCriticalSection(section);
    task::unlockCriticalSection(section);
    task::unlockCriticalSection(section);
    std::thread next([&] { task::ScopedLock lock(section); });
    next.join();
    task::deleteCriticalSection(section);
}

TEST(CriticalSection, NoIncrementUnderTheSectionIsLost) {
    task::CriticalSection* section = task::createCriticalSection();
    ASSERT_NE(section, nullptr);
    constexpr int kThreads = 8, kIncrements = 2000;
    long counter = 0; // deliberately not atomic: only the section keeps it whole
    runTogether(kThreads, [&] {
        for (int i = 0; i < kIncrements; ++i) {
            task::ScopedLock lock(section);
            task::ScopedLock again(section); // re-entered by its owner
            const long read = counter;
            std::this_thread::yield(); // widens the window an unguarded increment would lose in
            counter = read + 1;
        }
    });
    EXPECT_EQ(counter, long(kThreads) * kIncrements);
    task::deleteCriticalSection(section);
}

TEST(CriticalSection, ThreadsCreateAndGiveBackSectionsTogether) {
    constexpr int kThreads = 16, kRounds = 3000, kHeld = 4;
    std::mutex heldMutex;
    std::set<task::CriticalSection*> held; // sections handed out and not yet given back
    std::atomic<int> duplicates{0}, failures{0};
    runTogether(kThreads, [&] {
        for (int round = 0; round < kRounds; ++round) {
            task::CriticalSection* mine[kHeld] = {};
            for (task::CriticalSection*& section : mine) {
                section = task::createCriticalSection();
                if (!section) {
                    ++failures;
                    continue;
                }
                std::lock_guard<std::mutex> lock(heldMutex);
                if (!held.insert(section).second) ++duplicates;
            }
            for (task::CriticalSection* section : mine) {
                if (!section) continue;
                { task::ScopedLock lock(section); }
                {
                    std::lock_guard<std::mutex> heldLock(heldMutex);
                    held.erase(section);
                }
                task::deleteCriticalSection(section);
            }
        }
    });
    EXPECT_EQ(duplicates, 0) << "one slot was handed to two owners";
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(held.empty());
}

TEST(CriticalSection, NullSectionIsNoLock) {
    test::AssertCapture asserts;
    task::lockCriticalSection(nullptr);
    task::unlockCriticalSection(nullptr);
    task::deleteCriticalSection(nullptr);
    { task::ScopedLock lock(nullptr); }
    EXPECT_EQ(asserts.count(), 0u);
}

TEST(CriticalSection, FullTableReportsAndAFreedSlotIsReused) {
    std::vector<task::CriticalSection*> taken;
    test::AssertCapture asserts;
    test::LogCapture log;
    for (task::CriticalSection* s = task::createCriticalSection(); s; s = task::createCriticalSection())
        taken.push_back(s);
    EXPECT_LE(taken.size(), (size_t)task::kMaxCriticalSections);
    EXPECT_TRUE(log.contains("Coulnd't create mutex! Max num limit reached (2048)\n"));
    EXPECT_TRUE(asserts.has("!\"Fail to create critical section! Limit reached!\""));

    task::CriticalSection* freed = taken[taken.size() / 2];
    task::deleteCriticalSection(freed);
    EXPECT_EQ(task::createCriticalSection(), freed);
    for (task::CriticalSection* s : taken)
        task::deleteCriticalSection(s);
}

// Under the thread sanitizer, a lock-order cycle through a reused slot would end the run with a
// report: the section given back and the one handed out in its slot are different locks.
TEST(CriticalSection, ASectionInAFreedSlotIsANewLock) {
    task::CriticalSection* first = task::createCriticalSection();
    task::CriticalSection* old = task::createCriticalSection();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(old, nullptr);
    {
        task::ScopedLock outer(first);
        task::ScopedLock inner(old);
    }
    task::deleteCriticalSection(old);
    // Slots freed earlier in the process may come first.
    std::vector<task::CriticalSection*> others;
    task::CriticalSection* reused = task::createCriticalSection();
    while (reused && reused != old && others.size() < size_t(task::kMaxCriticalSections)) {
        others.push_back(reused);
        reused = task::createCriticalSection();
    }
    ASSERT_EQ(reused, old);
    {
        task::ScopedLock outer(reused);
        task::ScopedLock inner(first);
    }
    for (task::CriticalSection* s : others)
        task::deleteCriticalSection(s);
    task::deleteCriticalSection(reused);
    task::deleteCriticalSection(first);
}

TEST(CriticalSection, DeletingASectionTwiceAsserts) {
    task::CriticalSection* section = task::createCriticalSection();
    task::deleteCriticalSection(section);
    test::AssertCapture asserts;
    task::deleteCriticalSection(section);
    EXPECT_TRUE(asserts.has("gMutexes[i].inited"));
}

TEST(CriticalSection, AddressOutsideTheTableIsIgnored) {
    task::deleteCriticalSection(task::createCriticalSection()); // the table exists from here on
    test::AssertCapture asserts;
    alignas(64) char notASection[64] = {};
    task::deleteCriticalSection(reinterpret_cast<task::CriticalSection*>(notASection));
    EXPECT_EQ(asserts.count(), 0u);
}

} // namespace

} // namespace critical_section_test
