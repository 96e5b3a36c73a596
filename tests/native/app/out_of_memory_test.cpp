#include "native/app/app.h"

#include "native/core/event.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace out_of_memory_test {

namespace {

std::vector<intptr_t> gSizes;
void recordSize(uint8_t, void* data) {
    gSizes.push_back((intptr_t)data);
}

class OutOfMemoryTest : public testing::Test {
protected:
    void SetUp() override {
        gSizes.clear();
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
}

} // namespace

} // namespace out_of_memory_test
