#include "native/core/critical_section.h"

#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace critical_section_test {

namespace {

TEST(CriticalSection, IsRecursiveForItsOwnerAndExclusiveForOthers) {
    task::CriticalSection* section = task::createCriticalSection();
    ASSERT_NE(section, nullptr);
    task::lockCriticalSection(section);
    task::lockCriticalSection(section);
    task::unlockCriticalSection(section);

    std::atomic<bool> got{false};
    std::thread other([&] {
        task::ScopedLock lock(section);
        got = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got) << "still held once by this thread";
    task::unlockCriticalSection(section);
    other.join();
    EXPECT_TRUE(got);
    task::deleteCriticalSection(section);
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
