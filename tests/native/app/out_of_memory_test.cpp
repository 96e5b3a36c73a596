#include "native/app/app.h"

#include "native/core/assert.h"
#include "native/core/event.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace out_of_memory_test {

namespace {

std::vector<intptr_t> gSizes;
bool gOffMainThread = false;
void recordSize(uint8_t, void* data) {
    gSizes.push_back((intptr_t)data);
    gOffMainThread = gOffMainThread || !kiv_isMainThread();
}

class OutOfMemoryTest : public testing::Test {
protected:
    void SetUp() override {
        gSizes.clear();
        gOffMainThread = false;
        event::_reset();
        event::init();
        event::registerCallback(EVENT_OUT_OF_MEMORY, &recordSize);
    }
    void TearDown() override { event::_reset(); }
};

TEST_F(OutOfMemoryTest, NoticeCarriesTheSize) {
    app::notifyOutOfMemory(4096);
    app::notifyOutOfMemory(-1);
    EXPECT_EQ(gSizes, (std::vector<intptr_t>{4096, -1}));
    EXPECT_FALSE(gOffMainThread);
}

// Failures on other threads reach the receivers on the main thread, in order, at its next update;
// past the store's capacity they are counted in the log.
TEST_F(OutOfMemoryTest, FailuresOffTheMainThreadArriveAtTheNextUpdate) {
    struct Case {
        int raised;
        int delivered;
        const char* logged; // null: nothing about dropped failures
    };
    const Case cases[] = {
        {2, 2, nullptr}, {16, 16, nullptr}, {19, 16, "3 more allocations failed off the main thread"}};
    for (const Case& c : cases) {
        gSizes.clear();
        std::thread worker([&c] {
            for (int i = 0; i < c.raised; ++i)
                app::notifyOutOfMemory(100 + i);
        });
        worker.join();
        EXPECT_TRUE(gSizes.empty()) << c.raised;
        test::LogCapture log;
        app::update(0.0f);
        std::vector<intptr_t> expected;
        for (int i = 0; i < c.delivered; ++i)
            expected.push_back(100 + i);
        EXPECT_EQ(gSizes, expected) << c.raised;
        EXPECT_EQ(log.contains("allocations failed off the main thread"), c.logged != nullptr) << c.raised;
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << c.raised;
        }
        app::update(0.0f); // delivered once
        EXPECT_EQ(gSizes.size(), size_t(c.delivered)) << c.raised;
    }
    EXPECT_FALSE(gOffMainThread);
}

} // namespace

} // namespace out_of_memory_test
