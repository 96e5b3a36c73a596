#include "native/core/memory.h"

#include "native/core/event.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace memory_test {

namespace {

std::vector<intptr_t> gOutOfMemory;
void onOutOfMemory(uint8_t, void* data) {
    gOutOfMemory.push_back((intptr_t)data);
}

class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        gOutOfMemory.clear();
        event::init();
        event::registerCallback(EVENT_OUT_OF_MEMORY, &onOutOfMemory);
    }
    void TearDown() override {
        event::unregisterCallback(EVENT_OUT_OF_MEMORY, &onOutOfMemory);
        event::shutdown();
    }
};

constexpr uint32_t kTooBig = 0x7FFFFFF0u; // above the test run's allocation limit

TEST_F(MemoryTest, FailedAllocationIsLoggedAndAnnounced) {
    test::LogCapture log;
    void* memory = kiv_malloc(kTooBig);
    if (memory) {
        kiv_free(memory);
        GTEST_SKIP() << "this build's heap gave the memory";
    }
    EXPECT_TRUE(log.contains("kiv_malloc fail to allocate data with size 2147483632\n")) << log.text();
    EXPECT_EQ(gOutOfMemory, std::vector<intptr_t>{(intptr_t)kTooBig});
}

TEST_F(MemoryTest, FailedReallocationKeepsTheBlockAndIsAnnounced) {
    test::LogCapture log;
    char* memory = (char*)kiv_malloc(16);
    ASSERT_NE(memory, nullptr);
    memory[0] = 'k';
    void* grown = kiv_realloc(memory, kTooBig);
    if (grown) {
        kiv_free(grown);
        GTEST_SKIP() << "this build's heap gave the memory";
    }
    EXPECT_EQ(memory[0], 'k') << "the old block is still valid";
    EXPECT_TRUE(log.contains("kiv_realloc fail to reallocate data with size 2147483632\n")) << log.text();
    EXPECT_EQ(gOutOfMemory.size(), 1u);
    kiv_free(memory);
}

TEST_F(MemoryTest, ReallocationToZeroIsNotAFailure) {
    test::LogCapture log;
    void* memory = kiv_malloc(32);
    ASSERT_NE(memory, nullptr);
    void* result = kiv_realloc(memory, 0);
    kiv_free(result);
    EXPECT_FALSE(log.contains("fail"));
    EXPECT_TRUE(gOutOfMemory.empty());
}

TEST_F(MemoryTest, SuccessfulAllocationsAreSilent) {
    test::LogCapture log;
    char* memory = (char*)kiv_malloc(100);
    ASSERT_NE(memory, nullptr);
    memory = (char*)kiv_realloc(memory, 1000);
    ASSERT_NE(memory, nullptr);
    kiv_free(memory);
    kiv_free(nullptr);
    EXPECT_EQ(log.text(), "");
}

std::vector<int> gHandled;
void recordFailure(int size) {
    gHandled.push_back(size);
}

// An installed handler takes the failures in place of the event; null brings the event back.
TEST_F(MemoryTest, InstalledHandlerTakesFailuresUntilRemoved) {
    test::LogCapture log;
    gHandled.clear();
    kiv_setOutOfMemoryHandler(&recordFailure);
    void* first = kiv_malloc(kTooBig);
    void* grown = first ? nullptr : kiv_realloc(nullptr, kTooBig);
    kiv_setOutOfMemoryHandler(nullptr);
    void* second = kiv_malloc(kTooBig);
    if (first || grown || second) {
        kiv_free(first);
        kiv_free(grown);
        kiv_free(second);
        GTEST_SKIP() << "this build's heap gave the memory";
    }
    EXPECT_EQ(gHandled, (std::vector<int>{(int)kTooBig, (int)kTooBig}));
    EXPECT_EQ(gOutOfMemory, std::vector<intptr_t>{(intptr_t)kTooBig});
}

} // namespace

} // namespace memory_test
